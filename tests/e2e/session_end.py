"""The desktop session ends (logout, service stop, kill) while the program
waits in a modal window with an unsaved group open: SIGTERM closes it
without questions, saves the printer lists and settings, leaves the unsaved
group alone and releases the data root. SIGHUP does the same, and so does
SIGINT (Ctrl+C in the terminal the program was started from)."""

import os
import signal
import sys

import e2e

LISTS = ("Rivezu50_0.ini", "Rivezu50_1.ini", "Rivezu50_2.ini")


def run(argv, sig, label):
    with e2e.Session(argv, name="session_end_" + label) as s:
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        wizard = s.wait_window(r"^Assistent")
        s.cancel_wizard(wizard)
        # A modal window is open when the session ends: the question about
        # an unsaved group.
        s.unsaved_group_question(main)
        for name in LISTS:
            e2e.check(not os.path.exists(s.path("CONFIG", name)), name + " exists before the close")

        s.app.send_signal(sig)
        rc = s.wait_app_exit(timeout=e2e.END_WAIT)
        e2e.check(rc == 0, "the program ended with %d on %s" % (rc, label))
        for name in LISTS:
            e2e.check(os.path.isfile(s.path("CONFIG", name)), name + " was not saved")
        e2e.check(not s.data_root_locked(), "the data root is still locked")
        groups = [f for _b, _d, fs in os.walk(s.path("GROUPS")) for f in fs]
        e2e.check(not groups, "the unsaved group was written: %r" % groups)


def scenario(argv):
    run(argv, signal.SIGTERM, "term")
    run(argv, signal.SIGHUP, "hup")
    run(argv, signal.SIGINT, "int")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
