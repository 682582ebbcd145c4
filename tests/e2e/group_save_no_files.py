"""A changed group saved ("Speichern", Ctrl+S) onto an ext4 disk that has
bytes to spare but can make no more files: the box says so, in German and in
English, without a figure of bytes (freeing bytes would not help). Nothing
on the disk changes, the header still names the group's file, and the print
texts keep their names.

The disk is a small ext4 image with few files, mounted over the group folder
for the program alone (as pc_backup_full mounts its memory file system). The
run is unattended: the program writes each box's text to its output and
takes the box's default answer (as in group_save_full)."""

import errno
import os
import shutil
import signal
import subprocess
import sys

import e2e
from e2e import (GROUP_HEADER, GROUP_SAVE_FAILED, GROUP_TEXT, SMALL_DISK_END_BOUND, SMALL_DISK_START_WAIT, free_bytes,
    open_and_change, seen_on_disk)

SAID = "Rivezu50 - Redad AG: "
DISK_KIB = 4096
FILES = 64


def start_on_ext4(s, folder, content):
    """Starts the program as Session.start_app does, with an ext4 disk of
    DISK_KIB KiB and FILES files mounted over `folder` (holding a copy of
    `content`) that only the program sees."""
    settings = os.path.join(s.home, "CONFIG", "Settings.ini")
    if not os.path.exists(settings):
        os.makedirs(os.path.dirname(settings), exist_ok=True)
        with open(settings, "w") as f:
            f.write("FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n")
    os.makedirs(folder, exist_ok=True)
    image = os.path.join(s.tmp, "disk.img")
    s.app_log = os.path.join(s.tmp, "program-%d.log" % len(s._procs))
    env = s._env(RIVEZU50_HOME=s.home, QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8", XDG_RUNTIME_DIR=s._runtime_dir(),
                 RIVEZU50_NONINTERACTIVE="1")
    env["PATH"] = "/usr/sbin:/sbin:" + env.get("PATH", "/usr/bin:/bin")
    # The scenario runs as root, as CI does: the mount needs it. The loop
    # device holds the image as long as the mount lasts.
    unshare = ["unshare", "-m", "--propagation", "private"]
    script = ('mkfs.ext4 -q -F -m 0 -N "$3" "$4" "$5"k >/dev/null 2>&1 && mount -o loop "$4" "$1" && rm -f "$4" && '
              'rmdir "$1/lost+found" && cp -a "$2/." "$1/" && shift 5 && exec "$@"')
    log = open(s.app_log, "wb")

    def preexec():
        signal.signal(signal.SIGINT, signal.SIG_DFL)
    s.app = subprocess.Popen(unshare + ["sh", "-c", script, "sh", folder, content, str(FILES), image, str(DISK_KIB),
                                        s.app_path], env=env, stdout=log, stderr=subprocess.STDOUT, cwd=s.tmp,
                             preexec_fn=preexec)
    log.close()
    s._procs.append(s.app)
    s.watch_program(s.app, s.app_log)


def take_all_files(disk):
    """Empty files on the disk until it can make no more."""
    for k in range(1, 100000):
        try:
            os.close(os.open(os.path.join(disk, "nofile-%d" % k), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
        except OSError as e:
            e2e.check(e.errno == errno.ENOSPC, "a file on the disk fails with %s" % e)
            return
    e2e.check(False, "the disk makes files without end")


def scenario(argv):
    e2e.check(shutil.which("mkfs.ext4", path="/usr/sbin:/sbin:" + os.environ.get("PATH", "")), "no mkfs.ext4 here")
    with e2e.Session(argv) as s:
        folder = s.path("GROUPS", "Rivezu50")
        content = os.path.join(s.tmp, "Gruppen-vorher")
        os.makedirs(content)
        e2e.write_group_file(os.path.join(content, "G.gw5"), "G", ["G_1.w56"])
        shutil.copy(GROUP_TEXT, os.path.join(content, "G_1.w56"))
        start_on_ext4(s, folder, content)
        wizard = s.wait_window(r"^Assistent", timeout=SMALL_DISK_START_WAIT)
        main = s.wait_window(e2e.MAIN_TITLE, timeout=SMALL_DISK_START_WAIT)
        s.cancel_wizard(wizard)
        disk = seen_on_disk(s, folder)
        e2e.check(os.path.ismount(disk), "no disk of its own at %s" % folder)
        texts = open_and_change(s, main)
        names = texts()
        header = s.pixels(main, *GROUP_HEADER)
        older = e2e.read_bytes(os.path.join(disk, "G.gw5"))
        take_all_files(disk)
        free = free_bytes(disk)
        e2e.check(free > 1 << 20, "only %d bytes free on the disk" % free)
        before = e2e.snapshot_tree(disk)

        s.key("ctrl+s", window=main)

        def said():
            out = e2e.read_bytes(s.app_log).decode("utf-8", "replace")
            at = out.find(SAID + GROUP_SAVE_FAILED)
            rest = out[at + len(SAID):] if at >= 0 else ""
            # Whole once its reason is there, whichever it gives.
            return rest if "angelegt werden." in rest or "Bytes nötig." in rest else None
        text = e2e.wait_for("the failed save's text in the output", said)
        after = e2e.snapshot_tree(disk)
        e2e.check(after == before, "the failed save changed %r" % sorted(set(after) ^ set(before)))
        e2e.check(e2e.read_bytes(os.path.join(disk, "G.gw5")) == older, "the older group changed")
        e2e.check(s.pixels(main, *GROUP_HEADER) == header, "the header changed with the failed save")
        e2e.check(texts() == names, "the print texts were renamed: %r, not %r" % (texts(), names))

        lines = text.split("\n")
        group = os.path.join(folder, "G.gw5")
        e2e.check(lines[1] == group, "the box does not name the group's file: %r" % lines[:3])
        reason = ['Auf "%s" können keine weiteren Dateien angelegt werden.' % folder,
                  'No more files can be created on "%s".' % folder]
        e2e.check(lines[6:8] == reason, "the box gives the reason %r, not %r" % (lines[6:8], reason))
        e2e.check("Bytes nötig" not in text and "bytes needed" not in text, "the box names bytes: %r" % text[:600])

        s.lose_display()
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, SMALL_DISK_END_BOUND),
                  "the program still runs %.0f s after its display went" % SMALL_DISK_END_BOUND)
        e2e.check(s.app.returncode == 1, "the program ended with %d" % s.app.returncode)
        s.check_no_fault()


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
