"""List files the start cannot use. The group targets (Rivezu50_3.ini) are
no file the program can read (a FIFO stands in for another account's file,
which root could read); the recent groups (Rivezu50_4.ini) have one line
where ten belong. The start says so in one message; after the session's end
the FIFO is still there, the recent groups the user had are kept under
another name, and a new list of ten lines stands in their place."""

import os
import stat
import sys

import e2e
from saved_printers import settings_file


def scenario(argv):
    with e2e.Session(argv) as s:
        os.makedirs(s.path("CONFIG"))
        with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
            f.write(settings_file(54321, network=False, serial=False))
        targets = s.path("CONFIG", "Rivezu50_3.ini")
        os.mkfifo(targets)
        recent = s.path("CONFIG", "Rivezu50_4.ini")
        e2e.write_bytes(recent, b"C:\\Alt\\Eier.gw5\r\n")

        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        # The message carries the program's caption, as the main window does.
        box = s.wait_new_window([main], e2e.MAIN_TITLE)
        s.press_until("Return", box, lambda: box not in s.windows("."), "the message to close")
        wizard = s.wait_window(r"^Assistent")
        s.cancel_wizard(wizard)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end with 0")

        e2e.check(stat.S_ISFIFO(os.lstat(targets).st_mode), "Rivezu50_3.ini was written over")
        e2e.check(e2e.read_bytes(recent + ".unbrauchbar") == b"C:\\Alt\\Eier.gw5\r\n",
                  "the recent groups the user had are not kept")
        e2e.check(s.lines_of(recent) == [""] * 10, "Rivezu50_4.ini: %r" % s.lines_of(recent))

        # The next start has nothing to say about the recent groups; the
        # FIFO is named again.
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        box = s.wait_new_window([main], e2e.MAIN_TITLE)
        s.press_until("Return", box, lambda: box not in s.windows("."), "the message to close")
        s.cancel_wizard(s.wait_window(r"^Assistent"))
        e2e.check(s.close_when_idle(main) == 0, "the program did not end with 0")
        e2e.check(stat.S_ISFIFO(os.lstat(targets).st_mode), "Rivezu50_3.ini was written over")
        e2e.check(not os.path.exists(recent + ".unbrauchbar2"), "a list of the program's own was kept aside")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
