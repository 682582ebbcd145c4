"""The group open dialog's clipboard with real keys: the group folder "Alt"
cut with Ctrl+X, then a folder of the same name from a sub-folder. The first
one was the only copy of that group: it is in the user's trash, whole, and
the clipboard holds the second."""

import os
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
FIRST, SECOND = (os.path.join(HERE, "..", "data", "files", n) for n in ("v14.w56", "v13.w56"))


def scenario(argv):
    with e2e.Session(argv) as s:
        # The user's own folders are the scenario's: its trash too.
        env = s.user_env()
        trash = os.path.join(env["XDG_DATA_HOME"], "Trash")
        s.write_group("Alt", {"Alt_1.w56": FIRST}, folder=os.path.join("Rivezu50", "Alt"))
        s.write_group("Alt", {"Alt_1.w56": SECOND}, folder=os.path.join("Rivezu50", "Sub", "Alt"))
        first = e2e.snapshot_tree(s.path("GROUPS", "Rivezu50", "Alt"))
        second = e2e.snapshot_tree(s.path("GROUPS", "Rivezu50", "Sub", "Alt"))
        clipboard = s.path("TMP", "GW5", "Alt")

        main = s.start_to_main(extra_env=env)
        dialog = s.open_group_dialog(main)
        s.key("Home", window=dialog)  # "Alt", before "Sub"
        s.key("ctrl+x", window=dialog)
        e2e.wait_for("the first folder in the clipboard",
                     lambda: os.path.isdir(clipboard) and e2e.snapshot_tree(clipboard) == first)
        # Nothing is selected after a cut: Space selects "Sub", Enter opens
        # it with its first item, "Alt", selected.
        s.key("space", window=dialog)
        s.key("Return", window=dialog)
        s.key("ctrl+x", window=dialog)
        e2e.wait_for("the second folder in the clipboard",
                     lambda: not os.path.exists(s.path("GROUPS", "Rivezu50", "Sub", "Alt")) and
                     os.path.isdir(clipboard) and e2e.snapshot_tree(clipboard) == second)
        s.screenshot("second-cut")
        e2e.check(e2e.snapshot_tree(os.path.join(trash, "files", "Alt")) == first,
                  "the first folder is not whole in the trash: %r" % e2e.snapshot_tree(trash))
        e2e.check(os.path.isfile(os.path.join(trash, "info", "Alt.trashinfo")), "the trash has no record of it")

        s.end_from_group_dialog(main, dialog)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
