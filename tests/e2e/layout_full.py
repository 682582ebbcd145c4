"""The layout window's "Speichern unter..." on a full disk: the LAYOUT
folder is a memory file system that only the program sees (see
pc_backup_full), filled to its last byte. A box says why the layout cannot
be saved, in the words of the group save; the window keeps the layout's
name in its caption, no file of the new name is left, and the layout
remembered for the next start, its file and its picture stay as they were.
With the room made, the same save writes the layout file and its picture,
and the window takes the new name.

The run is unattended: the program writes each box's text to its output
and takes its default answer."""

import os
import shutil
import sys

import e2e
from e2e import (GROUP_NO_ROOM, LAYOUT_SAVE_BUTTON, LAYOUT_WINDOW, failure_said, fill_disk, layout_lines, save_as,
    start_small, subprocess_ok, view_menu)
from saved_printers import administrator_mode

DISK = 512 * 1024
SAVE_DIALOG = r"^Speichern Layout"


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp1252")


def scenario(argv):
    with e2e.Session(argv) as s:
        folder = s.path("LAYOUT")
        content = os.path.join(s.tmp, "LAYOUT-vorher")
        os.makedirs(content)
        # A picture the program can read (ImageMagick, which the harness needs).
        picture = os.path.join(s.tmp, "Alt.jpg")
        e2e.check(subprocess_ok(["convert", "-size", "64x48", "xc:darkgreen", picture]), "no picture made")
        shutil.copy(picture, os.path.join(content, "Alt.jpg"))
        e2e.write_bytes(os.path.join(content, "Alt.ly5"), crlf(layout_lines()))
        e2e.write_bytes(os.path.join(content, "Startup.ini"),
                        crlf(["V01.00", os.path.join(folder, "Alt.ly5"), os.path.join(folder, "Alt.jpg"), "-"]))
        main, disk = start_small(s, folder, DISK, content)
        # The layout is set in the administrator mode, which ends on the
        # printer page.
        administrator_mode(s, main)
        view_menu(s, main, 2)  # "Layout"
        view_menu(s, main, 3)  # "Layout einstellen..."
        window = s.wait_window(LAYOUT_WINDOW)
        s.ready(window)
        e2e.check(s.title(window).startswith("Layout - 'Alt' "), "the window shows %r" % s.title(window))
        before = e2e.snapshot_tree(disk)
        filler = os.path.join(disk, "filler")
        fill_disk(filler, 0)
        with_filler = e2e.snapshot_tree(disk)

        save_as(s, window, LAYOUT_SAVE_BUTTON, SAVE_DIALOG, "Neu")

        text = e2e.wait_for("the failed save's text in the output", lambda: failure_said(s))
        e2e.check(os.path.join(folder, "Neu.ly5") in text.split("\n")[1],
                  "the box does not name the layout chosen: %r" % text[:600])
        e2e.check(GROUP_NO_ROOM.search(text).group(1) == folder, "the box names another folder: %r" % text[:600])
        e2e.check(e2e.snapshot_tree(disk) == with_filler,
                  "the failed save left %r" % sorted(set(e2e.snapshot_tree(disk)) ^ set(with_filler)))
        e2e.check(s.title(window).startswith("Layout - 'Alt' "),
                  "after the failed save the window shows %r" % s.title(window))

        # With room, the same save writes both files and takes the new name.
        os.remove(filler)
        save_as(s, window, LAYOUT_SAVE_BUTTON, SAVE_DIALOG, "Neu")
        e2e.wait_for("the layout saved under its new name",
                     lambda: s.title(window).startswith("Layout - 'Neu' "))
        e2e.check(e2e.read_bytes(os.path.join(disk, "Neu.ly5")) == crlf(layout_lines()), "the layout file differs")
        e2e.check(e2e.read_bytes(os.path.join(disk, "Neu.jpg"))[:2] == b"\xff\xd8", "no picture beside the layout")
        e2e.check(s.lines_of(os.path.join(disk, "Startup.ini"))[1] == os.path.join(folder, "Neu.ly5"),
                  "the start would not take the new layout")
        e2e.check(not [f for f in os.listdir(disk) if ".~" in f], "a working file stays: %r" % os.listdir(disk))
        e2e.check(set(before) <= set(e2e.snapshot_tree(disk)), "the older layout went")
        s.close_window(window)
        s.wait_no_window_id(window)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
