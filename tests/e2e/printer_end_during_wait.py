"""Two ends during a group download to a network printer that prints
(state 60, switched on):
- the printer goes silent just after it was sent the download's first
  deletion (switched off, its cable pulled): SIGTERM 0.3 s later ends the
  program within about 12 s, with 0 and the six lists;
- the printer refuses a file at the end of its transfer, and the download
  pauses so that the printer can leave its receiving state: SIGTERM during
  that pause ends the program within a few seconds, not after the rest of
  the pause's 6 s, and the printer still gets its state and switch back."""

import sys
import time

import e2e
from printer_slow_at_end import DELETE_LATE_MS, END_AFTER_DELETE, end_after, printer_state, start_download, \
    wait_for_delete
from setting_printer_away import tell_printer

# The deletion's own 5 s, the link's bound for a stop's waits being 10 s,
# and the end's own steps (more on a busy machine under the sanitizers).
SILENT_END_BOUND = 15.0
# The pause ends within about a second of the stop; the closing commands and
# the end's own steps take a second or two more. The rest of the pause is
# over 5 s.
PAUSE_END_BOUND = 4.5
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
        end_after(s, PAUSE_END_BOUND, what)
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
