"""A network printer stops answering mid-exchange (switched off, its cable
pulled on the far side): the connection stays up, the status poll sends
its commands and waits for replies. A session end 3 s later (SIGTERM, and
apart from it the display going away) does not wait out the poll's 30 s
read: the program ends within a few seconds, with 0 for SIGTERM and 1 for
the lost display, the six lists are written and the data root is released,
so that the next start is not refused."""

import signal
import sys
import time

import e2e
from saved_printers import start_with_saved_printer, tell_printer

# The printer has been silent this long when the end comes.
SILENT_BEFORE_END = 3.0
# The end's own steps take a second or two (more on a busy machine under the
# sanitizers); the printer's read is cut within about one second of the stop.
# A read waited out takes the rest of its 30 s.
END_BOUND = 15.0


def run(argv, how):
    with e2e.Session(argv, name="printer_silent_end_" + how) as s:
        main, log = start_with_saved_printer(s)
        e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log), timeout=30)
        sim = s.sims[0]

        tell_printer(sim, "silent")
        # The poll goes on asking the silent printer (each visit ends at its
        # first unanswered command) and waits for replies that do not come.
        silenced = {"count": len(s.lines_of(log)), "at": time.monotonic()}

        def waiting_long_enough():
            return (len(s.lines_of(log)) > silenced["count"]
                    and time.monotonic() - silenced["at"] >= SILENT_BEFORE_END)
        e2e.wait_for("the program to ask the silent printer for %.0f s" % SILENT_BEFORE_END, waiting_long_enough,
                     timeout=30)
        e2e.check(s.app.poll() is None, "%s: the program ended before the session did" % how)
        e2e.check(not s.lists_written(), "%s: lists before the end: %r" % (how, s.lists_written()))

        t0 = time.monotonic()
        if how == "term":
            s.app.send_signal(signal.SIGTERM)
        else:
            s.lose_display()
        ended = e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND)
        took = time.monotonic() - t0
        sys.stderr.write("%s: the program ended %.1f s after the end began\n" % (how, took))
        e2e.check(ended, "%s: the program still runs %.0f s after the end began" % (how, END_BOUND))
        s.check_no_fault()
        rc = s.app.returncode
        e2e.check(rc == (0 if how == "term" else 1), "%s: the program ended with %d" % (how, rc))
        out = s.app_output()
        e2e.check("without clean-up" not in out, "%s: the end overstayed its bound:\n%s" % (how, out[-2000:]))
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (how, s.lists_written()))
        e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % how)

        # The printer answers again; the next start on the same data root
        # runs and polls it.
        tell_printer(sim, "answer")
        if how != "term":
            s.start_xvfb()
        polled = len(s.lines_of(log))
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        e2e.check("already running" not in s.app_output() and s.app.poll() is None,
                  "%s: the next start was refused" % how)
        e2e.wait_for("the printer polled by the next start", lambda: "ENABLE" in s.lines_of(log)[polled:],
                     timeout=30)
        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "%s: the next start ended with %d" % (how, rc))


def scenario(argv):
    run(argv, "term")
    run(argv, "display")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
