"""The print programs dialog against a simulated printer whose program 6 is
"0 0 0 0 0" (a start, end and speed of 0 lie outside the dialog's ranges):
in the administrator mode, "Programme" opens the dialog and OK, with
nothing touched, sends the nine programs back exactly as read inside one
configuration transaction, and no failure box appears."""

import sys

import e2e
from saved_printers import administrator_mode, open_service_page, start_with_saved_printer

# The link "Programme" of the printer page's "Bedienteil" group.
PROGRAMME_LINK = (680, 197)
DIALOG = r"^Programme"

ENTER = "STATUS 0 50 " + e2e.SERVICE_WORD
LEAVE = "STATUS 0 60 " + e2e.SERVICE_WORD
PROGRAMS = ["PROG %d %s" % (n, "0 0 0 0 0" if n == 6 else "1 1 10 300 0") for n in range(9)]


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s, ["--set", "PROG 6=0 0 0 0 0"])
        e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))

        administrator_mode(s, main)
        open_service_page(s, main, log)
        e2e.wait_for("the programs read", lambda: "PROG 8" in s.lines_of(log), timeout=40)
        dialog = s.click_until_window(main, *PROGRAMME_LINK, DIALOG, "the programs dialog")
        s.screenshot("programs")

        # OK with nothing touched.
        sent_before = len(s.lines_of(log))
        before = s.windows(".")
        _x, _y, w, h = s.geometry(dialog)
        s.click(dialog, w // 2 - 60, h - 30)
        s.wait_no_window(DIALOG)
        e2e.wait_for("the write to end", lambda: LEAVE in s.lines_of(log)[sent_before:], timeout=40)
        lines = s.lines_of(log)[sent_before:]
        start = lines.index(ENTER)
        end = lines.index(LEAVE, start)
        e2e.check(start > 0 and lines[start - 1] == "ENABLE 0", "the printer was not disabled before the write")
        written = [l for l in lines[start + 1:end] if l != "STATUS 0"]
        e2e.check(written == PROGRAMS + ["KONFIG/M 0", "DT 1"],
                  "the programs did not go back as read: %r" % written)
        e2e.check(not [wid for wid in s.windows(e2e.MAIN_TITLE) if wid not in before],
                  "a message box appeared after the programs were written")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
