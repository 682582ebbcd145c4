"""The desktop's session manager breaks its link while the program writes
to it: it crashes as it asks for a save, so that the program's answer meets
a dead socket, or as the program sets up its link at the start. A broken
link is no end of the session: the program goes on without a session
manager, answers the keyboard without a busy loop, and a later SIGTERM ends
it as a session's end (status 0, the lists written, the unsaved group left
unsaved).

The session manager is the tests' own (xsmp_manager): it refuses the
program's writes before it sends what the program answers, so the program's
write always meets the broken link."""

import re
import signal
import sys

import e2e
from e2e import CpuWatch, XsmpManager, answers, check_runs, check_session_end, start_with_manager


def runs_on(s, label, step):
    """step() with the program still there after it; a program that ended
    meanwhile is the fault, not the window that then never came."""
    try:
        result = step()
    except e2e.ScenarioFailed:
        check_runs(s, label)
        raise
    check_runs(s, label)
    return result


def runs_on_then_sigterm(s, sm, main, label):
    """The program answers the keyboard, reads the dead link no more, and
    SIGTERM ends it as a session's end."""
    watch = CpuWatch(s)
    runs_on(s, label, lambda: answers(s, main, label))
    runs_on(s, label, lambda: answers(s, main, label))
    watch.check(label)
    e2e.check(not s.lists_written(), "%s: lists before the end: %r" % (label, s.lists_written()))
    s.app.send_signal(signal.SIGTERM)
    check_session_end(s, label, s.wait_app_exit(timeout=20), 0)
    e2e.check("Bitte speichern" not in s.app_output(), "%s: the close was refused:\n%s" % (label, s.app_output()))


def answer_never_arrived(sm, label):
    seen = sm.lines()
    after = seen[max(i for i, x in enumerate(seen) if x.startswith("BROKEN ")):]
    e2e.check(not any(x.startswith("SAVE_YOURSELF_DONE") for x in after),
              "%s: the program's answer got through the broken link: %r" % (label, seen))


def broken_at_save(argv, command, label):
    """The save is asked for while the question about the unsaved group is
    open; the program answers it at once, into the broken link."""
    with e2e.Session(argv, name="session_manager_broken_" + command.replace("-", "_")) as s, XsmpManager(s) as sm:
        main = start_with_manager(s, sm)
        s.cancel_wizard(s.wait_window(r"^Assistent"))
        # The manager's own save at the registration is over.
        sm.wait_line(r"^SAVE_YOURSELF_DONE \S+ success=1$", "the save at the registration")
        question = s.unsaved_group_question(main)
        sm.send(command)
        sm.wait_line(r"^BROKEN \S+$", "the session manager to break the link")
        def escape():
            s.key("Escape", window=question)
            s.wait_no_window_id(question)
        runs_on(s, label, escape)
        answer_never_arrived(sm, label)
        runs_on_then_sigterm(s, sm, main, label)


def broken_at_setup(argv):
    """The link breaks once the session manager has the program's connection
    setup: the program's protocol setup, written outside any reading of the
    link, meets the dead socket. The program starts without a session
    manager."""
    label = "broken at the link's setup"
    with e2e.Session(argv, name="session_manager_broken_setup") as s, \
            XsmpManager(s, args=["--break-at-setup"]) as sm:
        s.start_app(extra_env=sm.env)
        sm.wait_line(r"^BROKEN -$", "the session manager to break the link")
        main = runs_on(s, label, lambda: s.wait_window(e2e.MAIN_TITLE))
        runs_on(s, label, lambda: s.cancel_wizard(s.wait_window(r"^Assistent")))
        question = s.unsaved_group_question(main)
        s.key("Escape", window=question)
        s.wait_no_window_id(question)
        seen = sm.lines()
        e2e.check(not any(re.match(r"^REGISTER ", x) for x in seen),
                  "%s: the program registered through the broken link: %r" % (label, seen))
        runs_on_then_sigterm(s, sm, main, label)


def scenario(argv):
    broken_at_save(argv, "checkpoint-break", "broken at a checkpoint's save")
    broken_at_save(argv, "logout-break", "broken at a logout's save")
    broken_at_setup(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
