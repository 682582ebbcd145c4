"""The layout window's "Speichern" over a layout and its picture, killed by
strace at each of its renames (part "rename") or removals (part "unlink")
in turn, until a save runs through. After each kill the program is started
twice: each time the layout "Alt" and its picture are both the former ones
or both the new ones, Startup.ini still names them, and no working file is
left in LAYOUT or below it. The first start also clears what a killed save
of another process left in LAYOUT/1, and leaves a record there that names
another layout's files alone, naming it in its message.

The former layout file has LF line ends; the program writes CR LF, so the
new layout file differs from the former one although the window saves the
same positions. The picture the window writes is its own JPEG of the one it
read, so it differs from the former picture too.

Part "export": the layout exported ("Exportieren...") under a new name into
a folder outside LAYOUT, killed at each of its renames (and those of the
save of the layout in use that follows it). After each kill and each of
two starts the copy is both files new or neither there, with no working
file beside it, and nothing is left of the save in CONFIG.

The program runs unattended: a box's text goes to its output."""

import os
import shutil
import signal
import subprocess
import sys

import e2e
from e2e import (LAYOUT_SAVE_BUTTON, LAYOUT_WINDOW, ended_process, layout_lines, subprocess_ok, threads_traced,
    view_menu)
from saved_printers import administrator_mode

CALLS = {"rename": "rename,renameat,renameat2", "unlink": "unlink,unlinkat",
         "export": "rename,renameat,renameat2"}
EXPORT_DIALOG = r"^Exportieren Layout"
UNATTENDED = {"RIVEZU50_NONINTERACTIVE": "1"}


def start(s):
    main = s.start_to_main(extra_env=UNATTENDED)
    s.ready(main)
    return main


class Pair:
    def __init__(self, s):
        self.s = s
        self.folder = s.path("LAYOUT")
        self.layout = os.path.join(self.folder, "Alt.ly5")
        self.picture = os.path.join(self.folder, "Alt.jpg")
        self.startup = os.path.join(self.folder, "Startup.ini")
        self.old_layout = "".join(line + "\n" for line in layout_lines()).encode("cp1252")
        self.new_layout = "".join(line + "\r\n" for line in layout_lines()).encode("cp1252")
        self.new_picture = None
        self.sub = os.path.join(self.folder, "1")

    def put_former(self):
        os.makedirs(self.sub, exist_ok=True)
        made = os.path.join(self.s.tmp, "Alt.jpg")
        if not os.path.exists(made):
            e2e.check(subprocess_ok(["convert", "-size", "64x48", "xc:darkgreen", made]), "no picture made")
        shutil.copy(made, self.picture)
        self.old_picture = e2e.read_bytes(made)
        e2e.write_bytes(self.layout, self.old_layout)
        e2e.write_bytes(self.startup, "".join(l + "\r\n" for l in ["V01.00", self.layout, self.picture, "-"])
                        .encode("cp1252"))
        self.startup_lines = self.s.lines_of(self.startup)

    def check_whole(self, when):
        """Both former or both new; nothing else in LAYOUT."""
        left = sorted(os.path.relpath(os.path.join(b, n), self.folder)
                      for b, _d, names in os.walk(self.folder) for n in names)
        e2e.check(left == ["Alt.jpg", "Alt.ly5", "Startup.ini"], "%s: LAYOUT holds %r" % (when, left))
        layout, picture = e2e.read_bytes(self.layout), e2e.read_bytes(self.picture)
        e2e.check(self.s.lines_of(self.startup) == self.startup_lines, "%s: Startup.ini changed" % when)
        if layout == self.old_layout:
            e2e.check(picture == self.old_picture, "%s: the former layout beside a new picture" % when)
            return "former"
        e2e.check(layout == self.new_layout, "%s: a layout file of neither save" % when)
        e2e.check(picture != self.old_picture and picture[:2] == b"\xff\xd8",
                  "%s: the new layout beside the former picture" % when)
        e2e.check(self.new_picture in (None, picture), "%s: a picture of neither save" % when)
        self.new_picture = picture
        return "new"


def open_layout_window(s, main):
    administrator_mode(s, main)
    view_menu(s, main, 2)  # "Layout"
    view_menu(s, main, 3)  # "Layout einstellen..."
    window = s.wait_window(LAYOUT_WINDOW)
    s.ready(window)
    return window


def export_to(s, window, path):
    """"Exportieren..." (the third item of the save button's menu) to `path`."""
    e2e.file_from_menu(s, window, LAYOUT_SAVE_BUTTON, 3, EXPORT_DIALOG, path)


def save_killed_at(s, pair, window, calls, k, export=None):
    """"Speichern" (or the export to `export`, which saves the layout in use
    after the copy) with strace killing the program at its call k of
    `calls`; True when it was killed, False once the save ran through
    (strace then lets it go)."""
    app = s.app
    tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls,
                               "-e", "inject=%s:signal=KILL:when=%d" % (calls, k), "-p", str(app.pid)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    s._procs.append(tracer)
    e2e.wait_for("strace to trace every thread of the program",
                 lambda: threads_traced(app.pid) or tracer.poll() is not None)
    if tracer.poll() is not None:
        raise e2e.ScenarioFailed("strace could not trace the program: %s" % tracer.stderr.read().decode())
    # The save's last renamed file is Startup.ini; the export's, the picture
    # of the layout in use, saved after the copy. Once that is new no call
    # is left to kill: a file renamed before it would say the save ended
    # while strace may still kill the program at a later rename.
    watched = pair.picture if export else pair.startup
    written = os.stat(watched).st_ino
    if export:
        export_to(s, window, export)
    else:
        menu = s.popup_after(lambda: s.click(window, *LAYOUT_SAVE_BUTTON))
        s.key("Down", window=menu)  # "Speichern"
        s.key("Return", window=menu)
    e2e.wait_for("the save to be killed or to end",
                 lambda: app.poll() is not None or os.stat(watched).st_ino != written)
    if app.poll() is None:
        tracer.terminate()
    # The program, once killed, is reaped here as strace lets it go: strace
    # may wait for the end of a process whose parent has not taken it yet.
    # A strace that never detaches is ended outright; the kernel then lets
    # the program go on.
    if not e2e.wait_for_quiet(lambda: (app.poll(), tracer.poll())[1] is not None, 30):
        tracer.kill()
        e2e.wait_for("strace to end", lambda: tracer.poll() is not None)
    if app.poll() is None:
        return False
    rc = s.wait_app_exit()
    e2e.check(rc == -signal.SIGKILL, "the save was not killed at call %d: %r" % (k, rc))
    return True


