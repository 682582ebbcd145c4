"""A new group's save dialog beside another group: Ctrl+S on a new group
"Neu" where the group folder holds only "Tag12". The dialog offers "Neu.gw5",
and Enter saves the new group under that name: no question about replacing
"Tag12", whose files stay as they were."""

import glob
import os
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")
SAVE_DIALOG = r"^Speichern Daten"


def scenario(argv):
    with e2e.Session(argv) as s:
        other = s.write_group("Tag12", {"Tag12_1.w56": TEXT, "Tag12_2.w56": TEXT})
        folder = os.path.dirname(other)
        before = e2e.snapshot_tree(folder)

        main = s.start_to_main()
        s.group_page(main)
        s.new_group(main)
        dialog = s.key_until_window("ctrl+s", main, SAVE_DIALOG, "the save dialog")
        s.screenshot("save-dialog")
        s.key("Return", window=dialog)  # the name offered
        s.wait_no_window(SAVE_DIALOG)
        # "Daten in einem Ordner speichern?" - No: the group file right
        # there. A question about replacing "Tag12" would bring the dialog
        # back after No, and save nothing.
        box = s.wait_new_window([main])
        s.screenshot("question")
        s.key("n", window=box)
        s.wait_no_window_id(box)
        group = os.path.join(folder, "Neu.gw5")
        e2e.wait_for("the new group saved as Neu.gw5, or the dialog back",
                     lambda: os.path.exists(group) or s.windows(SAVE_DIALOG))
        e2e.check(not s.windows(SAVE_DIALOG),
                  "the dialog came back: Enter chose another group's name, not the one offered")
        e2e.wait_for("the save's own files gone", lambda: not glob.glob(os.path.join(folder, ".~*")))
        e2e.check(s.lines_of(group)[10] == "Neu_1.w56", "the new group lists %r" % s.lines_of(group)[10:])
        after = e2e.snapshot_tree(folder)
        e2e.check({k: v for k, v in after.items() if not k.startswith("Neu")} == before,
                  "the other group's files changed: %r" % after)

        # Saved: the program ends without asking about unsaved data.
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
