"""A printer saved by its host name, and a name server that takes every
question and never answers. "Starten" of a group download to that printer:
the printer's poll sits in a lookup of the name, and the download stops it
before it connects. The window answers all along (it froze 25 s before),
and the session's end afterwards is quick and clean."""

import os
import sys
import time

import e2e
import saved_printers

PRINTER_HOST = "drucker.silent.invalid"
# Each round trip through the window's event loop is answered within this.
ANSWER_BOUND = 1.5
# How long after "Starten" the window is watched: the old freeze began
# within a few tenths of a second.
WATCH = 8.0
# Between two round trips.
PING_GAP = 0.2
# The end, once no lookup holds it: its own steps, more under the
# sanitizers on a busy machine.
END_BOUND = 15.0


def scenario(argv):
    with e2e.Session(argv) as s:
        s.dns = e2e.SilentNameServer(s)
        os.makedirs(s.path("CONFIG"))
        # The online services on loopback: the printer's is the only name.
        e2e.write_bytes(s.path("CONFIG", "Settings.ini"),
                        b"FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n")
        e2e.write_bytes(s.path("CONFIG", "Rivezu50.ini"),
                        saved_printers.settings_file(9).replace("127.0.0.1", PRINTER_HOST).encode("latin-1"))
        s.write_group("Zwei", dict(zip(("A.w56", "B.w56"), saved_printers.SAVED_GROUP_TEXTS)))
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        s.dns.wait_asked(PRINTER_HOST)
        saved_printers.download_to_saved_printer(s, main)

        # "Starten" while the poll looks the name up.
        before = s.dns.asked(PRINTER_HOST)
        e2e.wait_for("the poll's next lookup", lambda: s.dns.asked(PRINTER_HOST) > before, timeout=60)
        s.ready(main)
        started = time.monotonic()
        saved_printers.start_button(s, main)
        slowest = 0.0
        while time.monotonic() - started < WATCH:
            sent = time.monotonic()
            try:
                s._ping(main, sent + ANSWER_BOUND)
            except e2e.ScenarioFailed:
                raise e2e.ScenarioFailed("the window did not answer within %.1f s, %.1f s after Starten"
                                         % (ANSWER_BOUND, sent - started))
            slowest = max(slowest, time.monotonic() - sent)
            e2e.wait_for("a pause between two round trips", lambda: time.monotonic() - sent >= PING_GAP)
        sys.stderr.write("the slowest round trip after Starten took %.2f s\n" % slowest)

        saved_printers.end_after(s, END_BOUND, "Starten with a silent name server")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
