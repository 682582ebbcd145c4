"""A group download to a printer that prints (state 60, switched on), over
the network and over a serial line. The printer is busy with the deletion
the download begins with and answers it 2.5 s late, within the 5 s it has
for it; the session ends (SIGTERM) just after the deletion was sent. The
printer still gets the download's closing state and its switch back, each
answered: it ends at state 60, switched on as before, not left switched off
or in its PC state. The program ends with 0, the six lists written."""

import os
import re
import signal
import subprocess
import sys
import time

import e2e
import editor_saved_group
import group_download
import saved_printers
from setting_printer_away import tell_printer

# The deletion's reply comes this late; the printer has 5 s for it.
DELETE_LATE_MS = 2500
# The end begins this long after the deletion was sent.
END_AFTER_DELETE = 0.3
# The deletion's reply, the two closing commands and the end's own steps
# (more on a busy machine under the sanitizers); the link's bound for all
# waits of a stop is 10 s.
END_BOUND = 20.0


def start_serial_sim(s, args, log):
    """A simulated printer on a pseudo-terminal, as COM1 of the data root;
    returns the process."""
    cmd = [s.sim_path, "--word", e2e.SERVICE_WORD] + list(args) + ["--log", log]
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    s._procs.append(p)
    line = p.stdout.readline().decode().strip()
    m = re.match(r"^PTY (.+)$", line)
    if not m:
        raise e2e.ScenarioFailed("the simulated printer did not start: %r" % line)
    s.sims.append(p)
    os.makedirs(s.path("PORTS"), exist_ok=True)
    os.symlink(m.group(1), s.path("PORTS", "COM1"))
    return p


def printer_state(sim):
    """(state code, switch) of the simulated printer."""
    sim.stdin.write(b"state\n")
    sim.stdin.flush()
    answer = sim.stdout.readline().decode().strip()
    m = re.match(r"^STATE (-?\d+) (-?\d+)$", answer)
    e2e.check(m is not None, "the printer answered %r to its state" % answer)
    return int(m.group(1)), int(m.group(2))


def download_to_saved_printer(s, main):
    """The group opened, the printer page's "Speichern" mode, the row marked
    and the group its target (as the group download scenario does)."""
    s.group_page(main)
    s.open_first_group(main, texts=2)
    s.show_page(main, s.PRINTER_BUTTON, "the printer page")
    s.click_until(main, *group_download.SPEICHERN, lambda: len(group_download.row_cells(s, main)) == 4,
                  "the printer page's Speichern mode")
    s.click_until(main, *group_download.MARK, lambda: group_download.ticked(s, main), "the printer's row marked")
    cells = e2e.wait_for("the row's four cells",
                         lambda: (lambda c: c if len(c) == 4 else None)(group_download.row_cells(s, main)))
    target = cells[3]
    empty_target = group_download.cell_text(s, main, target)
    menu = s.popup_after(lambda: s.click(main, target[0] + 40, 154), window=main)
    for _ in range(6):
        s.key("Down", window=menu)
    s.key("Return", window=menu)
    s.wait_no_window_id(menu)
    e2e.wait_for("the group as the row's target", lambda: group_download.cell_text(s, main, target) != empty_target)


def start_download(s, transport, sim_args, extra_env=None):
    """The program with a saved group and the printer on `transport`; the
    group's download started to the printer's row. Returns (main window,
    printer, its log, the log's length when the download was started).
    extra_env: more environment for the program (a session manager's)."""
    log = os.path.join(s.tmp, "printer.log")
    args = ["--state", "60", "--enable", "1"] + list(sim_args)
    os.makedirs(s.path("CONFIG"))
    if transport == "tcp":
        sim, port = s.start_sim(log=log, args=args)
        settings = saved_printers.settings_file(port)
    else:
        sim = start_serial_sim(s, args, log)
        settings = saved_printers.settings_file(54321, network=False, serial=True)
    with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
        f.write(settings)
    s.write_group("Zwei", dict(zip(("A.w56", "B.w56"), editor_saved_group.TEXTS)))

    s.start_app(extra_env=extra_env)
    main = s.wait_window(e2e.MAIN_TITLE)
    e2e.wait_for("the printer to be polled", lambda: "ENABLE" in s.lines_of(log))
    download_to_saved_printer(s, main)
    sent = len(s.lines_of(log))
    saved_printers.start_button(s, main)
    return main, sim, log, sent


def end_after(s, how_long_bound, what, meanwhile=None):
    """SIGTERM; the end within the bound, with 0, no fault and the lists.
    meanwhile(t0), when given, runs right after the signal (t0: its time)."""
    t0 = time.monotonic()
    s.app.send_signal(signal.SIGTERM)
    if meanwhile:
        meanwhile(t0)
    ended = e2e.wait_for_quiet(lambda: s.app.poll() is not None, how_long_bound)
    took = time.monotonic() - t0
    sys.stderr.write("%s: the program ended %.1f s after SIGTERM\n" % (what, took))
    e2e.check(ended, "%s: the program still runs %.0f s after SIGTERM" % (what, how_long_bound))
    s.check_no_fault()
    e2e.check(s.app.returncode == 0, "%s: the program ended with %d" % (what, s.app.returncode))
    out = s.app_output()
    e2e.check("without clean-up" not in out, "%s: the end overstayed its bound:\n%s" % (what, out[-2000:]))
    e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (what, s.lists_written()))
    return took


def wait_for_delete(s, log, sent):
    return e2e.wait_for("the download's first deletion",
                        lambda: any(l.startswith("DEL ") for l in s.lines_of(log)[sent:]), timeout=60)


def run_late(argv, transport):
    what = "late deletion, " + transport
    with e2e.Session(argv, name="printer_slow_at_end_" + transport) as s:
        _main, sim, log, sent = start_download(s, transport, ["--late", "DEL=%d" % DELETE_LATE_MS])
        wait_for_delete(s, log, sent)
        deleted = time.monotonic()
        e2e.wait_for("%.1f s after the deletion" % END_AFTER_DELETE,
                     lambda: time.monotonic() - deleted >= END_AFTER_DELETE)
        end_after(s, END_BOUND, what)
        lines = s.lines_of(log)[sent:]
        first = next(i for i, l in enumerate(lines) if l.startswith("DEL "))
        after = lines[first + 1:]
        e2e.check("STATUS 0 60 " + e2e.SERVICE_WORD in after and "ENABLE 1" in after,
                  "%s: the printer got after the deletion only %r" % (what, after))
        state = printer_state(sim)
        e2e.check(state == (60, 1), "%s: the printer was left at state %d, switch %d" % ((what,) + state))


def scenario(argv):
    run_late(argv, "tcp")
    run_late(argv, "serial")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
