"""The program is ended in the very moment a PC backup finishes: its "done"
box has been asked for and waits to be shown when SIGTERM, SIGHUP or the
main window's close comes. Once the end has begun that box opens nothing
(nobody would answer it): the program ends at once with a clean status, the
box's text on stderr, and the backup stays written."""

import os
import signal
import sys
import time

import e2e
from saved_printers import BACKUP_PAGE, offer_target, open_pc_page, start_run

# A box held open by the end's waits keeps it for half a minute; an end
# that no box holds is over before, the sanitizers' leak check at the
# exit included, also on two cores shared with eight busy processes.
END_BOUND = 25.0
# How long after the new backup file appears the end is sent: the box is
# asked for within a few milliseconds of it.
AIMS_MS = (0, 1, 2, 4, 8)


def round_(s, how, aim_ms, target):
    label = "%s %.1f ms after the backup" % (how, aim_ms)
    if os.path.exists(target):
        os.remove(target)
    main = s.start_to_main()
    open_pc_page(s, main, BACKUP_PAGE)
    shown = s.windows(".")
    start_run(s, main)
    deadline = time.monotonic() + 60
    while not os.path.exists(target):
        e2e.check(time.monotonic() < deadline, "%s: the backup was not written" % label)
        e2e.check(s.app.poll() is None, "%s: the program ended during the backup" % label)
        time.sleep(0.0002)
    until = time.monotonic() + aim_ms / 1000.0
    while time.monotonic() < until:
        pass
    t0 = time.monotonic()
    box = None
    if how == "close":
        box = s.close_main(main, until=lambda: [w for w in s.windows(".") if w not in shown], timeout=END_BOUND)
    else:
        s.app.send_signal(how)
    ended = e2e.wait_for_quiet(lambda: s.app.poll() is not None, 1.0 if box else END_BOUND)
    if not ended and how == "close":
        # The box came first and holds the main window, whose close then
        # waits, as any close under a box does: the user answers it first.
        box = box or [w for w in s.windows(".") if w not in shown]
        e2e.check(box, "%s: neither ended nor a box open" % label)
        s.key("Return", window=box[0])
        s.wait_no_window_id(box[0])
        e2e.check(s.close_when_idle(main) == 0, "%s: the close after the box failed" % label)
        return False
    out = s.app_output()
    e2e.check(ended, "%s: the program still runs %.0f s after its end began:\n%s" % (label, END_BOUND, out[-2000:]))
    took = time.monotonic() - t0
    e2e.check(s.app.returncode == 0 and "without clean-up" not in out,
              "%s: the program ended with %d after %.1f s:\n%s" % (label, s.app.returncode, took, out[-2000:]))
    e2e.check(os.path.isfile(target), "%s: the backup is gone" % label)
    e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % label)
    return "not shown, the program ends" in out


# The ends, each a part of its own: argv[3] names one ("term", "hup",
# "close"); none runs them all.
HOWS = {"term": signal.SIGTERM, "hup": signal.SIGHUP, "close": "close"}


def scenario(argv):
    hows = e2e.parts(argv, {name: [how] for name, how in HOWS.items()})
    with e2e.Session(argv) as s:
        target = os.path.join(s.tmp, "Sicherungen", "neu.bak50")
        os.makedirs(os.path.dirname(target))
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "G.gw5"), os.urandom(16 * 1024))
        offer_target(s, target)
        caught = 0
        for how in hows:
            for aim in AIMS_MS:
                caught += round_(s, how, aim, target)
        sys.stderr.write("the end came before the box in %d rounds\n" % caught)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
