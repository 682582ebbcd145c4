"""Each printer job that takes the printer out of its state gives it back
when the session ends (SIGTERM) in the middle of the job, over the network
and over a serial line, the printer printing (state 60) before:

- control: the service page's control-panel write, while the printer stores
  it ("KONFIG/M 0" answered 2.5 s late, within its 3 s): the restart that
  ends the write still goes out; also when the printer answers the store
  only after 4.1 s, past its bound: a printer that is slow is not gone;
- backup: the printer-settings backup while it fetches KONFIG.SYS (its data
  sent late): the cut fetch gives up the network connection, and a new one
  carries the closing state;
- editor: the configuration editor's load ("EDIT KONFIG.SYS" in the
  console) in its wait for the printer's PC state, which the printer takes
  its time to reach.

The program ends with 0, and the printer ends at state 60."""

import os
import sys
import time

import e2e
import saved_printers

WORD = e2e.SERVICE_WORD
# The control-panel button ("...") of the service page's printer part, and
# the control-panel dialog with its OK.
CONTROL_PANEL_BUTTON = (756, 158)
CONTROL_PANEL_DIALOG = r"^Bedienteil"
DIALOG_OK = (110, 114)
# The printer part's "Sichern" link (the printer-settings backup).
BACKUP_LINK = (646, 390)
# The command under way, the way back with one new connection, and the
# end's own steps, on a busy machine under the sanitizers.
END_BOUND = 25.0
# How long the printer's log may take to show the last lines it got.
LOG_WAIT = 10.0


def end_now(s, what):
    t0 = time.monotonic()
    s.app.send_signal(15)
    ended = e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND)
    sys.stderr.write("%s: the program ended %.1f s after SIGTERM\n" % (what, time.monotonic() - t0))
    e2e.check(ended, "%s: the program still runs %.0f s after SIGTERM" % (what, END_BOUND))
    s.check_no_fault()
    e2e.check(s.app.returncode == 0, "%s: the program ended with %d" % (what, s.app.returncode))


def check_given_back(s, sim, log, stopped_at, closing, what):
    """The printer got `closing` after the end's start and is at state 60."""
    ok = e2e.wait_for_quiet(lambda: closing in s.lines_of(log)[stopped_at:], LOG_WAIT)
    after = s.lines_of(log)[stopped_at:]
    e2e.check(ok, "%s: the printer never got %r after the end's start: %r" % (what, closing, after))
    state = saved_printers.printer_state(sim)[0]
    e2e.check(state == 60, "%s: the printer was left at state %d: %r" % (what, state, after))


def service_page(s, transport, sim_args, service=False):
    main, sim, log = saved_printers.start_with_printer_on(s, transport, sim_args)
    e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))
    if service:
        saved_printers.service_mode(s, main)
    else:
        saved_printers.administrator_mode(s, main)
    saved_printers.open_service_page(s, main, log)
    e2e.wait_for("the page's first poll", lambda: "PROG 8" in s.lines_of(log), timeout=60)
    return main, sim, log


def control_panel_ok(s, main, log):
    """The service page's control-panel dialog opened and its OK clicked, until
    the printer has the store. Returns the windows there were before the OK
    and the store's place in the printer's log."""
    dialog = s.click_until_window(main, *CONTROL_PANEL_BUTTON, CONTROL_PANEL_DIALOG, "the control-panel dialog")
    before = s.windows(".")
    s.click(dialog, *DIALOG_OK)
    e2e.wait_for("the store at the printer", lambda: "KONFIG/M 0" in s.lines_of(log), timeout=30)
    return before, s.lines_of(log).index("KONFIG/M 0")


SETTING_FAILED = "Einstellung konnte nicht auf den Drucker übertragen werden."
LEFT_OUT = "Der Drucker wartet im PC-Zustand."


