"""The group work folder TMP/WORK is a link to a folder outside the data
root that holds a file of the user's: the program empties its work folder at
every start, but only its own. After the start the link is gone, a real
empty work folder stands in its place, and the outside folder and its file
are as they were, also after the program has ended."""

import os
import sys

import e2e


def close_main_window(s, main):
    """Closes the main window as a user does, again while it stays: the
    start-up's printer search still ends after its wizard has gone (it hands
    the printer page back a moment later), and a close before that is
    refused with a beep. Each close again only once the program has dealt
    with the one before."""
    def closed():
        if not s.viewable(main):
            return True
        s.close_window(main)
        if e2e.wait_for_quiet(lambda: not s.viewable(main), 1.0):
            return True
        s.sync(main)
        return False
    e2e.wait_for("the main window to close", closed, e2e.DEFAULT_WAIT, interval=0)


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

        close_main_window(s, main)
        e2e.check(s.wait_app_exit() == 0, "the program did not end cleanly")
        e2e.check(e2e.snapshot_tree(outside) == mine, "the folder behind the link changed at the end")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
