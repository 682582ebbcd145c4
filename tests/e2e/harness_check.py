"""The scenarios' own check of the program's end: a program that crashes,
or whose output holds a sanitizer's report, fails the scenario whatever
status it ends with, a status an end is meant to give among them; a
program that ends as it should, or that the scenario kills, does not. Run
with a stand-in for the program, a small script that ends as each case
says. And the simulated printer's log, which scenarios read the moment the
program has ended: a command is in it before its reply goes out. And the
pixels that tell which page and part the main window shows, read from plain
X windows that stand in for it: a window not painted yet is black all over,
which is no page."""

import ctypes
import os
import signal
import socket
import stat
import sys

import e2e
from saved_printers import PC_OWN_PART, PC_PAGE

CASES = [
    # (what the stand-in does, whether the scenario must fail)
    ('echo "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x1" >&2; exit 1', True),
    ('echo "==7==ERROR: LeakSanitizer: detected memory leaks" >&2; exit 0', True),
    ('echo "UnitMain.cpp:12:3: runtime error: signed integer overflow" >&2; exit 0', True),
    ("kill -SEGV $$", True),
    ("kill -ABRT $$", True),
    ("exit %d" % e2e.SANITIZER_EXIT, True),
    ('echo "Rivezu50 - Redad AG (not shown, the program ends): Fehler" >&2; exit 1', False),
    ("exit 0", False),
]


def run_case(argv, body, index):
    """Runs a scenario with the stand-in; True when the scenario failed."""
    try:
        with e2e.Session(argv, name="harness_check_%d" % index) as s:
            stand_in = os.path.join(s.tmp, "stand-in")
            with open(stand_in, "w") as f:
                f.write("#!/bin/sh\n%s\n" % body)
            os.chmod(stand_in, stat.S_IRWXU)
            s.app_path = stand_in
            s.start_app()
            s.wait_app_exit()
    except e2e.ScenarioFailed:
        return True
    return False


def killed_by_scenario(argv):
    """A program the scenario itself kills has not crashed."""
    try:
        with e2e.Session(argv, name="harness_check_killed") as s:
            stand_in = os.path.join(s.tmp, "stand-in")
            with open(stand_in, "w") as f:
                f.write("#!/bin/sh\nexec sleep 60\n")
            os.chmod(stand_in, stat.S_IRWXU)
            s.app_path = stand_in
            app = s.start_app()
            app.send_signal(signal.SIGKILL)
            s.wait_app_exit()
    except e2e.ScenarioFailed:
        return True
    return False


def log_before_reply(argv):
    """Commands sent one after the other, each read back from the printer's
    log the moment its reply is in."""
    with e2e.Session(argv, name="harness_check_log") as s:
        log = os.path.join(s.tmp, "printer.log")
        _sim, port = s.start_sim(log=log)
        with socket.create_connection(("127.0.0.1", port), timeout=10) as line:
            for n in range(20):
                command = "CLI %d" % n
                line.sendall(command.encode() + b"\r")
                reply = b""
                while not reply.endswith(b"\x03"):
                    chunk = line.recv(256)
                    e2e.check(chunk, "the simulated printer closed the line after %r" % command)
                    reply += chunk
                logged = e2e.Session.lines_of(log)
                e2e.check(logged[-1:] == [command], "the reply to %r came before its line was in the log (the "
                          "log ends %r)" % (command, logged[-3:]))


BLACK, GREY, MAUVE = 0x000000, 0x808080, 0x8a758a

PAGE_CASES = [
    # (what it stands for, the window's colour, the colour of its PC page
    # frame and of its own part's bar (None: the window's), what page_shown
    # and part_shown must say)
    ("unpainted", BLACK, None, None, False, False),
    ("PC page, own part", 0xd4d4d4, GREY, GREY, True, True),
    ("PC page, another part", 0xd4d4d4, GREY, 0xefefef, True, False),
    # The printer page's colour where the PC page's bar will be: the start-up
    # lays out the printer page over a window that shows no page yet.
    ("no page, a printer page's flash", 0xd4d4d4, None, MAUVE, False, False),
    ("PC page, a printer page's flash", 0xd4d4d4, GREY, MAUVE, True, False),
]


def page_pixels(argv):
    with e2e.Session(argv, name="harness_check_pages") as s:
        x11 = s._xlib()
        x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        root = x11.XDefaultRootWindow(s._dpy)
        for what, background, frame, bar, page, part in PAGE_CASES:
            main = x11.XCreateSimpleWindow(s._dpy, root, 0, 0, 792, 573, 0, 0, background)
            for colour, (x, y) in ((frame, (s.PAGE_FRAME_X, PC_PAGE[1])), (bar, (PC_OWN_PART[0], s.PART_BAR_Y))):
                if colour is not None:
                    spot = x11.XCreateSimpleWindow(s._dpy, main, x - 2, y - 2, 5, 5, 0, 0, colour)
                    x11.XMapWindow(s._dpy, spot)
            x11.XMapWindow(s._dpy, main)
            x11.XSync(s._dpy, 0)
            e2e.wait_for("the stand-in for %s on the screen" % what, lambda: s.viewable(main))
            e2e.check(s.page_shown(main, PC_PAGE) == page, "%s: page_shown says %s" % (what, not page))
            e2e.check(s.part_shown(main, PC_OWN_PART) == part, "%s: part_shown says %s" % (what, not part))
            x11.XDestroyWindow(s._dpy, main)
            x11.XSync(s._dpy, 0)


def scenario(argv):
    log_before_reply(argv)
    page_pixels(argv)

    for index, (body, must_fail) in enumerate(CASES):
        failed = run_case(argv, body, index)
        e2e.check(failed == must_fail, "a stand-in that runs %r %s the scenario" %
                  (body, "passed" if must_fail else "failed"))
    e2e.check(not killed_by_scenario(argv), "a program killed by the scenario failed it")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
