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
import random
import re
import shutil
import signal
import string
import subprocess
import sys

import e2e
from pc_run_end import BACKUP_PAGE, offer_target, open_pc_page, start_run

# Random bytes do not pack: the new backup is at least this large.
DATA_BYTES = 1 << 20
OLDER = b"LOCK_V0100 eine aeltere Sicherung"
# A backup of a megabyte takes about that much at the target and about three
# times that under TMP while it is packed.
TARGET_DISK = 256 * 1024
TMP_DISK = 1536 * 1024
BOX_WAIT = 90.0
# A start under the sanitizers on a busy machine.
START_WAIT = 60.0
# The program ends within a few seconds of losing its display.
END_BOUND = e2e.END_WAIT
NOT_SHOWN = "Rivezu50 - Redad AG (not shown, the program ends): Sicherung wurde nicht erfolgreich durchgeführt.\n\n"
NO_ROOM = re.compile(r'^Nicht genug freier Speicherplatz in "(.+)": (\d+) Bytes nötig\.$')


# --- the program on a small disk of its own ------------------------------
def start_on_small_disk(s, folder, size, content=None):
    """Starts the program as Session.start_app does, with a memory file
    system of `size` bytes mounted over `folder` (holding a copy of the
    folder `content`) that only the program sees."""
    home = s.home
    settings = os.path.join(home, "CONFIG", "Settings.ini")
    if not os.path.exists(settings):
        os.makedirs(os.path.dirname(settings), exist_ok=True)
        with open(settings, "w") as f:
            f.write("FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n")
    os.makedirs(folder, exist_ok=True)
    if content is None:
        content = os.path.join(s.tmp, "empty")
        os.makedirs(content, exist_ok=True)
    s.app_log = os.path.join(s.tmp, "program-%d.log" % len(s._procs))
    env = s._env(RIVEZU50_HOME=home, QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8", XDG_RUNTIME_DIR=s._runtime_dir())
    # The scenario runs as root, as CI does: the mount needs it.
    unshare = ["unshare", "-m", "--propagation", "private"]
    script = 'mount -t tmpfs -o "size=$3,mode=0700" rivezu50-e2e "$1" && cp -a "$2/." "$1/" && shift 3 && exec "$@"'
    log = open(s.app_log, "wb")

    def preexec():
        signal.signal(signal.SIGINT, signal.SIG_DFL)
    s.app = subprocess.Popen(unshare + ["sh", "-c", script, "sh", folder, content, str(size), s.app_path], env=env,
                             stdout=log, stderr=subprocess.STDOUT, cwd=s.tmp, preexec_fn=preexec)
    log.close()
    s._procs.append(s.app)
    return s.app


def seen(s, path):
    """A path as the program sees it, in its own mount namespace."""
    return "/proc/%d/root%s" % (s.app.pid, os.path.abspath(path))


def free_bytes(path):
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize


def lose_display_over_box(s, label, box):
    """With the run's box still open, the display lost: the program ends
    within its bound, with status 1 and no sanitizer report. Returns what it
    wrote (the box's text among it)."""
    e2e.check(s.app.poll() is None and box in s.windows("."), "%s: the box did not stay open" % label)

    s.lose_display()
    e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND),
              "%s: the program still runs %.0f s after its display went" % (label, END_BOUND))
    out = e2e.read_bytes(s.app_log).decode("utf-8", "replace")
    e2e.check(s.app.returncode == 1, "%s: the program ended with %d:\n%s" % (label, s.app.returncode, out[-2000:]))
    e2e.check("Sanitizer" not in out and "runtime error" not in out, "%s: a sanitizer report:\n%s" % (label, out))
    return out


