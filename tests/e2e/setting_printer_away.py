"""A setting confirmed while the printer is away is neither written later
nor dropped without a word. On the service page's printer page the speed
dialog gets 333; the printer then refuses connections, and OK is clicked:
the dialog closes and the transfer-failure box comes within seconds. The
printer comes back and the page reads it again, but SPEED 0 333 is never
sent. Then 366 is confirmed while the printer is away again and the service
page is closed with its OK at once: the box comes all the same, and the
printer, back and polled, never gets SPEED 0 366."""

import select
import sys
import time

import e2e
from saved_printers import (SPEED_FIELD, administrator_mode, leave_service_page, open_service_page,
                            start_with_saved_printer)

# The speed button ("...") right of "Taktquelle:" on the printer page.
SPEED_BUTTON = (315, 284)
SPEED_DIALOG = r"^Druckgeschwindigkeit"
# In the speed dialog (240 x 149): the speed field and OK.
SPEED_EDIT = (125, 62)
DIALOG_OK = (65, 123)


def tell_printer(sim, word):
    """"away" or "back" to the simulated printer, and its acknowledgement."""
    sim.stdin.write((word + "\n").encode())
    sim.stdin.flush()
    deadline = time.monotonic() + e2e.DEFAULT_WAIT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([sim.stdout], [], [], 0.5)
        if ready:
            answer = sim.stdout.readline().decode().strip()
            e2e.check(answer == word.upper(), "the printer answered %r to %r" % (answer, word))
            return
    raise e2e.ScenarioFailed("the printer did not acknowledge %r" % word)


def speed_dialog_with(s, main, speed):
    """Opens the speed dialog (its button is enabled once the printer's
    speed is read) and types the speed."""
    dialog = s.click_until_window(main, *SPEED_BUTTON, SPEED_DIALOG, "the speed dialog", timeout=30)
    s.click(dialog, *SPEED_EDIT)
    s.key("ctrl+a", window=dialog)
    s.type_text(speed, window=dialog)
    return dialog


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
