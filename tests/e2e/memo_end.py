"""The session ends while a long text prints into a PDF file: the print-head
window's report of 2000 lines, 99 copies through the real print dialog, over
an older file the user keeps. The end is served between two pages, within
its bound, as a cancelled print is: the open job is dropped, the older file
stays byte for byte, no working file of the job is left beside it, and the
six lists are written. SIGTERM and SIGHUP end with status 0, the display
lost during the print with status 1. (The window thread used to draw every
page before it served the end: the new file took the older one's place, and
with thousands of pages the end overstayed its bound.)"""

import glob
import os
import sys

import e2e
from e2e import COPIES_SPIN, SETTINGS_BUTTON, end_session, press_print, set_spin
from saved_printers import (DRUCKKOPF_PAGE, HEAD_PRINT_BUTTON, HEAD_WINDOW, TYPE_BUTTON_HEAD1, open_report,
    open_service_page, show_test_page, start_with_saved_printer)

LINES = 2000
# Some 2900 pages: far longer than the end's bound on any machine.
COPIES = 99
# Within the program's own bound for its end (33 s), on a busy machine too.
END_BOUND = 30.0
OLDER = b"%PDF-1.4\n% an older report the user keeps\n%%EOF\n"
REPORT = [("Zeile %04d  " % i).ljust(92, ".") + "  OK" for i in range(1, LINES + 1)]


def start_print(s, head, pdf):
    """The print button, the copies in the print dialog, Drucken and Ja to
    the question whether to overwrite the older file; returns once the job's
    working file is there beside the target."""
    printing = s.click_until_window(head, *HEAD_PRINT_BUTTON, r"^Drucken", "the print dialog")
    s.click(printing, *SETTINGS_BUTTON)
    e2e.wait_for("the print dialog's settings", lambda: s.geometry(printing)[3] > 300)
    set_spin(s, printing, COPIES_SPIN, COPIES)
    before = s.windows(".")

    # Drucken again until the question comes: while it is up, the dialog
    # under it takes no click.
    def asked():
        question = next((w for w in s.windows(r"^Drucken") if w not in before), None)
        if question is None:
            press_print(s, printing)
            question = e2e.wait_for_quiet(
                lambda: next((w for w in s.windows(r"^Drucken") if w not in before), None), 1.0)
        return question
    question = e2e.wait_for("the question whether to replace %s" % pdf, asked, interval=0)
    s.press_until("j", question, lambda: not s.windows(r"^Drucken"), "the print dialog and its question to close")
    e2e.wait_for("the print's working file beside %s" % pdf, lambda: glob.glob(pdf + ".~*"), timeout=60)


def run(argv, how):
    name = "memo_end_%s" % how.replace(" ", "_")
    with e2e.Session(argv, name=name) as s:
        os.makedirs(s.path("TEST"))
        with open(s.path("TEST", "Bericht.txt"), "wb") as f:
            f.write(b"".join(line.encode() + b"\r\n" for line in REPORT))
        # The print dialog proposes print.pdf in the home folder.
        user_home = os.path.join(s.tmp, "user")
        os.makedirs(user_home)
        pdf = os.path.join(user_home, "print.pdf")
        e2e.write_bytes(pdf, OLDER)

        main, log = start_with_saved_printer(s, extra_env={"HOME": user_home})
        open_service_page(s, main, log)
        s.click(main, *DRUCKKOPF_PAGE)
        e2e.wait_for("the heads read", lambda: "HEAD 1" in s.lines_of(log))
        head = s.click_until_window(main, *TYPE_BUTTON_HEAD1, HEAD_WINDOW, "the print-head window of head 1")
        show_test_page(s, head)

        open_report(s, head)
        e2e.check(not s.lists_written(), "%s: lists before the end: %r" % (how, s.lists_written()))

        start_print(s, head, pdf)
        s.screenshot("printing")
        took = end_session(s, how, how, END_BOUND)
        left = sorted(os.path.basename(p) for p in glob.glob(os.path.join(user_home, "*.~*")))
        e2e.check(not left, "%s: left beside the target: %r" % (how, left))
        e2e.check(e2e.read_bytes(pdf) == OLDER, "%s: the older file at the target changed" % how)
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (how, s.lists_written()))
        e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % how)
        sys.stderr.write("%s: ended after %.1f s\n" % (how, took))


def scenario(argv):
    run(argv, "SIGTERM")
    run(argv, "display lost")
    run(argv, "SIGHUP")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
