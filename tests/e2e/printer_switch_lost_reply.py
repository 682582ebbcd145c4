"""A printer at state 70 is polled on the printer page; the user switches it
off ("Stop" in its state field's menu) while the line loses every other
state reply (a busy printer, a noisy line). The switch still
goes out (the printer's log shows "ENABLE 0", and the printer stops), and
the page never shows the printing printer as "Ausgeschaltet". Once the
printer goes silent for good the page does show it switched off, and the
program ends cleanly."""

import sys
import time

import e2e
from saved_printers import STATE_FIELD, polled_printer_page, printer_state, settled_state, tell_printer

# After the switch the state is watched this long more.
WATCH_AFTER = 3.0


def scenario(argv):
    with e2e.Session(argv) as s:
        main, sim, log, shown = polled_printer_page(s, ["--state", "70", "--enable", "1"])
        printing = e2e.wait_for("the printer shown printing", settled_state(shown), timeout=20, interval=0.2)
        # From here on every other state reply is lost.
        tell_printer(sim, "lose STATUS")
        menu = s.popup_after(lambda: s.click(main, *STATE_FIELD))
        # "Drucken", "Stop", "Standby": the second.
        for key in ("Down", "Down", "Return"):
            s.key(key)
        s.wait_no_window_id(menu)

        seen = []
        switched = {"at": None}

        def switched_and_watched():
            seen.append(shown())
            if switched["at"] is None and "ENABLE 0" in s.lines_of(log):
                switched["at"] = time.monotonic()
            return switched["at"] is not None and time.monotonic() - switched["at"] >= WATCH_AFTER
        e2e.wait_for("ENABLE 0 to reach the printer", switched_and_watched, timeout=20, interval=0.05)
        e2e.check(printer_state(sim)[1] == 0, "the printer's switch is still on after ENABLE 0")
        stopped = e2e.wait_for("the page to show the printer stopped after ENABLE 0",
                               settled_state(shown, (printing,)), timeout=10, interval=0.2)

        # The printer goes silent for good: now the page shows it off.
        tell_printer(sim, "keep")
        tell_printer(sim, "silent")
        # A printer that falls silent between its state's answer and its
        # switch's is shown by its bare state for that visit (at 70:
        # "Drucken"), as for any switch the poll cannot read.
        off = e2e.wait_for("the silent printer shown off", settled_state(shown, (printing, stopped)), timeout=20,
                           interval=0.2)
        e2e.check(not e2e.wait_for_quiet(lambda: shown() != off, 2.0), "the page shows the silent printer unsteadily")
        e2e.check(off not in seen, "the page showed the printer switched off while it answered")
        tell_printer(sim, "answer")

        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "the program ended with %d" % rc)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
