"""A printer at state 70 is polled on the printer page, and the reply to one
visit's fetch of its group file is lost (a busy printer, a noisy line). The
user stops it ("Stop" in its state field's menu) 1.3 s after that fetch was
asked: the Stop reaches the printer within a few seconds (the poll waits for
the lost size no longer than for a transfer's reply, not the network's read
limit of 30 s), the printer is still asked for its state, the printer
stops and the page shows it so. The program ends cleanly."""

import sys
import time

import e2e
from saved_printers import STATE_FIELD, polled_printer_page, printer_state, settled_state, tell_printer

# A few seconds after the size's own wait (a transfer's time-out, 5 s), well
# below the read limit.
FEW_SECONDS = 9.0


def scenario(argv):
    with e2e.Session(argv) as s:
        main, sim, log, shown = polled_printer_page(s, ["--state", "70", "--enable", "1"])
        def fetches():
            return sum(1 for l in s.lines_of(log) if l.startswith("UPLOADB "))

        printing = e2e.wait_for("the printer shown printing", settled_state(shown), timeout=20, interval=0.2)
        # The reply to the next fetch is lost (and to every other one after it).
        before = fetches()
        tell_printer(sim, "lose UPLOADB")
        e2e.wait_for("the next fetch of the group file", lambda: fetches() > before, timeout=20, interval=0.02)
        fetched = time.monotonic()
        polls = s.lines_of(log).count("STATUS 0")
        time.sleep(max(0.0, fetched + 1.3 - time.monotonic()))
        menu = s.popup_after(lambda: s.click(main, *STATE_FIELD))
        # "Drucken", "Stop", "Standby": the second.
        for key in ("Down", "Down", "Return"):
            s.key(key)
        s.wait_no_window_id(menu)
        picked = time.monotonic()

        e2e.wait_for("ENABLE 0 to reach the printer", lambda: "ENABLE 0" in s.lines_of(log), timeout=40,
                     interval=0.05)
        took = time.monotonic() - picked
        e2e.check(took <= FEW_SECONDS, "the Stop reached the printer %.1f s after the pick" % took)
        # The Stop goes out in the visit of the lost fetch, before its last
        # state query.
        e2e.check(e2e.wait_for_quiet(lambda: s.lines_of(log).count("STATUS 0") > polls + 1,
                                     max(0.0, picked + FEW_SECONDS - time.monotonic())),
                  "the printer was not polled on")
        tell_printer(sim, "keep")
        e2e.check(printer_state(sim)[1] == 0, "the printer's switch is still on after ENABLE 0")
        e2e.wait_for("the page to show the printer stopped", settled_state(shown, (printing,)), timeout=10,
                     interval=0.2)

        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "the program ended with %d" % rc)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
