"""The program is ended while a PC backup of a large data set checks the new
file beside its target against the packed one: the check heeds the end as
the copy before it does. SIGTERM stops the run within about a second, and
the program ends with a clean status; the older backup stays at the target
and nothing of the run is left beside it, nor at the next start."""

import glob
import os
import signal
import sys
import time

import e2e
from saved_printers import (BACKUP_PAGE, check_clean_end, offer_target, open_pc_page, restart_and_close, run_files,
    start_run)

# Incompressible data, so that the packed backup is as large and its check
# reads it twice: seconds under the sanitizers.
BIG_FILES = 64
BIG_FILE_BYTES = 4 * 1024 * 1024
# The check stops at its next piece and the run removes its new file: about
# a second after the signal at most, with room for a busy machine (the
# check alone took seconds before). The rest is the program's own end (its
# threads, the lists, the sanitizers' exit).
STOP_BOUND = 1.0
END_BOUND = 6.0


def checking(s, folder):
    """True once the new file beside the target is as long as the packed
    backup: the copy is through and the check reads both."""
    locked = glob.glob(s.path("TMP", "SICHERN-*", "BACKUP.BAK50"))
    beside = glob.glob(os.path.join(folder, "alt.bak50.neu-*"))
    try:
        return bool(locked and beside) and os.path.getsize(beside[0]) == os.path.getsize(locked[0]) > 0
    except OSError:
        return False


def scenario(argv):
    with e2e.Session(argv, name="backup_check_end") as s:
        folder = os.path.join(s.tmp, "Sicherungen")
        target = os.path.join(folder, "alt.bak50")
        for i in range(BIG_FILES):
            e2e.write_bytes(s.path("GROUPS", "Rivezu50", "G%02d.gw5" % i), os.urandom(BIG_FILE_BYTES))
        offer_target(s, target)
        older = b"LOCK_V0100 eine aeltere Sicherung"
        e2e.write_bytes(target, older)

        main = s.start_to_main()
        open_pc_page(s, main, BACKUP_PAGE)
        start_run(s, main)
        deadline = time.monotonic() + 90
        while not checking(s, folder):
            e2e.check(time.monotonic() < deadline, "the backup did not come to its check")
            e2e.check(s.app.poll() is None, "the program ended during the backup")
            e2e.check(e2e.read_bytes(target) == older, "the backup was through before its check was caught")
            time.sleep(0.005)

        beside = glob.glob(os.path.join(folder, "alt.bak50.neu-*"))[0]
        s.app.send_signal(signal.SIGTERM)
        t0 = time.monotonic()
        while os.path.exists(beside) and time.monotonic() - t0 < e2e.END_WAIT:
            time.sleep(0.002)
        stopped = time.monotonic() - t0
        rc = s.wait_app_exit(timeout=e2e.END_WAIT)
        took = time.monotonic() - t0
        print("the run stopped %.2f s and the program ended %.2f s after the signal" % (stopped, took))
        check_clean_end(s, rc, took, "SIGTERM during the check")
        e2e.check(stopped <= STOP_BOUND, "the new file was removed %.1f s after the signal" % stopped)
        e2e.check(took <= END_BOUND, "the end took %.1f s" % took)
        e2e.check(e2e.read_bytes(target) == older, "the older backup changed")
        e2e.check(os.listdir(folder) == ["alt.bak50"], "beside the target: %r" % os.listdir(folder))
        e2e.check(not run_files(s), "the backup left %r" % run_files(s))
        restart_and_close(s, "the start after")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
