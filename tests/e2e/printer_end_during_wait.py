"""Two ends during a group download to a network printer that prints
(state 60, switched on):
- the printer goes silent just after it was sent the download's first
  deletion (switched off, its cable pulled): SIGTERM 0.3 s later ends the
  program within about 12 s, with 0 and the six lists;
- the printer refuses a file at the end of its transfer, and the download
  pauses so that the printer can leave its receiving state: SIGTERM during
  that pause ends it within about a second, not after the rest of its 6 s;
  the printer gets its state and switch back, and the program ends with 0."""

import sys
import time

import e2e
from saved_printers import (DELETE_LATE_MS, END_AFTER_DELETE, end_after, printer_state, start_download, tell_printer,
    wait_for_delete)

# The deletion's own 5 s, the link's bound for a stop's waits being 10 s,
# and the end's own steps (more on a busy machine under the sanitizers).
SILENT_END_BOUND = 15.0
# The pause ends within about a second of the stop, and the closing state
# follows at once; the rest of the pause is 5 s and more.
PAUSE_STOP_BOUND = 2.5
# The end's own steps after that (more on a busy machine under the
# sanitizers).
PAUSE_END_BOUND = 12.0
# No command for this long after a file's transfer: the download pauses.
PAUSING = 0.5


def run_silent(argv):
    what = "silent at the deletion"
    with e2e.Session(argv, name="printer_end_silent") as s:
        _main, sim, log, sent = start_download(s, "tcp", ["--late", "DEL=%d" % DELETE_LATE_MS])
        wait_for_delete(s, log, sent)
        deleted = time.monotonic()
        tell_printer(sim, "silent")
        e2e.wait_for("%.1f s after the deletion" % END_AFTER_DELETE,
                     lambda: time.monotonic() - deleted >= END_AFTER_DELETE)
        end_after(s, SILENT_END_BOUND, what)


def run_pause(argv):
    what = "during the pause after a refused file"
    with e2e.Session(argv, name="printer_end_pausing") as s:
        _main, sim, log, sent = start_download(s, "tcp", ["--refuse", "DOWNLOADB.END=Fehler 9"])
        e2e.wait_for("the first file's transfer",
                     lambda: any(l.startswith("DOWNLOADB ") for l in s.lines_of(log)[sent:]), timeout=60)
        last = {"count": len(s.lines_of(log)), "since": time.monotonic()}

        def pausing():
            count = len(s.lines_of(log))
            if count != last["count"]:
                last.update(count=count, since=time.monotonic())
            return time.monotonic() - last["since"] >= PAUSING
        e2e.wait_for("the download to pause after the refused file", pausing, timeout=30)
        paused_at = len(s.lines_of(log))
        closing = "STATUS 0 60 " + e2e.SERVICE_WORD

        def pause_ends(t0):
            came = e2e.wait_for_quiet(lambda: closing in s.lines_of(log)[paused_at:], PAUSE_STOP_BOUND)
            took = time.monotonic() - t0
            sys.stderr.write("%s: the closing state came %.1f s after SIGTERM\n" % (what, took))
            e2e.check(came, "%s: no closing state %.1f s after SIGTERM: the pause went on" % (what, PAUSE_STOP_BOUND))
        end_after(s, PAUSE_END_BOUND, what, pause_ends)
        after = s.lines_of(log)[paused_at:]
        e2e.check("STATUS 0 60 " + e2e.SERVICE_WORD in after and "ENABLE 1" in after,
                  "%s: the printer got after the pause only %r" % (what, after))
        state = printer_state(sim)
        e2e.check(state == (60, 1), "%s: the printer was left at state %d, switch %d" % ((what,) + state))


def scenario(argv):
    run_silent(argv)
    run_pause(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
