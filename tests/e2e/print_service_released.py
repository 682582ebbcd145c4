"""A site's released printing: the queue's policy lets only its operator
release a held job, while its owner may still withdraw one (the scenario's
own scheduler). Ctrl+Q, OK, "Drucken": the report goes to the queue and
waits there, held by the queue's rule, for the operator. No box says that
the print failed, and the program does not withdraw the job, neither as the
print ends nor at its next start. (The print used to end with "Drucken
fehlgeschlagen." and its job withdrawn.)"""

import os
import sys

import e2e
from e2e import box_over, press_print, print_dialog

TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "files", "v14.w56")
JOB_HELD = 4


def notes(s):
    tmp = s.path("TMP")
    return sorted(n for n in os.listdir(tmp) if n.endswith(".job")) if os.path.isdir(tmp) else []


def state(cups, job):
    return next(((j["attributes"].get("job-state") or [0])[0] for j in cups.jobs() if j["id"] == job), 0)


def scenario(argv):
    with e2e.Session(argv) as s:
        cups = s.start_cups(policy="released")
        s.write_group("Freigabe", {"T1.w56": TEXT, "T2.w56": TEXT})
        main = s.start_to_main()
        s.group_page(main)
        s.open_first_group(main, texts=2)

        printing = print_dialog(s, main)
        before = s.windows(".")
        press_print(s, printing)
        s.wait_no_window(r"^Drucken")
        job = cups.wait_jobs(1)[0]
        # The print command has ended once the next one opens its options;
        # a box it ends with comes before that.
        s.key_until("ctrl+q", main, lambda: box_over(s, main, before) or s.windows(r"^Rapport drucken"),
                    "the box or the next report's options", timeout=e2e.SERVICE_BOX_WAIT)
        box = box_over(s, main, before)
        if box:
            s.screenshot("released-box")
        e2e.check(not box, "a box came over the handed-over print")
        options = s.wait_window(r"^Rapport drucken")
        s.key("Escape", window=options)
        s.wait_no_window(r"^Rapport drucken")
        e2e.check(state(cups, job["id"]) == JOB_HELD, "the job's state is %d, not held" % state(cups, job["id"]))
        e2e.check(not notes(s), "a note for the next start to withdraw the job: %r" % notes(s))
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")

        # The next start leaves the job to the queue.
        main = s.start_to_main()
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly after its second start")
        e2e.check(state(cups, job["id"]) == JOB_HELD, "the next start left the job %d" % state(cups, job["id"]))


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
