"""The session ends while a report of some thirteen pages prints to a
printer queue (the scenario's own CUPS scheduler, the print dialog's default
printer): nothing of the job cut off reaches the queue, neither the pages
painted so far nor a blank one; a whole copy printed before stays the only
job, with all its pages. The end comes with SIGTERM in the middle of the
job's pages and ends with status 0, the lists written, and no working file
of the job left. (The pages painted so far went to the queue as a job of
their own.)"""

import glob
import os
import sys

import e2e
from e2e import end_session, pdf_pages, press_print, print_dialog, print_text

TEXTS = 48
PRINT_WAIT = 240


def painted_pages(path):
    """The pages a PDF being painted holds so far; None once it is whole or
    gone."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if not data.startswith(b"%PDF-") or data.rstrip().endswith(b"%%EOF"):
        return None
    return data.count(b"/Type /Page\n")


def scenario(argv):
    label = "SIGTERM in a queue's job"
    with e2e.Session(argv) as s:
        cups = s.start_cups()
        s.write_group("Lang", {"T%02d.w56" % i: print_text(i % 8) for i in range(1, TEXTS + 1)})
        # Wherever the job's pages are painted before they go to the queue:
        # the data root's TMP, or the print system's temporary folder.
        spool = os.path.join(s.tmp, "print-tmp")
        os.makedirs(spool)
        main = s.start_to_main(extra_env={"TMPDIR": spool})
        s.group_page(main)
        s.open_first_group(main, texts=TEXTS)

        def being_painted():
            for path in glob.glob(s.path("TMP", "*")) + glob.glob(os.path.join(spool, "*")):
                pages = painted_pages(path)
                if pages:
                    return path, pages
            return None

        def print_once():
            press_print(s, print_dialog(s, main))
            s.wait_no_window(r"^Drucken")

        # A whole copy first: it reaches the queue with every page. Some
        # fourteen pages take their time on a busy machine.
        print_once()
        whole = cups.wait_jobs(1, timeout=PRINT_WAIT)[0]
        pages = pdf_pages(whole["document"])
        e2e.check(pages >= 10, "the report has %d pages" % pages)
        e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=60)

        # The next copy ends with the session, some of its pages painted.
        print_once()
        path, painted = e2e.wait_for("the job's pages being painted", being_painted, timeout=PRINT_WAIT)
        took = end_session(s, "SIGTERM", label, e2e.END_WAIT)
        s.screenshot("ended")
        # The program has ended: whatever it handed over, the scheduler has.
        listed = cups.run("lpstat", "-W", "all", "-o", cups.queue).stdout.decode(errors="replace")
        jobs = cups.jobs()
        e2e.check([j["id"] for j in jobs] == [whole["id"]] and len(listed.strip().splitlines()) == 1,
                  "%s: the queue holds %r (%s)" % (label, [(j["name"], pdf_pages(j["document"])) for j in jobs],
                                                   listed.strip()))
        e2e.check(pdf_pages(whole["document"]) == pages, "%s: the whole copy changed" % label)
        left = [os.path.basename(p) for p in glob.glob(s.path("TMP", "Druck-*"))]
        e2e.check(not left, "%s: working files left: %r" % (label, left))
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
        sys.stderr.write("%s: %d of %d pages painted in %s, ended after %.1f s\n"
                         % (label, painted, pages, os.path.basename(path), took))


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
