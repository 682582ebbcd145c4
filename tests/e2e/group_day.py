"""An operator's day with groups, by keyboard and mouse: a new group with
Ctrl+N, texts added, Ctrl+S into the group folder, the program closed and
started again, and the group opened again from the recent groups of the
group page's "Öffnen" menu."""

import glob
import os
import sys

import e2e

TEXTS = 3


def scenario(argv):
    with e2e.Session(argv) as s:
        main = s.start_to_main()
        s.group_page(main)
        # The type list of the "Neu" dialog drops down above the dialog (a
        # modal window must not cover its own drop-down lists).
        neu = s.key_until_window("ctrl+n", main, r"^Neu", "the type dialog")
        types = s.popup_after(lambda: s.click(neu, 200, 78), window=neu)
        e2e.wait_for("the type list on top", lambda: s.stacking()[0][0] == types, timeout=5)
        s.key("Escape", window=types)
        s.wait_no_window_id(types)
        s.key("Return", window=neu)
        s.wait_no_window(r"^Neu")
        for _ in range(TEXTS - 1):
            s.key("Insert", window=main)

        s.key("ctrl+s", window=main)
        dialog = s.wait_window(r"^Speichern Daten")
        s.file_dialog_ok(dialog)  # the offered name "Neu.gw5" in the group type's folder
        s.wait_no_window(r"^Speichern Daten")
        # "Daten in einem Ordner speichern?" - No: the group file right there.
        box = s.wait_new_window([main])
        s.screenshot("folder-question")
        s.key("n", window=box)
        group = s.path("GROUPS", "Rivezu50", "Neu.gw5")
        s.wait_file(group)
        e2e.wait_for("the print texts beside the group",
                     lambda: len(glob.glob(s.path("GROUPS", "Rivezu50", "*.w56"))) == TEXTS)
        # The save ends by removing its record and the set-aside files; the
        # group's files are only final once none of them is left.
        e2e.wait_for("the save's own files gone",
                     lambda: not glob.glob(s.path("GROUPS", "Rivezu50", ".~*")))
        saved = e2e.snapshot_tree(s.path("GROUPS"))

        # A close while a group load or save still runs is refused.
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")

        main = s.start_to_main()
        s.group_page(main)
        work = s.path("TMP", "WORK")
        e2e.check(not glob.glob(os.path.join(work, "*.w5?")), "the work folder is not empty at start")
        menu = s.popup_after(lambda: s.click(main, *s.OEFFNEN_BUTTON), window=main)
        s.screenshot("oeffnen-menu")
        # "Neu...", "Öffnen...", then the most recent group.
        for _ in range(3):
            s.key("Down", window=menu)
        s.key("Return", window=menu)
        e2e.wait_for("the group's print texts in the work folder",
                     lambda: len(glob.glob(os.path.join(work, "*.w56"))) == TEXTS)
        e2e.check(e2e.snapshot_tree(s.path("GROUPS")) == saved, "opening changed the group's files")
        # A close while a group load or save still runs is refused.
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
