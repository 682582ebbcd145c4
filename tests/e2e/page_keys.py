"""A page key switches the page on the key press itself: on the printer
page, Alt+D and Ctrl+O 30 ms after it (as a quick typist sends them) open
the group page and then the open dialog of that page; Alt+P and Ctrl+O
30 ms after it leave the printer page showing and open nothing (Ctrl+O
is a key of the group page only)."""

import sys

import e2e
from saved_printers import start_with_saved_printer
from e2e import OPEN_GROUP_DIALOG, group_page_shown


def keys_until(s, main, combo, condition, what):
    """Presses the page key until the page shows: the page buttons are
    locked while the start-up's printer search runs."""
    s.press_until(combo, main, condition, what, timeout=30)


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s)
        e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))
        keys_until(s, main, "alt+d", lambda: group_page_shown(s, main), "Alt+D to show the group page")
        keys_until(s, main, "alt+p", lambda: not group_page_shown(s, main), "Alt+P to show the printer page")

        # Both keys in one go, 30 ms apart: Ctrl+O meets the group page.
        s.focus(main)
        s.run_x(["xdotool", "key", "--delay", "30", "alt+d", "ctrl+o"])
        dialog = s.wait_window(OPEN_GROUP_DIALOG, timeout=10)
        e2e.check(group_page_shown(s, main), "the open dialog came, but not over the group page")
        s.key("Escape", window=dialog)
        s.wait_no_window(OPEN_GROUP_DIALOG)

        # The other way: Alt+P, then Ctrl+O 30 ms later meets the printer
        # page, where it does nothing.
        s.focus(main)
        s.run_x(["xdotool", "key", "--delay", "30", "alt+p", "ctrl+o"])
        e2e.check(not e2e.wait_for_quiet(lambda: s.windows(OPEN_GROUP_DIALOG), 1.5),
                  "Ctrl+O opened a group on the printer page")
        e2e.wait_for("the printer page", lambda: not group_page_shown(s, main), timeout=10)

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
