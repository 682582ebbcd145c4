"""The raster viewer closed during its "Load from Printer" while the network
printer has gone silent: a fetch left to itself would wait out the link's
time-out and then tell "Upload nicht erfolgreich..." for a window that is
gone. The close stops the fetch at once: its thread is gone within a moment,
no box comes up, and the session's end then ends the program with 0."""

import signal
import sys
import time

import e2e
from saved_printers import fetch_from_silent_printer, fetch_thread_runs, raster_asks

# The close cuts the fetch at its wait for the printer; its thread ends well
# within this, also on a busy machine.
THREAD_BOUND = 3.0
# A box asked for at the fetch's end comes up well within this.
BOX_WAIT = 3.0


def scenario(argv):
    with e2e.Session(argv) as s:
        main, viewer, log = fetch_from_silent_printer(s)
        e2e.check(fetch_thread_runs(s.app.pid), "no fetch thread while the printer is silent")

        s.close_window(viewer)
        e2e.wait_for("the viewer to close", lambda: viewer not in s.windows("."), timeout=10)
        closed_at = time.monotonic()
        e2e.wait_for_quiet(lambda: not fetch_thread_runs(s.app.pid), THREAD_BOUND)
        e2e.check(not fetch_thread_runs(s.app.pid),
                  "the fetch still runs %.0f s after the close" % (time.monotonic() - closed_at))
        windows = set(s.windows("."))

        # Nothing is left to tell the fetch's end: no box comes up.
        came = e2e.wait_for_quiet(lambda: set(s.windows(".")) - windows, BOX_WAIT)
        e2e.check(not came, "a window came up after the close: %r" % came)
        s.check_no_fault()
        e2e.check(s.app.poll() is None, "the program ended (%s)" % s.app.returncode)
        e2e.check(raster_asks(s, log) == 1, "the printer was asked %d times" % raster_asks(s, log))

        # The service page holds the main window's close: the session ends it.
        s.app.send_signal(signal.SIGTERM)
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, e2e.END_WAIT),
                  "the program still runs %.0f s after SIGTERM" % e2e.END_WAIT)
        s.check_no_fault()
        e2e.check(s.app.returncode == 0, "the program ended with %d" % s.app.returncode)
        out = s.app_output()
        e2e.check("Upload nicht erfolgreich" not in out, "the fetch's failure was told:\n%s" % out[-2000:])


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
