"""The operator menu dialog from the service page, against a simulated
printer whose operator unit is set to menu variant 9 (not the usual 7):
once the page has read "MMIUNIT.MENU", the link "Bedienung" opens the
dialog with "Band(v), Druck(v)" checked and no other choice. Cancel
writes nothing to the printer."""

import sys

import e2e
from saved_printers import leave_service_page, open_service_page, start_with_saved_printer

# The link "Bedienung" of the printer page's "Bedienteil" group.
BEDIENUNG_LINK = (446, 197)
DIALOG = r"^Bedienung"
# The radio buttons' round marks in the dialog, top to bottom, as (x, y)
# of the mark's centre: Aus, Modus1, Modus2, Modus3, Modus7, Modus4,
# Modus9, Modus10, Modus8.
MARK_X = 83
MARK_Y = {"Modus0": 32, "Modus1": 57, "Modus2": 82, "Modus3": 107, "Modus7": 132, "Modus4": 157,
          "Modus9": 182, "Modus10": 207, "Modus8": 232}


def mark(s, dialog, name):
    """The pixels of the centre of a radio button's mark (the dot of a
    checked one)."""
    return s.pixels(dialog, MARK_X - 3, MARK_Y[name] - 3, 7, 7)


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s, ["--set", "MMIUNIT.MENU=9"])
        open_service_page(s, main, log)
        e2e.wait_for("the operator menu read", lambda: "MMIUNIT.MENU" in s.lines_of(log))

        # The link is enabled once the variant is read: clicked until the
        # dialog opens.
        dialog = s.click_until_window(main, *BEDIENUNG_LINK, DIALOG, "the operator menu dialog")
        s.screenshot("operator-menu")

        # Exactly one mark differs from the others: the printer's variant 9.
        # Modus9 and Modus10 are both disabled on this machine type, so they
        # look alike unless one is checked.
        marks = {name: mark(s, dialog, name) for name in MARK_Y}
        e2e.check(marks["Modus9"] != marks["Modus10"], "the printer's menu variant 9 is not checked")
        e2e.check(marks["Modus7"] == marks["Modus10"], "the usual variant 7 is checked, not the printer's")
        for name in ("Modus2", "Modus3", "Modus4", "Modus8"):
            e2e.check(marks[name] == marks["Modus10"], "%s is checked besides the printer's variant" % name)

        # Cancel: nothing is written.
        s.key("Escape", window=dialog)
        s.wait_no_window(DIALOG)
        e2e.check(not any(l.startswith("MMIUNIT.MENU ") for l in s.lines_of(log)),
                  "Cancel wrote the operator menu to the printer")
        leave_service_page(s, main)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
