"""A PC backup onto a target whose disk is full, and one whose data disk has
no room for the run's working copies under TMP. The box the user sees says
that there is not enough free space, in which folder, and how many bytes the
run needs there; the older backup at the target stays byte for byte, and the
run leaves nothing beside the target nor in TMP.

The small disk is a memory file system that only the program sees: it is
started in a mount namespace of its own, where the file system is mounted
over the folder before the program is executed (the same process, so the
scenario's signals and exit status are the program's). The scenario looks
into that namespace through /proc/<pid>/root while the program runs.

The box's text: once the box is seen open (a window of the program's own,
with its title), the display is taken away. A box whose display goes while
it is open has nobody left to answer it, and the program writes its text,
word for word as the box held it, to its output before it ends with status 1
(an end because the display went); its output shows nothing of a box that
is shown. Everything on the disk is checked before."""

import glob
import os
import shutil
import sys

import e2e
from e2e import (SMALL_DISK_BOX_WAIT, SMALL_DISK_START_WAIT, free_bytes, leave_free, lose_display_over_box,
    named_room, seen_on_disk, start_on_small_disk, write_many_texts)
from saved_printers import BACKUP_PAGE, offer_target, open_pc_page, start_run

# Random bytes do not pack: the new backup is at least this large.
DATA_BYTES = 1 << 20
OLDER = b"LOCK_V0100 eine aeltere Sicherung"
# A backup of a megabyte takes about that much at the target and about three
# times that under TMP while it is packed.
TARGET_DISK = 256 * 1024
TMP_DISK = 1536 * 1024
NOT_SHOWN = "Rivezu50 - Redad AG (not shown, the program ends): Sicherung wurde nicht erfolgreich durchgeführt.\n\n"


def failed_backup(s, label, small_folder, size, content, target):
    """A backup that must fail for want of room on the disk mounted over
    `small_folder`: checks what it leaves and returns the text of its box's
    reason and the bytes free on that disk. The program has ended by then."""
    start_on_small_disk(s, small_folder, size, content)
    wizard = s.wait_window(r"^Assistent", timeout=SMALL_DISK_START_WAIT)
    main = s.wait_window(e2e.MAIN_TITLE, timeout=SMALL_DISK_START_WAIT)
    s.cancel_wizard(wizard)
    e2e.check(os.path.ismount(seen_on_disk(s, small_folder)), "%s: no disk of its own at %s" % (label, small_folder))
    open_pc_page(s, main, BACKUP_PAGE)
    before = s.windows(".")
    start_run(s, main)
    box = s.wait_new_window(before, timeout=SMALL_DISK_BOX_WAIT)
    s.screenshot(label.replace(" ", "-"))
    e2e.check(s.title(box) == "Rivezu50 - Redad AG", "%s: the box has the title %r" % (label, s.title(box)))
    # The box opens once the run has ended: the older backup stays, and
    # nothing of the run is left at the target or in TMP.
    folder = os.path.dirname(target)
    e2e.check(e2e.read_bytes(seen_on_disk(s, target)) == OLDER, "%s: the older backup changed" % label)
    beside = sorted(os.listdir(seen_on_disk(s, folder)))
    e2e.check(beside == [os.path.basename(target)], "%s: beside the target: %r" % (label, beside))
    work = glob.glob(seen_on_disk(s, s.path("TMP", "SICHERN-*")))
    e2e.check(not work, "%s: left in TMP: %r" % (label, work))
    free = free_bytes(seen_on_disk(s, small_folder))
    out = lose_display_over_box(s, label, box)
    at = out.find(NOT_SHOWN)
    e2e.check(at >= 0, "%s: the failure box's text is not in the output:\n%s" % (label, out[-2000:]))
    return out[at + len(NOT_SHOWN):].split("\n", 1)[0], free


def full_target(argv):
    label = "full target"
    with e2e.Session(argv, name="pc_backup_full_target") as s:
        folder = os.path.join(s.tmp, "Sicherungen")
        target = os.path.join(folder, "alt.bak50")
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "G.gw5"), os.urandom(DATA_BYTES))
        offer_target(s, target)
        content = os.path.join(s.tmp, "Sicherungen-vorher")
        e2e.write_bytes(os.path.join(content, "alt.bak50"), OLDER)

        text, free = failed_backup(s, label, folder, TARGET_DISK, content, target)
        named = named_room(label, text, folder)
        e2e.check(named > free and named >= DATA_BYTES,
                  "%s: %d bytes named, %d free, the new file takes %d at least" % (label, named, free, DATA_BYTES))


