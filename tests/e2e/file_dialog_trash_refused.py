"""Delete in the group open dialog of a folder whose name (123 x "ä", 246
bytes) leaves no room for the trash's record of it: the program says so in a
box at once, stays responsive, and the folder stays where it was, whole."""

import os
import sys

import e2e

NAME = "\u00e4" * 123


def scenario(argv):
    with e2e.Session(argv) as s:
        env = s.user_env()
        trash = os.path.join(env["XDG_DATA_HOME"], "Trash")
        item = s.path("GROUPS", "Rivezu50", NAME)
        e2e.write_bytes(os.path.join(item, "inside.w56"), b"inside")
        before = e2e.snapshot_tree(item)

        main = s.start_to_main(extra_env=env)
        dialog = s.open_group_dialog(main)
        s.key("Home", window=dialog)
        s.key("Delete", window=dialog)
        question = s.wait_new_window([main, dialog])
        s.key("Return", window=question)  # OK
        s.wait_no_window_id(question)
        s.close_program_box([main, dialog], "refused")
        e2e.check(e2e.snapshot_tree(item) == before, "the folder is not whole at its place")
        files = os.path.join(trash, "files")
        e2e.check(not os.path.isdir(files) or not os.listdir(files), "something went to the trash")

        s.end_from_group_dialog(main, dialog)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
