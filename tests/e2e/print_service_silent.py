"""A print service that does not answer (a server on the socket CUPS_SERVER
names that takes every connection and never replies): at Ctrl+P the program
waits for it a bounded time, with its window answering, then says so in a box
("Der Druckdienst antwortet nicht.") and opens no print dialog; an older file
the dialog would have written stays as it was. An end during the wait
(SIGTERM, a logout) ends the program within its bound, with its status and
the lists written. (The window thread used to wait in the print system for as
long as it did not answer: the window froze, and no end was served.)"""

import os
import socket
import sys
import threading
import time

import e2e
from e2e import (OLDER_REPORT, SERVICE_ANSWER_WAIT, SERVICE_BOX_WAIT, XsmpManager, box_over, check_older_file,
    end_session, logout_and_check)

SILENT = "Der Druckdienst antwortet nicht."


class SilentServer:
    """Takes every connection on a unix socket and never says a word."""

    def __init__(self, path):
        self.path = path
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(64)
        self.taken = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with self.lock:
                self.taken.append(conn)

    def connections(self):
        with self.lock:
            return len(self.taken)

    def close(self):
        self.sock.close()
        with self.lock:
            for c in self.taken:
                c.close()


def ask_silent_server(s, main, server, label):
    """Ctrl+P once the program has taken it: the program asks the silent
    server, and its window answers meanwhile."""
    before = server.connections()
    s.key_until("ctrl+p", main, lambda: server.connections() > before, "%s: the program to ask the print service"
                % label, settle=5.0)
    t0 = time.monotonic()
    e2e.check(s.sync(main, timeout=SERVICE_ANSWER_WAIT), "%s: the main window went away" % label)
    e2e.check(s.app.poll() is None, "%s: the program ended" % label)
    return t0


def start(s, server_path, extra_env=None):
    """The program on the silent server with an older print.pdf in the home
    folder (the file the print dialog proposes); returns the main window and
    the file."""
    user_home = os.path.join(s.tmp, "user")
    os.makedirs(user_home)
    pdf = os.path.join(user_home, "print.pdf")
    e2e.write_bytes(pdf, OLDER_REPORT)
    s.cups_server = server_path
    env = {"HOME": user_home}
    env.update(extra_env or {})
    main = s.start_to_main(extra_env=env)
    s.group_page(main)
    return main, pdf


def silent_server_box_then_sigterm(argv):
    label = "silent server"
    with e2e.Session(argv, name="print_service_silent_box") as s:
        server = SilentServer(os.path.join(s.tmp, "silent-cups.sock"))
        try:
            main, pdf = start(s, server.path)
            before = s.windows(".")
            t0 = ask_silent_server(s, main, server, label)
            box = e2e.wait_for("%s: the box" % label, lambda: box_over(s, main, before), timeout=SERVICE_BOX_WAIT)
            took = time.monotonic() - t0
            s.screenshot("silent-box")
            e2e.check(took < 40, "%s: the box came after %.1f s" % (label, took))
            e2e.check(not s.windows(r"^Drucken"), "%s: a print dialog opened" % label)
            s.key("Return", window=box)
            s.wait_no_window_id(box)
            check_older_file(pdf, label)

            # Again, and SIGTERM while the program waits for the service.
            ask_silent_server(s, main, server, label + ", SIGTERM")
            took = end_session(s, "SIGTERM", label + ", SIGTERM", e2e.END_WAIT)
            e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
            check_older_file(pdf, label)
            sys.stderr.write("%s: the box after the service's bound, SIGTERM in the wait ended after %.1f s\n"
                             % (label, took))
        finally:
            server.close()


def silent_server_logout(argv):
    label = "silent server, logout"
    with e2e.Session(argv, name="print_service_silent_logout") as s, XsmpManager(s) as sm:
        server = SilentServer(os.path.join(s.tmp, "silent-cups.sock"))
        try:
            # Unattended: the box's text goes to the program's output.
            main, pdf = start(s, server.path, dict(sm.env, RIVEZU50_NONINTERACTIVE="1"))
            sm.wait_line(r"^REGISTER \S+$", "the program to register with the session manager")
            ask_silent_server(s, main, server, label)
            e2e.wait_for("%s: the box's text in the output" % label,
                         lambda: "Rivezu50 - Redad AG: " + SILENT in s.app_output(), timeout=SERVICE_BOX_WAIT)
            check_older_file(pdf, label)

            ask_silent_server(s, main, server, label)
            t0 = time.monotonic()
            logout_and_check(s, sm, label)
            took = time.monotonic() - t0
            e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
            e2e.check("without clean-up" not in s.app_output(), "%s: the end overstayed its bound" % label)
            sys.stderr.write("%s: ended after %.1f s\n" % (label, took))
        finally:
            server.close()


def scenario(argv):
    silent_server_box_then_sigterm(argv)
    silent_server_logout(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
