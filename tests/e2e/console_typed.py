"""The service page's console sends what the user typed: `HEADPOS 1`, which
begins the list entry `HEADPOS 127`, goes out as typed on Return; a
lower-case `richtung 1` goes out in upper case, not as `RICHTUNG 127`. The
session then ends cleanly: 0, the six lists written."""

import sys

import e2e
from saved_printers import (console_command, end_after, open_console, open_service_page, service_mode,
    start_with_saved_printer)

# Typed, and what the printer's log must show for it.
TYPED = [("HEADPOS 1", "HEADPOS 1"), ("richtung 1", "RICHTUNG 1")]
LONGER = {"HEADPOS 127", "RICHTUNG 127"}


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s)
        service_mode(s, main)
        open_service_page(s, main, log)
        open_console(s, main)

        for typed, sent in TYPED:
            before = len(s.lines_of(log))
            console_command(s, main, typed)
            e2e.wait_for("%s at the printer" % sent,
                         lambda: any(l == sent or l in LONGER for l in s.lines_of(log)[before:]))
            got = [l for l in s.lines_of(log)[before:] if l.startswith(sent.split()[0])]
            e2e.check(got == [sent], "typed %r, the printer got %r" % (typed, got))
            # The next command is typed once the console takes input again.
            s.sync(main)

        end_after(s, e2e.END_WAIT, "console")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
