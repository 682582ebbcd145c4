"""A new group saved with Ctrl+S and OK under the name it is offered,
"Neu", where a group "Neu" of three print texts already is: the program asks
before replacing it. Enter takes the default, No: the dialog comes back and
the old group's files are as they were. Ja to the same question then
replaces the old group with the new one."""

import glob
import os
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")
SAVE_DIALOG = r"^Speichern Daten"


def scenario(argv):
    with e2e.Session(argv) as s:
        old_texts = ["Neu_1.w56", "Neu_2.w56", "Neu_3.w56"]
        group = s.write_group("Neu", {n: TEXT for n in old_texts})
        folder = os.path.dirname(group)
        before = e2e.snapshot_tree(folder)

        main = s.start_to_main()
        s.group_page(main)
        s.new_group(main)
        dialog = s.key_until_window("ctrl+s", main, SAVE_DIALOG, "the save dialog")
        s.file_dialog_ok(dialog)  # the offered name "Neu.gw5"
        s.wait_no_window(SAVE_DIALOG)
        box = s.wait_new_window([main])
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the question has the title %r" % s.title(box))
        s.screenshot("replace-question")
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        dialog = s.wait_window(SAVE_DIALOG)
        e2e.check(e2e.snapshot_tree(folder) == before, "No changed the old group's files")
        e2e.check(not os.path.exists(os.path.join(folder, "Neu")), "No made a folder")

        s.file_dialog_ok(dialog)
        s.wait_no_window(SAVE_DIALOG)
        box = s.wait_new_window([main])
        s.key("j", window=box)  # Ja
        s.wait_no_window_id(box)

        def replaced():
            lines = s.lines_of(group)
            return (len(lines) > 4 and lines[4] == "1" and
                    sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "*.w56"))) == ["Neu_1.w56"] and
                    not glob.glob(os.path.join(folder, ".~*")))
        e2e.wait_for("the new group of one print text in place of the old one", replaced)
        e2e.check(s.lines_of(group)[10] == "Neu_1.w56", "the group file lists %r" % s.lines_of(group)[10:])
        with open(os.path.join(folder, "Neu_1.w56"), "rb") as f, open(TEXT, "rb") as old:
            e2e.check(f.read() != old.read(), "the old print text is still there")

        # Saved: the program ends without asking about unsaved data.
        # A close while a group load or save still runs is refused.
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
