"""The program ends while a PC backup or restore of a large data set runs:
SIGTERM, SIGHUP, or the main window closed. It ends within a bound with a
clean status and opens no box; a backup leaves the older file at its target
and no file of its own; a restore leaves the live data as it was (or, cut off
between its swaps, to the next start, which settles it). The next start is
not refused, finds nothing left over and runs."""

import glob
import os
import signal
import sys
import time

import e2e
from saved_printers import (BACKUP_PAGE, RESTORE_PAGE, administrator_mode, check_clean_end, files_below, open_pc_page,
    prepare_big_data, restart_and_close, run_files, start_run)

# The restore page's "Einstellungen" box.
SETTINGS_BOX = (128, 306)
# The program stops a run at its next check; the end is over well before.
END_BOUND = e2e.END_WAIT


def end_program(s, main, how):
    t0 = time.monotonic()
    if how == "close":
        rc = s.close_when_idle(main, timeout=END_BOUND)
    else:
        s.app.send_signal(how)
        rc = s.wait_app_exit(timeout=END_BOUND)
    return rc, time.monotonic() - t0


def backup_cut(argv, how, label):
    with e2e.Session(argv, name="pc_run_end_backup_" + label) as s:
        folder = os.path.join(s.tmp, "Sicherungen")
        target = os.path.join(folder, "alt.bak50")
        prepare_big_data(s, target)
        older = b"LOCK_V0100 eine aeltere Sicherung"
        e2e.write_bytes(target, older)

        s.start_app()
        wizard = s.wait_window(r"^Assistent")
        main = s.wait_window(e2e.MAIN_TITLE)
        s.cancel_wizard(wizard)
        open_pc_page(s, main, BACKUP_PAGE)
        start_run(s, main)
        e2e.wait_for("the backup's work folder", lambda: glob.glob(s.path("TMP", "SICHERN-*")))

        rc, took = end_program(s, main, how)
        check_clean_end(s, rc, took, label)
        e2e.check(e2e.read_bytes(target) == older, "%s: the older backup changed" % label)
        e2e.check(os.listdir(folder) == ["alt.bak50"], "%s: beside the target: %r" % (label, os.listdir(folder)))
        e2e.check(not run_files(s), "%s: the backup left %r" % (label, run_files(s)))
        restart_and_close(s, label)


def restore_cut(argv, how, label, settings=False):
    with e2e.Session(argv, name="pc_run_end_restore_" + label) as s:
        folder = os.path.join(s.tmp, "Sicherungen")
        os.makedirs(folder)
        target = os.path.join(folder, "voll.bak50")
        prepare_big_data(s, target)
        backed_up = files_below(s.path("GROUPS"))

        s.start_app()
        wizard = s.wait_window(r"^Assistent")
        main = s.wait_window(e2e.MAIN_TITLE)
        s.cancel_wizard(wizard)
        # A whole backup first, answered as the user does.
        open_pc_page(s, main, BACKUP_PAGE)
        before = s.windows(".")
        start_run(s, main)
        done = s.wait_new_window(before, timeout=90)
        s.key("Return", window=done)
        s.wait_no_window_id(done)
        e2e.check(os.path.isfile(target), "the backup was not written")
        # The live data changes after it.
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "G00.gw5"), b"seit der Sicherung geaendert")
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "Neu.gw5"), b"neu")
        live = files_below(s.path("GROUPS"))

        administrator_mode(s, main)
        open_pc_page(s, main, RESTORE_PAGE)
        if settings:
            # "Einstellungen" too: the lists are then the restore's to replace.
            box = (SETTINGS_BOX[0] - 6, SETTINGS_BOX[1] - 6, 12, 12)
            unchecked = s.pixels(main, *box)
            s.click_until(main, *SETTINGS_BOX, lambda: s.pixels(main, *box) != unchecked,
                          "the settings box to be checked")
        start_run(s, main)
        e2e.wait_for("the restore's work folder", lambda: glob.glob(s.path("TMP", "HERSTELLEN-*")))

        e2e.check(not s.lists_written(), "%s: lists before the end: %r" % (label, s.lists_written()))
        rc, took = end_program(s, main, how)
        check_clean_end(s, rc, took, label)
        # All old, or (cut off between its swaps) left to the next start.
        journal = os.path.exists(s.path("~HERSTELLEN.JNL"))
        if not journal:
            e2e.check(files_below(s.path("GROUPS")) == live, "%s: the live data changed" % label)
            e2e.check(not run_files(s), "%s: the restore left %r" % (label, run_files(s)))
            # The restore (of the settings too) was stopped before it
            # replaced anything: the session's lists are written as at any
            # other end.
            e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
        restart_and_close(s, label, settles=journal)
        e2e.check(files_below(s.path("GROUPS")) in (live, backed_up), "%s: the data is neither old nor new" % label)


PARTS = {
    "backup_term": [lambda argv: backup_cut(argv, signal.SIGTERM, "term")],
    "backup_hup": [lambda argv: backup_cut(argv, signal.SIGHUP, "hup")],
    "backup_close": [lambda argv: backup_cut(argv, "close", "close")],
    "restore_term": [lambda argv: restore_cut(argv, signal.SIGTERM, "term")],
    "restore_close": [lambda argv: restore_cut(argv, "close", "close with settings", settings=True)],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
