"""One answer lost at the end of a job that took a network printer out of its
state, on a printer that carried the command out: the way back asks the
printer, and the user is not told that it waits in its PC state.

- control: the service page's control-panel OK; the printer's answer to the
  store ("KONFIG/M 0") is lost. The restart goes once, on a new connection
  that the printer ends as it restarts; the printer is asked for its state
  after it ("STATUS 0"), is at 60, and only the setting's failure box opens
  (the store was not answered); no second box, and the program ends
  cleanly;
- download: a download whose answer to its closing switch ("ENABLE 1") is
  lost. The switch goes once, the printer is asked for it ("ENABLE"), the
  row's "Zustand Speichern:" reads "OK", no box opens, the printer is at
  state 60 with its switch on, and the program ends cleanly;
- control_end: the control panel's OK with the store's answer lost, the
  printer off the network for a minute as it restarts (its calls
  unanswered), and the session's end (SIGTERM) as the way back asks it
  whether it restarted: the question ends at once, and the program ends
  with 0 within a few seconds, long before the question's own bound."""

import sys
import time

import e2e
import printer_way_back
import saved_printers

# The store's time-out and the wait for its late answer, the restart, the
# question after it, and the box's way to the screen, under the sanitizers
# on a busy machine.
BOX_WAIT = 60.0
# The download's work, the switch's time-out, its late answer's wait and
# the question after it, on such a machine.
DOWNLOAD_WAIT = 120.0


def control(argv):
    with e2e.Session(argv, name="printer_way_back_lost_control") as s:
        main, sim, log = printer_way_back.service_page(s, "tcp", ["--lose-reply", "KONFIG/M 0"])
        before, stored_at = printer_way_back.control_panel_ok(s, main, log)

        printer_way_back.setting_box_alone(
            s, main, sim, log, before, stored_at, BOX_WAIT,
            lambda lines: e2e.check(lines[:3] == ["KONFIG/M 0", "RESET 0", "STATUS 0"], "after the store: %r" % lines))


def download(argv):
    with e2e.Session(argv, name="printer_way_back_lost_download") as s:
        main, sim, log = saved_printers.ready_to_download(s, "tcp", ["--lose-reply", "ENABLE 1"])
        sent = len(s.lines_of(log))
        saved_printers.start_button(s, main)

        def asked():
            lines = s.lines_of(log)[sent:]
            return "ENABLE 1" in lines and "ENABLE" in lines[lines.index("ENABLE 1"):]

        def shown():
            lines = s.lines_of(log)[sent:]
            e2e.check(lines.count("ENABLE 1") == 1, "switches: %r" % lines)
            cell = saved_printers.save_state_cell(s, main)
            saved_printers.row_shows(s, main, cell, "OK", "the switch's answer lost")
            s.sync(main)
            e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "a box opened: %r" % s.windows(e2e.MAIN_TITLE))

        saved_printers.download_given_back(s, main, sim, log, sent, asked, "the question after the lost switch",
                                           DOWNLOAD_WAIT, shown)


# The question after a restart waits through the restart's silence (10 s)
# and one connect (5 s); an end during it takes the end's own steps.
QUESTION_END_BOUND = 6.0


def control_end(argv):
    with e2e.Session(argv, name="printer_way_back_lost_control_end") as s:
        main, sim, log = printer_way_back.service_page(
            s, "tcp", ["--lose-reply", "KONFIG/M 0", "--restart-silence", "60000"])
        printer_way_back.control_panel_ok(s, main, log)
        # The restart's connection ends as the printer restarts, and the
        # question begins at once.
        e2e.wait_for("the restart at the printer", lambda: "RESET 0" in s.lines_of(log), timeout=BOX_WAIT)
        t0 = time.monotonic()
        printer_way_back.end_now(s, "control panel, the end in the restart's question")
        took = time.monotonic() - t0
        e2e.check(took < QUESTION_END_BOUND, "the program ended %.1f s after SIGTERM" % took)
        after = s.lines_of(log)[s.lines_of(log).index("KONFIG/M 0"):]
        e2e.check(after.count("RESET 0") == 1, "restarts: %r" % after)


PARTS = {
    "control": [control],
    "download": [download],
    "control_end": [control_end],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
