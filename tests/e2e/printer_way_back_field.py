"""The service page's control-panel OK against a network printer with the
firmware met in the field (it works on one command at a time over all its
connections, answers "RESET 0" before it restarts, and its restart ends
every connection), which stores the setting for 7 s where the program waits
3 s for the store ("KONFIG/M 0").

The restart that gives the printer back goes alone after the store:
nothing between the two in the printer's log (no state query, "STATUS 0"),
and one restart. The printer restarts and is at
state 60 afterwards. The program shows the setting's failure box (the store
was not answered in time), and not the box that says the printer waits in
its PC state; once that box is closed no other opens, and the program ends
cleanly."""

import sys

import e2e
import printer_way_back

FIELD_FIRMWARE = ["--firmware", "one-at-a-time"]
STORE_MS = 7000
# The store, the restart after it (its bound: its time-out and twice that
# more), and the box's way to the screen, under the sanitizers on a busy
# machine.
BOX_WAIT = 60.0
# The restart's bound from the store on: the store's own (its wait and twice
# that more), on such a machine.
RESTART_WAIT = 30.0


def scenario(argv):
    with e2e.Session(argv) as s:
        main, sim, log = printer_way_back.service_page(s, "tcp", FIELD_FIRMWARE + ["--late", "KONFIG/M=%d" % STORE_MS])
        before, stored_at = printer_way_back.control_panel_ok(s, main, log)

        def restarted_alone(_lines):
            restarted = e2e.wait_for_quiet(lambda: "RESET 0" in s.lines_of(log)[stored_at:], RESTART_WAIT)
            after = s.lines_of(log)[stored_at:]
            e2e.check(restarted, "the printer never got its restart after the store: %r" % after)
            between = after[1:after.index("RESET 0")]
            e2e.check(not between, "between the store and the restart: %r" % between)

        printer_way_back.setting_box_alone(s, main, sim, log, before, stored_at, BOX_WAIT, restarted_alone)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
