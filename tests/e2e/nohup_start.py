"""A program started with the terminal's hangup ignored (under nohup), or
with Ctrl+C ignored (in the background of a shell without job control),
keeps that signal ignored: when the terminal goes, the program runs on with
its unsaved group, still answers, asks about that group as usual before
another is opened, and ends later by the user's close with 0."""

import os
import signal
import sys

import e2e

TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "files", "v14.w56")

CASES = [(signal.SIGHUP, "hup"), (signal.SIGINT, "int")]


def signal_mask(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1], 16)
    raise e2e.ScenarioFailed("no %s for process %d" % (field, pid))


def check_ignored(s, sig, label):
    bit = 1 << (sig - 1)
    e2e.check(signal_mask(s.app.pid, "SigIgn") & bit and not signal_mask(s.app.pid, "SigCgt") & bit,
              "%s: the program does not ignore the signal (SigIgn %x, SigCgt %x)" % (
                  label, signal_mask(s.app.pid, "SigIgn"), signal_mask(s.app.pid, "SigCgt")))


def run(argv, sig, label):
    with e2e.Session(argv, name="nohup_start_" + label) as s:
        s.write_group("G", {"G_1.w56": TEXT})
        s.start_app(ignored_signals=(sig,))
        main = s.wait_window(e2e.MAIN_TITLE)
        s.cancel_wizard(s.wait_window(r"^Assistent"))
        check_ignored(s, sig, label)
        s.group_page(main)
        s.new_group(main)

        s.app.send_signal(sig)
        # It still answers: the question about the unsaved group before
        # another group is opened. Yes, and the group on disk takes its place.
        before = s.windows(".")
        question = s.key_until("ctrl+o", main, lambda: next((w for w in s.windows(".") if w not in before), None),
                               "the question about the unsaved group")
        e2e.check(s.app.poll() is None, "%s: the program ended on the signal" % label)
        check_ignored(s, sig, label)
        s.key("Return", window=question)
        dialog = s.wait_window(s.OPEN_GROUP_DIALOG)
        s.key("Home", window=dialog)
        s.file_dialog_ok(dialog)
        s.wait_no_window(s.OPEN_GROUP_DIALOG)
        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "%s: the program ended with %d" % (label, rc))
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
        out = s.app_output()
        e2e.check("Sanitizer" not in out and "runtime error:" not in out, "%s: a sanitizer report:\n%s" % (label, out))


def scenario(argv):
    for sig, label in CASES:
        run(argv, sig, label)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
