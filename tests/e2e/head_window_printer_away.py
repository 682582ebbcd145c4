"""The print-head window when its printer goes away: the window for head 1
is open on its Test page, the simulated printer stops (its port closed, so
every connection is refused), and "Starten" is clicked. The nozzle test
cannot run; it ends with its failure box instead of leaving the window
locked until the printer returns, and afterwards the window is usable and
closes with Escape."""

import sys

import e2e
from saved_printers import (HEAD_TEST_START, HEAD_WINDOW, TYPE_BUTTON_HEAD1, heads_page, open_service_page,
    show_test_page, start_with_saved_printer)


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s)
        open_service_page(s, main, log)
        heads_page(s, main, log)
        head = s.click_until_window(main, *TYPE_BUTTON_HEAD1, HEAD_WINDOW, "the print-head window of head 1")

        # The Test page.
        show_test_page(s, head)

        # The printer goes away: its standard input closed, it stops serving
        # and its port refuses connections.
        sim = s.sims[0]
        sim.stdin.close()
        e2e.wait_for("the printer to stop", lambda: sim.poll() is not None)
        commands_before = len(s.lines_of(log))

        before = s.windows(".")
        s.click(head, *HEAD_TEST_START)
        box = s.wait_new_window(before, e2e.MAIN_TITLE, timeout=60)
        s.screenshot("printer-away-box")
        e2e.check(head in s.windows(HEAD_WINDOW), "the print-head window closed")
        e2e.check(not any(l.startswith("DUESENCHECK") for l in s.lines_of(log)[commands_before:]),
                  "a nozzle was checked on a printer that is away")
        s.key("Return", window=box)
        s.wait_no_window_id(box)

        # The window is unlocked: Escape closes it.
        s.press_until("Escape", head, lambda: not s.windows(HEAD_WINDOW), "the print-head window to close on Escape",
                      timeout=30)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
