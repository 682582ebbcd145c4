"""The service page's console over the network, with a printer that serves
one connection at a time and answers DIR late, only once the next command
is under way. "Abbrechen" while DIR waits gives the field back at once with
"Kommando abgebrochen...", not the red failure. The next command, ZEVU.MAC,
goes out while the printer still works on DIR (meanwhile the service page's
polls time out on the new connection and are answered late): ZEVU.MAC shows
its own answer, the MAC address, and neither DIR's nor a poll's. The session
then ends during a second DIR, within a few seconds: 0, no fault, the six
lists written."""

import sys
import time

import e2e
from console_late_reply import dir_asked, mac_while_dir_owed, reply_colour, saved_reply
from saved_printers import COMMAND_FIELD, console_command, end_after, tell_printer

# DIR's answer is held until ZEVU.MAC is under way (at most this long), so
# that ZEVU.MAC goes out while it is owed however long the steps before it
# take; ZEVU.MAC's own answer then follows at once, not after a wait that
# eats into the link's bounds. Its connection waits in the printer's queue
# behind DIR's and those the page's polls took meanwhile: the queue has
# room for them all, however many a slow start lets the polls take.
DIR_HELD_MS = 120000
PRINTER = ["--held", "DIR=%d" % DIR_HELD_MS, "--queue", "64"]
MAC_ANSWER = "00-11-22-33-44-55"
ENDED = ["Command terminated...", "Kommando abgebrochen...", ""]


def terminate_place(s, main):
    """"Abbrechen", at the right end of the command field's row while a
    command is under way."""
    _x, _y, w, _h = s.geometry(main)
    return w - 40, COMMAND_FIELD[1]

# The field is free again at once after "Abbrechen".
FREE_WITHIN = 3.0
MAC_DONE_WITHIN = 60.0
# The end during a command the printer does not answer yet (the stop's bound
# of the link's other waits is 10 s).
END_DURING_COMMAND = 6.0


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log, before, asked = dir_asked(s, PRINTER)
        sim = s.sims[-1]
        e2e.wait_for("DIR under way", lambda: reply_colour(s, main) == "yellow", timeout=10)
        s.click(main, *terminate_place(s, main))
        clicked = time.monotonic()
        e2e.wait_for("the field free again", lambda: reply_colour(s, main) == "silver", timeout=FREE_WITHIN)
        sys.stderr.write("the field was free %.1f s after Abbrechen\n" % (time.monotonic() - clicked))
        s.sync(main)
        e2e.check(saved_reply(s, main) == ENDED, "after Abbrechen the console shows %r" % saved_reply(s, main))

        shown = mac_while_dir_owed(s, main, asked, None, MAC_DONE_WITHIN,
                                   under_way=lambda: tell_printer(sim, "release"))
        e2e.check(shown == [MAC_ANSWER], "ZEVU.MAC shows %r" % shown)
        # The page's polls went out after DIR, before ZEVU.MAC: the road where
        # their late answers were taken for the console's.
        lines = s.lines_of(log)[before:]
        e2e.check("MASCHINE" in lines[:lines.index("ZEVU.MAC")], "no poll between DIR and ZEVU.MAC: %r" % lines)

        # The end while the printer works on a command: the console's wait is
        # not sat out.
        console_command(s, main, "DIR")
        e2e.wait_for("the second DIR at the printer", lambda: s.lines_of(log)[before:].count("DIR") == 2)
        end_after(s, END_DURING_COMMAND, "console")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
