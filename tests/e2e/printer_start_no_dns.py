"""A printer saved by its host name, and a name server that takes every
question and never answers. "Starten" of a group download to that printer:
the printer's poll sits in a lookup of the name, and the download stops it
before it connects. The window answers all along (it froze 25 s before),
and the session's end afterwards is quick and clean."""

import os
import signal
import sys
import time

import e2e
import editor_saved_group
import group_download
import saved_printers
import silent_dns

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


def download_to_saved_printer(s, main):
    """The group opened, the printer page's "Speichern" mode, the row marked
    and the group its target (as the group download scenario does)."""
    s.group_page(main)
    s.open_first_group(main, texts=2)
    s.show_page(main, s.PRINTER_BUTTON, "the printer page")
    s.click_until(main, *group_download.SPEICHERN, lambda: len(group_download.row_cells(s, main)) == 4,
                  "the printer page's Speichern mode")
    s.click_until(main, *group_download.MARK, lambda: group_download.ticked(s, main), "the printer's row marked")
    cells = e2e.wait_for("the row's four cells",
                         lambda: (lambda c: c if len(c) == 4 else None)(group_download.row_cells(s, main)))
    target = cells[3]
    empty_target = group_download.cell_text(s, main, target)
    menu = s.popup_after(lambda: s.click(main, target[0] + 40, 154), window=main)
    for _ in range(6):
        s.key("Down", window=menu)
    s.key("Return", window=menu)
    s.wait_no_window_id(menu)
    e2e.wait_for("the group as the row's target", lambda: group_download.cell_text(s, main, target) != empty_target)


def scenario(argv):
    with e2e.Session(argv) as s:
        s.dns = silent_dns.SilentNameServer(s)
        os.makedirs(s.path("CONFIG"))
        # The online services on loopback: the printer's is the only name.
        e2e.write_bytes(s.path("CONFIG", "Settings.ini"),
                        b"FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n")
        e2e.write_bytes(s.path("CONFIG", "Rivezu50.ini"),
                        saved_printers.settings_file(9).replace("127.0.0.1", PRINTER_HOST).encode("latin-1"))
        s.write_group("Zwei", dict(zip(("A.w56", "B.w56"), editor_saved_group.TEXTS)))
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        s.dns.wait_asked(PRINTER_HOST)
        download_to_saved_printer(s, main)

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

        t0 = time.monotonic()
        s.app.send_signal(signal.SIGTERM)
        ended = e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND)
        sys.stderr.write("the program ended %.1f s after SIGTERM\n" % (time.monotonic() - t0))
        e2e.check(ended, "the program still runs %.0f s after SIGTERM" % END_BOUND)
        s.check_no_fault()
        e2e.check(s.app.returncode == 0, "the program ended with %d" % s.app.returncode)
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "lists written: %r" % s.lists_written())


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