def failed_backup(s, label, small_folder, size, content, target):
    """A backup that must fail for want of room on the disk mounted over
    `small_folder`: checks what it leaves and returns the text of its box's
    reason and the bytes free on that disk. The program has ended by then."""
    start_on_small_disk(s, small_folder, size, content)
    wizard = s.wait_window(r"^Assistent", timeout=START_WAIT)
    main = s.wait_window(e2e.MAIN_TITLE, timeout=START_WAIT)
    s.cancel_wizard(wizard)
    e2e.check(os.path.ismount(seen(s, small_folder)), "%s: no disk of its own at %s" % (label, small_folder))
    open_pc_page(s, main, BACKUP_PAGE)
    before = s.windows(".")
    start_run(s, main)
    box = s.wait_new_window(before, timeout=BOX_WAIT)
    s.screenshot(label.replace(" ", "-"))
    e2e.check(s.title(box) == "Rivezu50 - Redad AG", "%s: the box has the title %r" % (label, s.title(box)))
    # The box opens once the run has ended: the older backup stays, and
    # nothing of the run is left at the target or in TMP.
    folder = os.path.dirname(target)
    e2e.check(e2e.read_bytes(seen(s, target)) == OLDER, "%s: the older backup changed" % label)
    beside = sorted(os.listdir(seen(s, folder)))
    e2e.check(beside == [os.path.basename(target)], "%s: beside the target: %r" % (label, beside))
    work = glob.glob(seen(s, s.path("TMP", "SICHERN-*")))
    e2e.check(not work, "%s: left in TMP: %r" % (label, work))
    free = free_bytes(seen(s, small_folder))
    out = lose_display_over_box(s, label, box)
    at = out.find(NOT_SHOWN)
    e2e.check(at >= 0, "%s: the failure box's text is not in the output:\n%s" % (label, out[-2000:]))
    return out[at + len(NOT_SHOWN):].split("\n", 1)[0], free


def named_room(label, text, folder):
    """The bytes the box's reason names for `folder`."""
    m = NO_ROOM.match(text)
    e2e.check(m is not None, "%s: the box says %r" % (label, text))
    e2e.check(m.group(1) == folder, "%s: the box names %r, not %r" % (label, m.group(1), folder))
    return int(m.group(2))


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


# --- many small print texts on a nearly full data disk --------------------
TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "files", "v13.w56")
SMALL_TEXTS = 400
DATA_DISK = 16 * 1024 * 1024
SHOWN_OK = "Rivezu50 - Redad AG (not shown, the program ends): Sicherung wurde erfolgreich durchgeführt."


def write_many_texts(home):
    """Many small print texts in ten groups' folders, each of its own."""
    base = e2e.read_bytes(TEXT)
    rnd = random.Random(50)
    for i in range(SMALL_TEXTS):
        line = "".join(rnd.choice(string.ascii_uppercase) for _ in range(rnd.randrange(1200))).encode()
        e2e.write_bytes(os.path.join(home, "GROUPS", "Rivezu50", "Gruppe%d" % (i // 40), "Text_%03d.w56" % i),
                        base + line)


def leave_free(folder, free):
    """Fills the disk that holds `folder` until `free` bytes are left (up to
    a block more): one large file, then single blocks."""
    filler = os.path.join(folder, "filler")
    if os.path.exists(filler):
        os.remove(filler)
    have = free_bytes(folder)
    e2e.check(have >= free, "only %d bytes free, %d wanted" % (have, free))
    fd = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    try:
        bulk = have - free - 64 * 4096
        at = 0
        if bulk > 0:
            os.posix_fallocate(fd, 0, bulk)
            at = bulk
        while free_bytes(folder) - 4096 >= free:
            os.posix_fallocate(fd, at, 4096)
            at += 4096
    finally:
        os.close(fd)
    return free_bytes(folder)


def backup_with_room(s, label, content, target, free):
    """A backup of the data root on a disk of its own with `free` bytes left
    there when it starts. Returns the box's text (its reason when it failed,
    SHOWN_OK when it was done) and the bytes free at the start; the program
    has ended by then, and a new display is up for the next."""
    start_on_small_disk(s, s.home, DATA_DISK, content)
    wizard = s.wait_window(r"^Assistent", timeout=START_WAIT)
    main = s.wait_window(e2e.MAIN_TITLE, timeout=START_WAIT)
    s.cancel_wizard(wizard)
    root = seen(s, s.home)
    e2e.check(os.path.ismount(root), "%s: no disk of its own at %s" % (label, s.home))
    open_pc_page(s, main, BACKUP_PAGE)
    at_start = leave_free(root, free)
    before = s.windows(".")
    start_run(s, main)
    box = s.wait_new_window(before, timeout=BOX_WAIT)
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
