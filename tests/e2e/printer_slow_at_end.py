"""A group download to a printer that prints (state 60, switched on), over
the network and over a serial line. The printer is busy with the deletion
the download begins with and answers it 2.5 s late, within the 5 s it has
for it; the session ends (SIGTERM) just after the deletion was sent. The
printer still gets the download's closing state and its switch back, each
answered: it ends at state 60, switched on as before, not left switched off
or in its PC state. The program ends with 0, the six lists written."""

import sys
import time

import e2e
from saved_printers import DELETE_LATE_MS, END_AFTER_DELETE, end_after, printer_state, start_download, wait_for_delete

# The deletion's reply, the two closing commands and the end's own steps
# (more on a busy machine under the sanitizers); the link's bound for all
# waits of a stop is 10 s.
END_BOUND = 20.0


def run_late(argv, transport):
    what = "late deletion, " + transport
    with e2e.Session(argv, name="printer_slow_at_end_" + transport) as s:
        _main, sim, log, sent = start_download(s, transport, ["--late", "DEL=%d" % DELETE_LATE_MS])
        wait_for_delete(s, log, sent)
        deleted = time.monotonic()
        e2e.wait_for("%.1f s after the deletion" % END_AFTER_DELETE,
                     lambda: time.monotonic() - deleted >= END_AFTER_DELETE)
        end_after(s, END_BOUND, what)
        lines = s.lines_of(log)[sent:]
        first = next(i for i, l in enumerate(lines) if l.startswith("DEL "))
        after = lines[first + 1:]
        e2e.check("STATUS 0 60 " + e2e.SERVICE_WORD in after and "ENABLE 1" in after,
                  "%s: the printer got after the deletion only %r" % (what, after))
        state = printer_state(sim)
        e2e.check(state == (60, 1), "%s: the printer was left at state %d, switch %d" % ((what,) + state))


def scenario(argv):
    run_late(argv, "tcp")
    run_late(argv, "serial")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
