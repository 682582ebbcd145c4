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
import sys

import e2e
from e2e import end_session, print_text, start_report

TEXTS = 90
END_BOUND = e2e.END_WAIT
OLDER = b"%PDF-1.4\n% an older report the user keeps\n%%EOF\n"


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
