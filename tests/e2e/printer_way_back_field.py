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
import saved_printers

FIELD_FIRMWARE = ["--firmware", "one-at-a-time"]
STORE_MS = 7000
SETTING_FAILED = "Einstellung konnte nicht auf den Drucker übertragen werden."
LEFT_OUT = "Der Drucker wartet im PC-Zustand."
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

        box = e2e.wait_for("the setting's box", lambda: e2e.box_over(s, main, before), timeout=BOX_WAIT)
        s.ready(box)
        s.screenshot("box")
        text = s.box_text(box)
        e2e.check(SETTING_FAILED in text and LEFT_OUT not in text, "the box says %r" % text)
        restarted = e2e.wait_for_quiet(lambda: "RESET 0" in s.lines_of(log)[stored_at:], RESTART_WAIT)
        after = s.lines_of(log)[stored_at:]
        e2e.check(restarted, "the printer never got its restart after the store: %r" % after)
        between = after[1:after.index("RESET 0")]
        e2e.check(not between, "between the store and the restart: %r" % between)
        s.key("Return", window=box)
        s.wait_no_window_id(box)

        # The engine polls the printer again once its boxes are answered; by
        # then a box that says it waits in its PC state would be open.
        polled = len(s.lines_of(log))
        e2e.wait_for("the page to poll the printer again", lambda: "PROG 8" in s.lines_of(log)[polled:], timeout=60)
        s.sync(main)
        e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "a second box after the setting's own")
        after = s.lines_of(log)[stored_at:]
        e2e.check(after.count("RESET 0") == 1, "restarts: %r" % after)
        state = e2e.wait_for("the printer at state 60 after its restart",
                             lambda: (lambda st: st if st[0] == 60 else None)(saved_printers.printer_state(sim)),
                             timeout=20, interval=0.5)
        e2e.check(state[0] == 60, "the printer was left at %r: %r" % (state, after))
        saved_printers.leave_service_page(s, main)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
