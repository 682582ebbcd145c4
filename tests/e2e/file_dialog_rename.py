"""The group open dialog's Rename onto a name that is there: the group folder
"Bild" renamed to "Foto" while a folder "Foto" exists. The rename is refused
with a box, and both folders keep what they hold."""

import os
import sys

import e2e


def scenario(argv):
    with e2e.Session(argv) as s:
        env = s.user_env()
        s.write_group("Bild", {"Bild_1.w56": b"bild"}, folder=os.path.join("Rivezu50", "Bild"))
        s.write_group("Foto", {"Foto_1.w56": b"foto"}, folder=os.path.join("Rivezu50", "Foto"))
        before = e2e.snapshot_tree(s.path("GROUPS"))

        main = s.start_to_main(extra_env=env)
        dialog = s.open_group_dialog(main)
        s.key("Home", window=dialog)  # "Bild", before "Foto"
        # Rename is the top row's second button from the right.
        _x, _y, w, _h = s.geometry(dialog)
        s.click(dialog, w - 52, 17)
        question = s.wait_new_window([main, dialog])
        s.key("ctrl+a", window=question)
        s.type_text("Foto")
        s.key("Return", window=question)
        s.wait_no_window_id(question)
        s.close_program_box([main, dialog], "refused")
        e2e.check(e2e.snapshot_tree(s.path("GROUPS")) == before,
                  "the groups changed: %r" % e2e.snapshot_tree(s.path("GROUPS")))

        s.end_from_group_dialog(main, dialog)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
