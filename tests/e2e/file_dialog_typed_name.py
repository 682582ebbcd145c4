"""A new group saved under a name typed at once: Ctrl+N, Return (the group
"Neu"), Ctrl+S, then "Tag1" and Return straight away, as a user does who
types the name the save dialog asks for. The keys go to the name field and
replace the name offered, Return saves under it, and after the folder
question the group is "Tag1.gw5"; no "Neu.gw5" is written."""

import glob
import os
import sys

import e2e

SAVE_DIALOG = r"^Speichern Daten"


def scenario(argv):
    with e2e.Session(argv) as s:
        main = s.start_to_main()
        folder = s.path("GROUPS", "Rivezu50")
        e2e.check(os.path.isdir(folder), "the start made no group folder %s" % folder)
        tag1 = os.path.join(folder, "Tag1.gw5")
        neu = os.path.join(folder, "Neu.gw5")

        s.group_page(main)
        s.new_group(main)
        dialog = s.key_until_window("ctrl+s", main, SAVE_DIALOG, "the save dialog")
        s.type_text("Tag1", window=dialog)
        s.screenshot("typed")
        before = s.windows(".")
        s.key("Return", window=dialog)
        s.wait_no_window(SAVE_DIALOG)

        # "Daten in einem Ordner speichern?" - No: the group file right there.
        def question():
            return [w for w in s.windows(".") if w not in before and w != main and not s.is_tooltip(w)]
        e2e.wait_for("the folder question or a saved group",
                     lambda: question() or os.path.exists(tag1) or os.path.exists(neu))
        if question():
            box = question()[0]
            s.screenshot("question")
            s.key("n", window=box)
            s.wait_no_window_id(box)
        e2e.wait_for("the group saved", lambda: os.path.exists(tag1) or os.path.exists(neu))
        e2e.check(not os.path.exists(neu), "the group was saved under the offered name Neu.gw5, not the typed one")
        e2e.wait_for("the save's own files gone", lambda: not glob.glob(os.path.join(folder, ".~*")))
        e2e.check(s.lines_of(tag1)[10] == "Tag1_1.w56", "the new group lists %r" % s.lines_of(tag1)[10:])
        e2e.check(not s.windows(SAVE_DIALOG), "the save dialog came back")

        # Saved: the program ends without asking about unsaved data.
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
