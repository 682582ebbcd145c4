"""Every Ctrl shortcut of the main window's group page, pressed as a
keyboard sends it (Ctrl down, the letter, both up), reaches its command:
N new group, O open, S save, C copy, V paste, R paste all parameters,
X cut, P print the window, Q print a report, E edit (the editor page is
left with its Abbrechen button). (Ctrl+A acts only in the printer page's multi-select
view, with printers found; the key preview it goes through is the same.)"""

import os
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = [os.path.join(HERE, "..", "data", "files", n) for n in ("v14.w56", "v13.w56")]
SAVE_MARK = (600, 4, 190, 34)     # the header's "Speichern" button, shown while unsaved
PAGE = (110, 40, 680, 480)        # the page area right of the page buttons
SECOND_TEXT = (160, 205, 290, 45)  # the picture of the group's second print text


def scenario(argv):
    with e2e.Session(argv) as s:
        group = s.write_group("Zwei", dict(zip(("A.w56", "B.w56"), TEXTS)))

        main = s.start_to_main()
        s.group_page(main)

        # Ctrl+O: the open dialog; the group is opened from it.
        s.open_first_group(main, texts=2)
        saved = s.pixels(main, *SAVE_MARK)

        # Ctrl+C then Ctrl+V: a paste marks the group unsaved (and needs the copy).
        s.key("ctrl+c", window=main)
        s.key("ctrl+v", window=main)
        s.wait_pixels_change(main, SAVE_MARK, saved, "Ctrl+V to mark the group unsaved")
        # Ctrl+S: saved in place, the mark goes.
        mtime = os.stat(group).st_mtime_ns
        s.key("ctrl+s", window=main)
        e2e.wait_for("Ctrl+S to save the group", lambda: os.stat(group).st_mtime_ns != mtime)
        e2e.wait_for("the unsaved mark to go", lambda: s.pixels(main, *SAVE_MARK) == saved)
        # Ctrl+R: the copied parameters into every print text.
        s.key("ctrl+r", window=main)
        s.wait_pixels_change(main, SAVE_MARK, saved, "Ctrl+R to mark the group unsaved")
        s.key("ctrl+s", window=main)
        e2e.wait_for("the unsaved mark to go", lambda: s.pixels(main, *SAVE_MARK) == saved)
        # Ctrl+X on the second print text (the one with a date): it is emptied.
        s.key("Down", window=main)
        second = s.pixels(main, *SECOND_TEXT)
        s.key("ctrl+x", window=main)
        s.wait_pixels_change(main, SECOND_TEXT, second, "Ctrl+X to empty the second print text")
        s.wait_pixels_change(main, SAVE_MARK, saved, "Ctrl+X to mark the group unsaved")
        s.key("ctrl+s", window=main)
        e2e.wait_for("the unsaved mark to go", lambda: s.pixels(main, *SAVE_MARK) == saved)

        # Ctrl+E on the group page: the editor page replaces it.
        s.group_page(main)
        e2e.wait_for("the group page", lambda: s.pixels(main, *PAGE) is not None)
        page = s.pixels(main, *PAGE)
        s.key("ctrl+e", window=main)
        s.wait_pixels_change(main, PAGE, page, "Ctrl+E to open the editor page")
        s.screenshot("editor")
        s.editor_button(main, "Abbrechen")
        e2e.wait_for("Abbrechen to bring the group page back", lambda: s.pixels(main, *PAGE) == page)
        # Ctrl+P opens the print dialog for a picture of the window, Ctrl+Q the
        # group report's options; Esc cancels each without printing. Each key
        # goes as soon as its window shows: a cancelled window ends its
        # command, however fast the next key comes.
        for combo, title in (("ctrl+p", r"^Drucken"), ("ctrl+q", r"^Rapport drucken")):
            s.key(combo, window=main)
            opened = s.wait_window(title)
            s.key("Escape", window=opened)
            s.wait_no_window(title)
        # Ctrl+N: the type dialog of a new group, and no print dialog came back
        # meanwhile.
        neu = s.key_until_window("ctrl+n", main, r"^Neu", "the type dialog")
        e2e.check(not s.windows(r"^Drucken"), "a print dialog opened after its command was cancelled")
        s.key("Escape", window=neu)
        s.wait_no_window(r"^Neu")
        e2e.check(not s.windows(r"^Drucken"), "a print dialog opened after its command was cancelled")

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
