"""A group saved as "Probe" into a folder of its own on a full disk: a box
says that there is not enough free space, in which folder and how many bytes
the save needs there, in German and in English. The header still names the
group's own file, the print texts keep their names, no folder "Probe" is
left, the older group stays byte for byte and the group stays marked
unsaved. Ctrl+S on the full disk says so in one box. With that room made,
Ctrl+S saves the group under its own name, and it opens again with both of
its print texts.

The group folder is a memory file system that only the program sees (see
pc_backup_full). The box's text is read from an unattended run first, where
the program writes each box's text to its output and takes the box's
default answer; the second run, with the boxes shown, goes on with the room
that text names."""

import os
import shutil
import sys

import e2e
from e2e import (GROUP_HEADER, GROUP_NO_ROOM, GROUP_SAVE_BUTTON, GROUP_SAVE_DIALOG, GROUP_TEXT, SMALL_DISK_END_BOUND,
    failure_box, failure_said, fill_disk, open_and_change, save_as, start_small)

DISK = 256 * 1024
CLOSE_BUTTON = (435, 75)  # and "Schliessen" beside it


class Run:
    """The program on a small disk with the group "G" of one print text
    opened, a second print text inserted, and the disk filled."""

    def __init__(self, s, unattended=False):
        self.s = s
        self.unattended = unattended
        self.folder = s.path("GROUPS", "Rivezu50")
        content = os.path.join(s.tmp, "Gruppen-vorher")
        if not os.path.isdir(content):
            os.makedirs(content)
            e2e.write_group_file(os.path.join(content, "G.gw5"), "G", ["G_1.w56"])
            shutil.copy(GROUP_TEXT, os.path.join(content, "G_1.w56"))
        self.older = e2e.read_bytes(os.path.join(content, "G.gw5"))
        self.main, self.disk = start_small(s, self.folder, DISK, content, unattended)
        self.texts = open_and_change(s, self.main)
        self.header = s.pixels(self.main, *GROUP_HEADER)
        self.names = sorted(self.texts())
        self.filler = os.path.join(self.disk, "filler")
        fill_disk(self.filler, 0)
        self.before = e2e.snapshot_tree(self.disk)

    def save_as_probe(self):
        """"Speichern unter..." (the second item of the save button's menu),
        "Probe", and Ja to a folder of its own; returns the box that follows,
        checked for what the failed save left."""
        s, main = self.s, self.main
        save_as(s, main, GROUP_SAVE_BUTTON, GROUP_SAVE_DIALOG, "Probe")
        # "Daten in einem Ordner speichern?": Ja, the default.
        if self.unattended:
            said = e2e.wait_for("the failed save's text in the output", lambda: failure_said(s))
            box = None
        else:
            box = failure_box(s, main, "no-room")
        # The box opens once the save has ended: nothing of it stays.
        e2e.check(e2e.snapshot_tree(self.disk) == self.before,
                  "the failed save left %r" % sorted(set(e2e.snapshot_tree(self.disk)) ^ set(self.before)))
        e2e.check(not os.path.exists(os.path.join(self.disk, "Probe")), "the folder Probe stays")
        e2e.check(e2e.read_bytes(os.path.join(self.disk, "G.gw5")) == self.older, "the older group changed")
        e2e.check(s.pixels(main, *GROUP_HEADER) == self.header, "the header changed with the failed save")
        e2e.check(sorted(self.texts()) == self.names,
                  "the print texts were renamed: %r, not %r" % (sorted(self.texts()), self.names))
        return said if self.unattended else box


def scenario(argv):
    with e2e.Session(argv) as s:
        # First run, unattended: the box's text.
        run = Run(s, unattended=True)
        text = run.save_as_probe()
        e2e.check(os.path.join(run.folder, "Probe", "Probe.gw5") in text.split("\n")[1],
                  "the box does not name the file chosen: %r" % text[:600])
        m = GROUP_NO_ROOM.search(text)
        e2e.check(m.group(1) == run.folder, "the box names %r, not the folder chosen %r" % (m.group(1), run.folder))
        room = int(m.group(2))
        e2e.check(room > 0, "the box names %d bytes" % room)
        s.lose_display()
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, SMALL_DISK_END_BOUND),
                  "the program still runs %.0f s after its display went" % SMALL_DISK_END_BOUND)

        # Second run: the box closed, the header and the files as before; the
        # room named made, Ctrl+S saves the group under its own name.
        s.start_xvfb()
        run = Run(s)
        box = run.save_as_probe()
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        e2e.check(s.pixels(run.main, *GROUP_HEADER) == run.header, "the header changed after the box")
        # Ctrl+S with the disk still full: one save, one box; none follows
        # once it is answered.
        def boxes():
            return [w for w in s.windows(".") if w != run.main and not s.is_tooltip(w)]
        s.key("ctrl+s", window=run.main)
        box = e2e.wait_for("the box of Ctrl+S on the full disk", lambda: (boxes() or [None])[0])
        s.screenshot("ctrl-s-full")
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        s.sync(run.main)
        e2e.check(not boxes(), "another window after the box of one Ctrl+S: %r" % [s.title(w) for w in boxes()])
        os.remove(run.filler)
        fill_disk(run.filler, room)
        s.key("ctrl+s", window=run.main)

        def saved():
            lines = s.lines_of(os.path.join(run.disk, "G.gw5"))
            return len(lines) > 11 and lines[4] == "2" and lines[10:12] == ["G_1.w56", "G_2.w56"] and \
                not [f for f in os.listdir(run.disk) if f.startswith(".~")]
        e2e.wait_for("the group saved with both print texts", saved)
        e2e.check(os.path.isfile(os.path.join(run.disk, "G_2.w56")), "the second print text is not beside the group")
        e2e.check(s.windows(".") == [run.main], "a box after the save that succeeded")

        # It reads back: closed ("Schliessen", "Ja"), which drops the working
        # copies, and opened again (nothing unsaved, so nothing is asked).
        menu = s.popup_after(lambda: s.click(run.main, *CLOSE_BUTTON))
        s.key("Down", window=menu)
        s.key("Return", window=menu)
        e2e.wait_for("the group closed", lambda: not run.texts())
        s.key("ctrl+o", window=run.main)
        dialog = s.wait_window(s.OPEN_GROUP_DIALOG)
        s.key("Home", window=dialog)
        s.file_dialog_ok(dialog)
        s.wait_no_window(s.OPEN_GROUP_DIALOG)
        e2e.wait_for("the saved group's two print texts opened again", lambda: len(run.texts()) == 2)
        # Saved: the program ends without asking about unsaved data.
        e2e.check(s.close_when_idle(run.main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
