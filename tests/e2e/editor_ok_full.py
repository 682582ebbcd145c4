"""The editor's OK onto a full disk: the program's work folder is a memory
file system that only the program sees, filled once a text element is
added. OK says that the data cannot be saved, which file and how many bytes
its folder needs; the editor stays open with the element and the print
text's file stays byte for byte. With the room named made, OK writes the
text with its new element and the editor gives way to the group page.

The run is unattended: the program writes each box's text to its output and
takes the box's default answer."""

import os
import sys

import e2e
from e2e import NO_ROOM_GERMAN, SMALL_DISK_END_BOUND, failure_said, fill_disk, open_on_small_tmp

DISK = 1024 * 1024


def scenario(argv):
    with e2e.Session(argv) as s:
        main, tmp, disk, work = open_on_small_tmp(s, DISK)

        def texts():
            return sorted(os.path.join(work, f) for f in os.listdir(work) if f.endswith(".w56")) \
                if os.path.isdir(work) else []
        text = e2e.wait_for("the group's print text in the work folder", lambda: texts())[0]
        before = e2e.read_bytes(text)

        # A text element added; then the disk is filled and OK clicked.
        s.key_until("ctrl+e", main, lambda: s.editor_shown(main), "the editor page")
        x, y = e2e.CANVAS[0] + 300, e2e.CANVAS[1] + 60
        s.click(main, x, y)
        s.click(main, x, y)
        filler = os.path.join(disk, "filler")
        fill_disk(filler, 0)
        files_before = e2e.snapshot_tree(work)
        _x, _y, w, h = s.geometry(main)
        dx, dy = s.EDITOR_BUTTONS["OK"]
        s.click(main, w - dx, h - dy)

        def said():
            return failure_said(s, NO_ROOM_GERMAN)
        text_said = e2e.wait_for("the failed save's text in the output", said)
        # The program names the file as it sees it.
        own = os.path.join(tmp, "WORK", os.path.basename(text))
        lines = text_said.split("\n")
        e2e.check(lines[1] == own, "the box names %r, not the print text %r" % (lines[1], own))
        m = NO_ROOM_GERMAN.search(text_said)
        e2e.check(m.group(1) == os.path.dirname(own), "the box names the folder %r" % m.group(1))
        room = int(m.group(2))
        e2e.check(room > 0, "the box names %d bytes" % room)
        e2e.check(s.editor_shown(main), "the editor closed after the failed save")
        e2e.check(e2e.read_bytes(text) == before, "the print text changed")
        e2e.check(e2e.snapshot_tree(work) == files_before, "the failed save left files behind")

        # The room named made, OK writes the element and leaves the editor.
        os.remove(filler)
        fill_disk(filler, room)
        s.editor_button(main, "OK")
        e2e.wait_for("the edited print text written", lambda: e2e.read_bytes(text) != before)
        added = e2e.read_bytes(text).count(b"[Text Objekt]") - before.count(b"[Text Objekt]")
        e2e.check(added == 1, "the print text holds %d new text elements, not 1" % added)
        s.lose_display()
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, SMALL_DISK_END_BOUND),
                  "the program still runs %.0f s after its display went" % SMALL_DISK_END_BOUND)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
