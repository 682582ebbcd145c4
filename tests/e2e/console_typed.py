"""The service page's console sends what the user typed: `HEADPOS 1`, which
begins the list entry `HEADPOS 127`, goes out as typed on Return; a
lower-case `richtung 1` goes out in upper case, not as `RICHTUNG 127`. Typed
text that opens the offer of fitting entries goes out with one click on
"Ausführen" while the offer shows. The session then ends cleanly: 0, the six
lists written."""

import sys

import e2e
from saved_printers import (COMMAND_FIELD, console_command, end_after, open_console, open_service_page,
    service_mode, start_with_saved_printer)

# Typed, and what the printer's log must show for it.
TYPED = [("HEADPOS 1", "HEADPOS 1"), ("richtung 1", "RICHTUNG 1")]
LONGER = {"HEADPOS 127", "RICHTUNG 127"}
# Typed, each the beginning of list entries, and sent with one click.
CLICKED = ["ZEVU.MAC", "DIR", "HEADPOS 1"]


def send_place(s, main):
    """"Ausführen", at the right end of the command field's row while no
    command is under way."""
    _x, _y, w, _h = s.geometry(main)
    return w - 40, COMMAND_FIELD[1]


def offer_after_typing(s, main, text):
    """Types the text into the emptied command field; returns the offer of
    fitting entries that it opens, once that takes input."""
    shown = set(s.viewable_top_levels())
    s.click(main, *COMMAND_FIELD)
    s.key("ctrl+a", window=main)
    s.type_text(text, window=main)
    offer = e2e.wait_for("the offer of entries that begin with %s" % text,
                         lambda: next((w for w in s.viewable_top_levels() if w not in shown and not s.is_tooltip(w)),
                                      None))
    s.sync(offer)
    s.sync(main)
    return offer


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

        # One click on "Ausführen" with the offer open: it goes out as typed.
        for typed in CLICKED:
            before = len(s.lines_of(log))
            offer = offer_after_typing(s, main, typed)
            s.click(main, *send_place(s, main))
            e2e.wait_for("%s at the printer after one click on Ausfuehren" % typed,
                         lambda: typed in s.lines_of(log)[before:])
            s.sync(main)
            # The service page's polls go on beside the console.
            got = [l for l in s.lines_of(log)[before:] if l.startswith(typed.split()[0])]
            e2e.check(got == [typed], "typed %r and clicked once, the printer got %r" % (typed, got))
            e2e.check(offer not in s.viewable_top_levels(), "the offer stays open after the click")

        end_after(s, e2e.END_WAIT, "console")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
