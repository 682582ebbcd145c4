"""A setting confirmed while the printer is away is neither written later
nor dropped without a word. On the service page's printer page the speed
dialog gets 333; the printer then refuses connections, and OK is clicked:
the dialog closes and the transfer-failure box comes within seconds. The
printer comes back and the page reads it again, but SPEED 0 333 is never
sent. Then 366 is confirmed while the printer is away again and the service
page is closed with its OK at once: the box comes all the same, and the
printer, back and polled, never gets SPEED 0 366."""

import sys

import e2e
from saved_printers import (DIALOG_OK, SPEED_DIALOG, SPEED_FIELD, administrator_mode, leave_service_page,
    open_service_page, speed_dialog_with, start_with_saved_printer, tell_printer)


def take_box(s, before, what):
    box = s.wait_new_window(before, e2e.MAIN_TITLE, timeout=15)
    s.screenshot(what)
    s.key("Return", window=box)
    s.wait_no_window_id(box)


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s)
        sim = s.sims[0]
        e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))
        administrator_mode(s, main)
        open_service_page(s, main, log)
        e2e.wait_for("the speed field filled", lambda: any(b < 80 for b in s.pixels(main, *SPEED_FIELD)))

        # The page stays open.
        dialog = speed_dialog_with(s, main, "333")
        tell_printer(sim, "away")
        before = s.windows(".")
        s.click(dialog, *DIALOG_OK)
        s.wait_no_window(SPEED_DIALOG)
        take_box(s, before, "failure-box")
        back = len(s.lines_of(log))
        tell_printer(sim, "back")
        e2e.wait_for("the page to read the printer's speed again", lambda: "SPEED" in s.lines_of(log)[back:],
                     timeout=30)

        # The page is closed right after the confirmation. The box may come
        # before the page's OK is taken (which the box then swallows) or
        # after the page has gone.
        dialog = speed_dialog_with(s, main, "366")
        tell_printer(sim, "away")
        before = s.windows(".")
        _x, _y, w, h = s.geometry(main)
        s.run_x(["xdotool", "mousemove", "--window", str(dialog), str(DIALOG_OK[0]), str(DIALOG_OK[1]), "click", "1",
                 "mousemove", "--window", str(main), str((112 + w) // 2), str(h - 60), "click", "1"])
        take_box(s, before, "failure-box-page-closed")

        leave_service_page(s, main, settle=3.0)

        # Back again: the status poll reaches the printer; no speed is written.
        back = len(s.lines_of(log))
        tell_printer(sim, "back")
        e2e.wait_for("the printer to be polled again", lambda: "ENABLE" in s.lines_of(log)[back:], timeout=30)
        lines = s.lines_of(log)
        for speed in ("333", "366"):
            e2e.check("SPEED 0 " + speed not in lines, "SPEED 0 %s was written after it had failed" % speed)
        e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "more than one box for one setting")
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
