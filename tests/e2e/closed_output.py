"""A launcher or script starts the program with its standard output and
error closed, in a session whose session manager is gone (a stale
SESSION_MANAGER, about which the toolkit warns at the start). The program
runs on: it answers the keyboard long after that warning, asks about an
unsaved group as usual, and ends by SIGTERM as at any session's end, with 0,
the lists written and the data root released.

With nowhere to print, a sanitizer's report goes to a file of its own."""

import glob
import os
import signal
import sys

import e2e


def sanitizer_env(s):
    """The sanitizers' options with their reports written to files."""
    prefix = os.path.join(s.tmp, "sanitizer")
    env = {}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        env[name] = ":".join(o for o in (os.environ.get(name, ""), "log_path=" + prefix) if o)
    return env, prefix


def question_answered(s, main, label):
    """Ctrl+O asks about the unsaved group, Escape answers No."""
    before = s.windows(".")
    question = s.key_until("ctrl+o", main, lambda: s.app.poll() is not None or
                           next((w for w in s.windows(".") if w not in before), None),
                           "the question about the unsaved group")
    e2e.check(s.app.poll() is None, "%s: the program ended by itself with %s" % (label, s.app.returncode))
    s.key("Escape", window=question)
    s.wait_no_window_id(question)
    e2e.check(s.app.poll() is None, "%s: the program ended by itself with %s" % (label, s.app.returncode))


def scenario(argv):
    label = "closed output"
    with e2e.Session(argv) as s:
        env, prefix = sanitizer_env(s)
        # Nobody listens there: the toolkit's session management warns.
        gone = os.path.join(s.tmp, "ice-gone", "1")
        env["SESSION_MANAGER"] = "local/nohost:%s,unix/nohost:%s" % (gone, gone)
        s.start_app(extra_env=env, closed_fds=(1, 2))
        main = s.wait_window(e2e.MAIN_TITLE)
        e2e.wait_for("the search wizard", lambda: s.app.poll() is not None or s.windows(r"^Assistent"))
        e2e.check(s.app.poll() is None, "%s: the program ended by itself with %s" % (label, s.app.returncode))
        s.cancel_wizard(s.wait_window(r"^Assistent"))
        s.group_page(main)
        s.new_group(main)
        question_answered(s, main, label)
        question_answered(s, main, label)
        e2e.check(not s.lists_written(), "lists before the end: %r" % s.lists_written())

        s.app.send_signal(signal.SIGTERM)
        rc = s.wait_app_exit(timeout=e2e.END_WAIT)
        for report in glob.glob(prefix + ".*"):
            with open(report, "r", errors="replace") as f:
                s.watch_output(f.read(), "the program's sanitizer report")
        e2e.check(rc == 0, "the program ended with %d" % rc)
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "lists written: %r" % s.lists_written())
        groups = [f for _b, _d, fs in os.walk(s.path("GROUPS")) for f in fs]
        e2e.check(not groups, "the unsaved group was written: %r" % groups)
        e2e.check(not s.data_root_locked(), "the data root is still locked")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
