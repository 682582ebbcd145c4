"""Ctrl+Q after an Insert and after a Delete in the middle of a group,
printed through the real print dialog into a PDF file: the report shows the
print texts in the group page's order and under its numbers. It is, page for
page, the report of the same group saved and opened again. (The report used
to walk the panel's slots: the text inserted after the first came last under
number 4, and after a Delete the numbers skipped the deleted one.)

Each print text carries a picture of its own (a black square at its own
place), so a text in another row or a row under another number makes
another page. The pages are compared as pictures, the footer's date left
out: the report is a bitmap, pdftotext finds no numbers in it."""

import glob
import os
import subprocess
import sys

import e2e
from e2e import press_print, print_dialog, print_text, read_pnm

DPI = 100
# A pixel differs when its grey differs by more than this; a page when more
# than PAGE_TOLERANCE of its pixels do. The group's name in large letters
# comes out a shade apart now and then; a row's number in another digit
# differs in some 50 pixels at this resolution.
GREY_TOLERANCE = 64
PAGE_TOLERANCE = 10


def page_pictures(s, pdf, label):
    """Each page of the PDF in grey at DPI: a list of (width, height, bytes)."""
    prefix = os.path.join(s.tmp, label)
    e2e.check(os.path.isfile(pdf), "no report in %s" % pdf)
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", pdf, prefix], check=True, timeout=120)
    pages = []
    for name in sorted(glob.glob(prefix + "-*.pgm")):
        width, height, pixels = read_pnm(name, b"P5", "grey")
        os.remove(name)
        pages.append((width, height, pixels[:width * height]))
    return pages


def differing(a, b):
    """Pixels of two pages that differ, the footer's date (bottom left, below
    any row of the report) left out."""
    width, height, pa = a
    _w, _h, pb = b
    date_right, date_top = int(1.85 * DPI), height - int(1.1 * DPI)
    count = 0
    for y in range(height):
        row = y * width
        for x in range(date_right if y >= date_top else 0, width):
            if abs(pa[row + x] - pb[row + x]) > GREY_TOLERANCE:
                count += 1
    return count


def report(s, main, pdf, label):
    """Ctrl+Q with the options as they stand (every part), the print dialog's
    file as it proposes it; returns the pages."""
    if os.path.exists(pdf):
        os.remove(pdf)
    printing = print_dialog(s, main)
    press_print(s, printing)
    s.wait_no_window(r"^Drucken")
    e2e.wait_for("the report in %s" % pdf,
                 lambda: os.path.isfile(pdf) and open(pdf, "rb").read().rstrip().endswith(b"%%EOF"), timeout=120)
    e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)
    s.screenshot(label)
    return page_pictures(s, pdf, label)


def save_and_open_again(s, main, group, texts):
    """Ctrl+S in place, then Ctrl+O of the group (the only one there)."""
    folder = os.path.dirname(group)
    mtime = os.stat(group).st_mtime_ns
    s.key("ctrl+s", window=main)
    e2e.wait_for("Ctrl+S to save the group", lambda: os.stat(group).st_mtime_ns != mtime)
    e2e.wait_for("the save's own files gone", lambda: not glob.glob(os.path.join(folder, ".~*")))
    s.open_first_group(main, texts=texts)


def check_as_saved(s, main, group, pdf, texts, what):
    """The report of the group as the page shows it after `what`, and the
    report of the same group saved and opened again: page for page alike."""
    edited = report(s, main, pdf, what.replace(" ", "-"))
    save_and_open_again(s, main, group, texts)
    reopened = report(s, main, pdf, what.replace(" ", "-") + "-reopened")
    e2e.check(len(edited) == len(reopened) and edited,
              "after %s the report has %d pages, opened again %d" % (what, len(edited), len(reopened)))
    for n, (a, b) in enumerate(zip(edited, reopened), 1):
        e2e.check(a[:2] == b[:2], "after %s page %d has another size" % (what, n))
        d = differing(a, b)
        e2e.check(d <= PAGE_TOLERANCE, "after %s page %d differs in %d pixels from the report of the group "
                  "saved and opened again: the rows are not the group page's" % (what, n, d))


def scenario(argv):
    with e2e.Session(argv) as s:
        group = s.write_group("Reihe", {"A.w56": print_text(0), "B.w56": print_text(1), "C.w56": print_text(2)})
        # The print dialog proposes print.pdf in the home folder.
        user_home = os.path.join(s.tmp, "user")
        os.makedirs(user_home)
        pdf = os.path.join(user_home, "print.pdf")

        main = s.start_to_main(extra_env={"HOME": user_home})
        s.group_page(main)
        s.open_first_group(main, texts=3)
        work = s.path("TMP", "WORK")

        # The first selected, Insert: the page shows A 1, the new text 2, B 3, C 4.
        s.key("Home", window=main)
        s.key("Insert", window=main)
        e2e.wait_for("the inserted print text", lambda: len(glob.glob(os.path.join(work, "*.w56"))) == 4)
        check_as_saved(s, main, group, pdf, 4, "an Insert")

        # The second (the inserted one) selected, Delete: A 1, B 2, C 3.
        s.key("Home", window=main)
        s.key("Down", window=main)
        s.key("Delete", window=main)
        e2e.wait_for("the print text deleted", lambda: len(glob.glob(os.path.join(work, "*.w56"))) == 3)
        check_as_saved(s, main, group, pdf, 3, "a Delete in the middle")

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")
        out = s.app_output()
        e2e.check("Sanitizer" not in out and "runtime error" not in out, "a sanitizer report:\n%s" % out[-4000:])


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
