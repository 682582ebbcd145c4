"""The service page's console over the network, with a printer that answers
DIR late: after the 30 s the link reads at most, but inside the minute the
console gives a command. The console shows DIR as failed; the user then
sends ZEVU.MAC before DIR's answer has come. ZEVU.MAC's reply area shows its
own answer (or a failure), never DIR's. The session then ends cleanly: 0,
the six lists written."""

import os
import sys
import time

import e2e
from saved_printers import (console_command, end_after, open_console, open_service_page, service_mode,
    start_with_saved_printer)

# DIR's answer comes this long after the printer got it: past the link's
# 30 s read limit, so that the console shows DIR failed first, and inside
# the console's own minute. The 10 s between leave room for the next
# command to go out before that answer on a busy machine.
DIR_LATE_MS = 40000
# The simulated printer knows no DIR: its late answer is this.
DIR_ANSWER = "Fehler Syntax"
MAC_ANSWER = "00-11-22-33-44-55"
FAILURE = ["Error sending Command to Printer...", "Fehler beim Senden des Kommandos...", ""]
# A spot of the console's reply area right of any reply text: its
# background is yellow while a command is under way, silver after an
# answer, red after a failure.
REPLY_SPOT = (700, 400)
SAVE_DIALOG = r"^Save Response on PC"
# DIR's failure after the read limit (more on a busy machine under the
# sanitizers); ZEVU.MAC waits at most for the rest of DIR's minute.
DIR_FAILS_WITHIN = 60.0
MAC_DONE_WITHIN = 60.0


def reply_colour(s, main):
    c = s.pixel(main, *REPLY_SPOT)
    if c is None:
        return None
    if c[0] > 200 and c[1] > 200 and c[2] < 100:
        return "yellow"
    if c[0] > 200 and c[1] < 100 and c[2] < 100:
        return "red"
    if all(150 < v < 220 for v in c) and max(c) - min(c) < 20:
        return "silver"
    return None


def saved_reply(s, main):
    """The reply area's lines as its "Speichern unter..." writes them."""
    target = s.path("SERVICE", "CLI.txt")
    # An earlier save's file is no answer to this one, which the program may
    # still be writing when the dialog has gone.
    if os.path.exists(target):
        os.remove(target)
    menu = s.popup_after(lambda: s.click(main, *REPLY_SPOT, button=3), window=main)
    for key in ("Down", "Down", "Return"):
        s.key(key, window=menu)
    s.wait_no_window_id(menu)
    dialog = s.wait_window(SAVE_DIALOG)
    s.ready(dialog)
    s.file_dialog_ok(dialog)
    s.wait_no_window(SAVE_DIALOG)
    s.wait_file(target)
    with open(target, "rb") as f:
        data = f.read()
    e2e.check(data.endswith(b"\r\n"), "the saved reply does not end in CR LF: %r" % data)
    return data.decode("latin-1").split("\r\n")[:-1]


def dir_asked(s, printer_args):
    """The console of the saved printer's service page, with DIR sent and at
    the printer: the main window, the printer's log, how many lines it had
    before DIR, and when the printer was seen to have DIR."""
    main, log = start_with_saved_printer(s, printer_args)
    service_mode(s, main)
    open_service_page(s, main, log)
    open_console(s, main)

    before = len(s.lines_of(log))
    console_command(s, main, "DIR")
    e2e.wait_for("DIR at the printer", lambda: "DIR" in s.lines_of(log)[before:])
    return main, log, before, time.monotonic()


def mac_while_dir_owed(s, main, asked, dir_late_ms, done_within, under_way=None):
    """ZEVU.MAC sent while DIR's answer is still to come (DIR reached the
    printer at `asked` and is answered `dir_late_ms` later, or, without a
    time, once under_way() has let it go); what the console shows once
    ZEVU.MAC is answered or failed."""
    console_command(s, main, "ZEVU.MAC")
    e2e.wait_for("ZEVU.MAC under way", lambda: reply_colour(s, main) == "yellow", timeout=10)
    sent = time.monotonic() - asked
    sys.stderr.write("ZEVU.MAC under way %.1f s after the printer got DIR\n" % sent)
    # Sent after DIR's answer had come, ZEVU.MAC would show its own answer
    # whatever the link owes: the scenario would prove nothing.
    if dir_late_ms is not None:
        e2e.check(sent < dir_late_ms / 1000.0, "ZEVU.MAC went out only after DIR's answer had come")
    if under_way:
        under_way()
    e2e.wait_for("ZEVU.MAC answered or failed", lambda: reply_colour(s, main) in ("silver", "red"),
                 timeout=done_within)
    s.screenshot("zevu-mac")
    return saved_reply(s, main)


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log, before, asked = dir_asked(s, ["--late", "DIR=%d" % DIR_LATE_MS])
        e2e.wait_for("DIR shown as failed", lambda: reply_colour(s, main) == "red", timeout=DIR_FAILS_WITHIN)
        sys.stderr.write("DIR failed %.1f s after the printer got it\n" % (time.monotonic() - asked))
        # The console's field takes input again once the program is through
        # the failure's steps.
        s.sync(main)

        shown = mac_while_dir_owed(s, main, asked, DIR_LATE_MS, MAC_DONE_WITHIN)
        e2e.check(shown != [DIR_ANSWER], "ZEVU.MAC shows DIR's answer %r" % shown)
        e2e.check(shown in ([MAC_ANSWER], FAILURE), "ZEVU.MAC shows %r" % shown)
        colour = reply_colour(s, main)
        e2e.check(colour == ("silver" if shown == [MAC_ANSWER] else "red"),
                  "the reply area is %s under %r" % (colour, shown))

        end_after(s, e2e.END_WAIT, "console")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
