"""Settings files that are no files: a FIFO at CONFIG/Settings.ini or
CONFIG/Rivezu50.ini (opening one for reading waits for a writer that never
comes), or a link to /dev/zero there (reading it never ends). Each time the
program comes up with its window and its start-up search within the usual
bound (for the site's settings file after a box that says it cannot be
read), its memory stays small, and the entry is still what it was when the
program has ended: nothing was read from it and nothing replaced it."""

import os
import stat
import sys

import e2e

CASES = [("Settings.ini", "fifo"), ("Rivezu50.ini", "fifo"), ("Settings.ini", "zero"), ("Rivezu50.ini", "zero")]
# The program's whole peak resident memory: far below what reading /dev/zero
# for a few seconds takes (gigabytes), far above what a start needs.
MAX_RSS_KIB = 600 * 1024


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise e2e.ScenarioFailed("no VmHWM for process %d" % pid)


def place(path, kind):
    if kind == "fifo":
        os.mkfifo(path)
    else:
        os.symlink("/dev/zero", path)


def unchanged(path, kind):
    st = os.lstat(path)
    if kind == "fifo":
        return stat.S_ISFIFO(st.st_mode)
    return stat.S_ISLNK(st.st_mode) and os.readlink(path) == "/dev/zero"


def scenario(argv):
    with e2e.Session(argv) as s:
        for name, kind in CASES:
            home = os.path.join(s.tmp, "home-%s-%s" % (kind, name))
            config = os.path.join(home, "CONFIG")
            os.makedirs(config)
            path = os.path.join(config, name)
            place(path, kind)
            what = "%s as %s" % (name, "a FIFO" if kind == "fifo" else "a link to /dev/zero")

            app = s.start_app(home=home)
            try:
                if name == "Settings.ini":
                    # The start says once, before its window shows, that the
                    # site's settings file cannot be read.
                    box = s.wait_window(e2e.MAIN_TITLE)
                    s.screenshot("settings-unreadable-%s" % kind)
                    s.key("Return", window=box)
                    s.wait_no_window_id(box)
                main = s.wait_window(e2e.MAIN_TITLE)
                # The search wizard opens in the last steps of the start-up,
                # after every settings file has been read.
                wizard = s.wait_window(r"^Assistent")
            except e2e.ScenarioFailed as e:
                raise e2e.ScenarioFailed("with %s: %s" % (what, e))
            rss = peak_rss_kib(app.pid)
            e2e.check(rss < MAX_RSS_KIB, "with %s the program took %d MiB" % (what, rss // 1024))
            s.cancel_wizard(wizard)
            rc = s.close_when_idle(main)
            e2e.check(rc == 0, "with %s the program ended with %d" % (what, rc))
            e2e.check(unchanged(path, kind), "%s was replaced" % what)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
