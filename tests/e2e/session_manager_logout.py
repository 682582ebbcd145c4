"""The desktop's session manager (XSMP) ends the session while the program
waits in a modal window with an unsaved group open, or in the printer search
wizard of a first start: the program ends as for SIGTERM, without a question
and without cancelling the logout, saves the printer lists and settings,
leaves the unsaved group alone and releases the data root. A checkpoint save
of the session leaves it running.

The session manager is a small one of the tests' own (xsmp_manager): it
prints every message it gets from the program, so the scenario sees whether
the program asked to interact or cancelled the shutdown."""

import os
import sys

import e2e
from e2e import LOGOUT_LISTS, XsmpManager, logout_and_check, start_with_manager


def check_lists_untouched(s):
    for name in LOGOUT_LISTS:
        e2e.check(not os.path.exists(s.path("CONFIG", name)), name + " exists before the session ended")


def unsaved_group_with_question(argv):
    with e2e.Session(argv, name="session_manager_logout_group") as s, XsmpManager(s) as sm:
        main = start_with_manager(s, sm)
        wizard = s.wait_window(r"^Assistent")
        s.cancel_wizard(wizard)
        # The question about an unsaved group is open when the session ends.
        s.unsaved_group_question(main)
        check_lists_untouched(s)
        logout_and_check(s, sm, "unsaved group")


def search_wizard(argv):
    with e2e.Session(argv, name="session_manager_logout_wizard") as s, XsmpManager(s) as sm:
        start_with_manager(s, sm)
        s.wait_window(r"^Assistent")
        check_lists_untouched(s)
        logout_and_check(s, sm, "search wizard")


def checkpoint_then_logout(argv):
    with e2e.Session(argv, name="session_manager_checkpoint") as s, XsmpManager(s) as sm:
        main = start_with_manager(s, sm)
        wizard = s.wait_window(r"^Assistent")
        s.cancel_wizard(wizard)
        sm.send("checkpoint")
        sm.wait_line(r"^SAVE_COMPLETE$", "the checkpoint save")
        # The program still answers the keyboard after the save, so anything
        # the save might have set off has had its turn.
        s.group_page(main)
        neu = s.key_until_window("ctrl+n", main, r"^Neu", "the type dialog")
        s.key("Escape", window=neu)
        s.wait_no_window(r"^Neu")
        e2e.check(s.app.poll() is None, "the program ended after a checkpoint save")
        e2e.check(s.data_root_locked(), "the data root was released after a checkpoint save")
        check_lists_untouched(s)
        # The main window alone, after a checkpoint: the logout still ends it.
        logout_and_check(s, sm, "after a checkpoint")


def scenario(argv):
    unsaved_group_with_question(argv)
    search_wizard(argv)
    checkpoint_then_logout(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
