"""Editing a print text of a group through the element editor with real
keys and clicks: Ctrl+E on the group page opens the editor on the current
text, a click into the print area adds a text element and OK writes the
text's file; a second edit left with Abbrechen changes no file."""

import glob
import os
import sys

import e2e
from e2e import edit_and_close


def print_texts(s):
    return sorted(glob.glob(s.path("TMP", "WORK", "**", "*.[wW]5[67]"), recursive=True))


def group_files(s):
    return {p: e2e.read_bytes(p) for p in glob.glob(s.path("GROUPS", "**", "*"), recursive=True) if os.path.isfile(p)}


def scenario(argv):
    with e2e.Session(argv) as s:
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        s.cancel_wizard(s.wait_window(r"^Assistent"))
        s.group_page(main)
        s.new_group(main)
        text = e2e.wait_for("the group's print text", lambda: print_texts(s))[0]
        original = e2e.read_bytes(text)

        edit_and_close(s, main, (300, 60), "OK")
        e2e.wait_for("the edited print text written", lambda: e2e.read_bytes(text) != original)
        edited = e2e.read_bytes(text)
        e2e.check(b"[Text Objekt]" in edited, "the new text element is not in the print text")

        # Abbrechen: nothing on disk changes, and the next edit starts from
        # the text as written, without the dropped element.
        on_disk = (group_files(s), e2e.read_bytes(text))
        edit_and_close(s, main, (400, 60), "Abbrechen")
        e2e.check((group_files(s), e2e.read_bytes(text)) == on_disk, "Abbrechen changed a file")
        edit_and_close(s, main, (200, 60), "OK")
        e2e.wait_for("the third edit written", lambda: e2e.read_bytes(text) != edited)
        count = e2e.read_bytes(text).count(b"[Text Objekt]")
        e2e.check(count == 2, "the print text holds %d added text elements, not 2" % count)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
