"""The desktop's session manager (XSMP) dies under the program (killed or
crashed): its link breaks, but the session has not ended, the display and
the user are still there. The program goes on without it: it answers the
keyboard, reads the dead link no more (no busy loop), and its user's close
still refuses while a group is unsaved. SIGTERM, or the display going away,
still ends it as a session's end: the lists written, the unsaved group left
unsaved, the data root released.

The session manager is the tests' own (xsmp_manager), killed with SIGKILL."""

import os
import signal
import sys

import e2e
from e2e import CpuWatch, XsmpManager, answer, answers, check_session_end, new_window, start_with_manager

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")
# The display-loss end stops the workers within a few seconds.
END_BOUND = e2e.END_WAIT


def kill_manager(sm):
    sm.process.kill()
    sm.process.wait(timeout=10)


def manager_gone_with_question(s, sm, label):
    """The question about an unsaved group is open when the session manager
    dies; it is answered, and the program answers on without a busy loop."""
    main = start_with_manager(s, sm)
    s.cancel_wizard(s.wait_window(r"^Assistent"))
    question = s.unsaved_group_question(main)
    kill_manager(sm)
    answer(s, question, "Escape", label)
    watch = CpuWatch(s)
    answers(s, main, label)
    answers(s, main, label)
    watch.check(label)
    e2e.check(not s.lists_written(), "%s: lists before the end: %r" % (label, s.lists_written()))
    return main


def then_sigterm(argv):
    label = "SIGTERM"
    with e2e.Session(argv, name="session_manager_gone_term") as s, XsmpManager(s) as sm:
        main = manager_gone_with_question(s, sm, label)
        # The session ends while the question is open again.
        before = s.windows(".")
        s.key("ctrl+o", window=main)
        s.wait_new_window(before)
        s.app.send_signal(signal.SIGTERM)
        check_session_end(s, label, s.wait_app_exit(timeout=e2e.END_WAIT), 0)
        e2e.check("Bitte speichern" not in s.app_output(), "%s: the close was refused:\n%s"
                  % (label, s.app_output()))


def then_display_lost(argv):
    label = "display lost"
    with e2e.Session(argv, name="session_manager_gone_display") as s, XsmpManager(s) as sm:
        manager_gone_with_question(s, sm, label)
        s.lose_display()
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND),
                  "%s: the program still runs %.0f s after its display went" % (label, END_BOUND))
        check_session_end(s, label, s.app.returncode, 1)


def then_users_close(argv):
    """The user's close refuses while the group is unsaved and says so; once
    the user has given the group up for a saved one, the close ends the
    program."""
    label = "user's close"
    with e2e.Session(argv, name="session_manager_gone_close") as s, XsmpManager(s) as sm:
        s.write_group("Alt", {"Alt_1.w56": TEXT})
        groups = e2e.snapshot_tree(s.path("GROUPS"))
        main = start_with_manager(s, sm)
        s.cancel_wizard(s.wait_window(r"^Assistent"))
        s.group_page(main)
        s.new_group(main)
        kill_manager(sm)
        before = s.windows(".")
        s.close_main(main, until=lambda: [w for w in s.windows(".") if w not in before])
        box = new_window(s, before, label)
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "%s: the box has the title %r" % (label, s.title(box)))
        s.screenshot("refused")
        answer(s, box, "Return", label)
        watch = CpuWatch(s)
        # "Fortfahren?" - Yes: the unsaved group goes, the saved one is opened.
        before = s.windows(".")
        s.key("ctrl+o", window=main)
        answer(s, new_window(s, before, label), "Return", label)
        dialog = s.wait_window(s.OPEN_GROUP_DIALOG)
        s.key("Home", window=dialog)
        s.file_dialog_ok(dialog)
        s.wait_no_window(s.OPEN_GROUP_DIALOG)
        work = s.path("TMP", "WORK")
        e2e.wait_for("the saved group's print text in the work folder",
                     lambda: [f for f in os.listdir(work) if f.endswith(".w56")])
        watch.check(label)
        # The work folder fills before the load has ended, and a close in
        # the load is refused: closed until it ends.
        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "%s: the program ended with %d" % (label, rc))
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
        e2e.check(e2e.snapshot_tree(s.path("GROUPS")) == groups, "%s: the groups changed" % label)
        e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % label)


def scenario(argv):
    then_sigterm(argv)
    then_users_close(argv)
    then_display_lost(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
