"""A group saved as "Probe" into a folder of its own on a full disk: a box
says that there is not enough free space, in which folder and how many bytes
the save needs there, in German and in English. The header still names the
group's own file, the print texts keep their names, no folder "Probe" is
left, the older group stays byte for byte and the group stays marked
unsaved. With that room made, Ctrl+S saves the group under its own
name, and it opens again with both of its print texts.

The group folder is a memory file system that only the program sees (see
pc_backup_full). The box's text is read from an unattended run first, where
the program writes each box's text to its output and takes the box's
default answer; the second run, with the boxes shown, goes on with the room
that text names."""

import os
import re
import shutil
import sys

import e2e
from pc_backup_full import END_BOUND, free_bytes, seen, start_on_small_disk

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")
DISK = 256 * 1024
SAVE_BUTTON = (350, 75)  # the group page's "Speichern", beside "Öffnen"
CLOSE_BUTTON = (435, 75)  # and "Schliessen" beside it
SAVE_DIALOG = r"^Speichern Daten"
HEADER = (112, 0, 450, 40)  # the group's name at the top of the window
SAVE_FAILED = "Die Daten können nicht gespeichert werden (Fehler "
NO_ROOM = re.compile(r'^Nicht genug freier Speicherplatz in "(.+)": (\d+) Bytes nötig\.\n'
                     r'Not enough free disk space in "\1": \2 bytes needed\.$', re.M)
# Its German line alone, for the boxes whose German is checked.
NO_ROOM_GERMAN = re.compile(r'^Nicht genug freier Speicherplatz in "(.+)": (\d+) Bytes nötig\.$', re.M)


def fill(path, leave):
    """A file at `path` that takes the disk's room until `leave` bytes are free."""
    folder = os.path.dirname(path)
    take = free_bytes(folder) - leave
    e2e.check(take >= 0, "%d bytes free, fewer than %d" % (free_bytes(folder), leave))
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    try:
        if take > 0:
            os.posix_fallocate(fd, 0, take)
    finally:
        os.close(fd)
    e2e.check(free_bytes(folder) == leave, "%d bytes free, not %d" % (free_bytes(folder), leave))


def start_small(s, folder, size, content=None, unattended=True):
    """Starts the program on a disk of `size` bytes of its own over `folder`
    (see start_on_small_disk), watched for a crash or a sanitizer's report,
    and gets past the start-up wizard. Unattended, the program writes each
    box's text to its output and takes the box's default answer. Returns the
    main window and the disk as the program sees it."""
    if unattended:
        os.environ["RIVEZU50_NONINTERACTIVE"] = "1"
    try:
        start_on_small_disk(s, folder, size, content)
    finally:
        os.environ.pop("RIVEZU50_NONINTERACTIVE", None)
    s.watch_program(s.app, s.app_log)
    wizard = s.wait_window(r"^Assistent")
    main = s.wait_window(e2e.MAIN_TITLE)
    s.cancel_wizard(wizard)
    disk = seen(s, folder)
    e2e.check(os.path.ismount(disk), "no disk of its own at %s" % folder)
    return main, disk


def failure_said(s, no_room=NO_ROOM):
    """The failed save's text as the program wrote it, once whole (once
    `no_room` finds the room it names)."""
    out = e2e.read_bytes(s.app_log).decode("utf-8", "replace")
    at = out.find("Rivezu50 - Redad AG: " + SAVE_FAILED)
    return out[at:] if at >= 0 and no_room.search(out[at:]) else None


def save_as(s, window, button, dialog, name):
    """"Speichern unter..." (the second item of the menu under `button`),
    `name` typed into the file dialog titled `dialog`, and its OK."""
    menu = s.popup_after(lambda: s.click(window, *button))
    for _ in range(2):
        s.key("Down", window=menu)
    s.key("Return", window=menu)
    shown = s.wait_window(dialog)
    _x, _y, _w, h = s.geometry(shown)
    s.click(shown, 150, h - 45)  # the file name, above the OK button
    s.key("ctrl+a", window=shown)
    s.type_text(name)
    s.file_dialog_ok(shown)
    s.wait_no_window(dialog)


def open_on_small_tmp(s, size):
    """The program, unattended, with its TMP folder on a disk of `size`
    bytes of its own and the group "G" of one print text opened. Returns the
    main window, TMP as the program names it, and the disk and its work
    folder as the program sees them."""
    s.write_group("G", {"A.w56": TEXT})
    tmp = s.path("TMP")
    main, disk = start_small(s, tmp, size)
    s.group_page(main)
    s.open_first_group(main)
    return main, tmp, disk, os.path.join(disk, "WORK")


def failure_box(s, main, shot):
    """Ja, the default, to "Daten in einem Ordner speichern?"; returns the
    box that follows, its picture saved as `shot`."""
    question = s.wait_new_window([main])
    s.key("Return", window=question)
    s.wait_no_window_id(question)
    box = s.wait_new_window([main])
    s.screenshot(shot)
    e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
    return box


def open_and_change(s, main):
    """The first group opened with its one print text, and a second print
    text inserted: the group is changed and marked unsaved. Returns a
    function that lists the working print texts' names, sorted."""
    s.group_page(main)
    s.open_first_group(main, texts=1)
    work = s.path("TMP", "WORK")

    def texts():
        return sorted(f for f in os.listdir(work) if f.endswith(".w56"))
    s.key("Insert", window=main)
    e2e.wait_for("a second print text in the work folder", lambda: len(texts()) == 2)
    return texts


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
            shutil.copy(TEXT, os.path.join(content, "G_1.w56"))
        self.older = e2e.read_bytes(os.path.join(content, "G.gw5"))
        self.main, self.disk = start_small(s, self.folder, DISK, content, unattended)
        self.texts = open_and_change(s, self.main)
        self.header = s.pixels(self.main, *HEADER)
        self.names = sorted(self.texts())
        self.filler = os.path.join(self.disk, "filler")
        fill(self.filler, 0)
        self.before = e2e.snapshot_tree(self.disk)

    def save_as_probe(self):
        """"Speichern unter..." (the second item of the save button's menu),
        "Probe", and Ja to a folder of its own; returns the box that follows,
        checked for what the failed save left."""
        s, main = self.s, self.main
        save_as(s, main, SAVE_BUTTON, SAVE_DIALOG, "Probe")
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
        e2e.check(s.pixels(main, *HEADER) == self.header, "the header changed with the failed save")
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
        m = NO_ROOM.search(text)
        e2e.check(m.group(1) == run.folder, "the box names %r, not the folder chosen %r" % (m.group(1), run.folder))
        room = int(m.group(2))
        e2e.check(room > 0, "the box names %d bytes" % room)
        s.lose_display()
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND),
                  "the program still runs %.0f s after its display went" % END_BOUND)

        # Second run: the box closed, the header and the files as before; the
        # room named made, Ctrl+S saves the group under its own name.
        s.start_xvfb()
        run = Run(s)
        box = run.save_as_probe()
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        e2e.check(s.pixels(run.main, *HEADER) == run.header, "the header changed after the box")
        os.remove(run.filler)
        fill(run.filler, room)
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
