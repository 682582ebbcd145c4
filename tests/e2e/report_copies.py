"""Ctrl+Q on a group of several pages, printed through the real print dialog
into a PDF file: the page range, the copies, the collation and the reverse
order chosen in the dialog's settings all arrive in that one file (each copy
used to be a job of its own that overwrote the file, and the range, the
collation and the order were ignored); a range past the last page says that
nothing was printed (the dialog used to close without a word); the file is
titled with the group's name (it was "Rivezu50")."""

import os
import sys

import e2e
from e2e import (COPIES_SPIN, FROM_SPIN, RANGE_RADIO, REVERSE_BOX, TO_SPIN, closest_page, expect_nothing_printed,
    page_pictures, pdf_pages, pdf_title, press_print, report_dialog, set_spin)

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")

COLLATE_BOX = (306, 250)


def print_report(s, main, pdf, label, choose):
    """The report as report_dialog() chooses it, Drucken; waits until the
    finished file is there."""
    if os.path.exists(pdf):
        os.remove(pdf)
    printing = report_dialog(s, main, choose)
    s.screenshot(label)
    press_print(s, printing)
    s.wait_no_window(r"^Drucken")
    e2e.wait_for("the report in %s" % pdf,
                 lambda: os.path.isfile(pdf) and open(pdf, "rb").read().rstrip().endswith(b"%%EOF"), timeout=60)
    e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)


def scenario(argv):
    with e2e.Session(argv) as s:
        s.write_group("Viele", {"T%02d.w56" % i: TEXT for i in range(1, 15)})
        # The print dialog proposes print.pdf in the home folder.
        user_home = os.path.join(s.tmp, "user")
        os.makedirs(user_home)
        pdf = os.path.join(user_home, "print.pdf")

        main = s.start_to_main(extra_env={"HOME": user_home})
        s.group_page(main)
        s.open_first_group(main)

        # Pages 2 to 2, three copies: three pages in the file.
        def second_page_three_times(d):
            s.click(d, *RANGE_RADIO)
            set_spin(s, d, FROM_SPIN, 2)
            set_spin(s, d, TO_SPIN, 2)
            set_spin(s, d, COPIES_SPIN, 3)
        print_report(s, main, pdf, "range", second_page_three_times)
        pages = pdf_pages(pdf)
        e2e.check(pages == 3, "pages 2 to 2 in 3 copies gave %d pages" % pages)
        pictures = page_pictures(s, pdf)
        e2e.check(len(set(pictures)) == 1, "the three copies of page 2 differ")
        e2e.check(pdf_title(pdf) == "Viele", "the report is titled %r, not with the group's name" % pdf_title(pdf))

        # Every page, two copies, not collated: 1, 1, 2, 2, ...
        def two_copies_uncollated(d):
            set_spin(s, d, COPIES_SPIN, 2)
            s.click(d, *COLLATE_BOX)
        print_report(s, main, pdf, "uncollated", two_copies_uncollated)
        pictures = page_pictures(s, pdf)
        e2e.check(len(pictures) >= 4 and len(pictures) % 2 == 0, "two copies gave %d pages" % len(pictures))
        # The last page shows the info window, taken afresh for each copy.
        for i in range(0, len(pictures) - 2, 2):
            e2e.check(pictures[i] == pictures[i + 1], "page %d is not followed by its copy" % (i // 2 + 1))
        e2e.check(pictures[1] != pictures[2], "the first page was printed twice over")

        # Every page once more, the last first.
        in_order = pictures[::2]
        print_report(s, main, pdf, "reverse", lambda d: s.click(d, *REVERSE_BOX))
        order = [closest_page(p, in_order) for p in page_pictures(s, pdf)]
        e2e.check(order == list(range(len(in_order), 0, -1)), "\"Umgekehrt\" printed the pages %r" % order)

        # Pages 9 to 9 of a report of fewer.
        os.remove(pdf)
        def past_the_end(d):
            s.click(d, *RANGE_RADIO)
            set_spin(s, d, FROM_SPIN, 9)
            set_spin(s, d, TO_SPIN, 9)
        expect_nothing_printed(s, main, report_dialog(s, main, past_the_end), lambda: os.path.exists(pdf),
                               "past-the-end")

        # A close that comes while the main window is still disabled by the
        # report is refused: ask until it ends.
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
