"""An impatient user while a long report (Ctrl+Q) prints to a printer queue
(the scenario's own CUPS scheduler, the print dialog's default printer):
Ctrl+Q and Ctrl+P again, a click on a page button and a close of the main
window, all while the pages are painted. None of it acts, then or after the
report: no options window or print dialog opens, the page stays, the
program runs on, and the progress panel stays up until the last copy is in
the queue. The queue gets the report's copies and nothing else. (Ctrl+Q
opened the options window over the running report and a second report ran
inside the first; when it ended, the panel closed and the window took
clicks and a close while the first still printed.)"""

import glob
import os
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")
TEXTS = 90
# Four copies, each a job of its own: long enough on any machine for all
# that is done meanwhile, and the panel's end tells whether the last one
# went out before it.
COPIES = 4
PRINT_WAIT = 300
YELLOW = (255, 255, 0)
# Inside the print dialog, in its own pixels: its "Einstellungen >>"
# button, the copies once the settings are open, and "Drucken".
SETTINGS_BUTTON = (77, 159)
COPIES_SPIN = (436, 223)
SECOND_REPORT = r"^Rapport drucken|^Drucken"


def start_report(s, main):
    """Ctrl+Q, OK in the options, the copies in the print dialog, Drucken."""
    options = s.key_until_window("ctrl+q", main, r"^Rapport drucken", "the report's options")
    _x, _y, _w, h = s.geometry(options)
    s.click(options, 48, h - 29)  # OK, left in the bottom row
    s.wait_no_window(r"^Rapport drucken")
    printing = s.wait_window(r"^Drucken")
    s.click_until(printing, *SETTINGS_BUTTON, lambda: s.geometry(printing)[3] > 300, "the print dialog's settings")
    s.click(printing, *COPIES_SPIN)
    s.key("ctrl+a", window=printing)
    s.type_text(str(COPIES), window=printing)
    _x, _y, w, h = s.geometry(printing)
    s.click(printing, w - 151, h - 24)
    s.wait_no_window(r"^Drucken")


def scenario(argv):
    with e2e.Session(argv) as s:
        cups = s.start_cups()
        s.write_group("Lang", {"T%02d.w56" % i: TEXT for i in range(1, TEXTS + 1)})
        main = s.start_to_main()
        s.group_page(main)
        s.open_first_group(main, texts=TEXTS)

        def panel():
            for w in s.windows("."):
                try:
                    if w != main and s.pixel(w, 4, 4) == YELLOW:
                        return w
                except e2e.ScenarioFailed:
                    pass  # a window that closed meanwhile
            return None

        start_report(s, main)
        shown = e2e.wait_for("the report's pages being painted",
                             lambda: glob.glob(s.path("TMP", "Druck-*.pdf")) and panel(), timeout=PRINT_WAIT)
        e2e.check(len(cups.jobs()) < COPIES, "every copy went out before anything was tried: the report is too short")

        # The impatient user, all while the copies are painted.
        s.key("ctrl+q", window=main)
        s.key("ctrl+p", window=main)
        s.click(main, *s.PRINTER_BUTTON)
        s.close_window(main)
        s.sync(main)
        e2e.check(len(cups.jobs()) < COPIES, "every copy went out before all was tried: the report is too short")
        e2e.check(not s.windows(SECOND_REPORT), "a second report opened inside the running one: %r"
                  % [s.title(w) for w in s.windows(SECOND_REPORT)])
        e2e.check(s.app.poll() is None, "the main window closed while the report printed")
        s.screenshot("during")

        # The panel goes only once the last copy is in the queue.
        # Known by its window from now on: a look at its pixels can miss it
        # while it is still up (a window over it, a repaint).
        e2e.wait_for("the report's progress panel to close", lambda: not s.viewable(shown), timeout=PRINT_WAIT)
        went = len(cups.jobs())
        e2e.check(went == COPIES, "the progress panel closed with %d of %d copies in the queue" % (went, COPIES))
        # Nothing waited to act after the report.
        e2e.check(not e2e.wait_for_quiet(lambda: s.windows(SECOND_REPORT) or s.app.poll() is not None, 3.0),
                  "after the report: %r, the program %s" % ([s.title(w) for w in s.windows(SECOND_REPORT)],
                                                             "ended" if s.app.poll() is not None else "runs"))
        s.sync(main)
        e2e.check(not s.page_shown(main, s.PRINTER_BUTTON), "a click during the report switched the page")
        jobs = cups.wait_jobs(COPIES)
        e2e.check([j["name"] for j in jobs] == ["Lang"] * COPIES, "the queue holds %r" % [j["name"] for j in jobs])

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
