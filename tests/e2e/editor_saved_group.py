"""The element editor on a group saved on disk, by keyboard and mouse: the
group opened with Ctrl+O, Ctrl+E on its first print text, a text element
added, OK, Ctrl+S: the first print text the saved group file names holds
the new element, the second is the untouched text. A second edit left with Abbrechen leaves
every file of the data root byte-identical and the group saved."""

import os
import sys

import e2e
from saved_printers import SAVED_GROUP_TEXTS

SAVE_MARK = (600, 4, 190, 34)     # the header's "Speichern" button, shown while unsaved


def texts_of(group):
    """The print-text files a group file names, in order, as paths."""
    names = [l for l in e2e.Session.lines_of(group) if l.lower().endswith(".w56")]
    return [os.path.join(os.path.dirname(group), n) for n in names]


def scenario(argv):
    with e2e.Session(argv) as s:
        group = s.write_group("Zwei", dict(zip(("A.w56", "B.w56"), SAVED_GROUP_TEXTS)))
        folder = os.path.dirname(group)
        first, second = os.path.join(folder, "A.w56"), os.path.join(folder, "B.w56")

        main = s.start_to_main()
        s.group_page(main)
        s.open_first_group(main, texts=2)
        saved_mark = s.pixels(main, *SAVE_MARK)
        before = {p: e2e.read_bytes(p) for p in (group, first, second)}

        # OK, then Ctrl+S: the element reaches the group folder's file.
        e2e.edit_and_close(s, main, (300, 60), "OK")
        s.wait_pixels_change(main, SAVE_MARK, saved_mark, "the edit to mark the group unsaved")
        s.key("ctrl+s", window=main)
        e2e.wait_for("the group saved", lambda: e2e.read_bytes(group) != before[group])
        e2e.wait_for("the unsaved mark to go", lambda: s.pixels(main, *SAVE_MARK) == saved_mark)
        texts = texts_of(group)
        e2e.check(len(texts) == 2, "the saved group names %r" % texts)
        added = e2e.read_bytes(texts[0]).count(b"[Text Objekt]") - before[first].count(b"[Text Objekt]")
        e2e.check(added == 1, "the saved print text holds %d new text elements, not 1" % added)
        e2e.check(e2e.read_bytes(texts[1]) == before[second], "the other print text changed")

        # Abbrechen: nothing on disk changes, and the group stays saved.
        on_disk = e2e.snapshot_tree(s.home)
        e2e.edit_and_close(s, main, (400, 60), "Abbrechen")
        e2e.check(s.pixels(main, *SAVE_MARK) == saved_mark, "Abbrechen marked the group unsaved")
        e2e.check(e2e.snapshot_tree(s.home) == on_disk, "Abbrechen changed a file")
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
