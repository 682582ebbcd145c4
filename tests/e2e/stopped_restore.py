"""A PC restore was killed half-way: the groups already new, the graphics set
aside and not yet replaced. The next start puts every item back before the
program reads a folder, says so in a box, and leaves no working name behind;
the program then runs on the old data."""

import os
import sys

import e2e

TOKEN = "e2eStop042"


def scenario(argv):
    with e2e.Session(argv) as s:
        old_group = b"V06.00\r\nalt\r\n"
        # GROUPS: swapped (the new copy live, the old one set aside).
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "Eier.gw5"), b"V06.00\r\nneu\r\n")
        e2e.write_bytes(s.path("GROUPS.alt-" + TOKEN, "Rivezu50", "Eier.gw5"), old_group)
        # BMP: set aside, its new copy still staged; no live BMP at all.
        e2e.write_bytes(s.path("BMP.alt-" + TOKEN, "Logo.bmp"), b"BM alt")
        e2e.write_bytes(s.path("BMP.neu-" + TOKEN, "Logo.bmp"), b"BM neu")
        e2e.write_bytes(s.path("TMP", "HERSTELLEN-" + TOKEN, "RESTORE.ZIP"), b"PK")
        lines = ["RIVEZU50 HERSTELLEN 2", "PHASE\tSWAPPING", "TOKEN\t" + TOKEN,
                 "ITEM\tREPLACE\tGROUPS\tNEW\tGROUPS.neu-%s\tGROUPS.alt-%s" % (TOKEN, TOKEN),
                 "ITEM\tREPLACE\tBMP\tMOVING\tBMP.neu-%s\tBMP.alt-%s" % (TOKEN, TOKEN), "END"]
        e2e.write_bytes(s.path("~HERSTELLEN.JNL"), ("\n".join(lines) + "\n").encode())

        s.start_app()
        # The box comes before the main window shows; the data is settled by then.
        box = s.wait_window(e2e.MAIN_TITLE)
        s.screenshot("settled-box")
        with open(s.path("GROUPS", "Rivezu50", "Eier.gw5"), "rb") as f:
            e2e.check(f.read() == old_group, "the groups are not the old ones")
        with open(s.path("BMP", "Logo.bmp"), "rb") as f:
            e2e.check(f.read() == b"BM alt", "the graphics are not the old ones")
        left = [n for n in os.listdir(s.path()) if TOKEN in n or n.startswith("~HERSTELLEN")]
        left += [n for n in os.listdir(s.path("TMP")) if TOKEN in n]
        e2e.check(not left, "working names left: %r" % left)
        s.key("Return", window=box)

        wizard = s.wait_window(r"^Assistent")
        main = s.wait_window(e2e.MAIN_TITLE)
        s.cancel_wizard(wizard)
        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "the program ended with %d" % rc)
        with open(s.path("GROUPS", "Rivezu50", "Eier.gw5"), "rb") as f:
            e2e.check(f.read() == old_group, "the groups changed after the start")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
