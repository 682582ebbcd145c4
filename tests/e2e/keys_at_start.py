"""Keys the operator presses the moment the main window shows act, in the
order pressed: with a saved printer (no search wizard), Alt+D and Ctrl+O
sent as soon as the window maps bring the group page and its open dialog,
and the start-up, which shows the saved page (the printer page) on its
way, leaves the group page the operator chose."""

import sys

import e2e
from e2e import OPEN_GROUP_DIALOG, group_page_shown
from saved_printers import start_with_saved_printer


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s)
        # No wait for anything the program does: the keys go at once, in
        # one go with the focus (a few dozen ms after the window mapped).
        s.run_x(["xdotool", "windowfocus", str(main), "key", "alt+d", "ctrl+o"])
        dialog = s.wait_window(OPEN_GROUP_DIALOG, timeout=30)
        e2e.check(group_page_shown(s, main), "the open dialog came, but not over the group page")
        s.key("Escape", window=dialog)
        s.wait_no_window(OPEN_GROUP_DIALOG)

        # The start-up is over once the saved printer is polled; the page
        # the operator chose is still there.
        e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))
        e2e.wait_for_quiet(lambda: not group_page_shown(s, main), 2.0)
        e2e.check(group_page_shown(s, main), "the start-up replaced the group page the operator chose")

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
