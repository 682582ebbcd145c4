"""The raster viewer's "Load from Printer" while the network printer has
gone silent (switched off behind a switch): the printer gets the request
for the first raster and answers nothing. The window still answers while
the fetch waits, and SIGTERM then ends the program within about 2 s, not
after a time-out of the fetch's: with 0, the six lists written and the data
root released."""

import signal
import sys
import time

import e2e
from saved_printers import open_service_page, service_mode, start_with_saved_printer
from setting_printer_away import tell_printer

# On the service page: its "CLI" part button and, on that part, the command
# field.
CLI_PART = (765, 66)
COMMAND_FIELD = (430, 129)
VIEWER = r"^Show DT1 and DT2 RAW from Printer$"
# The stop cuts the fetch at once wherever it waits (its size, the file, the
# closing frame); the end's own steps take about half a second under the
# sanitizers (0.5 to 0.9 s measured beside other builds), so 3 s leaves
# room for a busy machine. A wait for the size taken out to its own
# time-out at the stop took 5.8 s; a fetch waited out, the rest of its 30 s.
END_BOUND = 3.0


def uploads(s, log):
    return sum(1 for line in s.lines_of(log) if line.startswith("UPLOAD"))


def open_viewer(s, main):
    """The console's own command that opens the raster viewer."""
    before = s.windows(".")
    warning = s.click_until(main, *CLI_PART, lambda: next((w for w in s.windows(".") if w not in before), None),
                            "the console's warning")
    # Yes: the console is for trained people only.
    s.key("Return", window=warning)
    s.wait_no_window_id(warning)
    s.click(main, *COMMAND_FIELD)
    s.type_text("RIVEZU50.SHOWDT", window=main)
    s.key("Return", window=main)
    viewer = s.wait_window(VIEWER)
    s.ready(viewer)
    return viewer


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s)
        service_mode(s, main)
        open_service_page(s, main, log)
        viewer = open_viewer(s, main)
        sim = s.sims[0]

        tell_printer(sim, "silent")
        asked = uploads(s, log)
        _x, _y, _w, h = s.geometry(viewer)
        # "Load from Printer", bottom left.
        s.click(viewer, 64, h - 31)
        e2e.wait_for("the printer asked for the first raster", lambda: uploads(s, log) > asked, timeout=60)
        # The window answers while the fetch waits for the printer.
        s.sync(viewer, timeout=10)
        e2e.check(s.app.poll() is None, "the program ended (%s) during the fetch" % s.app.returncode)
        e2e.check(not s.lists_written(), "lists before the end: %r" % s.lists_written())

        t0 = time.monotonic()
        s.app.send_signal(signal.SIGTERM)
        ended = e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND)
        took = time.monotonic() - t0
        sys.stderr.write("the program ended %.1f s after SIGTERM\n" % took)
        e2e.check(ended, "the program still runs %.0f s after SIGTERM" % END_BOUND)
        s.check_no_fault()
        e2e.check(s.app.returncode == 0, "the program ended with %d" % s.app.returncode)
        out = s.app_output()
        e2e.check("without clean-up" not in out, "the end overstayed its bound:\n%s" % out[-2000:])
        e2e.check("Upload nicht erfolgreich" not in out, "a box was asked for at the end:\n%s" % out[-2000:])
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "lists written: %r" % s.lists_written())
        e2e.check(not s.data_root_locked(), "the data root is still locked")
        e2e.check(uploads(s, log) == asked + 1, "the printer was asked %d times" % (uploads(s, log) - asked))


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
