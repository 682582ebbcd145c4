"""Delete in the group open dialog of a folder whose name (123 x "ä", 246
bytes) leaves no room for the trash's record of it: the program says so in a
box at once, stays responsive, and the folder stays where it was, whole."""

import os
import sys

import e2e

NAME = "\u00e4" * 123


def scenario(argv):
    with e2e.Session(argv) as s:
        user = os.path.join(s.tmp, "user")
        os.makedirs(user)
        trash = os.path.join(user, "share", "Trash")
        env = {"HOME": user, "XDG_DATA_HOME": os.path.join(user, "share")}
        item = s.path("GROUPS", "Rivezu50", NAME)
        e2e.write_bytes(os.path.join(item, "inside.w56"), b"inside")
        before = e2e.snapshot_tree(item)

        main = s.start_to_main(extra_env=env)
        s.group_page(main)
        s.key("ctrl+o", window=main)
        dialog = s.wait_window(s.OPEN_GROUP_DIALOG)
        s.key("Home", window=dialog)
        s.key("Delete", window=dialog)
        question = s.wait_new_window([main, dialog])
        s.key("Return", window=question)  # OK
        s.wait_no_window_id(question)
        box = s.wait_new_window([main, dialog])
        s.screenshot("refused")
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        e2e.check(e2e.snapshot_tree(item) == before, "the folder is not whole at its place")
        files = os.path.join(trash, "files")
        e2e.check(not os.path.isdir(files) or not os.listdir(files), "something went to the trash")

        # Still answering: Escape closes the dialog.
        s.key("Escape", window=dialog)
        s.wait_no_window(s.OPEN_GROUP_DIALOG)
        s.close_window(main)
        e2e.check(s.wait_app_exit() == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