def full_data_disk(argv):
    label = "full data disk"
    with e2e.Session(argv, name="pc_backup_full_data_disk") as s:
        folder = os.path.join(s.tmp, "Sicherungen")
        target = os.path.join(folder, "alt.bak50")
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "G.gw5"), os.urandom(DATA_BYTES))
        e2e.write_bytes(target, OLDER)
        offer_target(s, target)
        tmp = s.path("TMP")

        text, free = failed_backup(s, label, tmp, TMP_DISK, None, target)
        named = named_room(label, text, tmp)
        # The archive and its locked form at least.
        e2e.check(named > free and named >= 2 * DATA_BYTES,
                  "%s: %d bytes named, %d free, the archive takes %d at least" % (label, named, free, DATA_BYTES))


DATA_DISK = 16 * 1024 * 1024
SHOWN_OK = "Rivezu50 - Redad AG (not shown, the program ends): Sicherung wurde erfolgreich durchgeführt."


def backup_with_room(s, label, content, target, free):
    """A backup of the data root on a disk of its own with `free` bytes left
    there when it starts. Returns the box's text (its reason when it failed,
    SHOWN_OK when it was done) and the bytes free at the start; the program
    has ended by then, and a new display is up for the next."""
    start_on_small_disk(s, s.home, DATA_DISK, content)
    wizard = s.wait_window(r"^Assistent", timeout=SMALL_DISK_START_WAIT)
    main = s.wait_window(e2e.MAIN_TITLE, timeout=SMALL_DISK_START_WAIT)
    s.cancel_wizard(wizard)
    root = seen_on_disk(s, s.home)
    e2e.check(os.path.ismount(root), "%s: no disk of its own at %s" % (label, s.home))
    open_pc_page(s, main, BACKUP_PAGE)
    at_start = leave_free(root, free)
    before = s.windows(".")
    start_run(s, main)
    box = s.wait_new_window(before, timeout=SMALL_DISK_BOX_WAIT)
    e2e.check(s.title(box) == "Rivezu50 - Redad AG", "%s: the box has the title %r" % (label, s.title(box)))
    folder = os.path.dirname(target)
    done = e2e.read_bytes(target) != OLDER
    beside = sorted(os.listdir(folder))
    e2e.check(beside == [os.path.basename(target)], "%s: beside the target: %r" % (label, beside))
    work = glob.glob(os.path.join(root, "TMP", "SICHERN-*"))
    e2e.check(not work, "%s: left in TMP: %r" % (label, work))
    out = lose_display_over_box(s, label, box)
    s.start_xvfb()
    if done:
        e2e.check(SHOWN_OK in out, "%s: a new backup, but the box said:\n%s" % (label, out[-2000:]))
        e2e.check(e2e.read_bytes(target).startswith(b"LOCK_V0100 "), "%s: the new backup is no backup" % label)
        return SHOWN_OK, at_start
    at = out.find(NOT_SHOWN)
    e2e.check(at >= 0, "%s: the failure box's text is not in the output:\n%s" % (label, out[-2000:]))
    return out[at + len(NOT_SHOWN):].split("\n", 1)[0], at_start


def many_small_texts(argv):
    with e2e.Session(argv, name="pc_backup_full_small_texts") as s:
        folder = os.path.join(s.tmp, "Sicherungen")
        target = os.path.join(folder, "alt.bak50")
        write_many_texts(s.home)
        e2e.write_bytes(target, OLDER)
        offer_target(s, target)
        settings = os.path.join(s.home, "CONFIG", "Settings.ini")
        e2e.write_bytes(settings, b"FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n")
        content = os.path.join(s.tmp, "home-vorher")
        shutil.copytree(s.home, content, symlinks=True)
        tmp = os.path.join(s.home, "TMP")

        # No room at all: the figure named then is the whole run's need.
        label = "0 bytes free"
        text, free = backup_with_room(s, label, content, target, 0)
        top = named_room(label, text, tmp)
        e2e.check(top > free, "%s: %d bytes named" % (label, top))
        # Room up to that figure, in steps: each failing box names the room
        # and the folder, and with the room named free the backup is written.
        for share in (0, 3, 6, 9):
            free_wanted = top * share // 10
            label = "%d bytes free" % free_wanted
            text, free = backup_with_room(s, label, content, target, free_wanted)
            if text == SHOWN_OK:
                e2e.write_bytes(target, OLDER)
                continue
            named = named_room(label, text, tmp)
            e2e.check(named > free, "%s: %d bytes named, %d free" % (label, named, free))
            label = "%s, then the %d bytes named" % (label, named)
            text, free = backup_with_room(s, label, content, target, named)
            e2e.check(text == SHOWN_OK, "%s: with %d bytes free the box says %r" % (label, free, text))
            e2e.write_bytes(target, OLDER)


def scenario(argv):
    full_target(argv)
    full_data_disk(argv)
    many_small_texts(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
