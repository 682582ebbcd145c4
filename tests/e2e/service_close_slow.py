"""The service page's OK while its poll reads a slow printer: each PROG is
answered about 0.9 s late (within its 1 s), over the network and over a
serial line. The window answers (a round trip through its event loop) within
about a second of the OK, while the page's engine finishes its exchange; the
printer page is back soon after, and the program ends cleanly.

Part "end": the session ends (SIGTERM) while the OK waits for the engine:
the program ends at once with 0, the lists written."""

import os
import sys
import time

import e2e
import saved_printers
from saved_printers import start_serial_printer

# A gap before each byte of a PROG reply: about 0.9 s for the whole reply.
PROG_BYTE_GAP_MS = 60
# The window answers within this long of the OK (it froze 6.5-7 s before).
ANSWER_BOUND = 1.5
# The printer page is back within this long of the OK: the engine's
# exchange in flight and the start of the idle threads, and the screen
# grabs that see the page, each a process of its own: 2.7-3.3 s on a
# machine with eight busy processes; the frozen window took 6.5-7 s.
PAGE_BOUND = 5.0
# The end during that wait: the engine's exchange in flight and the end's
# own steps, more under the sanitizers on a busy machine.
END_BOUND = 15.0


def start(s, transport):
    log = os.path.join(s.tmp, "printer.log")
    args = ["--service", "--slow", "PROG=%d" % PROG_BYTE_GAP_MS]
    os.makedirs(s.path("CONFIG"))
    if transport == "tcp":
        _sim, port = s.start_sim(log=log, args=args)
        settings = saved_printers.settings_file(port)
    else:
        start_serial_printer(s, args, log)
        settings = saved_printers.settings_file(54321, network=False, serial=True)
    with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
        f.write(settings)
    s.start_app()
    return s.wait_window(e2e.MAIN_TITLE), log


def ok_while_reading(s, transport):
    """The service page opened; its OK while a PROG is in flight, in the
    middle of the page's step. Returns the main window and the OK's time."""
    main, log = start(s, transport)
    saved_printers.open_service_page(s, main, log)
    e2e.wait_for("the page's poll to read the programs", lambda: "PROG 2" in s.lines_of(log), timeout=60)
    s.ready(main)
    ok = time.monotonic()
    s.click(main, *saved_printers.start_place(s, main))
    return main, ok


def end_part(argv):
    with e2e.Session(argv, name="service_close_slow_end") as s:
        main, ok = ok_while_reading(s, "tcp")
        # The OK waits for the engine now, the window answering.
        s._ping(main, ok + ANSWER_BOUND)
        saved_printers.end_after(s, END_BOUND, "OK while the engine reads")


def scenario(argv):
    transport = argv[-1]
    if transport == "end":
        return end_part(argv)
    with e2e.Session(argv, name="service_close_slow_" + transport) as s:
        main, ok = ok_while_reading(s, transport)
        try:
            s._ping(main, ok + ANSWER_BOUND)
            answered = time.monotonic() - ok
        except e2e.ScenarioFailed:
            raise e2e.ScenarioFailed("%s: the window did not answer within %.1f s of the OK"
                                     % (transport, ANSWER_BOUND))
        back = e2e.wait_for_quiet(lambda: saved_printers.row_chosen(s, main), 30)
        took = time.monotonic() - ok
        sys.stderr.write("%s: window answered %.2f s, printer page back %.2f s after the OK\n"
                         % (transport, answered, took))
        e2e.check(back, "%s: the printer page did not come back" % transport)
        e2e.check(took <= PAGE_BOUND, "%s: the printer page came back %.1f s after the OK" % (transport, took))
        e2e.check(s.close_when_idle(main) == 0, "%s: the program did not end cleanly" % transport)
        s.check_no_fault()


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