def setting_box_alone(s, main, sim, log, before, stored_at, box_wait, after_store):
    """After a control-panel OK whose store the printer did not answer in
    time: the setting's failure box opens, and not the one that says the
    printer waits in its PC state. after_store(lines), with the printer's
    log from the store on, runs while the box is open. Once the box is
    closed the page polls the printer again and no other box opens; the
    printer got one restart and is at state 60, and the program ends
    cleanly."""
    box = e2e.wait_for("the setting's box", lambda: e2e.box_over(s, main, before), timeout=box_wait)
    s.ready(box)
    s.screenshot("box")
    text = s.box_text(box)
    e2e.check(SETTING_FAILED in text and LEFT_OUT not in text, "the box says %r" % text)
    after_store(s.lines_of(log)[stored_at:])
    s.key("Return", window=box)
    s.wait_no_window_id(box)

    # The engine polls the printer again once its boxes are answered; by
    # then a box that says it waits in its PC state would be open.
    polled = len(s.lines_of(log))
    e2e.wait_for("the page to poll the printer again", lambda: "PROG 8" in s.lines_of(log)[polled:], timeout=60)
    s.sync(main)
    e2e.check(s.windows(e2e.MAIN_TITLE) == [main], "a second box after the setting's own")
    after = s.lines_of(log)[stored_at:]
    e2e.check(after.count("RESET 0") == 1, "restarts: %r" % after)
    state = e2e.wait_for("the printer at state 60 after its restart",
                         lambda: (lambda st: st if st[0] == 60 else None)(saved_printers.printer_state(sim)),
                         timeout=20, interval=0.5)
    e2e.check(state[0] == 60, "the printer was left at %r: %r" % (state, after))
    saved_printers.leave_service_page(s, main)
    e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


def control_panel(argv, transport, late_ms=2500):
    what = "control panel, " + transport + ", the store answered after %d ms" % late_ms
    name = "printer_way_back_control_" + transport + ("" if late_ms == 2500 else "_%d" % late_ms)
    with e2e.Session(argv, name=name) as s:
        main, sim, log = service_page(s, transport, ["--late", "KONFIG/M=%d" % late_ms])
        control_panel_ok(s, main, log)
        stopped_at = len(s.lines_of(log))
        end_now(s, what)
        check_given_back(s, sim, log, stopped_at, "RESET 0", what)


def backup(argv, transport, sim_args=(), name=None):
    what = "backup, " + transport + ("" if not sim_args else ", " + " ".join(sim_args))
    with e2e.Session(argv, name=name or "printer_way_back_backup_" + transport) as s:
        konfig = os.path.join(s.tmp, "KONFIG.SYS")
        with open(konfig, "wb") as f:
            f.write(b"[KONFIG]\r\nKOPF=2\r\n" * 50)
        # The printer holds no other file: its data is the only one sent.
        fetch = "UPLOADB" if transport == "tcp" else "UPLOADS"
        main, sim, log = service_page(s, transport, list(sim_args) + ["--file", "SYSTEM\\KONFIG.SYS=" + konfig,
                                                                      "--late", fetch + ".DATA=8000"])
        before = s.windows(".")
        s.click(main, *BACKUP_LINK)
        dialog = s.wait_new_window(before, ".")
        # "Speichern" with the name offered, in SERVICE.
        s.file_dialog_ok(dialog)
        e2e.wait_for("the fetch of KONFIG.SYS", lambda: any(l.startswith(fetch + " SYSTEM\\KONFIG.SYS")
                                                            for l in s.lines_of(log)), timeout=30)
        stopped_at = len(s.lines_of(log))
        end_now(s, what)
        check_given_back(s, sim, log, stopped_at, "STATUS 0 60 " + WORD, what)


def editor(argv, transport):
    what = "editor, " + transport
    with e2e.Session(argv, name="printer_way_back_editor_" + transport) as s:
        main, sim, log = service_page(s, transport, ["--state-switch", "30000"], service=True)
        saved_printers.open_console(s, main)
        sent = len(s.lines_of(log))
        saved_printers.console_command(s, main, "EDIT KONFIG.SYS")

        def waiting():
            lines = s.lines_of(log)[sent:]
            if "STATUS 0 50 " + WORD not in lines:
                return False
            return lines[lines.index("STATUS 0 50 " + WORD):].count("STATUS 0") >= 2

        e2e.wait_for("the editor's wait for the PC state", waiting, timeout=30)
        stopped_at = len(s.lines_of(log))
        end_now(s, what)
        check_given_back(s, sim, log, stopped_at, "STATUS 0 60 " + WORD, what)


PARTS = {
    "control_tcp": [lambda argv: control_panel(argv, "tcp")],
    "control_serial": [lambda argv: control_panel(argv, "serial")],
    "control_late_tcp": [lambda argv: control_panel(argv, "tcp", 4100)],
    "control_late_serial": [lambda argv: control_panel(argv, "serial", 4100)],
    "backup_tcp": [lambda argv: backup(argv, "tcp")],
    "editor_tcp": [lambda argv: editor(argv, "tcp")],
    "editor_serial": [lambda argv: editor(argv, "serial")],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
