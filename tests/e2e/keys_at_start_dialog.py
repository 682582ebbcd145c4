"""Keys typed behind a dialog key the moment the main window maps go to the
dialog that key opens. With a saved printer (no search wizard), Alt+D,
Ctrl+N and Return typed 120 ms apart from the map on make a new group: the
"Neu" dialog opens over the group page and the Return confirms it, rather
than being lost while the dialog is still on its way. The start-up holds
keys typed meanwhile; how many it holds depends on how fast the machine
is, and a loaded machine holds all three."""

import os
import sys

import e2e
from e2e import group_page_shown
from saved_printers import settings_file

# The header's "Speichern" mark, shown while the group is unsaved (a new
# group is).
SAVE_MARK = (600, 4, 190, 34)


def varied(px):
    return len(set(px[i:i + 3] for i in range(0, len(px), 3))) > 2


def start_and_type(s, keys):
    """Starts the program with a saved printer and types the keys
    120 ms apart, the first within milliseconds of the main window's map
    (xdotool waits for the window itself). Returns the main window."""
    log = os.path.join(s.tmp, "printer-%d.log" % len(s.sims))
    _sim, port = s.start_sim(log=log, args=["--service"])
    os.makedirs(s.path("CONFIG"), exist_ok=True)
    with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
        f.write(settings_file(port))
    s.start_app()
    s.run_x(["xdotool", "search", "--sync", "--onlyvisible", "--name", e2e.MAIN_TITLE,
             "windowfocus", "%1", "key", "--delay", "120"] + keys)
    return s.wait_window(e2e.MAIN_TITLE)


def scenario(argv):
    with e2e.Session(argv) as s:
        main = start_and_type(s, ["alt+d", "ctrl+n", "Return"])
        e2e.wait_for("the new group's unsaved mark", lambda: varied(s.pixels(main, *SAVE_MARK)), timeout=30)
        e2e.wait_for("the Neu dialog to be gone", lambda: not s.windows(r"^Neu"), timeout=10)
        e2e.check(group_page_shown(s, main), "the new group is not on the group page")
        s.screenshot("new-group")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
