"""A printer at state 70 is polled on the printer page and falls silent
(switched off at its own switch while its network part stays up); the page
shows it "Ausgeschaltet". The user asks it to stop ("Stop" in its state
field's menu). Once the page has shown it off over a whole visit after the
switch was asked, the printer answers again: no "ENABLE 0" reaches it, it
goes on printing, and the page shows it printing again, so the user sees
the switch did not go out. The program ends cleanly."""

import sys

import e2e
from saved_printers import printer_state, saved_printer_on, tell_printer

# The first row's state field, where its text begins ("Drucken",
# "Ausgeschaltet"): its first two letters tell the states apart, whatever
# dots follow them.
STATE_TEXT = (268, 147, 20, 14)
# A click on the state field opens its menu of switches.
STATE_FIELD = (330, 155)


def scenario(argv):
    with e2e.Session(argv) as s:
        sim, log = saved_printer_on(s, "tcp", ["--state", "70", "--enable", "1"])
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        e2e.wait_for("the printer to be polled", lambda: "ENABLE" in s.lines_of(log), timeout=30)

        def shown():
            return s.pixels(main, *STATE_TEXT)

        def state_polls():
            return s.lines_of(log).count("STATUS 0")

        def settled(differs_from):
            # The row is painted anew each pass (its dots turn): a sample
            # taken amid a paint is no text; two alike in a row are.
            last = {"v": None}

            def same_twice():
                v = shown()
                ok = v not in differs_from and v == last["v"]
                last["v"] = v
                return v if ok else None
            return same_twice

        # Two whole visits of the answering printer (two state queries each):
        # the row shows what the first found, not what it showed before.
        e2e.wait_for("two visits of the answering printer", lambda: state_polls() >= 4, timeout=30)
        printing = e2e.wait_for("the printer shown printing", settled([]), timeout=20, interval=0.2)
        tell_printer(sim, "silent")
        off = e2e.wait_for("the silent printer shown off", settled([printing]), timeout=30, interval=0.2)

        menu = s.popup_after(lambda: s.click(main, *STATE_FIELD))
        # "Drucken", "Stop", "Standby": the second.
        for key in ("Down", "Down", "Return"):
            s.key(key)
        s.wait_no_window_id(menu)
        # A silent printer's visit asks only for its state: the second state
        # query from here begins a visit after one that began after the
        # switch was asked, and that one ended showing the printer off.
        asked = state_polls()
        e2e.wait_for("a whole visit of the silent printer after the switch",
                     lambda: state_polls() >= asked + 2, timeout=20)
        e2e.wait_for("the page to show the silent printer off", lambda: shown() == off, timeout=10)

        tell_printer(sim, "answer")
        e2e.wait_for("the printer shown back", settled([off]), timeout=20, interval=0.2)
        # One more whole visit, in which a switch still kept would go out.
        back = state_polls()
        e2e.wait_for("one more visit of the answering printer", lambda: state_polls() >= back + 3, timeout=20)
        e2e.check("ENABLE 0" not in s.lines_of(log), "the switch went out after the printer answered again")
        e2e.check(printer_state(sim)[1] == 1, "the printer's switch is off")
        e2e.wait_for("the page to show the printer printing", lambda: shown() == printing, timeout=10)

        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "the program ended with %d" % rc)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
