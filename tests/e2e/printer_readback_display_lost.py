"""A printer's group read back (the printer page's "Öffnen" mode, the
printer's row chosen, "Starten"), over the network and over a serial line
at the line's speed: the display goes while a print text comes, the
read-back holding the printer in its PC state (state 50, switched off).
The program ends, and the printer is given back its stop state (state 60)
all the same, not left switched off in its PC state."""

import os
import random
import sys
import time
import zipfile

import e2e
import saved_printers

OEFFNEN = (268, 74)  # the mode button second from the left
END_BOUND = e2e.END_WAIT


def run(argv, transport):
    what = "read-back, " + transport
    with e2e.Session(argv, name="printer_readback_display_lost_" + transport) as s:
        log = os.path.join(s.tmp, "printer.log")
        # A group of one print text, which takes a few seconds at the
        # line's speed.
        group = os.path.join(s.tmp, "GROUP.ZIP")
        e2e.write_group_file(group, "Gruppe", ["A.w56"])
        text = os.path.join(s.tmp, "DT001.ZIP")
        with zipfile.ZipFile(text, "w", zipfile.ZIP_STORED) as z:
            z.writestr("A.w56", random.Random(7).randbytes(30000))
        fetch = "UPLOADB" if transport == "tcp" else "UPLOADS"
        args = ["--state", "60", "--enable", "1", "--paced", "--file", "BACKUP0\\GROUP.ZIP=" + group,
                "--file", "BACKUP0\\DT001.ZIP=" + text]
        os.makedirs(s.path("CONFIG"))
        if transport == "tcp":
            sim, port = s.start_sim(log=log, args=args)
            settings = saved_printers.settings_file(port)
        else:
            sim = saved_printers.start_serial_printer(s, args, log)
            settings = saved_printers.settings_file(54321, network=False, serial=True)
        with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
            f.write(settings)
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        e2e.wait_for("the printer to be polled", lambda: "ENABLE" in s.lines_of(log))
        s.show_page(main, s.PRINTER_BUTTON, "the printer page")
        s.click_until(main, *OEFFNEN, lambda: saved_printers.row_chosen(s, main),
                      "the printer's row in the Öffnen mode")
        sent = len(s.lines_of(log))
        pc_state = "STATUS 0 50 " + e2e.SERVICE_WORD
        s.click_until(main, *saved_printers.start_place(s, main), lambda: pc_state in s.lines_of(log)[sent:],
                      "the read-back to put the printer into its PC state", timeout=60)

        def fetching():
            lines = s.lines_of(log)[sent:]
            return any(l.startswith(fetch + " BACKUP0\\DT001.ZIP") for l in lines[lines.index(pc_state):])
        e2e.wait_for("the read-back's print text", fetching)
        t0 = time.monotonic()
        s.lose_display()
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND),
                  "%s: the program still runs %.0f s after its display went" % (what, END_BOUND))
        sys.stderr.write("%s: the program ended %.1f s after its display went\n" % (what, time.monotonic() - t0))
        s.check_no_fault()
        e2e.check(s.app.returncode in (0, 1), "%s: the program ended with %d" % (what, s.app.returncode))
        state = saved_printers.printer_state(sim)
        e2e.check(state[0] == 60, "%s: the printer was left at state %d, switch %d" % ((what,) + state))
        # The printer writes its log a moment after it answered.
        stopped = lambda: s.lines_of(log)[sent:][-1:] == ["STATUS 0 60 " + e2e.SERVICE_WORD]
        e2e.check(e2e.wait_for_quiet(stopped, 5),
                  "%s: the printer's last command was not its stop state: %r" % (what, s.lines_of(log)[sent:]))


PARTS = {
    "tcp": [lambda argv: run(argv, "tcp")],
    "serial": [lambda argv: run(argv, "serial")],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
