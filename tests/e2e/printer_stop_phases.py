"""A group download of two texts to a printer that prints (state 60,
switched on), over the network and over a serial line, ended by SIGTERM (and
once by a logout) in each phase of its work, the printer answering every
command late but well within the command's own time-out:

- in the deletions of the idents above the group (a 96-text printer), each
  deletion answered 0.2 s late;
- at the first text's files, each file's verdict 2.5 s late (the transfer's
  time-out is 5 s);
- in the wait for the printer's PC state, which the printer takes its time
  to reach, each state answered 0.6 s late.

Nothing more of the download's work goes after the command under way; the
printer then gets the download's closing state and its switch back and ends
at state 60, switched on. The program ends with 0."""

import sys
import time

import e2e
import saved_printers

WORD = e2e.SERVICE_WORD
CLOSING = ["STATUS 0 60 " + WORD, "ENABLE 1"]
# The command under way, the two closing ones and the end's own steps, on a
# busy machine under the sanitizers.
END_BOUND = 20.0


def phases(transport):
    """{phase: (printer arguments, the end comes once the printer's log
    after the download's start satisfies this)}."""
    transfer = "DOWNLOADB" if transport == "tcp" else "DOWNLOADS"
    verdict = "DOWNLOADB.END" if transport == "tcp" else "DOWNLOADS.DATA"

    def seen(prefix, n=1):
        return lambda lines: sum(1 for l in lines if l.startswith(prefix)) >= n

    def waiting(lines):
        # Two queries into the wait that follows the change to state 50.
        if "STATUS 0 50 " + WORD not in lines:
            return False
        return lines[lines.index("STATUS 0 50 " + WORD):].count("STATUS 0") >= 2

    return {
        "deletions": (["--maxdt", "96", "--late-each", "DEL=200"], seen("DEL DATA0\\DT005.CRC")),
        "files": (["--late-each", verdict + "=2500"], seen(transfer + " DATA0\\DT001.")),
        "state": (["--late-each", "STATUS=600", "--state-switch", "30000"], waiting),
    }


def check_closing(s, sim, log, stopped_at, what):
    after = s.lines_of(log)[stopped_at:]
    e2e.check(after[-2:] == CLOSING, "%s: the printer got after the end's start %r" % (what, after))
    # At most the line the download was sending as the end came.
    e2e.check(len(after) <= 3, "%s: the download's work went on after the end: %r" % (what, after))
    state = saved_printers.printer_state(sim)
    e2e.check(state == (60, 1), "%s: the printer was left at state %d, switch %d" % ((what,) + state))


def run_term(argv, transport, phase):
    what = "%s, %s" % (phase, transport)
    args, ready = phases(transport)[phase]
    with e2e.Session(argv, name="printer_stop_phases_%s_%s" % (transport, phase)) as s:
        _main, sim, log, sent = saved_printers.start_download(s, transport, args)
        e2e.wait_for("the download in its phase: " + phase, lambda: ready(s.lines_of(log)[sent:]), timeout=90)
        stopped_at = len(s.lines_of(log))
        saved_printers.end_after(s, END_BOUND, what)
        check_closing(s, sim, log, stopped_at, what)


def run_logout(argv, transport, phase):
    what = "logout, %s, %s" % (phase, transport)
    args, ready = phases(transport)[phase]
    with e2e.Session(argv, name="printer_stop_phases_logout") as s, e2e.XsmpManager(s) as sm:
        _main, sim, log, sent = saved_printers.start_download(s, transport, args, extra_env=sm.env)
        e2e.wait_for("the download in its phase: " + phase, lambda: ready(s.lines_of(log)[sent:]), timeout=90)
        sm.wait_line(r"^REGISTER \S+$", "the program to register with the session manager")
        stopped_at = len(s.lines_of(log))
        t0 = time.monotonic()
        sm.send("logout")
        rc = s.wait_app_exit(timeout=END_BOUND)
        sys.stderr.write("%s: the program ended %.1f s after the logout\n" % (what, time.monotonic() - t0))
        s.check_no_fault()
        e2e.check(rc == 0, "%s: the program ended with %d" % (what, rc))
        check_closing(s, sim, log, stopped_at, what)


PARTS = {
    "tcp": [lambda argv, p=p: run_term(argv, "tcp", p) for p in ("deletions", "files", "state")],
    "serial": [lambda argv, p=p: run_term(argv, "serial", p) for p in ("deletions", "files", "state")],
    "logout": [lambda argv: run_logout(argv, "tcp", "deletions")],
}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
