"""Opening a damaged group (one of its print texts is garbage): the program
says so, no group is open afterwards, and nothing on disk changes, not even
after the operator presses Ctrl+S."""

import os
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
GOOD_TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")


def scenario(argv):
    with e2e.Session(argv) as s:
        s.write_group("Kaputt", {"A.w56": GOOD_TEXT, "B.w56": b"\xff" * 300})
        before = e2e.snapshot_tree(s.path("GROUPS"))

        main = s.start_to_main()
        s.open_refused_group(main)

        # Save as an operator would, to be sure nothing is left to save.
        s.key("ctrl+s", window=main)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly (a group left open?)")
        e2e.check(e2e.snapshot_tree(s.path("GROUPS")) == before, "the damaged group's files changed")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
