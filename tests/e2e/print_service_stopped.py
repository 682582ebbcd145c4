"""A print service that stops answering while a report's copies are handed
over (the scenario's own scheduler stopped with SIGSTOP once the first copy
has come): the program waits for it a bounded time, with its window
answering, then says so in a box ("Der Druckdienst antwortet nicht."); the
print fails. The next Ctrl+P says the same in place of the print dialog, and
an older file the dialog would have written stays as it was. SIGTERM while
the program waits for the stopped scheduler ends it within its bound, with
status 0 and the lists written. (The window thread used to wait in the print
system for as long as it did not answer: the window froze, and no end was
served.)"""

import contextlib
import os
import signal
import sys
import time

import e2e
from e2e import (COPIES_SPIN, OLDER_REPORT, SERVICE_ANSWER_WAIT, SERVICE_BOX_WAIT, box_over, check_older_file,
    end_session, open_settings, press_print, set_spin)

COPIES = 30


def stop_during_hand_over(s):
    """The program with the scheduler and an older print.pdf in the home
    folder; Ctrl+P in COPIES copies to the queue, the scheduler stopped once
    the first has come. Returns the main window, the windows before the
    print and the older file."""
    user_home = os.path.join(s.tmp, "user")
    os.makedirs(user_home)
    pdf = os.path.join(user_home, "print.pdf")
    e2e.write_bytes(pdf, OLDER_REPORT)
    main = s.start_to_main(extra_env={"HOME": user_home})
    s.group_page(main)
    printing = s.key_until_window("ctrl+p", main, r"^Drucken", "the print dialog")
    open_settings(s, printing)
    set_spin(s, printing, COPIES_SPIN, COPIES)
    before = s.windows(".")
    press_print(s, printing)
    s.wait_no_window(r"^Drucken")
    s.cups.wait_jobs(1)
    os.kill(s.cups.process.pid, signal.SIGSTOP)
    return main, before, pdf


@contextlib.contextmanager
def stopped_session(argv, name):
    with e2e.Session(argv, name=name) as s:
        s.start_cups()
        try:
            yield s
        finally:
            # Let go, so that it ends at the session's end.
            os.kill(s.cups.process.pid, signal.SIGCONT)


def box_then_sigterm(argv):
    label = "stopped scheduler, box"
    with stopped_session(argv, "print_service_stopped_box") as s:
        main, before, pdf = stop_during_hand_over(s)
        t0 = time.monotonic()
        e2e.check(s.sync(main, timeout=SERVICE_ANSWER_WAIT), "%s: the main window went away" % label)
        box = e2e.wait_for("%s: the box" % label, lambda: box_over(s, main, before), timeout=SERVICE_BOX_WAIT)
        took = time.monotonic() - t0
        s.screenshot("stopped-box")
        e2e.check(took < 40, "%s: the box came after %.1f s" % (label, took))
        handed = len(s.cups.jobs())
        e2e.check(handed < COPIES, "%s: every copy was handed over" % label)
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        e2e.wait_for("%s: the report's progress window to close" % label,
                     lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)

        # The next print asks the stopped scheduler first, and says so again.
        before = s.windows(".")
        s.key_until("ctrl+p", main, lambda: box_over(s, main, before) or s.windows(r"^Drucken"),
                    "%s: the second box" % label, timeout=SERVICE_BOX_WAIT, settle=SERVICE_BOX_WAIT)
        e2e.check(not s.windows(r"^Drucken"), "%s: the print dialog opened" % label)
        check_older_file(pdf, label)
        took = end_session(s, "SIGTERM", label + ", SIGTERM over the box", e2e.END_WAIT)
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
        sys.stderr.write("%s: %d of %d copies handed over before the stop; SIGTERM ended after %.1f s\n"
                         % (label, handed, COPIES, took))


def sigterm_in_the_wait(argv):
    label = "stopped scheduler, SIGTERM in the wait"
    with stopped_session(argv, "print_service_stopped_end") as s:
        main, _before, pdf = stop_during_hand_over(s)
        e2e.check(s.sync(main, timeout=SERVICE_ANSWER_WAIT), "%s: the main window went away" % label)
        took = end_session(s, "SIGTERM", label, e2e.END_WAIT)
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
        out = s.app_output()
        e2e.check("Drucken fehlgeschlagen" not in out and "Druckdienst" not in out,
                  "%s: a stopped print was told as failed:\n%s" % (label, out[-2000:]))
        check_older_file(pdf, label)
        sys.stderr.write("%s: ended after %.1f s\n" % (label, took))


def scenario(argv):
    box_then_sigterm(argv)
    sigterm_in_the_wait(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
