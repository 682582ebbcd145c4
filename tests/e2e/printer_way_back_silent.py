"""A download to a network printer that goes silent as it takes the
download's closing state ("STATUS 0 60 <word>"), its lines still read and
acted on: the download waits 30 s, from the first closing command the
printer left unanswered, for a printer that went silent.

- while: silent for 20 s. The printer is given back once it answers
  again: from its closing state on the way back asks only plain queries
  until the switch ("ENABLE 1"), which goes after the silence, once. The
  printer is left at state 60 with its switch on, the row's "Zustand
  Speichern:" reads "OK", no box opens, and the program ends cleanly;
- longer: silent for 50 s. The row reads "FEHLER PC-ZUSTAND" and one box
  (a warning of the program's own) names the printer and says that it waits
  in its PC state; the user closes it. Once the way back has given up the
  printer gets no command that changes it, also when it answers again, and
  no other box opens; the program ends cleanly. The box speaks the
  session's language alone;
- end: the session ends (SIGTERM) while the way back asks the silent
  printer for its state: the query under way and the switch go each within
  its own time-out, no further query goes, and the program ends with 0
  within the end's bound."""

import sys
import time

import e2e
import saved_printers

WORD = e2e.SERVICE_WORD
CLOSING_STATE = "STATUS 0 60 " + WORD
# What the way back may ask while it waits for the printer.
QUERIES = ("STATUS 0", "ENABLE")
SILENT_WHILE_MS = 20000
SILENT_LONGER_MS = 50000
# Longer than the way back's wait and the end's bound together.
SILENT_THROUGH_END_MS = 120000
# The download's work before its closing state, under the sanitizers on a
# busy machine.
DOWNLOAD_WAIT = 90.0
# The way back's wait (30 s), the closing commands' time-outs, and the
# row's and box's way to the screen on such a machine.
WAY_BACK_WAIT = 90.0
# The query under way and the switch, each within its own time-out (1 s
# and twice that more for a late answer), and the end's own steps under
# the sanitizers on a busy machine.
END_BOUND = e2e.END_WAIT
# The printer begins its silence a moment before it writes the line that
# began it into its log (a busy machine may stop it in between).
LOG_SLACK = 0.5
# The box speaks the session's language alone (German here).
LEFT_OUT = "Der Drucker wartet im PC-Zustand."
OTHER_LANGUAGES = ("The printer waits", "L'imprimante attend")
# Commands that change the printer (its state, its switch, its store).
CHANGES = ("STATUS 0 ", "ENABLE ", "RESET", "KONFIG", "DOWNLOAD", "DEL ")


def download_to_silent(s, silent_ms):
    """The download started to a printer that goes silent for silent_ms as it
    takes the first closing state. Returns the main window, the printer, its
    log, the log's length at the start and where the closing state stands in
    it, and the time of the last look at the log that did not find the
    closing state: the silence began after it."""
    main, sim, log = saved_printers.ready_to_download(s, "tcp", ["--silent-from", "STATUS 0 60=%d" % silent_ms])
    sent = len(s.lines_of(log))
    not_yet = [time.monotonic()]
    saved_printers.start_button(s, main)

    def closing():
        looked = time.monotonic()
        if CLOSING_STATE in s.lines_of(log)[sent:]:
            return True
        not_yet[0] = looked
        return False
    e2e.wait_for("the download's closing state", closing, timeout=DOWNLOAD_WAIT)
    lines = s.lines_of(log)[sent:]
    e2e.check(any(l.startswith("DOWNLOADB ") for l in lines), "the download sent no file: %r" % lines)
    return main, sim, log, sent, sent + lines.index(CLOSING_STATE), not_yet[0]


def changes(lines):
    return [l for l in lines if l.startswith(CHANGES)]


