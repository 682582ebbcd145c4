"""The session ends while a long report prints into a PDF file (a group of 90
print texts, Ctrl+Q, ten copies through the real print dialog): the end is
served between two pages, within its bound, as a cancelled print is. The
open job is dropped, an older file at the target stays as it was (without
one, no file comes), no working file of the job is left beside it, and the
six lists are written. SIGTERM and SIGHUP end with status 0; the display
lost during the report ends with status 1 and leaves no working file either.
(The window thread used to render every page before it served the end, and
a display lost left the job's working file beside the target for good.)"""

import glob
import os
import signal
import sys
import time

import e2e
from report_copies import COPIES_SPIN, press_print, report_dialog, set_spin
from report_order import print_text

TEXTS = 90
# Some 240 pages: far longer than the end's bound on any machine.
COPIES = 10
END_BOUND = e2e.END_WAIT
OLDER = b"%PDF-1.4\n% an older report the user keeps\n%%EOF\n"


def start_report(s, main, pdf):
    """Ctrl+Q, OK in the options, the copies in the print dialog, Drucken
    (and Ja when the dialog asks to overwrite the file there); returns once
    the job's working file is there beside the target."""
    printing = report_dialog(s, main, lambda dialog: set_spin(s, dialog, COPIES_SPIN, COPIES))
    before = s.windows(".")
    press_print(s, printing)
    if os.path.exists(pdf):
        question = s.wait_new_window(before, r"^Drucken")
        s.key("j", window=question)
    s.wait_no_window(r"^Drucken")
    e2e.wait_for("the report's working file beside %s" % pdf, lambda: glob.glob(pdf + ".~*"), timeout=60)


def end_session(s, how, label, bound):
    """Ends the session the way how names ("SIGTERM", "SIGHUP" or "display
    lost") and checks that the program ended within bound, by its own clean
    end, with status 0 (1 for the display lost). Returns the seconds taken."""
    t0 = time.monotonic()
    if how == "display lost":
        s.lose_display()
    else:
        s.app.send_signal(signal.SIGTERM if how == "SIGTERM" else signal.SIGHUP)
    e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, bound),
              "%s: the program still runs %.0f s after the end began" % (label, bound))
    took = time.monotonic() - t0
    rc = s.app.returncode
    out = s.app_output()
    e2e.check("without clean-up" not in out, "%s: the end overstayed its bound after %.1f s:\n%s"
              % (label, took, out[-2000:]))
    # A sanitizer's report would end the program with status 1 as well.
    e2e.check("Sanitizer" not in out and "runtime error" not in out, "%s: a sanitizer report:\n%s"
              % (label, out[-4000:]))
    expected = 1 if how == "display lost" else 0
    e2e.check(rc == expected, "%s: the program ended with %d, not %d" % (label, rc, expected))
    return took


def run(argv, how, older):
    label = "%s, %s" % (how, "over an older file" if older else "no file before")
    name = "report_end_%s_%s" % (how.replace(" ", "_"), "older" if older else "new")
    with e2e.Session(argv, name=name) as s:
        s.write_group("Lang", {"T%02d.w56" % i: print_text(i % 8) for i in range(1, TEXTS + 1)})
        # The print dialog proposes print.pdf in the home folder.
        user_home = os.path.join(s.tmp, "user")
        os.makedirs(user_home)
        pdf = os.path.join(user_home, "print.pdf")
        if older:
            e2e.write_bytes(pdf, OLDER)

        main = s.start_to_main(extra_env={"HOME": user_home})
        s.group_page(main)
        s.open_first_group(main, texts=TEXTS)
        e2e.check(not s.lists_written(), "%s: lists before the end: %r" % (label, s.lists_written()))
        start_report(s, main, pdf)
        s.screenshot("report")

        took = end_session(s, how, label, END_BOUND)
        left = sorted(os.path.basename(p) for p in glob.glob(os.path.join(user_home, "*.~*")))
        e2e.check(not left, "%s: left beside the target: %r" % (label, left))
        if older:
            e2e.check(e2e.read_bytes(pdf) == OLDER, "%s: the older file at the target changed" % label)
        else:
            e2e.check(not os.path.exists(pdf), "%s: a file came at the target" % label)
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
        e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % label)
        sys.stderr.write("%s: ended after %.1f s\n" % (label, took))


def scenario(argv):
    run(argv, "SIGTERM", older=True)
    run(argv, "SIGHUP", older=False)
    run(argv, "display lost", older=True)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
