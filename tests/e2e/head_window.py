"""The print-head window from the service page's print-head page, against a
simulated printer whose head 1 has an open nozzle (number 5): the type
button of head 1 opens "Druckkopf [1]"; its head check sends HEADCHECK 1
inside the configuration state; its nozzle test sends DUESENCHECK for every
nozzle, cannot be closed with Escape while it runs, ends with a result box,
and its report, saved from the window, lists the open nozzle.

The printer is slow to answer INFO, so after the head check the page's poll
takes seconds to read the head again: the nozzle test, started at once,
comes first, and its report and the name it is saved under still carry the
head's type and identity."""

import re
import sys

import e2e
from saved_printers import (HEAD_SAVE_BUTTON, HEAD_SAVE_DIALOG, HEAD_TEST_START, HEAD_WINDOW, TYPE_BUTTON_HEAD1,
    close_and_end, heads_page, open_service_page, show_test_page, start_with_saved_printer)

# Places in the print-head window (its size is fixed: 438 x 530).
INFO_START = (58, 432)


ENTER = "STATUS 0 50 " + e2e.SERVICE_WORD
LEAVE = "STATUS 0 60 " + e2e.SERVICE_WORD


def in_config_state(lines):
    """The commands after the last entry into the configuration state up to
    its end (or the end of the log), the state queries left out."""
    start = max(i for i, l in enumerate(lines) if l == ENTER)
    end = next((i for i in range(start, len(lines)) if lines[i] == LEAVE), len(lines))
    return [l for l in lines[start + 1:end] if l != "STATUS 0"]


def scenario(argv):
    with e2e.Session(argv) as s:
        # 40 ms a byte: each INFO reply takes about half a second, and a poll
        # cycle reads nine of them before the heads.
        main, log = start_with_saved_printer(s, ["--nozzle", "5=21 0 1", "--slow", "INFO=40"])
        open_service_page(s, main, log)

        # The print-head page reads the heads; head 1's type button opens
        # the window for head 1 (pressed again while the page still reads).
        heads_page(s, main, log)
        head = s.click_until_window(main, *TYPE_BUTTON_HEAD1, HEAD_WINDOW, "the print-head window of head 1")
        e2e.check(s.geometry(head)[2:] == (438, 530), "the print-head window is not at its normal size")

        # Head check: HEADCHECK 1 inside the configuration state.
        # The window is locked while it reads the head: a click then is lost.
        s.click_until(head, *INFO_START, lambda: "HEADCHECK 1" in s.lines_of(log), "the head check", settle=3.0)
        e2e.wait_for("the configuration state left after the head check",
                     lambda: LEAVE in s.lines_of(log)[s.lines_of(log).index("HEADCHECK 1"):])
        e2e.check(in_config_state(s.lines_of(log)) == ["HEADCHECK 1"],
                  "the head check did not run alone inside the configuration state")

        # The Test page, once the window is unlocked again; the nozzle test
        # starts before the poll has read head 1 again.
        show_test_page(s, head)
        checked = len(s.lines_of(log))

        # Nozzle test; Escape meanwhile is refused.
        before = s.windows(".")
        s.click(head, *HEAD_TEST_START)
        e2e.wait_for("the nozzle test", lambda: any(l.startswith("DUESENCHECK 1 ") for l in s.lines_of(log)))
        s.key("Escape", window=head)
        box = s.wait_new_window(before, e2e.MAIN_TITLE, timeout=60)
        e2e.check(head in s.windows(HEAD_WINDOW), "Escape closed the print-head window during its nozzle test")
        s.screenshot("nozzle-result")
        lines = s.lines_of(log)
        checks = [l for l in lines if l.startswith("DUESENCHECK ")]
        expected = ["DUESENCHECK 1 %d %d %d" % (row, group, nozzle)
                    for row in (0, 1) for group in range(1, 17) for nozzle in range(1, 14)]
        e2e.check(checks == expected, "the nozzle test did not check the 416 nozzles in order: %r" % checks[:5])
        e2e.check(in_config_state(lines) == expected, "the nozzle test ran outside the configuration state")
        # Only the nozzle test's own read of the head: the poll had not got there.
        between = lines[lines.index("HEADCHECK 1"):lines.index(ENTER, checked)]
        e2e.check(between.count("HEAD 1") <= 1, "the poll read head 1 again before the nozzle test started")
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "more than one result box for a single open nozzle")

        # The report shown, saved from the window under the head's identity.
        dialog = s.click_until_window(head, *HEAD_SAVE_BUTTON, HEAD_SAVE_DIALOG, "the save dialog")
        s.file_dialog_ok(dialog)
        s.wait_no_window(HEAD_SAVE_DIALOG)
        report = s.path("TEST", "0100-0020-21.txt")
        s.wait_file(report, contains=b"ZEIT")
        with open(report, "rb") as f:
            data = f.read()
        text = data.decode("cp1252")
        e2e.check(data.count(b"\r\n") == data.count(b"\n"), "the report's lines do not end in CR LF")
        rows = text.split("\r\n")
        e2e.check(rows[0].startswith("Duese  ...  Resultat"), "the report has no header: %r" % rows[0])
        e2e.check(any(re.match(r"^5  \.{7}  UNTERBRUCH  \.+  0\.00  ", r) for r in rows),
                  "the open nozzle 5 is not in the report")
        e2e.check(sum(1 for r in rows if "  OK  ....." in r) == 415, "the report does not list 415 good nozzles")
        for line in ("DUESEN  ............  416", "OK  ................  415", "UNTERBRUECHE  ......  1",
                     "KURZSCHLUESSE  .....  0", "TYP  ...............  1 Farbe (Typ 21)",
                     "ID  ................  0100-0020-21"):
            e2e.check(line in rows, "the report's summary lacks %r" % line)

        close_and_end(s, main, head)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
