"""A network printer that serves one connection at a time and refuses a
second one while the first is open (as many embedded printers do), slow to
store; each part also runs as "<part>_close" against one that takes a second
connection while the first is served and closes it at once:

- control: administrator mode, the printer page, "Einstellen", "Starten",
  the control panel's dialog and its OK; the printer stores the setting and
  answers "KONFIG/M 0" only after 4 s, where the program waits 3 s. The
  write fails and says so, but the printer still gets its restart
  ("RESET 0"), once, on a new connection it takes once it is done with the
  store: it ends at state 60, with no box saying that it waits in its PC
  state;
- download: a download whose first file takes 9 s to store, where the
  program waits 5 s for its verdict: the download fails, and the printer
  still gets "STATUS 0 60 <word>" and "ENABLE 1" on a new connection;
- end: the session ends (SIGTERM) while the printer stores the control
  panel's setting for 4.1 s: the restart still goes out, and the program
  ends with 0.
- backup: the session ends (SIGTERM) during the printer-settings backup,
  while the printer is 8 s late with KONFIG.SYS's data: it takes no new
  connection until it is done with the fetch, and "STATUS 0 60 <word>"
  still goes out on one then; the program ends with 0.

The program then ends cleanly."""

import sys

import e2e
import printer_way_back
import saved_printers

WORD = e2e.SERVICE_WORD
ONE_CONNECTION = ["--one-connection"]
CLOSES_SECOND = ["--connections", "close"]


def take_box(s, before, what):
    box = s.wait_new_window(before, e2e.MAIN_TITLE, timeout=30)
    s.screenshot(what)
    s.key("Return", window=box)
    s.wait_no_window_id(box)


def control_panel(argv, kind=ONE_CONNECTION, name="control"):
    with e2e.Session(argv, name="printer_way_back_one_connection_" + name) as s:
        main, sim, log = printer_way_back.service_page(s, "tcp", kind + ["--late", "KONFIG/M=4000"])
        before, stored_at = printer_way_back.control_panel_ok(s, main, log)

        def restarted():
            return "RESET 0" in s.lines_of(log)[stored_at:]

        ok = e2e.wait_for_quiet(restarted, 20)
        after = s.lines_of(log)[stored_at:]
        e2e.check(ok, "the printer never got its restart after the store: %r" % after)
        # The restart goes on a new connection, after the printer (which may
        # still be busy storing) has answered a state query there.
        commands = [line for line in after if line != "STATUS 0"]
        e2e.check(commands[:2] == ["KONFIG/M 0", "RESET 0"], "the way back after the store: %r" % after)
        # The write's own failure box, and no other: the engine polls the
        # printer again once its boxes are answered.
        take_box(s, before, "write-failed")
        polled = len(s.lines_of(log))
        e2e.wait_for("the page to poll the printer again", lambda: "PROG 8" in s.lines_of(log)[polled:], timeout=60)
        e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "a second box after the write's own")
        state = saved_printers.printer_state(sim)
        e2e.check(state[0] == 60, "the printer was left at %r: %r" % (state, s.lines_of(log)[stored_at:]))
        e2e.check(s.lines_of(log)[stored_at:].count("RESET 0") == 1, "restarts: %r" % s.lines_of(log)[stored_at:])
        saved_printers.leave_service_page(s, main)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


def download(argv, kind=ONE_CONNECTION, name="download"):
    with e2e.Session(argv, name="printer_way_back_one_connection_" + name) as s:
        main, sim, log, sent = saved_printers.start_download(s, "tcp", kind + ["--late", "DOWNLOADB.END=9000"])

        def given_back():
            lines = s.lines_of(log)[sent:]
            return len(lines) >= 2 and lines[-2:] == ["STATUS 0 60 " + WORD, "ENABLE 1"]

        saved_printers.download_given_back(s, main, sim, log, sent, given_back,
                                           "the printer to get its state and switch back", 90)


def end_while_storing(argv, kind=ONE_CONNECTION, name="end"):
    what = "control panel, one connection at a time, the end while the printer stores"
    with e2e.Session(argv, name="printer_way_back_one_connection_" + name) as s:
        main, sim, log = printer_way_back.service_page(s, "tcp", kind + ["--late", "KONFIG/M=4100"])
        printer_way_back.control_panel_ok(s, main, log)
        stopped_at = len(s.lines_of(log))
        printer_way_back.end_now(s, what)
        printer_way_back.check_given_back(s, sim, log, stopped_at, "RESET 0", what)


def backup_while_fetching(argv, kind=ONE_CONNECTION, name="backup"):
    printer_way_back.backup(argv, "tcp", kind, "printer_way_back_one_connection_" + name)


def closing(step, name):
    return lambda argv: step(argv, CLOSES_SECOND, name)


PARTS = {
    "control": [control_panel],
    "download": [download],
    "end": [end_while_storing],
    "backup": [backup_while_fetching],
    "control_close": [closing(control_panel, "control_close")],
    "download_close": [closing(download, "download_close")],
    "end_close": [closing(end_while_storing, "end_close")],
    "backup_close": [closing(backup_while_fetching, "backup_close")],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
