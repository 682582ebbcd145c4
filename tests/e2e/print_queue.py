"""The reports printed through the real print dialog to a printer queue (of
a CUPS scheduler of the scenario's own, the dialog's default printer): each
job is named by what it prints: Ctrl+P on the group page by the page's title,
Ctrl+Q by the group's name, the PC part's report as such (all three went out
as "Rivezu50"); each copy of a report is a job of its own, and "Umgekehrt"
gives its pages last first (it was ignored); pages past the last page are
refused with a box and no job (the dialog used to close without a word)."""

import os
import sys

import e2e
from saved_printers import PC_PAGE
from e2e import (COPIES_SPIN, FROM_SPIN, RANGE_RADIO, REVERSE_BOX, TO_SPIN, closest_page, expect_nothing_printed,
    page_pictures, pdf_pages, press_print, report_dialog, set_spin)

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")


def finished(s, main):
    e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)


def print_as_proposed(s, main, cups, key, count):
    """The key's print dialog answered with "Drucken" as it opens; returns
    the job it adds, the count-th in the queue."""
    press_print(s, s.key_until_window(key, main, r"^Drucken", "the print dialog"))
    s.wait_no_window(r"^Drucken")
    job = cups.wait_jobs(count)[count - 1]
    finished(s, main)
    return job


def scenario(argv):
    with e2e.Session(argv) as s:
        cups = s.start_cups()
        s.write_group("Viele", {"T%02d.w56" % i: TEXT for i in range(1, 15)})
        main = s.start_to_main()
        s.group_page(main)
        s.open_first_group(main)

        # Ctrl+P: a picture of the group page.
        job = print_as_proposed(s, main, cups, "ctrl+p", 1)
        e2e.check(job["name"] == "Daten", "Ctrl+P went out as %r" % job["name"])

        # Ctrl+Q once in order, then twice with the last page first.
        press_print(s, report_dialog(s, main, lambda d: None))
        jobs = cups.wait_jobs(2)
        finished(s, main)
        e2e.check(jobs[1]["name"] == "Viele", "Ctrl+Q went out as %r" % jobs[1]["name"])
        in_order = page_pictures(s, jobs[1]["document"], "in-order")
        e2e.check(len(in_order) >= 2, "the report has %d pages" % len(in_order))

        def two_copies_backwards(d):
            set_spin(s, d, COPIES_SPIN, 2)
            s.click(d, *REVERSE_BOX)
        printing = report_dialog(s, main, two_copies_backwards)
        s.screenshot("reverse")
        press_print(s, printing)
        jobs = cups.wait_jobs(4)
        finished(s, main)
        e2e.check(len(jobs) == 4, "two copies gave %d jobs" % (len(jobs) - 2))
        for copy, job in enumerate(jobs[2:], 1):
            e2e.check(job["name"] == "Viele", "copy %d went out as %r" % (copy, job["name"]))
            order = [closest_page(p, in_order) for p in page_pictures(s, job["document"], "copy%d" % copy)]
            e2e.check(order == list(range(len(in_order), 0, -1)), "copy %d printed the pages %r" % (copy, order))

        # Pages 9 to 9 of a report of fewer: a box, and no job.
        def past_the_end(d):
            s.click(d, *RANGE_RADIO)
            set_spin(s, d, FROM_SPIN, 9)
            set_spin(s, d, TO_SPIN, 9)
        expect_nothing_printed(s, main, report_dialog(s, main, past_the_end), lambda: len(cups.jobs()) > 4,
                               "past-the-end")

        # The report of the PC part of the service page.
        s.show_page(main, PC_PAGE, "the PC page")
        job = print_as_proposed(s, main, cups, "ctrl+q", 5)
        e2e.check(job["name"] == "Rapport - PC", "the PC part's report went out as %r" % job["name"])
        e2e.check(pdf_pages(job["document"]) == 8, "the PC part's report has %d pages" % pdf_pages(job["document"]))

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
