"""A print service on the network (the scenario's own scheduler, reached
over loopback TCP) that wants a password to release a job: a site whose
policy keeps the release for its operator (part "operator": over the
network the service asks the owner for a password there as well), or one
whose release wants the user's own password (part "password"). The program
is started from a terminal. A group report of 7 pages: Ctrl+Q, OK,
"Drucken". Nothing is asked on the terminal; the job is handed over and
waits held in the queue, never withdrawn, for whoever has the password to
release it there, and one box, a warning, says so. The program ends, and
its next start asks the service nothing about the job and leaves it held,
with no note in TMP. (The job used to be withdrawn, with a box that told
the print as failed.)"""

import os
import sys

import e2e
from e2e import box_over, press_print, print_dialog

TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "files", "v14.w56")
# 20 print texts make a group report of 7 pages.
TEXTS = 20
JOB_HELD = 4
POLICIES = {"operator": "released", "password": "password"}


def notes(s):
    tmp = s.path("TMP")
    return sorted(n for n in os.listdir(tmp) if n.endswith(".job")) if os.path.isdir(tmp) else []


def state(cups, job):
    return next(((j["attributes"].get("job-state") or [0])[0] for j in cups.jobs() if j["id"] == job), 0)


def job_requests(cups):
    """What the scheduler's access log holds of releases and withdrawals."""
    try:
        with open(os.path.join(cups.folder, "log", "access_log"), "r", errors="replace") as f:
            return [line for line in f if "Release-Job" in line or "Cancel-Job" in line]
    except OSError:
        return []


def no_prompt(s, label):
    """Nothing asked for a password, on the terminal nor anywhere else the
    program writes (the print service's library asks in the user's language)."""
    told = s.terminal_output().decode(errors="replace") + s.app_output()
    asked = [w for w in ("Password", "Passwort") if w in told]
    e2e.check(not asked, "%s: a password was asked: %r" % (label, told[-500:]))


def run(argv, part):
    with e2e.Session(argv, name="print_service_password_%s" % part) as s:
        cups = s.start_cups(policy=POLICIES[part], tcp=True)
        s.write_group("Kennwort", {"T%02d.w56" % i: TEXT for i in range(1, TEXTS + 1)})
        main = s.start_to_main(terminal=True)
        s.group_page(main)
        s.open_first_group(main)

        printing = print_dialog(s, main)
        before = s.windows(".")
        press_print(s, printing)
        s.wait_no_window(r"^Drucken")
        job = cups.wait_jobs(1)[0]
        box = e2e.wait_for("the box that the job waits held", lambda: box_over(s, main, before),
                           timeout=e2e.SERVICE_BOX_WAIT)
        s.screenshot("held-box")
        # A warning (its icon yellow), neither the print-failed box (red)
        # nor the one that tells a release not confirmed (blue); its words
        # are the print tests' to check.
        px = s.pixels(box, 0, 0, 80, 80)
        corner = [px[i:i + 3] for i in range(0, len(px) - 2, 3)]
        yellow = sum(1 for r, g, b in corner if r > 180 and g > 130 and b < 100)
        red = sum(1 for r, g, b in corner if r > 150 and g < 100 and b < 100)
        blue = sum(1 for r, g, b in corner if b > 150 and r < 100)
        e2e.check(yellow > 100 and red < 20 and blue < 20,
                  "the box is no warning (%d yellow, %d red, %d blue pixels in its corner)" % (yellow, red, blue))
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
        no_prompt(s, "the print")
        e2e.check(state(cups, job["id"]) == JOB_HELD, "the job's state is %d, not held" % state(cups, job["id"]))
        e2e.check(not notes(s), "a note left in TMP: %r" % notes(s))
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        # One box: the print command ends, and no other box follows.
        e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main],
                     timeout=30)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")
        e2e.check(state(cups, job["id"]) == JOB_HELD, "the job's state is %d at the end" % state(cups, job["id"]))

        asked = job_requests(cups)
        e2e.check(len(asked) == 1 and "Release-Job" in asked[0], "the print asked the service %r" % asked)

        # The next start asks nothing about the job and leaves it held.
        main = s.start_to_main(terminal=True)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly after its second start")
        e2e.check(state(cups, job["id"]) == JOB_HELD, "the next start left the job %d" % state(cups, job["id"]))
        e2e.check(job_requests(cups) == asked, "the next start asked about the job: %r" % job_requests(cups)[len(asked):])
        e2e.check(not notes(s), "a note left in TMP: %r" % notes(s))
        no_prompt(s, "the next start")


PARTS = {part: [lambda argv, part=part: run(argv, part)] for part in POLICIES}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
