"""Opening a damaged group (one of its print texts is garbage): the program
says so, no group is open afterwards, and nothing on disk changes, not even
after the operator presses Ctrl+S."""

import os
import shutil
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
GOOD_TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")


def scenario(argv):
    with e2e.Session(argv) as s:
        folder = s.path("GROUPS", "Rivezu50")
        os.makedirs(folder)
        with open(os.path.join(folder, "Kaputt.gw5"), "w", newline="\r\n") as f:
            f.write("\n".join(["V06.00", "-", "0", "Kaputt", "2", "0", "0", "0", "", "-", "A.w56", "B.w56", "-"]) + "\n")
        shutil.copy(GOOD_TEXT, os.path.join(folder, "A.w56"))
        with open(os.path.join(folder, "B.w56"), "wb") as f:
            f.write(b"\xff" * 300)
        before = e2e.snapshot_tree(s.path("GROUPS"))

        main = s.start_to_main()
        s.group_page(main)
        s.open_first_group(main)
        box = s.wait_new_window([main])
        s.screenshot("error-box")
        s.key("Return", window=box)
        s.wait_no_window_id(box)

        # Save as an operator would, to be sure nothing is left to save.
        s.key("ctrl+s", window=main)
        s.close_window(main)
        e2e.check(s.wait_app_exit() == 0, "the program did not end cleanly (a group left open?)")
        e2e.check(e2e.snapshot_tree(s.path("GROUPS")) == before, "the damaged group's files changed")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
