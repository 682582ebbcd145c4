"""The scenarios' own steps get through when a busy machine loses a click or
delays it: the administrator mode is chosen although the first click on the
PC page's button is lost (a page button still disabled by the start's poll),
or the release of the first click on the mode dialog's list comes later than
the double-click interval (a starved input tool), which opens the list and
closes it again on the mode it had. Each case checks that the mode was
taken: the PC page names another mode than at the start."""

import sys
import time

import e2e
import saved_printers
from saved_printers import MODE_DIALOG, MODE_LIST, PC_PAGE, administrator_mode, start_with_saved_printer

# The PC page's "Bedienungsmodus" field.
MODE_FIELD = (122, 188, 300, 16)
# Longer than the toolkit's double-click interval (400 ms): a release that
# late ends a press-drag-release choice in an open list.
LATE_RELEASE = 0.7


def pc_page_field(s, main):
    """Shows the PC page (a click lost meanwhile is given again) and returns
    the pixels of its mode field."""
    e2e.wait_for("the PC page", lambda: s.page_shown(main, PC_PAGE) or s.click(main, *PC_PAGE), interval=1.0)
    return s.pixels(main, *MODE_FIELD)


def new_windows(s, before):
    return [w for w, _t in s.stacking() if w not in before]


def lose_first(s, wid_of, place):
    """The first click at place in the window that wid_of() names is lost."""
    plain = s.click
    lost = []

    def click(wid, x, y, button=1):
        if not lost and wid == wid_of() and (x, y) == place:
            lost.append((wid, x, y))
            return
        plain(wid, x, y, button)
    s.click = click
    return lost


def release_first_late(s, wid_of, place):
    """The first click at place in the window that wid_of() names is a press
    whose release comes LATE_RELEASE seconds after the list it opens shows;
    the click returns once the list has gone again."""
    plain = s.click
    late = []

    def click(wid, x, y, button=1):
        if late or wid != wid_of() or (x, y) != place:
            return plain(wid, x, y, button)
        before = {w for w, _t in s.stacking()}
        s.run_x(["xdotool", "mousemove", "--window", str(wid), str(x), str(y), "mousedown", str(button)])
        listed = e2e.wait_for("the list to open on the press", lambda: new_windows(s, before))
        time.sleep(LATE_RELEASE)  # the fault itself: a release that comes late
        s.run_x(["xdotool", "mouseup", str(button)])
        e2e.wait_for("the late release to close the list", lambda: listed[0] not in [w for w, _t in s.stacking()])
        late.append(listed[0])
    s.click = click
    return late


def mode_dialog(s):
    return (s.windows(MODE_DIALOG) or [None])[0]


CASES = [
    # (name, the fault, where)
    ("pc_page_lost", lose_first, lambda s, main: ((lambda: main), PC_PAGE)),
    ("mode_list_late_release", release_first_late, lambda s, main: ((lambda: mode_dialog(s)), MODE_LIST)),
]


def run_case(argv, name, fault, where):
    with e2e.Session(argv, name="dropped_clicks_" + name) as s:
        main, log = start_with_saved_printer(s)
        e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))
        user_mode = pc_page_field(s, main)
        # Away from the PC page, so that its button's click matters.
        e2e.wait_for("the printer page", lambda: s.click(main, *saved_printers.PRINTER_PAGE) or
                     s.page_shown(main, saved_printers.PRINTER_PAGE), interval=1.0)
        wid_of, place = where(s, main)
        injected = fault(s, wid_of, place)
        administrator_mode(s, main)
        e2e.check(injected, "%s: the fault was never injected" % name)
        e2e.check(s.windows(".") == [main], "%s: a window besides the main window is open" % name)
        e2e.check(pc_page_field(s, main) != user_mode, "%s: the PC page still names the user mode" % name)
        e2e.check(s.close_when_idle(main) == 0, "%s: the program did not end cleanly" % name)


def scenario(argv):
    for name, fault, where in CASES:
        run_case(argv, name, fault, where)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
