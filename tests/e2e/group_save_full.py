"""A group saved as "Probe" into a folder of its own on a full disk: a box
says that there is not enough free space, in which folder and how many bytes
the save needs there. The header still names the group's own file, no folder
"Probe" is left, the older group stays byte for byte and the group stays
marked unsaved. With that room made, Ctrl+S saves the group under its own
name, and it opens again with both of its print texts.

The group folder is a memory file system that only the program sees (see
pc_backup_full). The box's text is read as a user would take it: Ctrl+C in
the box puts it on the clipboard."""

import ctypes
import os
import re
import shutil
import sys
import time

import e2e
from pc_backup_full import free_bytes, seen, start_on_small_disk

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")
DISK = 256 * 1024
SAVE_BUTTON = (350, 75)  # the group page's "Speichern", beside "Öffnen"
SAVE_DIALOG = r"^Speichern Daten"
HEADER = (112, 0, 450, 40)  # the group's name at the top of the window
NO_ROOM = re.compile(r'\n\nNicht genug freier Speicherplatz in "(.+)": (\d+) Bytes nötig\.\n')


class _SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselection", _SelectionEvent), ("pad", ctypes.c_long * 24)]


def clipboard_text(s, timeout=10.0):
    """The text on the display's clipboard, asked of its owner as any
    program asks for it; None when nobody answers with text."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x11.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                       ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(s.display.encode())
    e2e.check(bool(dpy), "cannot open display %s" % s.display)
    try:
        win = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
        clipboard = x11.XInternAtom(dpy, b"CLIPBOARD", False)
        utf8 = x11.XInternAtom(dpy, b"UTF8_STRING", False)
        prop = x11.XInternAtom(dpy, b"RIVEZU50_E2E_CLIP", False)
        x11.XConvertSelection(dpy, clipboard, utf8, prop, win, 0)
        x11.XFlush(dpy)
        ev = _Event()
        deadline = time.monotonic() + timeout
        while True:
            if x11.XPending(dpy):
                x11.XNextEvent(dpy, ctypes.byref(ev))
                if ev.type == 31:  # SelectionNotify
                    break
            elif time.monotonic() > deadline:
                return None
            else:
                time.sleep(0.02)
        if ev.xselection.property == 0:
            return None
        actual, fmt, items, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), \
            ctypes.c_void_p()
        x11.XGetWindowProperty(dpy, win, prop, 0, 1 << 20, True, 0, ctypes.byref(actual), ctypes.byref(fmt),
                               ctypes.byref(items), ctypes.byref(after), ctypes.byref(data))
        if not data.value:
            return None
        text = ctypes.string_at(data.value, items.value).decode("utf-8", "replace")
        x11.XFree(data)
        return text
    finally:
        x11.XCloseDisplay(dpy)


def box_text(s, box):
    """Ctrl+C in a box of the program's own, then its text from the clipboard
    (again, while the copy has not arrived)."""
    def copied():
        s.key("ctrl+c", window=box)
        text = clipboard_text(s, timeout=2.0)
        return text if text and "Speicherplatz" in text else None
    return e2e.wait_for("the box's text on the clipboard", copied, interval=0.2)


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


def scenario(argv):
    with e2e.Session(argv) as s:
        folder = s.path("GROUPS", "Rivezu50")
        content = os.path.join(s.tmp, "Gruppen-vorher")
        os.makedirs(content)
        e2e.write_group_file(os.path.join(content, "G.gw5"), "G", ["G_1.w56"])
        shutil.copy(TEXT, os.path.join(content, "G_1.w56"))
        older = e2e.read_bytes(os.path.join(content, "G.gw5"))

        start_on_small_disk(s, folder, DISK, content)
        wizard = s.wait_window(r"^Assistent")
        main = s.wait_window(e2e.MAIN_TITLE)
        s.cancel_wizard(wizard)
        disk = seen(s, folder)
        e2e.check(os.path.ismount(disk), "no disk of its own at %s" % folder)
        s.group_page(main)
        s.open_first_group(main, texts=1)
        # A second print text: the group is changed and marked unsaved.
        work = s.path("TMP", "WORK")
        s.key("Insert", window=main)
        e2e.wait_for("a second print text in the work folder",
                     lambda: len([f for f in os.listdir(work) if f.endswith(".w56")]) == 2)
        header = s.pixels(main, *HEADER)

        filler = os.path.join(disk, "filler")
        fill(filler, 0)
        before = e2e.snapshot_tree(disk)

        # "Speichern unter...", the second item of the save button's menu.
        menu = s.popup_after(lambda: s.click(main, *SAVE_BUTTON))
        for _ in range(2):
            s.key("Down", window=menu)
        s.key("Return", window=menu)
        dialog = s.wait_window(SAVE_DIALOG)
        _x, _y, _w, h = s.geometry(dialog)
        s.click(dialog, 150, h - 45)  # the file name, above the OK button
        s.key("ctrl+a", window=dialog)
        s.type_text("Probe")
        s.file_dialog_ok(dialog)
        s.wait_no_window(SAVE_DIALOG)
        # "Daten in einem Ordner speichern?": Ja, the default.
        question = s.wait_new_window([main])
        s.key("Return", window=question)
        s.wait_no_window_id(question)
        box = s.wait_new_window([main])
        s.screenshot("no-room")
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
        text = box_text(s, box)
        m = NO_ROOM.search(text)
        e2e.check(m is not None, "the box says %r" % text)
        e2e.check(m.group(1) == folder, "the box names %r, not the folder chosen %r" % (m.group(1), folder))
        room = int(m.group(2))
        e2e.check(room > 0, "the box names %d bytes" % room)
        e2e.check("Probe" in text, "the box does not name the file: %r" % text)
        # The box opens once the save has ended: nothing of it stays.
        e2e.check(e2e.snapshot_tree(disk) == before,
                  "the failed save left %r" % sorted(set(e2e.snapshot_tree(disk)) ^ set(before)))
        e2e.check(not os.path.exists(os.path.join(disk, "Probe")), "the folder Probe stays")
        e2e.check(e2e.read_bytes(os.path.join(disk, "G.gw5")) == older, "the older group changed")
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        e2e.check(s.pixels(main, *HEADER) == header, "the header changed after the failed save")

        # The room named, and Ctrl+S: the group is saved under its own name.
        os.remove(filler)
        fill(filler, room)
        s.key("ctrl+s", window=main)

        def saved():
            lines = s.lines_of(os.path.join(disk, "G.gw5"))
            return len(lines) > 11 and lines[4] == "2" and lines[10:12] == ["G_1.w56", "G_2.w56"] and \
                not [f for f in os.listdir(disk) if f.startswith(".~")]
        e2e.wait_for("the group saved with both print texts", saved)
        e2e.check(os.path.isfile(os.path.join(disk, "G_2.w56")), "the second print text is not beside the group")
        e2e.check(s.windows(".") == [main], "a box after the save that succeeded")

        # It reads back: opened again (nothing unsaved, so nothing is asked),
        # its two print texts are new working copies.
        def working():
            return {f: os.stat(os.path.join(work, f)).st_ino for f in os.listdir(work) if f.endswith(".w56")}
        copies = working()
        s.key("ctrl+o", window=main)
        dialog = s.wait_window(s.OPEN_GROUP_DIALOG)
        s.key("Home", window=dialog)
        s.file_dialog_ok(dialog)
        s.wait_no_window(s.OPEN_GROUP_DIALOG)
        e2e.wait_for("the saved group's two print texts opened again",
                     lambda: (lambda w: len(w) == 2 and not set(w.values()) & set(copies.values()))(working()))
        # Saved: the program ends without asking about unsaved data.
        s.close_window(main)
        e2e.check(s.wait_app_exit() == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
