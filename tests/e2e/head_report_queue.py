"""The print-head window's nozzle report, fresh from a nozzle test (neither
saved nor opened), printed through the real print dialog to a printer queue
(of a CUPS scheduler of the scenario's own, the dialog's default printer):
the job is named after the window (it had no name), and every line of the
report stands whole on the paper, 20 mm from its edges (inside 40 mm margins
each line broke in two and the report took twice the pages). Saved, the
report prints under the name of its file."""

import os
import sys

import e2e
from e2e import check_text_margins, pdf_pages, press_print
from saved_printers import (HEAD_PRINT_BUTTON, HEAD_SAVE_BUTTON, HEAD_SAVE_DIALOG, HEAD_TEST_START, HEAD_WINDOW,
    TYPE_BUTTON_HEAD1, close_and_end, heads_page, open_service_page, show_test_page, start_with_saved_printer)


def scenario(argv):
    with e2e.Session(argv) as s:
        cups = s.start_cups()
        main, log = start_with_saved_printer(s, ["--nozzle", "5=21 0 1"])
        open_service_page(s, main, log)
        heads_page(s, main, log)
        head = s.click_until_window(main, *TYPE_BUTTON_HEAD1, HEAD_WINDOW, "the print-head window of head 1")
        show_test_page(s, head)

        # The nozzle test; its result box closed.
        before = s.windows(".")
        s.click(head, *HEAD_TEST_START)
        box = s.wait_new_window(before, e2e.MAIN_TITLE, timeout=60)
        s.key("Return", window=box)
        s.wait_no_window_id(box)

        def print_report(count):
            press_print(s, s.click_until_window(head, *HEAD_PRINT_BUTTON, r"^Drucken", "the print dialog"))
            s.wait_no_window(r"^Drucken")
            return cups.wait_jobs(count)[count - 1]

        job = print_report(1)
        e2e.check(job["name"] == "Druckkopf [1]", "the report went out as %r" % job["name"])
        s.screenshot("printed")

        # Saved, the report's lines are known; each stands whole on the paper.
        dialog = s.click_until_window(head, *HEAD_SAVE_BUTTON, HEAD_SAVE_DIALOG, "the save dialog")
        s.file_dialog_ok(dialog)
        s.wait_no_window(HEAD_SAVE_DIALOG)
        folder = s.path("TEST")
        saved = e2e.wait_for("the saved report", lambda: [f for f in os.listdir(folder) if f.endswith(".txt")])[0]
        report = os.path.join(folder, saved)
        s.wait_file(report, contains=b"ZEIT")
        with open(report, "rb") as f:
            lines = f.read().decode("cp1252").split("\r\n")[:-1]
        e2e.check(len(lines) > 400 and max(len(l) for l in lines) > 80,
                  "the report has %d lines, none of them wide" % len(lines))
        check_text_margins(job["document"], [l for l in lines if l.strip()])
        # 80 lines of 8 points fill an A4 page inside 20 mm margins.
        e2e.check(job["attributes"].get("media") == ["A4"], "the job is on %r" % job["attributes"].get("media"))
        pages = pdf_pages(job["document"])
        e2e.check(pages == (len(lines) + 79) // 80, "%d lines took %d pages" % (len(lines), pages))

        job = print_report(2)
        e2e.check(job["name"] == os.path.splitext(saved)[0], "the saved report went out as %r" % job["name"])

        close_and_end(s, main, head)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
