"""A group report of 7 pages printed through the real print dialog to a
queue with a driver (of a CUPS scheduler of the scenario's own), whose
device keeps the pages that reach it: "Seiten von 2 bis 5" with "Ungerade
Seiten" gives pages 3 and 5, with "Gerade Seiten" pages 2 and 4 (they gave
the other set: the dialog stores the set counted from the range's first
page, and it was taken as counted from the document's first); a range that
starts on an odd page, and "Alles drucken" with a page set, give their odd
or even pages as before. The pages are told apart by their pictures against
those of the whole report printed first."""

import os
import sys

import e2e
from e2e import FROM_SPIN, RANGE_RADIO, TO_SPIN, closest_page, page_pictures, press_print, report_dialog, set_spin

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")
# 20 print texts make a group report of 7 pages.
TEXTS = 20
PAGES = 7
# The page set's list ("Seiten-Satz") in the dialog's settings, in the
# dialog's own pixels; its entries: "Alle Seiten", "Ungerade Seiten",
# "Gerade Seiten".
PAGE_SET_COMBO = (207, 296)
ODD, EVEN = 1, 2


def whole_pdf(path):
    try:
        with open(path, "rb") as f:
            return f.read().rstrip().endswith(b"%%EOF")
    except OSError:
        return False


def choose(s, printing, first=None, last=None, page_set=0):
    """Sets the open print dialog: pages first to last (or every page), and
    the page set's entry page_set steps below "Alle Seiten"."""
    if first is not None:
        s.click(printing, *RANGE_RADIO)
        set_spin(s, printing, FROM_SPIN, first)
        set_spin(s, printing, TO_SPIN, last)
    if page_set:
        pages = s.popup_after(lambda: s.click(printing, *PAGE_SET_COMBO), window=printing)
        for _ in range(page_set):
            s.key("Down", window=pages)
        s.key("Return", window=pages)
        s.wait_no_window_id(pages)


def print_to_device(s, main, cups, label, reference=None, **chosen):
    """The report printed with the dialog set as chosen; returns the pages
    that reached the device: as pictures, or as the numbers of the pages of
    reference they show."""
    if os.path.exists(cups.device):
        os.remove(cups.device)
    printing = report_dialog(s, main, lambda d: choose(s, d, **chosen))
    s.screenshot(label)
    press_print(s, printing)
    s.wait_no_window(r"^Drucken")
    e2e.wait_for("the pages of %s at the device" % label, lambda: whole_pdf(cups.device), timeout=60)
    e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)
    pictures = page_pictures(s, cups.device, label)
    return pictures if reference is None else [closest_page(p, reference) for p in pictures]


def scenario(argv):
    with e2e.Session(argv) as s:
        cups = s.start_cups(driver=True)
        s.write_group("Sieben", {"T%02d.w56" % i: TEXT for i in range(1, TEXTS + 1)})
        main = s.start_to_main()
        s.group_page(main)
        s.open_first_group(main)

        every = print_to_device(s, main, cups, "every")
        e2e.check(len(every) == PAGES, "the report has %d pages, not %d" % (len(every), PAGES))
        e2e.check(len(set(every)) == PAGES, "pages of the report look alike")

        wrong = []
        for label, chosen, expected in (
                ("2-5-odd", dict(first=2, last=5, page_set=ODD), [3, 5]),
                ("2-5-even", dict(first=2, last=5, page_set=EVEN), [2, 4]),
                ("3-6-even", dict(first=3, last=6, page_set=EVEN), [4, 6]),
                ("every-odd", dict(page_set=ODD), [1, 3, 5, 7])):
            printed = print_to_device(s, main, cups, label, every, **chosen)
            print("%s: pages %r" % (label, printed))
            if printed != expected:
                wrong.append("%s printed the pages %r, not %r" % (label, printed, expected))
        e2e.check(not wrong, "; ".join(wrong))

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
