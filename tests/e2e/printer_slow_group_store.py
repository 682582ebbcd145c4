"""A printer at state 70 is polled on the printer page. It answers every
command at once, but its file store is slow to start a file: the size of
its group file comes 2 s after each visit's fetch asked for it. The user
stops it ("Stop" in its state field's menu) while the poll waits for that
size: the Stop reaches the printer within a few seconds, the printer's
counter object is still read after the fetch, and the page never shows the
printer switched off while it answers. The program ends cleanly."""

import os
import sys
import time

import e2e
from saved_printers import STATE_FIELD, polled_printer_page, printer_state, settled_state, tell_printer

# How late the store sends each size.
LATE_SECONDS = 2.0
# The Stop goes out in the visit of the pick once the size has come, or, picked
# after that visit's switch, in the next one: two sizes' delays and a few
# seconds.
FEW_SECONDS = 2 * LATE_SECONDS + 3.0
# After the switch the state is watched this long more.
WATCH_AFTER = 3.0


def scenario(argv):
    with e2e.Session(argv) as s:
        group = os.path.join(s.tmp, "GROUP.ZIP")
        e2e.write_bytes(group, b"V06.00\r\na\r\nb\r\nSonntag\r\n")
        main, sim, log, shown = polled_printer_page(
            s, ["--state", "70", "--enable", "1", "--file-start", "%d" % (LATE_SECONDS * 1000),
                "--file", "BACKUP0\\GROUP.ZIP=" + group])

        def fetches():
            return sum(1 for l in s.lines_of(log) if l.startswith("UPLOADB "))

        seen = []

        def watched(condition):
            def step():
                seen.append(shown())
                return condition()
            return step

        printing = e2e.wait_for("the printer shown printing", settled_state(shown, seen=seen), timeout=20,
                                interval=0.2)

        # The user picks Stop while the poll waits for the next size.
        before = fetches()
        e2e.wait_for("the next fetch of the group file", watched(lambda: fetches() > before), timeout=20,
                     interval=0.02)
        counter_reads = s.lines_of(log).count("COUNTER.OBJEKT")
        menu = s.popup_after(lambda: s.click(main, *STATE_FIELD))
        # "Drucken", "Stop", "Standby": the second.
        for key in ("Down", "Down", "Return"):
            s.key(key)
        s.wait_no_window_id(menu)
        picked = time.monotonic()

        switched = {"at": None}

        def switched_and_watched():
            if switched["at"] is None and "ENABLE 0" in s.lines_of(log):
                switched["at"] = time.monotonic()
            return switched["at"] is not None and time.monotonic() - switched["at"] >= WATCH_AFTER
        # The bound of the switch is checked below, on its own.
        e2e.wait_for("ENABLE 0 to reach the printer", watched(switched_and_watched),
                     timeout=FEW_SECONDS + WATCH_AFTER + 5.0, interval=0.05)
        took = switched["at"] - picked
        e2e.check(took <= FEW_SECONDS, "the Stop reached the printer %.1f s after the pick" % took)
        e2e.check(printer_state(sim)[1] == 0, "the printer's switch is still on after ENABLE 0")
        stopped = e2e.wait_for("the page to show the printer stopped", settled_state(shown, (printing,), seen),
                               timeout=20, interval=0.2)
        e2e.check(s.lines_of(log).count("COUNTER.OBJEKT") > counter_reads,
                  "the printer's counter object was not read after the fetch")

        # The printer goes silent: now the page shows it off, as it never did
        # before. It may fall silent while the poll waits for a size, a wait
        # no longer than the network's read limit (30 s).
        answered = len(seen)
        tell_printer(sim, "silent")
        off = e2e.wait_for("the silent printer shown off", settled_state(shown, (printing, stopped), seen), timeout=60,
                           interval=0.2)
        e2e.check(off not in seen[:answered], "the page showed the printer switched off while it answered")
        tell_printer(sim, "answer")

        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "the program ended with %d" % rc)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
