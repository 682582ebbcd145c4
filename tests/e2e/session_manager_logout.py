"""The desktop's session manager (XSMP) ends the session while the program
waits in a modal window with an unsaved group open, or in the printer search
wizard of a first start: the program ends as for SIGTERM, without a question
and without cancelling the logout, saves the printer lists and settings,
leaves the unsaved group alone and releases the data root. A checkpoint save
of the session leaves it running.

The session manager is a small one of the tests' own (xsmp_manager): it
prints every message it gets from the program, so the scenario sees whether
the program asked to interact or cancelled the shutdown."""

import os
import re
import subprocess
import sys

import e2e

LISTS = ("Rivezu50_0.ini", "Rivezu50_1.ini", "Rivezu50_2.ini")
# The session manager ends by itself after this long, whatever happens here.
MANAGER_BOUND = 100


class XsmpManager:
    """The tests' session manager, fed commands on its standard input; its
    events go to a log file that the scenario polls."""

    def __init__(self, session, args=()):
        build_tests = os.path.dirname(os.path.dirname(session.sim_path))
        self.path = os.environ.get("RIVEZU50_XSMP_MANAGER") or os.path.join(build_tests, "session_manager",
                                                                             "xsmp_manager")
        if not os.access(self.path, os.X_OK):
            raise e2e.ScenarioFailed("no session manager at %s" % self.path)
        self.session = session
        self.log = os.path.join(session.tmp, "xsmp_manager.log")
        # Neither the manager nor the program reads the user's ICE
        # authority file: the manager lets in whoever reaches its sockets.
        self.env = {"ICEAUTHORITY": os.path.join(session.tmp, "iceauthority")}
        self.args = list(args)
        self.process = None

    def __enter__(self):
        with open(self.log, "wb") as out:
            self.process = subprocess.Popen([self.path, "--timeout", str(MANAGER_BOUND), *self.args],
                                            stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT,
                                            env=dict(os.environ, **self.env), cwd=self.session.tmp)
        first = self.wait_line(r"^SESSION_MANAGER (\S+)$", "the session manager's address")
        self.env["SESSION_MANAGER"] = first.group(1)
        return self

    def __exit__(self, *exc):
        if exc[0] is not None:
            sys.stderr.write("--- session manager ---\n%s\n" % "\n".join(self.lines()))
        p = self.process
        e2e.Session._kill(p)
        p.stdin.close()
        return False

    def lines(self):
        with open(self.log, "r", errors="replace") as f:
            return f.read().splitlines()

    def wait_line(self, pattern, what, timeout=e2e.DEFAULT_WAIT):
        def found():
            if self.process.poll() is not None and not any(re.match(pattern, x) for x in self.lines()):
                raise e2e.ScenarioFailed("the session manager ended (%s) before %s: %r" % (
                    self.process.returncode, what, self.lines()))
            return next((m for m in (re.match(pattern, x) for x in self.lines()) if m), None)
        return e2e.wait_for(what, found, timeout)

    def send(self, command):
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()


def start(s, sm):
    """Starts the program in the manager's session; returns the main window
    once the program has registered there."""
    s.start_app(extra_env=sm.env)
    main = s.wait_window(e2e.MAIN_TITLE)
    sm.wait_line(r"^REGISTER \S+$", "the program to register with the session manager")
    return main


def check_lists_untouched(s):
    for name in LISTS:
        e2e.check(not os.path.exists(s.path("CONFIG", name)), name + " exists before the session ended")


def logout_and_check(s, sm, label):
    sm.send("logout")
    rc = s.wait_app_exit(timeout=e2e.END_WAIT)
    e2e.check(rc == 0, "%s: the program ended with %d" % (label, rc))
    for name in LISTS:
        e2e.check(os.path.isfile(s.path("CONFIG", name)), "%s: %s was not saved" % (label, name))
    e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % label)
    groups = [f for _b, _d, fs in os.walk(s.path("GROUPS")) for f in fs]
    e2e.check(not groups, "%s: the unsaved group was written: %r" % (label, groups))
    # The program said goodbye to the manager; the manager then ends.
    sm.wait_line(r"^ALL_GONE$", "the program to leave the session")
    seen = sm.lines()
    e2e.check(any(re.match(r"^SAVE_YOURSELF \S+ shutdown=1$", x) for x in seen),
              "%s: no shutdown save was sent: %r" % (label, seen))
    e2e.check(any(re.match(r"^SAVE_YOURSELF_DONE \S+ success=1$", x) for x in seen),
              "%s: the program did not finish the shutdown save: %r" % (label, seen))
    e2e.check("DIE" in seen and "SHUTDOWN_CANCELLED" not in seen,
              "%s: the logout did not go through: %r" % (label, seen))
    asked = [x for x in seen if re.match(r"^(INTERACT_|SAVE_YOURSELF_REQUEST)", x)]
    e2e.check(not asked, "%s: the program asked the session manager for more: %r" % (label, asked))
    e2e.check(any(re.match(r"^CLOSE \S+$", x) for x in seen),
              "%s: the program did not close its link to the session manager: %r" % (label, seen))
    # Once the end has begun, boxes only go to the program's output: the
    # refusal of a user's close must not be among them.
    e2e.check("Bitte speichern" not in s.app_output(), "%s: the close was refused:\n%s" % (label, s.app_output()))


def unsaved_group_with_question(argv):
    with e2e.Session(argv, name="session_manager_logout_group") as s, XsmpManager(s) as sm:
        main = start(s, sm)
        wizard = s.wait_window(r"^Assistent")
        s.cancel_wizard(wizard)
        # The question about an unsaved group is open when the session ends.
        s.unsaved_group_question(main)
        check_lists_untouched(s)
        logout_and_check(s, sm, "unsaved group")


def search_wizard(argv):
    with e2e.Session(argv, name="session_manager_logout_wizard") as s, XsmpManager(s) as sm:
        start(s, sm)
        s.wait_window(r"^Assistent")
        check_lists_untouched(s)
        logout_and_check(s, sm, "search wizard")


def checkpoint_then_logout(argv):
    with e2e.Session(argv, name="session_manager_checkpoint") as s, XsmpManager(s) as sm:
        main = start(s, sm)
        wizard = s.wait_window(r"^Assistent")
        s.cancel_wizard(wizard)
        sm.send("checkpoint")
        sm.wait_line(r"^SAVE_COMPLETE$", "the checkpoint save")
        # The program still answers the keyboard after the save, so anything
        # the save might have set off has had its turn.
        s.group_page(main)
        neu = s.key_until_window("ctrl+n", main, r"^Neu", "the type dialog")
        s.key("Escape", window=neu)
        s.wait_no_window(r"^Neu")
        e2e.check(s.app.poll() is None, "the program ended after a checkpoint save")
        e2e.check(s.data_root_locked(), "the data root was released after a checkpoint save")
        check_lists_untouched(s)
        # The main window alone, after a checkpoint: the logout still ends it.
        logout_and_check(s, sm, "after a checkpoint")


def scenario(argv):
    unsaved_group_with_question(argv)
    search_wizard(argv)
    checkpoint_then_logout(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
