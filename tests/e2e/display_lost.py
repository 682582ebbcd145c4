"""The display goes away under the program (a logout without a session
manager, a remote session dropped, the X server ending at a shutdown, when
SIGTERM comes in the same instant): the program ends within a bound, with a
failure status, whatever box is open, one a worker thread waits for
included. It keeps what a session end keeps: the six lists are written, an
unsaved group stays unsaved. The data root is released, and the next start
is not refused."""

import glob
import os
import signal
import sys
import time

import e2e
from saved_printers import (BACKUP_PAGE, DIALOG_OK, SPEED_FIELD, administrator_mode, offer_target, open_pc_page,
    open_service_page, prepare_big_data, run_files, speed_dialog_with, start_run, start_with_saved_printer,
    tell_printer)

# The end stops the workers within a few seconds; a hang lasts for ever.
END_BOUND = e2e.END_WAIT


def check_no_lists_yet(s, label):
    e2e.check(not s.lists_written(), "%s: lists before the end: %r" % (label, s.lists_written()))


def end_without_display(s, how, label):
    """Takes the display away (and sends SIGTERM with it, for a shutdown);
    checks what the end leaves."""
    t0 = time.monotonic()
    if how == "term first":
        s.app.send_signal(signal.SIGTERM)
        s.lose_display()
    elif how == "display first":
        s.lose_display()
        s.app.send_signal(signal.SIGTERM)
    else:
        s.lose_display()
    e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND),
              "%s: the program still runs %.0f s after its display went" % (label, END_BOUND))
    rc = s.app.returncode
    took = time.monotonic() - t0
    out = s.app_output()
    e2e.check("without clean-up" not in out, "%s: the end overstayed its bound after %.1f s:\n%s"
              % (label, took, out[-2000:]))
    s.check_no_fault()
    if how == "display":
        # Nobody closed the program: its display went, which ends it with 1.
        e2e.check(rc == 1, "%s: the program ended with %d after losing its display" % (label, rc))
    else:
        # Which comes first decides: the signal's end (0) or the display's (1).
        e2e.check(rc in (0, 1), "%s: the program ended with %d" % (label, rc))
    e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
    e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % label)


def next_start(s, label, wizard=True):
    """A new display; the next start on the same data root runs (its printer
    search wizard cancelled where no printer is saved)."""
    s.start_xvfb()
    s.start_app()
    main = s.wait_window(e2e.MAIN_TITLE)
    if wizard:
        s.cancel_wizard(s.wait_window(r"^Assistent"))
    e2e.check("already running" not in s.app_output() and s.app.poll() is None,
              "%s: the next start was refused" % label)
    rc = s.close_when_idle(main)
    e2e.check(rc == 0, "%s: the next start ended with %d" % (label, rc))


def wizard_open(argv, how):
    """A first start: the start-up thread waits for the printer search
    wizard, which the window thread shows."""
    label = "wizard, " + how
    with e2e.Session(argv, name="display_lost_wizard_" + how.replace(" ", "_")) as s:
        s.start_app()
        s.wait_window(e2e.MAIN_TITLE)
        s.wait_window(r"^Assistent")
        check_no_lists_yet(s, label)
        end_without_display(s, how, label)
        next_start(s, label)


def backup_box_open(argv, how):
    """A PC backup's "done" box is open: the backup thread waits for it."""
    label = "backup box, " + how
    with e2e.Session(argv, name="display_lost_backup_" + how.replace(" ", "_")) as s:
        target = os.path.join(s.tmp, "Sicherungen", "neu.bak50")
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "G.gw5"), os.urandom(64 * 1024))
        offer_target(s, target)
        os.makedirs(os.path.dirname(target))
        main = s.start_to_main()
        open_pc_page(s, main, BACKUP_PAGE)
        before = s.windows(".")
        start_run(s, main)
        s.wait_new_window(before, timeout=60)
        e2e.check(os.path.isfile(target), "%s: the backup was not written" % label)
        check_no_lists_yet(s, label)
        end_without_display(s, how, label)
        groups = sorted(os.listdir(s.path("GROUPS", "Rivezu50")))
        e2e.check(groups == ["G.gw5"], "%s: the groups changed: %r" % (label, groups))
        next_start(s, label)


def backup_running(argv):
    """A PC backup of a large data set runs: the end stops it, which leaves
    the older backup at its target and nothing of its own."""
    label = "backup running"
    with e2e.Session(argv, name="display_lost_backup_running") as s:
        folder = os.path.join(s.tmp, "Sicherungen")
        target = os.path.join(folder, "alt.bak50")
        prepare_big_data(s, target)
        older = b"LOCK_V0100 eine aeltere Sicherung"
        e2e.write_bytes(target, older)
        main = s.start_to_main()
        open_pc_page(s, main, BACKUP_PAGE)
        start_run(s, main)
        e2e.wait_for("the backup's work folder", lambda: glob.glob(s.path("TMP", "SICHERN-*")))
        check_no_lists_yet(s, label)
        end_without_display(s, "display", label)
        e2e.check(e2e.read_bytes(target) == older, "%s: the older backup changed" % label)
        e2e.check(os.listdir(folder) == ["alt.bak50"], "%s: beside the target: %r" % (label, os.listdir(folder)))
        next_start(s, label)
        e2e.check(not run_files(s), "%s: left after the next start: %r" % (label, run_files(s)))


def transfer_box_open(argv, how):
    """The service page's transfer-failure box, which the printer's service
    thread waits for: a setting confirmed while the printer is away."""
    label = "transfer box, " + how
    with e2e.Session(argv, name="display_lost_transfer_" + how.replace(" ", "_")) as s:
        main, log = start_with_saved_printer(s)
        administrator_mode(s, main)
        open_service_page(s, main, log)
        e2e.wait_for("the speed field filled", lambda: any(b < 80 for b in s.pixels(main, *SPEED_FIELD)))
        dialog = speed_dialog_with(s, main, "333")
        tell_printer(s.sims[0], "away")
        before = s.windows(".")
        s.click(dialog, *DIALOG_OK)
        s.wait_new_window(before, e2e.MAIN_TITLE, timeout=15)
        check_no_lists_yet(s, label)
        end_without_display(s, how, label)
        tell_printer(s.sims[0], "back")
        next_start(s, label, wizard=False)


def question_open(argv, how):
    """An unsaved group, and the window thread's own question about it open."""
    label = "question, " + how
    with e2e.Session(argv, name="display_lost_question_" + how.replace(" ", "_")) as s:
        main = s.start_to_main()
        s.unsaved_group_question(main)
        check_no_lists_yet(s, label)
        end_without_display(s, how, label)
        groups = [f for _b, _d, fs in os.walk(s.path("GROUPS")) for f in fs]
        e2e.check(not groups, "%s: the unsaved group was written: %r" % (label, groups))
        next_start(s, label)


# "... first": a shutdown, the X server and SIGTERM in the same instant,
# either first.
PARTS = {
    "wizard": [lambda argv, how=how: wizard_open(argv, how) for how in ("display", "term first")],
    "backup_box": [lambda argv, how=how: backup_box_open(argv, how)
                   for how in ("display", "display first", "term first")],
    "question": [lambda argv, how=how: question_open(argv, how) for how in ("display", "display first")],
    "transfer_box": [lambda argv, how=how: transfer_box_open(argv, how) for how in ("display", "term first")],
    "backup_running": [backup_running],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
