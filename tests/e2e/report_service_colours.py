"""The service page's "Rapport" of a network printer (the simulated one on
loopback), printed through the real print dialog into a PDF file: its pages
show the printer's values as the screen shows them, dark on the fields'
grey. The report command disables the main window while the report runs;
its pages used to be taken in that disabled look, the values grey on grey
(about 170 on 191) and unreadable at a print's usual resolutions.

Checked on the page of the printer's part (page 1: "Ist:", the heads'
count) and on the page of its version (page 9: Device and Firmware): in each
field the text's darkest pixels on paper, found through the purple frame
around the window's picture, against the field's ground."""

import os
import signal
import subprocess
import sys

import e2e
from e2e import pdf_pages, read_pnm
from saved_printers import open_service_page, start_with_saved_printer

# In the main window: the service page's "Rapport" button and its
# "Printer" and "ViveZuru50" page buttons.
RAPPORT_BUTTON = (153, 74)
PRINTER_BUTTON = (219, 66)
VIVEZURU_BUTTON = (293, 66)
# Read-only value fields (grey ground, black text), inside their borders.
PRINTER_FIELDS = {"Ist": (207, 312, 86, 15), "Anzahl Druckköpfe": (485, 298, 248, 15)}
VERSION_FIELDS = {"Device": (201, 176, 228, 15), "Firmware": (506, 176, 228, 15)}
# The report's pages that show those two pages of the service page.
PRINTER_PAGE, VERSION_PAGE = 1, 9
PAGES = 13
DPI = 150
# Text on a field of the window's grey: black on screen. On paper, scaled
# and smoothed, still far darker than the ground.
DARKEST_AT_MOST = 90
CONTRAST_AT_LEAST = 100


def grey(r, g, b):
    return (299 * r + 587 * g + 114 * b) // 1000


def field_measure(pixel, rect):
    """(darkest, ground) grey of a rectangle: pixel(x, y) gives (r, g, b);
    the ground is the grey most of the rectangle has."""
    x0, y0, w, h = rect
    values = sorted(grey(*pixel(x, y)) for y in range(y0, y0 + h) for x in range(x0, x0 + w))
    return values[0], values[len(values) // 2]


def screen_fields(s, main, fields):
    out = {}
    for name, (x, y, w, h) in fields.items():
        raw = s.pixels(main, x, y, w, h)
        out[name] = field_measure(lambda px, py: tuple(raw[3 * ((py - y) * w + px - x):][:3]), (x, y, w, h))
    return out


def fields_filled(s, main, fields):
    measures = screen_fields(s, main, fields)
    return all(dark < 60 for dark, _ground in measures.values())


def paper_fields(s, pdf, page, window_size, fields):
    """The fields measured on the page of the PDF: the window's picture lies
    in a purple frame, 8 of the window's pixels wide at the sides and the
    bottom, 32 at the top; the picture fills the rest."""
    prefix = os.path.join(s.tmp, "page%d" % page)
    subprocess.run(["pdftoppm", "-r", str(DPI), "-f", str(page), "-l", str(page), "-singlefile", pdf, prefix],
                   check=True, timeout=120)
    width, height, data = read_pnm(prefix + ".ppm", b"P6", "colour")

    def pixel(x, y):
        i = 3 * (y * width + x)
        return data[i], data[i + 1], data[i + 2]

    xs, ys = [], []
    for y in range(0, height, 2):
        for x in range(0, width, 2):
            r, g, b = pixel(x, y)
            if 100 < r < 160 and g < 40 and 100 < b < 160:
                xs.append(x)
                ys.append(y)
    e2e.check(xs, "page %d shows no purple frame around a window" % page)
    left, top, right, bottom = min(xs), min(ys), max(xs) + 1, max(ys) + 1
    w, h = window_size
    scale = (right - left) / (w + 8)
    pic_left, pic_top = left + 8 * scale, top + 32 * scale
    sx = (right - left - 16 * scale) / w
    sy = (bottom - top - 40 * scale) / h
    out = {}
    for name, (x, y, fw, fh) in fields.items():
        rect = (int(pic_left + x * sx) + 1, int(pic_top + y * sy) + 1, int(fw * sx) - 2, int(fh * sy) - 2)
        out[name] = field_measure(pixel, rect)
    return out


def scenario(argv):
    with e2e.Session(argv) as s:
        # The print dialog proposes print.pdf in the home folder.
        user_home = os.path.join(s.tmp, "user")
        os.makedirs(user_home)
        pdf = os.path.join(user_home, "print.pdf")
        main, log = start_with_saved_printer(s, extra_env={"HOME": user_home})
        open_service_page(s, main, log)

        # Both pages filled from the printer, as the operator sees them.
        def show(button, fields, what):
            e2e.wait_for(what, lambda: fields_filled(s, main, fields) or s.click(main, *button), interval=0.5)
        show(VIVEZURU_BUTTON, VERSION_FIELDS, "the version page filled from the printer")
        on_screen = screen_fields(s, main, VERSION_FIELDS)
        s.screenshot("version-page")
        show(PRINTER_BUTTON, PRINTER_FIELDS, "the printer page filled from the printer")
        on_screen.update(screen_fields(s, main, PRINTER_FIELDS))
        s.screenshot("printer-page")
        window_size = s.geometry(main)[2:]

        printing = s.click_until_window(main, *RAPPORT_BUTTON, r"^Drucken", "the print dialog of the report")
        s.key("Return", window=printing)
        s.wait_no_window(r"^Drucken")
        e2e.wait_for("the report in %s" % pdf,
                     lambda: os.path.isfile(pdf) and open(pdf, "rb").read().rstrip().endswith(b"%%EOF"), timeout=90)
        e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)
        e2e.check(pdf_pages(pdf) == PAGES, "the report has %d pages, not %d" % (pdf_pages(pdf), PAGES))

        on_paper = paper_fields(s, pdf, PRINTER_PAGE, window_size, PRINTER_FIELDS)
        on_paper.update(paper_fields(s, pdf, VERSION_PAGE, window_size, VERSION_FIELDS))
        names = list(VERSION_FIELDS) + list(PRINTER_FIELDS)
        for name in names:
            (screen_dark, screen_ground), (dark, ground) = on_screen[name], on_paper[name]
            sys.stderr.write("%s: screen %d on %d, paper %d on %d\n" % (name, screen_dark, screen_ground, dark, ground))
        for name in names:
            (screen_dark, screen_ground), (dark, ground) = on_screen[name], on_paper[name]
            e2e.check(dark <= DARKEST_AT_MOST and ground - dark >= CONTRAST_AT_LEAST,
                      "%s on paper: %d on %d, on screen %d on %d" % (name, dark, ground, screen_dark, screen_ground))

        # The service page refuses a close; the session's end closes it.
        s.app.send_signal(signal.SIGTERM)
        e2e.check(s.wait_app_exit() == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
