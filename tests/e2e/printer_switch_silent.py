"""A printer on the printer page, switched off at first ("Stop"): the user
starts it ("Drucken" in its state field's menu) and the page shows it
printing. It then falls silent for a few seconds (busy, or restarting its
head, while its network part stays up and takes connections), and early in
the silence the user stops it ("Stop"). The page shows the silent printer
off for a whole visit after the pick; then the printer answers again: one
"ENABLE 0" reaches it, its switch is off, and the page shows it "Stop"
again. The program ends cleanly."""

import sys

import e2e
from saved_printers import STATE_FIELD, polled_printer_page, printer_state, settled_state, tell_printer


def scenario(argv):
    with e2e.Session(argv) as s:
        main, sim, log, shown = polled_printer_page(s, ["--state", "70", "--enable", "0"])
        def state_polls():
            return s.lines_of(log).count("STATUS 0")

        def switch(downs):
            # The state field's menu: "Drucken", "Stop", "Standby".
            menu = s.popup_after(lambda: s.click(main, *STATE_FIELD))
            for key in ["Down"] * downs + ["Return"]:
                s.key(key)
            s.wait_no_window_id(menu)

        # Two whole visits of the answering printer (two state queries each):
        # the row shows what the first found, not what it showed before.
        e2e.wait_for("two visits of the answering printer", lambda: state_polls() >= 4, timeout=30)
        stop = e2e.wait_for("the printer shown stopped", settled_state(shown), timeout=20, interval=0.2)
        switch(1)
        e2e.wait_for("ENABLE 1 to reach the printer", lambda: "ENABLE 1" in s.lines_of(log), timeout=20)
        printing = e2e.wait_for("the printer shown printing", settled_state(shown, (stop,)), timeout=20, interval=0.2)

        tell_printer(sim, "silent")
        silent_from = state_polls()
        # Early in the silence, once a visit has met it.
        e2e.wait_for("a state query of the silent printer", lambda: state_polls() > silent_from, timeout=20)
        switch(2)
        # A silent printer's visit asks only for its state: the second state
        # query from here begins a visit after one that began after the
        # switch was asked, and that one ended showing the printer off.
        asked = state_polls()
        e2e.wait_for("a whole visit of the silent printer after the switch",
                     lambda: state_polls() >= asked + 2, timeout=20)
        off = e2e.wait_for("the page to show the silent printer off", settled_state(shown, (printing, stop)),
                           timeout=20, interval=0.2)
        e2e.check("ENABLE 0" not in s.lines_of(log), "the switch went out while the printer was silent")

        tell_printer(sim, "answer")
        e2e.wait_for("ENABLE 0 to reach the printer", lambda: "ENABLE 0" in s.lines_of(log), timeout=20)
        e2e.wait_for("the page to show the printer stopped", lambda: shown() == stop, timeout=20)
        # One more whole visit, in which a switch still kept would go out again.
        back = state_polls()
        e2e.wait_for("one more visit of the answering printer", lambda: state_polls() >= back + 3, timeout=20)
        e2e.check(s.lines_of(log).count("ENABLE 0") == 1, "the switch went out more than once")
        e2e.check(printer_state(sim)[1] == 0, "the printer's switch is still on")
        e2e.check(shown() == stop and off != stop, "the page does not show the printer stopped")

        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "the program ended with %d" % rc)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
