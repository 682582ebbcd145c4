"""Ctrl+Q on a group of several pages, printed through the real print dialog
into a PDF file: the page range, the copies and the collation chosen in the
dialog's settings all arrive in that one file. (Each copy used to be a job of
its own that overwrote the file, and the range and the collation were
ignored.)"""

import os
import re
import subprocess
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")

# Inside the print dialog with its settings open (its "Einstellungen >>"
# button pressed), in the dialog's own pixels.
SETTINGS_BUTTON = (77, 159)
RANGE_RADIO = (38, 243)
FROM_SPIN = (151, 243)
TO_SPIN = (236, 243)
COPIES_SPIN = (436, 223)
COLLATE_BOX = (306, 250)


def pdf_pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else -1


def page_pictures(s, pdf):
    """Each page rendered small, as bytes to compare."""
    prefix = os.path.join(s.tmp, "page")
    subprocess.run(["pdftoppm", "-r", "20", "-gray", pdf, prefix], check=True, timeout=120)
    files = sorted(f for f in os.listdir(s.tmp) if f.startswith("page") and f.endswith(".pgm"))
    pictures = []
    for f in files:
        with open(os.path.join(s.tmp, f), "rb") as g:
            pictures.append(g.read())
        os.remove(os.path.join(s.tmp, f))
    return pictures


def set_spin(s, dialog, where, value):
    s.click(dialog, *where)
    s.key("ctrl+a", window=dialog)
    s.type_text(str(value))


def print_report(s, main, pdf, label, choose):
    """Ctrl+Q, OK in the options, the dialog's settings chosen by choose(),
    Drucken; waits until the finished file is there."""
    if os.path.exists(pdf):
        os.remove(pdf)
    s.key("ctrl+q", window=main)
    options = s.wait_window(r"^Rapport drucken")
    _x, _y, _w, h = s.geometry(options)
    s.click(options, 48, h - 29)  # OK, left in the bottom row
    s.wait_no_window(r"^Rapport drucken")
    printing = s.wait_window(r"^Drucken")
    s.click(printing, *SETTINGS_BUTTON)
    e2e.wait_for("the print dialog's settings", lambda: s.geometry(printing)[3] > 300)
    choose(printing)
    s.screenshot(label)
    s.key("Return", window=printing)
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

        # A close that comes while the main window is still disabled by the
        # report is refused: ask until it ends.
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
