"""The raster viewer's "Load from Printer" while the network printer has
gone silent (switched off behind a switch): the printer gets the request
for the first raster and answers nothing. The window still answers while
the fetch waits, and SIGTERM then cuts the fetch at once, not after a
time-out of the fetch's, and ends the program: with 0, the six lists
written and the data root released."""

import signal
import sys
import time

import e2e
from saved_printers import fetch_from_silent_printer, fetch_thread_runs, raster_asks

# The stop cuts the fetch at once wherever it waits (its size, the file, the
# closing frame): its thread is gone 0.2 to 0.4 s after SIGTERM beside eight
# busy loops, so 3 s leaves room. A wait for the size taken out to its own
# time-out at the stop took 5.8 s; a fetch waited out, the rest of its 30 s.
# The end's own steps come on top (7 to 8 s on such a machine under the
# sanitizers): the program's exit is held to the scenarios' bound of an end.
CUT_BOUND = 3.0


def scenario(argv):
    with e2e.Session(argv) as s:
        main, viewer, log = fetch_from_silent_printer(s)
        # The window answers while the fetch waits for the printer.
        s.sync(viewer, timeout=10)
        e2e.check(s.app.poll() is None, "the program ended (%s) during the fetch" % s.app.returncode)
        e2e.check(not s.lists_written(), "lists before the end: %r" % s.lists_written())

        e2e.check(fetch_thread_runs(s.app.pid), "no fetch thread while the printer is silent")
        t0 = time.monotonic()
        s.app.send_signal(signal.SIGTERM)
        cut = e2e.wait_for_quiet(lambda: not fetch_thread_runs(s.app.pid), CUT_BOUND)
        sys.stderr.write("the fetch ended %.1f s after SIGTERM\n" % (time.monotonic() - t0))
        e2e.check(cut, "the fetch still runs %.0f s after SIGTERM" % CUT_BOUND)
        ended = e2e.wait_for_quiet(lambda: s.app.poll() is not None, e2e.END_WAIT)
        sys.stderr.write("the program ended %.1f s after SIGTERM\n" % (time.monotonic() - t0))
        e2e.check(ended, "the program still runs %.0f s after SIGTERM" % e2e.END_WAIT)
        s.check_no_fault()
        e2e.check(s.app.returncode == 0, "the program ended with %d" % s.app.returncode)
        out = s.app_output()
        e2e.check("without clean-up" not in out, "the end overstayed its bound:\n%s" % out[-2000:])
        e2e.check("Upload nicht erfolgreich" not in out, "a box was asked for at the end:\n%s" % out[-2000:])
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "lists written: %r" % s.lists_written())
        e2e.check(not s.data_root_locked(), "the data root is still locked")
        e2e.check(raster_asks(s, log) == 1, "the printer was asked %d times" % raster_asks(s, log))


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
