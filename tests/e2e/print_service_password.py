"""A print service on the network (the scenario's own scheduler, reached
over loopback TCP) whose policy wants the user's password to release a job.
The program is started from a terminal. Ctrl+Q, OK, "Drucken": the release
is refused, since the program gives no password, and nothing is asked on the
terminal; the print fails with a box, and the job is withdrawn from the
queue. The program ends, and its next start finds nothing left held and no
note in TMP. (The job used to stay held in the queue for good with no box,
the print counted as done; from a terminal, the hand-over waited there for
a password.)"""

import os
import sys

import e2e
from e2e import box_over, press_print, print_dialog

TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "files", "v14.w56")
JOB_HELD, JOB_CANCELED = 4, 7


def notes(s):
    tmp = s.path("TMP")
    return sorted(n for n in os.listdir(tmp) if n.endswith(".job")) if os.path.isdir(tmp) else []


def state(cups, job):
    return next(((j["attributes"].get("job-state") or [0])[0] for j in cups.jobs() if j["id"] == job), 0)


def no_prompt(s, label):
    """Nothing asked for a password, on the terminal nor anywhere else the
    program writes (the print service's library asks in the user's language)."""
    told = s.terminal_output().decode(errors="replace") + s.app_output()
    asked = [w for w in ("Password", "Passwort") if w in told]
    e2e.check(not asked, "%s: a password was asked: %r" % (label, told[-500:]))


def scenario(argv):
    with e2e.Session(argv) as s:
        cups = s.start_cups(policy="password", tcp=True)
        s.write_group("Kennwort", {"T1.w56": TEXT, "T2.w56": TEXT})
        main = s.start_to_main(terminal=True)
        s.group_page(main)
        s.open_first_group(main, texts=2)

        printing = print_dialog(s, main)
        before = s.windows(".")
        press_print(s, printing)
        s.wait_no_window(r"^Drucken")
        job = cups.wait_jobs(1)[0]
        box = e2e.wait_for("the print-failed box", lambda: box_over(s, main, before), timeout=e2e.SERVICE_BOX_WAIT)
        s.screenshot("password-box")
        # An error box (its icon red), not the one that tells a print
        # handed over whose release was not confirmed; its words are the
        # print tests' to check.
        px = s.pixels(box, 0, 0, 80, 80)
        red = sum(1 for i in range(0, len(px) - 2, 3) if px[i] > 150 and px[i + 1] < 100 and px[i + 2] < 100)
        e2e.check(red > 100, "the box is no error box (%d red pixels in its corner)" % red)
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
        no_prompt(s, "the print")
        e2e.wait_for("the job withdrawn", lambda: state(cups, job["id"]) == JOB_CANCELED)
        e2e.check(not notes(s), "a note left in TMP: %r" % notes(s))
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main],
                     timeout=30)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")

        # The next start: nothing of the print is left held, nor noted.
        main = s.start_to_main(terminal=True)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly after its second start")
        held = [j["id"] for j in cups.jobs() if state(cups, j["id"]) == JOB_HELD]
        e2e.check(not held, "jobs left held: %r" % held)
        e2e.check(not notes(s), "a note left in TMP: %r" % notes(s))
        no_prompt(s, "the next start")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
