"""Ctrl+Q on a group of several pages, printed through the real print dialog
into a PDF file: the page range, the copies, the collation and the reverse
order chosen in the dialog's settings all arrive in that one file (each copy
used to be a job of its own that overwrote the file, and the range, the
collation and the order were ignored); a range past the last page says that
nothing was printed (the dialog used to close without a word); the file is
titled with the group's name (it was "Rivezu50")."""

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
REVERSE_BOX = (306, 276)
YELLOW = (255, 255, 0)


def pdf_pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else -1


def pdf_title(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    m = re.search(r"^Title:\s*(.*?)\s*$", out, re.M)
    return m.group(1) if m else None


def check_text_margins(pdf, lines):
    """A printed text: each of the lines stands whole on one line of the
    paper, and the text keeps 20 mm from every edge of the paper (the page
    numbers stand in the bottom margin)."""
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    printed = {" ".join(line.split()) for line in text.splitlines()}
    missing = [line for line in lines if " ".join(line.split()) not in printed]
    e2e.check(not missing, "%d lines are not printed whole on a line of their own, the first %r"
              % (len(missing), missing[:1]))
    boxes = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    margin = 20 / 25.4 * 72
    for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', boxes, re.S):
        width, height = float(page.group(1)), float(page.group(2))
        words = [(float(a), float(b), float(c), float(d), w) for a, b, c, d, w in re.findall(
            r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', page.group(3))]
        body = [w for w in words if w[1] < height - margin]
        e2e.check(body, "a page without text")
        left, top = min(w[0] for w in body), min(w[1] for w in body)
        right, bottom = max(w[2] for w in body), max(w[3] for w in body)
        e2e.check(abs(left - margin) < 2 and abs(top - margin) < 3,
                  "the text starts at %.1f, %.1f pt, not 20 mm (%.1f pt) from the paper's edges" % (left, top, margin))
        e2e.check(right <= width - margin + 0.5 and bottom <= height - margin + 0.5,
                  "the text reaches %.1f, %.1f pt, into the 20 mm margins" % (right, bottom))


def press_print(s, printing):
    """Clicks "Drucken", in the bottom row left of "Abbrechen"."""
    _x, _y, w, h = s.geometry(printing)
    s.click(printing, w - 151, h - 24)


def expect_nothing_printed(s, main, printing, printed, label):
    """Drucken in the open print dialog whose pages lie past the last page:
    a box says so (shot as label) and closes with Return, and printed()
    stays false once the command has ended."""
    before = s.windows(".")
    press_print(s, printing)
    s.wait_no_window(r"^Drucken")
    # A report's progress panel (yellow) bears the same title as the box.
    def box():
        return next((w for w in s.windows(e2e.MAIN_TITLE)
                     if w not in before and s.pixel(w, 4, 4) not in (None, YELLOW)), None)
    found = e2e.wait_for("the box saying that nothing was printed", box)
    s.screenshot(label)
    s.key("Return", window=found)
    s.wait_no_window_id(found)
    e2e.wait_for("the command to end", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)
    e2e.check(not printed(), "pages past the end printed something")


def page_pictures(s, pdf, label="page"):
    """Each page rendered small, as bytes to compare."""
    prefix = os.path.join(s.tmp, label)
    subprocess.run(["pdftoppm", "-r", "20", "-gray", pdf, prefix], check=True, timeout=120)
    files = sorted(f for f in os.listdir(s.tmp) if f.startswith(label + "-") and f.endswith(".pgm"))
    pictures = []
    for f in files:
        with open(os.path.join(s.tmp, f), "rb") as g:
            pictures.append(g.read())
        os.remove(os.path.join(s.tmp, f))
    return pictures


def read_pnm(path, magic, kind):
    """The width, height and pixels of an 8-bit picture as pdftoppm writes
    it: magic (b"P5" grey, b"P6" colour), width, height, maximum, one blank,
    then the pixels."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    e2e.check(fields[0] == magic and fields[3] == b"255", "%s is not an 8-bit %s picture" % (path, kind))
    return int(fields[1]), int(fields[2]), data[at + 1:]


def closest_page(picture, pages):
    """The number (from 1) of the page among pages that the picture differs
    least from: a text drawn again may stand a pixel apart."""
    def differing(a, b):
        return sum(x != y for x, y in zip(a, b)) if len(a) == len(b) else len(a) + len(b)
    return min(range(len(pages)), key=lambda i: differing(picture, pages[i])) + 1


def set_spin(s, dialog, where, value):
    s.click(dialog, *where)
    s.key("ctrl+a", window=dialog)
    s.type_text(str(value), window=dialog)


def open_settings(s, printing):
    """"Einstellungen >>" until the print dialog shows its settings; the
    button folds them away again, so it is clicked again only while they
    are folded."""
    s.click_until(printing, *SETTINGS_BUTTON, lambda: s.geometry(printing)[3] > 300, "the print dialog's settings")


def print_dialog(s, main):
    """Ctrl+Q and OK in the options (as they stand); returns the print dialog."""
    options = s.key_until_window("ctrl+q", main, r"^Rapport drucken", "the report's options")
    _x, _y, _w, h = s.geometry(options)
    s.click(options, 48, h - 29)  # OK, left in the bottom row
    s.wait_no_window(r"^Rapport drucken")
    return s.wait_window(r"^Drucken")


def report_dialog(s, main, choose):
    """Ctrl+Q, OK in the options, the dialog's settings chosen by choose();
    returns the print dialog."""
    printing = print_dialog(s, main)
    open_settings(s, printing)
    choose(printing)
    return printing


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