def given_back_after_silence(argv):
    with e2e.Session(argv, name="printer_way_back_silent_while") as s:
        main, sim, log, sent, silent_at, began_after = download_to_silent(s, SILENT_WHILE_MS)
        switched = []

        def given_back():
            lines = s.lines_of(log)[silent_at:]
            if "ENABLE 1" not in lines:
                return False
            switched.append(time.monotonic())
            return True

        def shown():
            lines = s.lines_of(log)[silent_at:]
            way_back = lines[:lines.index("ENABLE 1")]
            e2e.check(all(l in (CLOSING_STATE,) + QUERIES for l in way_back),
                      "the way back before the switch: %r" % way_back)
            e2e.check(lines.count("ENABLE 1") == 1 and not changes(lines[lines.index("ENABLE 1") + 1:]),
                      "after the switch: %r" % lines)
            # The switch went once the printer answered again.
            e2e.check(switched[0] >= began_after + SILENT_WHILE_MS / 1000.0 - LOG_SLACK,
                      "the switch went %.1f s after the silence began, within it"
                      % (switched[0] - began_after))
            cell = saved_printers.save_state_cell(s, main)
            saved_printers.row_shows(s, main, cell, "OK", "printer silent for a while")
            s.sync(main)
            e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "a box opened: %r" % s.windows(e2e.MAIN_TITLE))

        saved_printers.download_given_back(s, main, sim, log, sent, given_back,
                                           "the switch after the silence", SILENT_WHILE_MS / 1000.0 + WAY_BACK_WAIT,
                                           shown)


def warning_icon(s, box):
    """The box's icon, top left, is the warning's yellow sign."""
    px = s.pixels(box, 0, 0, 60, 60)
    yellow = sum(1 for i in range(0, len(px), 3) if px[i] > 200 and px[i + 1] > 180 and px[i + 2] < 100)
    return yellow > 100


def told_after_longer_silence(argv):
    with e2e.Session(argv, name="printer_way_back_silent_longer") as s:
        main, sim, log, _sent, silent_at, _began = download_to_silent(s, SILENT_LONGER_MS)
        before = s.windows(".")
        box = e2e.wait_for("the box that the printer was left out",
                           lambda: e2e.box_over(s, main, before), timeout=SILENT_LONGER_MS / 1000.0 + WAY_BACK_WAIT)
        told_at = len(s.lines_of(log))
        s.ready(box)
        s.screenshot("box")
        text = s.box_text(box)
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
        e2e.check("127.0.0.1" in text and LEFT_OUT in text and not any(o in text for o in OTHER_LANGUAGES),
                  "the box says %r" % text)
        e2e.check(warning_icon(s, box), "the box bears no warning's sign")
        s.key("Return", window=box)
        s.wait_no_window_id(box)

        cell = saved_printers.save_state_cell(s, main)
        saved_printers.row_shows(s, main, cell, "FEHLER PC-ZUSTAND", "printer silent for longer")
        lines = s.lines_of(log)[silent_at:told_at]
        e2e.check(all(l in (CLOSING_STATE, "ENABLE 1") + QUERIES for l in lines), "the way back: %r" % lines)
        # The printer answers again, and is polled.
        e2e.wait_for("the printer polled once it answers again", lambda: "CLI" in s.lines_of(log)[told_at:],
                     timeout=SILENT_LONGER_MS / 1000.0 + WAY_BACK_WAIT)
        after = s.lines_of(log)[told_at:]
        e2e.check(not changes(after), "after the way back gave up: %r" % changes(after))
        s.sync(main)
        e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "a second box: %r" % s.windows(e2e.MAIN_TITLE))
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


def end_while_waiting(argv):
    what = "the end while the way back waits for a silent printer"
    with e2e.Session(argv, name="printer_way_back_silent_end") as s:
        main, sim, log, _sent, silent_at, _began = download_to_silent(s, SILENT_THROUGH_END_MS)

        # The closing state, left unanswered, is not written again: the way
        # back asks the printer whether it took it.
        def asking():
            lines = s.lines_of(log)[silent_at:]
            return CLOSING_STATE in lines and "STATUS 0" in lines[lines.index(CLOSING_STATE) + 1:]
        e2e.wait_for("the way back to ask the silent printer for its state", asking, timeout=WAY_BACK_WAIT)
        stopped_at = len(s.lines_of(log))
        took = saved_printers.end_after(s, END_BOUND, what)
        # The query under way at the end's start may reach the printer's log
        # just after it; then the switch, and nothing more.
        after = s.lines_of(log)[stopped_at:]
        e2e.check(after in (["ENABLE 1"], ["STATUS 0", "ENABLE 1"]),
                  "%s: the printer got after the end's start %r (%.1f s)" % (what, after, took))


PARTS = {
    "while": [given_back_after_silence],
    "longer": [told_after_longer_silence],
    "end": [end_while_waiting],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
