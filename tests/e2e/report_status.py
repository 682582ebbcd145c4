"""Ctrl+Q on a group of two print texts: the report's options, then the print
dialog, printed to a PDF file. The main window is disabled while the report
runs; afterwards the status field still counts the group's print texts (it
read a count of 0 when the slots were counted by their widgets' state), and
the report's pages are in the file."""

import os
import re
import sys

import e2e
from e2e import status_field

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = [os.path.join(HERE, "..", "data", "files", n) for n in ("v14.w56", "v13.w56")]


def scenario(argv):
    with e2e.Session(argv) as s:
        s.write_group("Zwei", dict(zip(("A.w56", "B.w56"), TEXTS)))
        # The print dialog proposes print.pdf in the home folder.
        user_home = os.path.join(s.tmp, "user")
        os.makedirs(user_home)
        pdf = os.path.join(user_home, "print.pdf")

        main = s.start_to_main(extra_env={"HOME": user_home})
        s.group_page(main)
        empty = s.pixels(main, *status_field(s, main))
        s.open_first_group(main, texts=2)
        # The group's count replaces the empty panel's "0 / 0": read once the
        # open is over, as its counting may show on the way.
        s.wait_pixels_change(main, status_field(s, main), empty, "the status field to count the print texts")

        def held():
            shown = s.pixels(main, *status_field(s, main))
            s.sync(main)
            return shown if shown == s.pixels(main, *status_field(s, main)) else None
        counted = e2e.wait_for("the status field to hold its count", held)
        s.screenshot("group")

        # The report's command is refused while the open still runs.
        options = s.key_until_window("ctrl+q", main, r"^Rapport drucken", "the report's options")
        if s.pixels(main, *status_field(s, main)) != counted:
            counted = e2e.wait_for("the status field to hold its count", held)
        # OK, left in the bottom row (the focus starts on Abbrechen).
        _x, _y, _w, h = s.geometry(options)
        s.click(options, 48, h - 29)
        s.wait_no_window(r"^Rapport drucken")
        printing = s.wait_window(r"^Drucken")
        s.screenshot("print-dialog")
        s.key("Return", window=printing)
        s.wait_no_window(r"^Drucken")
        e2e.wait_for("the report in %s" % pdf,
                     lambda: os.path.isfile(pdf) and open(pdf, "rb").read().rstrip().endswith(b"%%EOF"), timeout=60)
        # The progress window (titled as the main window) closes when the run is over.
        e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)
        s.screenshot("after-report")
        shown = s.pixels(main, *status_field(s, main))
        e2e.check(shown != empty, "the status field reads as an empty group after the report")
        e2e.check(shown == counted, "the status field changed during the report")
        with open(pdf, "rb") as f:
            data = f.read()
        e2e.check(data.startswith(b"%PDF") and re.search(rb"/Type\s*/Page[^s]", data), "the report file holds no page")

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
