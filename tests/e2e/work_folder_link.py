"""The group work folder TMP/WORK is a link to a folder outside the data
root that holds a file of the user's: the program empties its work folder at
every start, but only its own. After the start the link is gone, a real
empty work folder stands in its place, and the outside folder and its file
are as they were, also after the program has ended."""

import os
import sys

import e2e


def scenario(argv):
    with e2e.Session(argv) as s:
        outside = os.path.join(s.tmp, "outside")
        os.makedirs(os.path.join(outside, "sub"))
        mine = {"keep.txt": b"the user's own file", os.path.join("sub", "deep.txt"): b"and one below"}
        for name, content in mine.items():
            with open(os.path.join(outside, name), "wb") as f:
                f.write(content)
        os.makedirs(s.path("TMP"))
        work = s.path("TMP", "WORK")
        os.symlink(outside, work)

        # The work folder is emptied before the main window shows.
        main = s.start_to_main()
        e2e.check(e2e.snapshot_tree(outside) == mine, "the folder behind the link changed")
        e2e.check(os.path.isdir(work) and not os.path.islink(work), "no real work folder in place of the link")

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")
        e2e.check(e2e.snapshot_tree(outside) == mine, "the folder behind the link changed at the end")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
