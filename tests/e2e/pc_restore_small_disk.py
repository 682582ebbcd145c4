"""A PC restore of many small print texts and a large picture onto a data
disk with too little room. The box that refuses it says that there is not
enough free space, names the data root and the room the restore needs there;
the live data stays as it was and nothing of the run is left. With the room
named free, the same restore goes through at the first try.

The data root is a memory file system of its own that only the program sees
(see pc_backup_full); the box's text is read from the program's output once
its display is taken away."""

import glob
import os
import shutil
import sys

import e2e
from e2e import (SMALL_DISK_BOX_WAIT, SMALL_DISK_START_WAIT, leave_free, lose_display_over_box, named_room,
    seen_on_disk, start_on_small_disk, write_many_texts)
from saved_printers import (BACKUP_PAGE, RESTORE_PAGE, administrator_mode, files_below, offer_target, open_pc_page,
    start_run)

DATA_DISK = 24 * 1024 * 1024
PICTURE_BYTES = 2 * 1024 * 1024
NOT_DONE = "Rivezu50 - Redad AG (not shown, the program ends): Herstellen wurde nicht erfolgreich durchgeführt.\n\n"
DONE = "Rivezu50 - Redad AG (not shown, the program ends): Herstellen wurde erfolgreich durchgeführt."


def make_backup(s, target):
    """A backup of the data root as it is, made by the program on the
    ordinary disk; the program is closed again."""
    s.start_app()
    wizard = s.wait_window(r"^Assistent", timeout=SMALL_DISK_START_WAIT)
    main = s.wait_window(e2e.MAIN_TITLE, timeout=SMALL_DISK_START_WAIT)
    s.cancel_wizard(wizard)
    open_pc_page(s, main, BACKUP_PAGE)
    before = s.windows(".")
    start_run(s, main)
    done = s.wait_new_window(before, timeout=SMALL_DISK_BOX_WAIT)
    s.key("Return", window=done)
    s.wait_no_window_id(done)
    e2e.check(e2e.read_bytes(target).startswith(b"LOCK_V0100 "), "the backup was not written")
    rc = s.close_when_idle(main)
    e2e.check(rc == 0, "the program that made the backup ended with %d" % rc)


def restore_with_room(s, label, content, free):
    """A restore of the offered backup into the data root on a disk of its
    own with `free` bytes left there when it starts. Returns the box's text
    (DONE, or the reason it failed), the bytes free at the start and the
    groups as they are after the run; the program has ended by then."""
    start_on_small_disk(s, s.home, DATA_DISK, content)
    wizard = s.wait_window(r"^Assistent", timeout=SMALL_DISK_START_WAIT)
    main = s.wait_window(e2e.MAIN_TITLE, timeout=SMALL_DISK_START_WAIT)
    s.cancel_wizard(wizard)
    root = seen_on_disk(s, s.home)
    e2e.check(os.path.ismount(root), "%s: no disk of its own at %s" % (label, s.home))
    administrator_mode(s, main)
    open_pc_page(s, main, RESTORE_PAGE)
    at_start = leave_free(root, free)
    before = s.windows(".")
    start_run(s, main)
    box = s.wait_new_window(before, timeout=SMALL_DISK_BOX_WAIT)
    e2e.check(s.title(box) == "Rivezu50 - Redad AG", "%s: the box has the title %r" % (label, s.title(box)))
    groups = files_below(os.path.join(root, "GROUPS"))
    left = glob.glob(os.path.join(root, "TMP", "HERSTELLEN-*")) + glob.glob(os.path.join(root, "~HERSTELLEN*"))
    left += [n for n in os.listdir(root) if ".neu-" in n or ".alt-" in n]
    e2e.check(not left, "%s: the restore left %r" % (label, left))
    out = lose_display_over_box(s, label, box)
    s.start_xvfb()
    if DONE in out:
        return DONE, at_start, groups
    at = out.find(NOT_DONE)
    e2e.check(at >= 0, "%s: the failure box's text is not in the output:\n%s" % (label, out[-2000:]))
    return out[at + len(NOT_DONE):].split("\n", 1)[0], at_start, groups


def scenario(argv):
    with e2e.Session(argv, name="pc_restore_small_disk") as s:
        folder = os.path.join(s.tmp, "Sicherungen")
        os.makedirs(folder)
        target = os.path.join(folder, "voll.bak50")
        write_many_texts(s.home)
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "Bild.bmp"), os.urandom(PICTURE_BYTES))
        offer_target(s, target)
        make_backup(s, target)
        backed_up = files_below(s.path("GROUPS"))
        # The live data is small now, and none of it is the backup's.
        shutil.rmtree(s.path("GROUPS", "Rivezu50"))
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "Neu.gw5"), b"seit der Sicherung")
        live = files_below(s.path("GROUPS"))
        content = os.path.join(s.tmp, "home-vorher")
        shutil.copytree(s.home, content, symlinks=True)
        size = os.path.getsize(target)

        # Room for the copy of the backup only; then for a part of what the
        # unpacked texts take: each refusal names all the room the restore
        # needs, and with that much free it goes through.
        for free_wanted in (size, 3 * size):
            label = "%d bytes free" % free_wanted
            text, free, groups = restore_with_room(s, label, content, free_wanted)
            named = named_room(label, text, s.home)
            e2e.check(named > free, "%s: %d bytes named, %d free" % (label, named, free))
            e2e.check(groups == live, "%s: the live data changed" % label)
            label = "%s, then the %d bytes named" % (label, named)
            text, free, groups = restore_with_room(s, label, content, named)
            e2e.check(text == DONE, "%s: with %d bytes free the box says %r" % (label, free, text))
            e2e.check(groups == backed_up, "%s: the restored groups are not the backup's" % label)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
