"""The print-head window's report, a text of several pages opened from the
TEST folder, printed through the real print dialog into a PDF file: two
copies arrive in that one file, one after the other (each copy used to be a
job of its own that overwrote the file); its lines, as wide as a nozzle
report's, stand whole 20 mm from the paper's edge (they broke in two inside
40 mm margins); "Umgekehrt" gives the pages last first (it was ignored); a
range past the last page says so and writes nothing (it closed without a
word); the file carries the report's name (it carried none)."""

import os
import sys

import e2e
from e2e import (COPIES_SPIN, FROM_SPIN, RANGE_RADIO, REVERSE_BOX, TO_SPIN, check_text_margins,
    expect_nothing_printed, open_settings, page_pictures, pdf_pages, pdf_title, press_print, set_spin)
from saved_printers import (HEAD_PRINT_BUTTON, HEAD_WINDOW, TYPE_BUTTON_HEAD1, close_and_end, heads_page, open_report,
    open_service_page, show_test_page, start_with_saved_printer)

LINES = 200
# Lines as wide as those of the nozzle report: 96 characters.
REPORT = [("Zeile %03d  " % i).ljust(92, ".") + "  OK" for i in range(1, LINES + 1)]


def scenario(argv):
    with e2e.Session(argv) as s:
        # A report of several pages, as the window saves them.
        os.makedirs(s.path("TEST"))
        with open(s.path("TEST", "Bericht.txt"), "wb") as f:
            f.write(b"".join(line.encode() + b"\r\n" for line in REPORT))
        # The print dialog proposes print.pdf in the home folder.
        user_home = os.path.join(s.tmp, "user")
        os.makedirs(user_home)
        pdf = os.path.join(user_home, "print.pdf")

        main, log = start_with_saved_printer(s, extra_env={"HOME": user_home})
        open_service_page(s, main, log)
        heads_page(s, main, log)
        head = s.click_until_window(main, *TYPE_BUTTON_HEAD1, HEAD_WINDOW, "the print-head window of head 1")

        show_test_page(s, head)
        s.screenshot("test-page")

        # The report opened from the TEST folder fills the memo.
        open_report(s, head)

        def open_print_dialog():
            if os.path.exists(pdf):
                os.remove(pdf)
            printing = s.click_until_window(head, *HEAD_PRINT_BUTTON, r"^Drucken", "the print dialog")
            open_settings(s, printing)
            return printing

        def print_memo(copies, label, reverse=False):
            printing = open_print_dialog()
            set_spin(s, printing, COPIES_SPIN, copies)
            if reverse:
                s.click(printing, *REVERSE_BOX)
            s.screenshot(label)
            press_print(s, printing)
            s.wait_no_window(r"^Drucken")
            e2e.wait_for("the report in %s" % pdf,
                         lambda: os.path.isfile(pdf) and open(pdf, "rb").read().rstrip().endswith(b"%%EOF"),
                         timeout=60)
            return page_pictures(s, pdf)

        single = print_memo(1, "one-copy")
        # 200 lines of 8 points fill three pages inside 20 mm margins; broken
        # in two inside 40 mm margins, they took six.
        e2e.check(len(single) == 3, "the report of %d lines gave %d pages, not 3" % (LINES, len(single)))
        e2e.check(len(set(single)) == len(single), "pages of the report are alike")
        check_text_margins(pdf, REPORT)
        e2e.check(pdf_title(pdf) == "Bericht", "the file is titled %r, not after the report" % pdf_title(pdf))
        double = print_memo(2, "two-copies")
        e2e.check(pdf_pages(pdf) == 2 * len(single), "two copies gave %d pages, not %d" % (pdf_pages(pdf), 2 * len(single)))
        e2e.check(double == single + single, "the file does not hold the report twice, one copy after the other")
        e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "a message box came up while printing")
        backwards = print_memo(2, "reverse", reverse=True)
        e2e.check(backwards == single[::-1] * 2, "\"Umgekehrt\" did not print each copy last page first")

        # Pages 9 to 9 of a report of three pages.
        printing = open_print_dialog()
        s.click(printing, *RANGE_RADIO)
        set_spin(s, printing, FROM_SPIN, 9)
        set_spin(s, printing, TO_SPIN, 9)
        expect_nothing_printed(s, main, printing, lambda: os.path.exists(pdf), "past-the-end")

        close_and_end(s, main, head)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
