"""First start on an empty data root: the folders appear, the printer search
wizard (no printer is found) stays on top of the main window, and the
program closes cleanly."""

import os
import sys

import e2e

WIZARD = r"^Assistent"


def scenario(argv):
    with e2e.Session(argv) as s:
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        for folder in ("CONFIG", "TMP", "GROUPS", "BMP", "LAYOUT", "LOG"):
            e2e.wait_for("folder " + folder, lambda: os.path.isdir(s.path(folder)))

        wizard = s.wait_window(WIZARD)
        s.screenshot("wizard")
        # With no window manager only the server's stacking order decides
        # what the operator sees: the wizard must be above the main window.
        def wizard_above():
            order = [wid for wid, _ in s.stacking()]
            return main in order and wizard in order and order.index(wizard) < order.index(main)
        e2e.wait_for("the search wizard above the main window", wizard_above, timeout=10)
        e2e.check("0x%x" % main in s.prop(wizard, "WM_TRANSIENT_FOR"),
                  "the wizard is not transient for the main window")

        # Esc in the wizard cancels it (once its cancel button shows); then the main window closes as
        # through a window manager's close button.
        s.cancel_wizard(wizard)
        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "the program ended with %d" % rc)
        e2e.check(not s.data_root_locked(), "the data root is still locked")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