def check_copy(s, folder, pair, when):
    """The exported copy: both files new, or neither there; nothing else
    beside them, and nothing of the save left in CONFIG."""
    left = sorted(os.listdir(folder))
    e2e.check(left in ([], ["Kopie.jpg", "Kopie.ly5"]), "%s: the export's folder holds %r" % (when, left))
    if left:
        e2e.check(e2e.read_bytes(os.path.join(folder, "Kopie.ly5")) == pair.new_layout,
                  "%s: the copy is no layout of the save" % when)
        e2e.check(e2e.read_bytes(os.path.join(folder, "Kopie.jpg"))[:2] == b"\xff\xd8",
                  "%s: the copy's picture is no JPEG" % when)
    config = [n for n in os.listdir(s.path("CONFIG")) if n.startswith("Speichervorgaenge")]
    e2e.check(config == [], "%s: CONFIG holds %r" % (when, config))
    return "new" if left else "none"


def export_scenario(s, calls):
    pair = Pair(s)
    pair.put_former()
    folder = os.path.join(s.tmp, "Export")
    os.makedirs(folder)
    seen = []
    main = start(s)
    for k in range(1, 40):
        window = open_layout_window(s, main)
        if not save_killed_at(s, pair, window, calls, k, export=os.path.join(folder, "Kopie.ly5")):
            break
        for n in (1, 2):
            main = start(s)
            when = "start %d after the kill at call %d" % (n, k)
            pair.check_whole(when)
            seen.append(check_copy(s, folder, pair, when))
            if n == 1:
                e2e.check(s.close_when_idle(main) == 0, "the start after the kill did not end with 0")
    else:
        raise e2e.ScenarioFailed("the export was killed at every call up to 39")
    s.close_window(window)
    s.wait_no_window_id(window)
    e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")
    e2e.check(check_copy(s, folder, pair, "after the export") == "new", "the export that ran through left no copy")
    sys.stderr.write("kills: %d, copies after them: %r\n" % (len(seen) // 2, seen))
    e2e.check({"new", "none"} <= set(seen), "the kills did not fall where aimed: %r" % seen)


def scenario(argv):
    part = argv[3] if len(argv) > 3 else "rename"
    calls = CALLS[part]
    with e2e.Session(argv) as s:
        if part == "export":
            return export_scenario(s, calls)
        pair = Pair(s)
        pair.put_former()
        # What a save of another process, killed long ago, left below LAYOUT.
        ended = ended_process()
        leftover = os.path.join(pair.sub, "Halle.ly5.~%d-1" % ended)
        e2e.write_bytes(leftover, b"cut off")
        # A record that names another layout's files is not acted on: it
        # and the working file beside it stay, and the start names it.
        foreign = os.path.join(pair.sub, ".~journal~Stall.ly5")
        foreign_working = os.path.join(pair.sub, "Stall.ly5.~%d-2" % ended)
        e2e.write_bytes(foreign, ("RIVEZU50 LAYOUT SAVE 1\nHalle.ly5\nHalle.jpg\n1 Halle.ly5.~%d-3\n"
                                  "1 Halle.jpg.~%d-4\n-\n" % (ended, ended)).encode())
        e2e.write_bytes(foreign_working, b"kept")
        seen = []
        main = start(s)
        for k in range(1, 20):
            if k == 1:
                e2e.check(not os.path.exists(leftover), "the start left %s" % leftover)
                e2e.check(os.path.exists(foreign) and os.path.exists(foreign_working),
                          "the start acted on a record that is not its layout's own")
                # Named by its path from the data root.
                named = os.path.relpath(foreign, s.home).encode()
                e2e.wait_for("the start to name the record it left alone",
                             lambda: named in e2e.read_bytes(s.app_log))
                os.remove(foreign)
                os.remove(foreign_working)
                pair.check_whole("the first start")
            window = open_layout_window(s, main)
            if not save_killed_at(s, pair, window, calls, k):
                break
            for n in (1, 2):
                main = start(s)
                seen.append(pair.check_whole("start %d after the kill at call %d" % (n, k)))
                if n == 1:
                    e2e.check(s.close_when_idle(main) == 0, "the start after the kill did not end with 0")
        else:
            raise e2e.ScenarioFailed("the save was killed at every call up to 19")
        # The save that ran through.
        s.close_window(window)
        s.wait_no_window_id(window)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")
        e2e.check(pair.check_whole("after the save") == "new", "the save that ran through kept the former pair")
        sys.stderr.write("kills: %d, pairs after them: %r\n" % (len(seen) // 2, seen))
        # The removals all come once the new pair has its names.
        wanted = {"new", "former"} if part == "rename" else {"new"}
        e2e.check(wanted <= set(seen), "the kills did not fall where aimed: %r" % seen)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
