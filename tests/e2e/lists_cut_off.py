"""A session's end killed between a list's link and its rename leaves the
list's working file (CONFIG/Rivezu50_N.ini.~PID-N) and the list as it was.
The next start removes that file, and the same of another file of CONFIG
the program writes whole, since their process no longer runs; it leaves
the working file of a process that runs, names that are not its lists' and
everything else. The lists read whole, and its own end leaves no working
file."""

import glob
import os
import re
import signal
import subprocess
import sys

import e2e
from e2e import ended_process, threads_traced

WORKING = re.compile(r"^(.+)\.~([0-9]+)-([0-9]+)$")


def working_files(s):
    return sorted(n for n in os.listdir(s.path("CONFIG")) if ".~" in n)


def scenario(argv):
    with e2e.Session(argv) as s:
        # A first session writes the lists.
        main = s.start_to_main()
        e2e.check(s.close_when_idle(main) == 0, "the first session did not end with 0")
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "lists written: %r" % s.lists_written())
        before = {n: e2e.read_bytes(s.path("CONFIG", n)) for n in e2e.KEPT_LISTS}

        # The second session's end is killed at its first rename: a list's,
        # linked under its working name and not yet renamed.
        s.start_to_main()
        killed = s.app.pid
        log = os.path.join(s.tmp, "strace.log")
        calls = "rename,renameat,renameat2"
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", log, "-e", "trace=" + calls,
                                   "-e", "inject=%s:signal=KILL:when=1" % calls, "-p", str(killed)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        s._procs.append(tracer)
        e2e.wait_for("strace to trace every thread of the program",
                     lambda: threads_traced(killed) or tracer.poll() is not None)
        if tracer.poll() is not None:
            raise e2e.ScenarioFailed("strace could not trace the program: %s" % tracer.stderr.read().decode())
        s.app.send_signal(signal.SIGTERM)
        rc = s.wait_app_exit()
        e2e.check(rc == -signal.SIGKILL, "the end was not killed at its rename: %r" % rc)
        e2e.wait_for("strace to end", lambda: tracer.poll() is not None)
        left = working_files(s)
        e2e.check(len(left) == 1, "the kill did not leave one working file: %r" % left)
        m = WORKING.match(left[0])
        e2e.check(m and m.group(1) in e2e.KEPT_LISTS and int(m.group(2)) == killed,
                  "the working file is no list's of the killed process: %s" % left[0])
        e2e.check({n: e2e.read_bytes(s.path("CONFIG", n)) for n in e2e.KEPT_LISTS} == before,
                  "a list changed although its write was cut off")

        # Beside it: the same of the site settings, written whole too; the
        # working file of a process that runs; names that are no list's.
        ended = ended_process()
        running = subprocess.Popen(["sleep", "600"])
        s._procs.append(running)
        gone = [left[0], "Settings.ini.~%d-3" % ended]
        stays = ["Rivezu50_1.ini.~%d-1" % running.pid, "Rivezu50_9.ini.~%d-1" % ended,
                 "Notiz.txt.~%d-1" % ended, "Rivezu50_2.ini.~%d-1.alt" % ended, "Rivezu50_2.ini.~x-1"]
        for n in gone[1:] + stays:
            e2e.write_bytes(s.path("CONFIG", n), b"x\r\n")
        config_before = e2e.snapshot_tree(s.path("CONFIG"))

        # The next start: the box about lists it cannot use would come
        # before the search wizard; start_to_main waits for the wizard.
        main = s.start_to_main()
        e2e.check(working_files(s) == sorted(stays), "working files after the start: %r" % working_files(s))
        config_now = e2e.snapshot_tree(s.path("CONFIG"))
        for n in gone:
            config_before.pop(n)
        e2e.check(config_now == config_before, "the start changed another file of CONFIG: %r" %
                  sorted(set(config_now) ^ set(config_before)))
        e2e.check(s.close_when_idle(main) == 0, "the session after the kill did not end with 0")
        e2e.check(working_files(s) == sorted(stays), "working files after the end: %r" % working_files(s))
        # The lists were read as the first session left them, and written
        # back so.
        e2e.check(not glob.glob(s.path("CONFIG", "*.unbrauchbar*")), "a list was kept aside as unusable")
        for n in e2e.KEPT_LISTS:
            e2e.check(e2e.read_bytes(s.path("CONFIG", n)) == before[n], n + " differs from what was kept")
        running.kill()
        running.wait()


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
