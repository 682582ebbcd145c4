"""The session ends while a box of the start is open, before the main window
is there: the start goes no further (no main window, no search wizard), the
program ends within the end's bound and releases its data root, and no list
is written (none was read yet); the next start runs.

- A second start on the data root of a running program shows its refusal
  ("wird bereits ausgeführt"): SIGTERM, SIGHUP or SIGINT ends it with the
  refusal's status, 255; the first program runs on, untouched.
- The box of a PC restore settled at the start, and the box saying the site
  settings cannot be read: SIGTERM or a logout through the session manager
  ends the start with 0, and the logout goes through. The display going
  away with the restore's box open ends it as a lost display does, with 1."""

import contextlib
import os
import signal
import sys
import time

import e2e
from e2e import XsmpManager

# An end at the start has no worker to stop: a few seconds at most.
END_BOUND = e2e.END_WAIT
TOKEN = "e2eStart042"
OLD_GROUP = b"V06.00\r\nalt\r\n"


def leave_stopped_restore(s):
    """A restore killed half-way (the groups swapped, the graphics set aside):
    the next start puts every item back and says so in a box."""
    e2e.write_bytes(s.path("GROUPS", "Rivezu50", "Eier.gw5"), b"V06.00\r\nneu\r\n")
    e2e.write_bytes(s.path("GROUPS.alt-" + TOKEN, "Rivezu50", "Eier.gw5"), OLD_GROUP)
    e2e.write_bytes(s.path("BMP.alt-" + TOKEN, "Logo.bmp"), b"BM alt")
    e2e.write_bytes(s.path("BMP.neu-" + TOKEN, "Logo.bmp"), b"BM neu")
    lines = ["RIVEZU50 HERSTELLEN 2", "PHASE\tSWAPPING", "TOKEN\t" + TOKEN,
             "ITEM\tREPLACE\tGROUPS\tNEW\tGROUPS.neu-%s\tGROUPS.alt-%s" % (TOKEN, TOKEN),
             "ITEM\tREPLACE\tBMP\tMOVING\tBMP.neu-%s\tBMP.alt-%s" % (TOKEN, TOKEN), "END"]
    e2e.write_bytes(s.path("~HERSTELLEN.JNL"), ("\n".join(lines) + "\n").encode())


def unreadable_settings(s):
    """The site settings file is a FIFO: it cannot be read, which the start
    says in a box."""
    os.makedirs(s.path("CONFIG"), exist_ok=True)
    os.mkfifo(s.path("CONFIG", "Settings.ini"))


def readable_settings_again(s):
    os.remove(s.path("CONFIG", "Settings.ini"))


BOXES = {
    "restore": (leave_stopped_restore, None),
    "settings": (unreadable_settings, readable_settings_again),
}


def wait_end_without_start(s, shown_before, label, display=True):
    """Waits for the program to end; meanwhile no window may show beside
    those shown before (its box among them). Returns the exit status."""
    deadline = time.monotonic() + END_BOUND
    while s.app.poll() is None:
        e2e.check(time.monotonic() < deadline, "%s: the program still runs %.0f s after the end" % (label, END_BOUND))
        if display:
            shown = [w for w in s.windows(e2e.MAIN_TITLE) if w not in shown_before]
            e2e.check(not shown, "%s: a main window was shown after the box" % label)
            e2e.check(not s.windows(r"^Assistent"), "%s: the search wizard opened after the box" % label)
        time.sleep(0.02)
    return s.app.returncode


def next_start(s, label):
    s.start_app()
    main = s.wait_window(e2e.MAIN_TITLE)
    s.cancel_wizard(s.wait_window(r"^Assistent"))
    e2e.check(s.app.poll() is None and "bereits" not in s.app_output(), "%s: the next start was refused" % label)
    rc = s.close_when_idle(main)
    e2e.check(rc == 0, "%s: the next start ended with %d" % (label, rc))


def end_at_box(argv, kind, how):
    label = "%s box, %s" % (kind, how)
    prepare, after = BOXES[kind]
    with e2e.Session(argv, name="end_at_start_box_%s_%s" % (kind, how)) as s:
        prepare(s)
        with contextlib.ExitStack() as stack:
            sm = stack.enter_context(XsmpManager(s)) if how == "logout" else None
            s.start_app(extra_env=sm.env if sm else None)
            if sm:
                sm.wait_line(r"^REGISTER \S+$", "the program to register with the session manager")
            # The box comes before the main window shows.
            box = s.wait_window(e2e.MAIN_TITLE)
            e2e.check(s.app.poll() is None, "%s: the program ended at its box" % label)
            if kind == "restore":
                e2e.check(e2e.read_bytes(s.path("GROUPS", "Rivezu50", "Eier.gw5")) == OLD_GROUP,
                          "%s: the restore was not settled before its box" % label)
            if how == "term":
                s.app.send_signal(signal.SIGTERM)
            elif how == "logout":
                sm.send("logout")
            else:
                s.lose_display()
            rc = wait_end_without_start(s, [box], label, display=how != "display")
            e2e.check(rc == (1 if how == "display" else 0), "%s: the program ended with %d" % (label, rc))
            s.check_no_fault()
            e2e.check(not s.lists_written(), "%s: lists written: %r" % (label, s.lists_written()))
            e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % label)
            if sm:
                sm.wait_line(r"^ALL_GONE$", "the program to leave the session")
                seen = sm.lines()
                e2e.check("DIE" in seen and "SHUTDOWN_CANCELLED" not in seen,
                          "%s: the logout did not go through: %r" % (label, seen))
        if after:
            after(s)
        if how == "display":
            s.start_xvfb()
        next_start(s, label)


def refused_second_start(argv, sig, label):
    with e2e.Session(argv, name="end_at_start_box_second_" + label) as s:
        first = s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        s.cancel_wizard(s.wait_window(r"^Assistent"))
        before = s.windows(".")
        second = s.start_app()
        box = s.wait_new_window(before, e2e.MAIN_TITLE)
        e2e.check(second.poll() is None, "%s: the second start ended at its box" % label)
        second.send_signal(sig)
        rc = wait_end_without_start(s, [box, main], label)
        e2e.check(rc == 255, "%s: the refused start ended with %d" % (label, rc))
        s.check_no_fault()
        e2e.check(first.poll() is None, "%s: the first program ended" % label)
        e2e.check(s.lock_holder() == first.pid and s.data_root_locked(),
                  "%s: the first program no longer holds the data root" % label)
        # The first program still answers, and ends as it always does.
        s.app = first
        s.group_page(main)
        s.key("Escape", window=s.key_until_window("ctrl+n", main, r"^Neu", "the type dialog"))
        s.wait_no_window(r"^Neu")
        rc = s.close_when_idle(main)
        e2e.check(rc == 0, "%s: the first program ended with %d" % (label, rc))


PARTS = {
    "second": [lambda argv, sig=sig, label=label: refused_second_start(argv, sig, label)
               for sig, label in ((signal.SIGTERM, "term"), (signal.SIGHUP, "hup"), (signal.SIGINT, "int"))],
    "restore": [lambda argv, how=how: end_at_box(argv, "restore", how) for how in ("term", "logout", "display")],
    "settings": [lambda argv, how=how: end_at_box(argv, "settings", how) for how in ("term", "logout")],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
