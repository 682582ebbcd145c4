"""Drives the real program under Xvfb with real X input.

A scenario builds one Session (a context manager) that owns everything it
starts: the X server, the program, simulated printers. Everything is killed
when the scenario ends, passed or failed. Waits poll a condition against a
deadline; nothing sleeps for a fixed time to let something happen.

A click or a key meant for a window waits until that window takes input
(mapped, and its program through what the X server sent it, its first
expose among it). A busy machine still loses input that comes while a
control is disabled, or delays a release past the toolkit's double-click
interval: where an action's effect can fail to show, click_until, key_until,
click_until_window, key_until_window and popup_after repeat it, only once
the program has dealt with the one before and only while its effect is
missing, never a click that would undo the one before.

    with e2e.Session(sys.argv) as s:
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        s.key("ctrl+n")

Below the Session come the steps that several scenarios share; a scenario
takes its helpers from here and from saved_printers.py (the printer's and
the pages' steps), never from another scenario.
"""

import ctypes
import fcntl
import glob
import hashlib
import os
import random
import re
import select
import shutil
import signal
import socket
import stat
import string
import subprocess
import sys
import tempfile
import termios
import threading
import time

MAIN_TITLE = r"^Rivezu50 - Redad AG$"
# The bound of a wait that names none: wide enough for the sanitizers'
# build on two cores shared with eight busy processes, where a start alone
# takes about a minute.
DEFAULT_WAIT = 120.0
# How long an end (a signal, a logout, a lost display) may take before a
# scenario calls it overdue: below the program's own bound of 33 s, and
# wide enough for the sanitizers' exit on such a machine (about 20 s).
END_WAIT = 30.0
# The lists the program keeps in CONFIG over a session and writes at every end.
KEPT_LISTS = ["Rivezu50_%d.ini" % n for n in range(6)]
# The service word printers answer with: the program's shipped one.
SERVICE_WORD = "REDADW"
# What a sanitizer prints when it finds a fault in the program.
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "ERROR: UndefinedBehaviorSanitizer",
                     "runtime error:", "AddressSanitizer:DEADLYSIGNAL")
# A program killed by one of these has crashed; one that the scenario ends
# with SIGTERM or SIGKILL has not.
CRASH_SIGNALS = (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT, signal.SIGTRAP,
                 signal.SIGSYS)
# The status of a program that a sanitizer stopped: one that no end of the
# program gives, so that a fault never passes for the failure status an end
# is meant to have.
SANITIZER_EXIT = 86


class ScenarioFailed(AssertionError):
    pass


def wait_for(what, condition, timeout=DEFAULT_WAIT, interval=0.05):
    """Polls condition() until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise ScenarioFailed("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def wait_for_quiet(condition, timeout):
    """Like wait_for, but returns False when the time is up."""
    try:
        return wait_for("", condition, timeout)
    except ScenarioFailed:
        return False


def check(ok, message):
    if not ok:
        raise ScenarioFailed(message)


def program_env(env):
    """The environment env for a start of the program: a sanitizer's fault
    ends it with SANITIZER_EXIT."""
    env = dict(env)
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        env[name] = ":".join(o for o in (env.get(name, ""), "exitcode=%d" % SANITIZER_EXIT) if o)
    return env


def faults_in(output):
    """The lines of a program's output that report a sanitizer's finding."""
    return [line for line in output.splitlines() if any(r in line for r in SANITIZER_REPORTS)]


def fault_of_status(status):
    """What the exit status says went wrong, or None."""
    if status is None:
        return None
    if status == SANITIZER_EXIT:
        return "ended with the sanitizers' status %d" % status
    if status < 0 and -status in CRASH_SIGNALS:
        return "crashed with %s" % signal.Signals(-status).name
    return None


def snapshot_tree(root):
    """Path -> bytes of every file below root (to prove nothing changed)."""
    files = {}
    for base, _dirs, names in os.walk(root):
        for n in names:
            p = os.path.join(base, n)
            if os.path.islink(p) or not os.path.isfile(p):
                continue
            with open(p, "rb") as f:
                files[os.path.relpath(p, root)] = f.read()
    return files


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    """Writes the file, making its folders first."""
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_group_file(path, name, texts):
    """A group file as the program writes one: its head, then the print-text
    files it lists, in order."""
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(["V06.00", "-", "0", name, str(len(texts)), "0", "0", "0", "", "-"] + texts + ["-"]) + "\n")


def write_group_save_record(folder, name, new_group, texts, removed=(), pid=None):
    """The record a save of the group "name" keeps beside its group file, as
    the program writes it: the new group file's bytes, then for each new print
    text (file name, bytes, whether a former file of that name was there), and
    the former texts the finished save removes. pid: the saving process (one
    that has ended, unless given)."""
    def sized(data):
        return "%d %s" % (len(data), hashlib.sha256(data).hexdigest())
    lines = ["RIVEZU50 GROUP SAVE 2", name, str(pid or ended_process()), sized(new_group), str(len(texts))]
    lines += ["%d %s %s" % (1 if had else 0, sized(data), text) for text, data, had in texts]
    lines += [str(len(removed))] + list(removed) + ["-"]
    write_bytes(os.path.join(folder, ".~journal~%s.gw5" % name), ("\n".join(lines) + "\n").encode())


class _XClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XSelectionEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("requestor", ctypes.c_ulong),
        ("selection", ctypes.c_ulong),
        ("target", ctypes.c_ulong),
        ("property", ctypes.c_ulong),
        ("time", ctypes.c_ulong),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClientMessage), ("xselection", _XSelectionEvent),
                ("pad", ctypes.c_long * 24)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, the ones read here.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


_Z_PIXMAP = 2
_LSB_FIRST = 0
_CLIENT_MESSAGE = 33
_SELECTION_NOTIFY = 31
_IS_VIEWABLE = 2
# Qt sends a ping's answer to the root window for the clients that watch
# either the root's structure or its children's.
_PONG_MASK = (1 << 17) | (1 << 19)


class WindowGone(ScenarioFailed):
    """The window an action was meant for is no longer on the screen."""


class Session:
    def __init__(self, argv, name=None):
        """argv: [script, path of rivezu50, path of printer_sim]."""
        if len(argv) < 3:
            raise SystemExit("usage: %s RIVEZU50 PRINTER_SIM" % argv[0])
        self.app_path = os.path.abspath(argv[1])
        self.sim_path = os.path.abspath(argv[2])
        self.name = name or os.path.splitext(os.path.basename(argv[0]))[0]
        self.tmp = tempfile.mkdtemp(prefix="rivezu50-e2e-")
        self.home = os.path.join(self.tmp, "home")
        self.display = None
        self.xvfb = None
        self.app = None
        self.app_log = None
        # Every program started here, with its output file (None when the
        # scenario reads the output itself and hands it to watch_output).
        self.programs = []
        self.outputs = []
        self.sims = []
        self._procs = []
        self._x11 = None
        self._pings = 0
        # Top-level windows last seen on the screen, how many of them the
        # scenario has seen go, and for each window how many had gone when
        # its program last dealt with all it was sent: see pixels().
        self._tops_seen = set()
        self._tops_gone = 0
        self._synced_at = {}
        # The window the last click or key went to: popup_after waits for
        # its program to deal with the action.
        self._acted_on = None
        # The print system the program and every tool started here reach: a
        # socket no scheduler listens on, unless the scenario starts one of
        # its own (start_cups). Never the machine's printers.
        self.cups_server = os.path.join(self.tmp, "no-print-system", "cups.sock")
        self.cups = None

    # --- lifetime -------------------------------------------------------
    def __enter__(self):
        self.start_xvfb()
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc is not None:
            self.screenshot("failure")
            sys.stderr.write("scenario %s failed: %s\n" % (self.name, exc))
            if self.app_log and os.path.exists(self.app_log):
                with open(self.app_log, "r", errors="replace") as f:
                    sys.stderr.write("--- program output ---\n" + f.read()[-4000:] + "\n")
            self.dump_windows()
        # Our own X connection goes first.
        self._close_own_display()
        for p in reversed(self._procs):
            self._kill(p)
        # Read once every program has ended: a leak is reported at the end.
        faults = self.program_faults()
        if os.environ.get("RIVEZU50_E2E_KEEP"):
            sys.stderr.write("kept %s\n" % self.tmp)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)
        if faults:
            sys.stderr.write("--- faults of the program ---\n%s\n" % "\n".join(faults))
            if exc is None:
                raise ScenarioFailed("the program crashed or a sanitizer reported a fault: %s" % faults[0])
        return False

    def watch_program(self, process, log=None):
        """Counts a program started by the scenario itself among those whose
        crash or sanitizer report fails the scenario; log: its output file."""
        self.programs.append((process, log))

    def watch_output(self, output, what="the program"):
        """Output of a program that the scenario read itself."""
        self.outputs.append((what, output))

    def program_faults(self):
        faults = []
        for process, log in self.programs:
            status = fault_of_status(process.returncode)
            if status:
                faults.append("program %d %s" % (process.pid, status))
            if log and os.path.exists(log):
                with open(log, "r", errors="replace") as f:
                    faults += ["%s: %s" % (os.path.basename(log), line) for line in faults_in(f.read())]
        for what, output in self.outputs:
            faults += ["%s: %s" % (what, line) for line in faults_in(output)]
        return faults

    @staticmethod
    def _kill(p):
        if p.poll() is not None:
            return
        # Terminated first, so an X server removes its socket and lock.
        for stop in (p.terminate, p.kill):
            try:
                stop()
                p.wait(timeout=5)
                return
            except Exception:
                pass

    def _env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        # Nor does the program join the session of whoever runs the tests.
        env.pop("SESSION_MANAGER", None)
        env["CUPS_SERVER"] = self.cups_server
        # The desktop trash and the user's data of the scenario's own.
        env["XDG_DATA_HOME"] = os.path.join(self.tmp, "user-data")
        # A default printer named by the user's environment is not ours.
        for name in ("PRINTER", "LPDEST"):
            env.pop(name, None)
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def start_xvfb(self):
        # -noreset: the server would otherwise restart when its last client
        # (the readiness check) leaves, and refuse the program meanwhile.
        # A display number of our own, far from the usual :0 and :99 and
        # picked at random, so scenarios never reuse the number a server
        # just gave up; the server's own lock refuses a number in use.
        import random
        rng = random.Random()
        for _attempt in range(20):
            n = rng.randrange(200, 900)
            if os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
                continue
            p = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-dpi", "96",
                                  "-noreset"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.display = ":%d" % n
            ready = wait_for("the X server", lambda: p.poll() is not None or
                             self.run_x(["xdpyinfo"], check_rc=False).returncode == 0)
            if p.poll() is None and ready:
                self.xvfb = p
                self._procs.append(p)
                return
            self._kill(p)
        raise ScenarioFailed("no X display could be started")

    def lose_display(self):
        """The X server goes away under the program (a logout without a
        session manager, a shutdown): it is ended, our own connection to it
        closed first. start_xvfb brings up a new one."""
        self._close_own_display()
        if self.xvfb is not None:
            self._kill(self.xvfb)
            self.xvfb = None

    def _close_own_display(self):
        # libX11 ends the process when its server vanishes under an open
        # connection.
        if self._x11 is not None:
            try:
                self._x11.XCloseDisplay(self._dpy)
            except Exception:
                pass
            self._x11 = None
            self._tops_seen = set()

    def start_app(self, home=None, extra_env=None, args=(), ignored_signals=(), closed_fds=(), terminal=False):
        """Starts the program on its own data root (a fresh one by default).
        ignored_signals: signals the program finds ignored at its start, as
        under nohup. closed_fds: standard descriptors the program finds
        closed at its start, as a launcher that closed them leaves it.
        terminal: the program is started from a terminal of its own (a
        pseudo-terminal, its controlling one and its input); what is written
        on it collects in terminal_output()."""
        home = home or self.home
        # The online services talk only to this machine (a closed port).
        settings = os.path.join(home, "CONFIG", "Settings.ini")
        if not os.path.exists(settings):
            os.makedirs(os.path.dirname(settings), exist_ok=True)
            with open(settings, "w") as f:
                f.write("FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n")
        self.app_log = os.path.join(self.tmp, "program-%d.log" % len(self._procs))
        env = self._env(RIVEZU50_HOME=home, QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8",
                        XDG_RUNTIME_DIR=self._runtime_dir())
        env.update(extra_env or {})
        env = program_env(env)
        log = open(self.app_log, "wb")
        # Ctrl+C reaches the program as from a terminal, even where the test
        # runner was started with it ignored.
        tty = None
        if terminal:
            master, slave = os.openpty()
            tty = os.ttyname(slave)
            os.close(slave)
            self._terminal = {"master": master, "output": bytearray()}
            threading.Thread(target=self._read_terminal, args=(self._terminal,), daemon=True).start()

        def preexec():
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            for sig in ignored_signals:
                signal.signal(sig, signal.SIG_IGN)
            for fd in closed_fds:
                os.close(fd)
            if tty:
                # A session of its own, whose first terminal becomes its
                # controlling one.
                os.setsid()
                fd = os.open(tty, os.O_RDWR)
                fcntl.ioctl(fd, termios.TIOCSCTTY, 0)
                os.dup2(fd, 0)
                os.close(fd)
        self.app = subprocess.Popen([self.app_path, *args], env=env, stdout=log, stderr=subprocess.STDOUT,
                                    cwd=self.tmp, preexec_fn=preexec)
        log.close()
        self._procs.append(self.app)
        self.watch_program(self.app, self.app_log)
        return self.app

    @staticmethod
    def _read_terminal(terminal):
        while True:
            try:
                data = os.read(terminal["master"], 4096)
            except OSError:
                return
            if not data:
                return
            terminal["output"] += data

    def terminal_output(self):
        """What was written on the terminal the program was started from."""
        return bytes(self._terminal["output"]) if getattr(self, "_terminal", None) else b""

    def _runtime_dir(self):
        d = os.path.join(self.tmp, "runtime")
        os.makedirs(d, mode=0o700, exist_ok=True)
        return d

    def wait_app_exit(self, timeout=DEFAULT_WAIT):
        wait_for("the program to end", lambda: self.app.poll() is not None, timeout)
        self.check_no_fault()
        return self.app.returncode

    def check_no_fault(self):
        """Fails at once when a program has crashed or a sanitizer spoke."""
        faults = self.program_faults()
        check(not faults, "the program crashed or a sanitizer reported a fault: %s" % "; ".join(faults[:3]))

    # --- print system ---------------------------------------------------
    def start_cups(self, queue="Ablage", policy="default", tcp=False, driver=False):
        """Starts a CUPS scheduler of the scenario's own and points the
        program at it; returns it (a PrivateCups). policy: the queue's, "default",
        "released" (only the site's operator releases a held job) or
        "password" (a job's release wants the user's password). tcp: the
        program reaches it over loopback TCP, as a service on the network
        (over its socket it knows the user without a password). driver: the
        queue prints through a driver to a device file (PrivateCups.device)
        rather than keeping its jobs."""
        self.cups = PrivateCups(os.path.join(self.tmp, "cups"), queue, policy, tcp, driver)
        self._procs.append(self.cups.start())
        self.cups_server = self.cups.server if tcp else self.cups.socket
        return self.cups

    # --- simulated printer ----------------------------------------------
    def start_sim(self, args=(), log=None):
        """Starts a simulated printer on loopback TCP with a printer state,
        serving the download, or the service pages with args=["--service"];
        returns (process, port). With log, every
        command line it receives is appended to that file."""
        cmd = [self.sim_path, "--tcp", "--word", SERVICE_WORD] + list(args) + (["--log", log] if log else [])
        p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._procs.append(p)
        line = p.stdout.readline().decode().strip()
        m = re.match(r"^PORT (\d+)$", line)
        if not m:
            raise ScenarioFailed("the simulated printer did not start: %r" % line)
        self.sims.append(p)
        return p, int(m.group(1))

    # --- X ----------------------------------------------------------------
    def run_x(self, cmd, check_rc=True):
        r = subprocess.run(cmd, env=self._env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if check_rc and r.returncode != 0:
            raise ScenarioFailed("%s failed: %s" % (" ".join(cmd), r.stderr.decode(errors="replace")))
        return r

    def windows(self, name_regex):
        """Visible windows whose title matches, as ints: any window below the
        root, each level's matches before the next level's, in the X
        server's order; the pattern searched for in the title, letters of
        either case matching. Asked over the scenario's own X connection:
        a wait for a window asks many times, and a process for each
        question took a good part of a scenario's processor time."""
        pattern = re.compile(name_regex, re.IGNORECASE)
        found = []
        level = [self._xlib().XDefaultRootWindow(self._dpy)]
        top = True
        while level:
            below = []
            for parent in level:
                children = self._children(parent)
                shown = [w for w in children if self.viewable(w)]
                if top:
                    self._note_tops(shown)
                found += [w for w in shown if pattern.search(self._name(w, b"WM_NAME") or "")]
                below += children
            level = below
            top = False
        return found

    def _note_tops(self, shown):
        """Counts the top-level windows gone from the screen since the last look."""
        shown = set(shown)
        if self._tops_seen - shown:
            self._tops_gone += 1
        self._tops_seen = shown

    def _tree(self, wid):
        """(parent, children bottom first) of a window; None for a window gone."""
        x11 = self._xlib()
        root_ret, parent_ret = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x11.XQueryTree(self._dpy, ctypes.c_ulong(wid), ctypes.byref(root_ret), ctypes.byref(parent_ret),
                              ctypes.byref(children), ctypes.byref(count)):
            return None
        ids = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(ctypes.cast(children, ctypes.c_void_p))
        return parent_ret.value, ids

    def _children(self, wid):
        """The window's children, bottom first; none for a window gone."""
        tree = self._tree(wid)
        return tree[1] if tree else []

    def _answers_ping(self, wid):
        """True for a window whose program takes part in _NET_WM_PING (every
        window of a Qt program; not a scenario's own plain windows)."""
        x11 = self._xlib()
        kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x11.XGetWindowProperty(self._dpy, ctypes.c_ulong(wid), x11.XInternAtom(self._dpy, b"WM_PROTOCOLS", False),
                                  0, 64, False, 0, ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                  ctypes.byref(after), ctypes.byref(data)) != 0 or not data:
            return False
        try:
            # Xlib hands 32-bit items over as longs.
            atoms = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            ping = x11.XInternAtom(self._dpy, b"_NET_WM_PING", False)
            return size.value == 32 and any(atoms[i] == ping for i in range(count.value))
        finally:
            x11.XFree(data)

    def _name(self, wid, prop):
        """A window's title property as text, "" where it has none; None
        when the window is gone."""
        x11 = self._xlib()
        kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x11.XGetWindowProperty(self._dpy, ctypes.c_ulong(wid), x11.XInternAtom(self._dpy, prop, False), 0,
                                  1 << 16, False, 0, ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                  ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        if not data:
            return ""
        try:
            return ctypes.string_at(data, count.value).decode("utf-8", "replace") if size.value == 8 else ""
        finally:
            x11.XFree(data)

    def wait_window(self, name_regex, timeout=DEFAULT_WAIT):
        return wait_for("a window named /%s/" % name_regex, lambda: (self.windows(name_regex) or [None])[0], timeout)

    def wait_new_window(self, before, name_regex=".", timeout=DEFAULT_WAIT):
        """A visible window that was not among `before` (a list of ids)."""
        def new():
            fresh = [w for w in self.windows(name_regex) if w not in before]
            return fresh[0] if fresh else None
        return wait_for("a new window named /%s/" % name_regex, new, timeout)

    def wait_no_window_id(self, wid, timeout=DEFAULT_WAIT):
        wait_for("window 0x%x to close" % wid, lambda: wid not in self.windows("."), timeout)

    def wait_no_window(self, name_regex, timeout=DEFAULT_WAIT):
        wait_for("no window named /%s/" % name_regex, lambda: not self.windows(name_regex), timeout)

    def stacking(self):
        """Mapped top-level windows from top to bottom: [(id, title)]."""
        out = self.run_x(["xwininfo", "-root", "-children"]).stdout.decode(errors="replace")
        result = []
        for line in out.splitlines():
            m = re.match(r'^\s+(0x[0-9a-f]+) "(.*)":', line)
            if not m:
                continue
            wid = int(m.group(1), 16)
            info = self.run_x(["xwininfo", "-id", str(wid)], check_rc=False).stdout.decode(errors="replace")
            if "IsViewable" in info:
                result.append((wid, m.group(2)))
        return result

    def title(self, wid):
        name = self._name(wid, b"_NET_WM_NAME")
        if not name:
            name = self._name(wid, b"WM_NAME")
        if name is None:
            raise ScenarioFailed("window 0x%x has no title: it is gone" % wid)
        return name.strip()

    def prop(self, wid, name):
        return self.run_x(["xprop", "-id", str(wid), name], check_rc=False).stdout.decode(errors="replace")

    def geometry(self, wid):
        """(x, y, width, height) of a window on the screen."""
        a = self._attributes(wid)
        if a is None:
            raise ScenarioFailed("window 0x%x has no geometry: it is gone" % wid)
        x, y = a.x, a.y
        tree = self._tree(wid)
        if tree and tree[0] != a.root:
            # A window inside another: its place on the screen.
            x11 = self._xlib()
            sx, sy, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
            if not x11.XTranslateCoordinates(self._dpy, ctypes.c_ulong(wid), a.root, 0, 0, ctypes.byref(sx),
                                             ctypes.byref(sy), ctypes.byref(child)):
                raise ScenarioFailed("window 0x%x has no geometry: it is gone" % wid)
            x, y = sx.value, sy.value
        return x, y, a.width, a.height

    def focused(self):
        x11 = self._xlib()
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        x11.XGetInputFocus(self._dpy, ctypes.byref(focus), ctypes.byref(revert))
        return focus.value

    def focus(self, wid):
        # No window manager: the keyboard goes where the input focus is set.
        def has_focus():
            if self.focused() == wid:
                return True
            if not self.viewable(wid):
                raise WindowGone("window 0x%x went away before it had the input focus" % wid)
            self.run_x(["xdotool", "windowfocus", str(wid)], check_rc=False)
            return False
        wait_for("the input focus on window 0x%x" % wid, has_focus, interval=0.1)

    # --- input a window takes ---------------------------------------------
    # How long a program may take to deal with what it was sent: the
    # sanitizers' build on a busy machine is slow, a hung one is not.
    SYNC_WAIT = DEFAULT_WAIT

    def _attributes(self, wid):
        x11 = self._xlib()
        attrs = _XWindowAttributes()
        if not x11.XGetWindowAttributes(self._dpy, ctypes.c_ulong(wid), ctypes.byref(attrs)):
            return None
        return attrs

    def viewable(self, wid):
        """True while the window is mapped and on the screen."""
        a = self._attributes(wid)
        return a is not None and a.map_state == _IS_VIEWABLE

    def _place(self, wid):
        a = self._attributes(wid)
        return None if a is None else (a.x, a.y, a.width, a.height)

    def viewable_top_levels(self):
        """Ids of the mapped top-level windows, top first."""
        x11 = self._xlib()
        shown = [w for w in reversed(self._children(x11.XDefaultRootWindow(self._dpy))) if self.viewable(w)]
        self._note_tops(shown)
        return shown

    def top_level_at(self, wid, x, y):
        """The top-level window the pointer would meet at (x, y) of the
        window: the window itself unless another one lies over that point."""
        x11 = self._xlib()
        sx, sy, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        root = x11.XDefaultRootWindow(self._dpy)
        if not x11.XTranslateCoordinates(self._dpy, ctypes.c_ulong(wid), root, x, y, ctypes.byref(sx),
                                         ctypes.byref(sy), ctypes.byref(child)):
            return None
        for w in self.viewable_top_levels():
            a = self._attributes(w)
            if a and a.x <= sx.value < a.x + a.width + 2 * a.border_width and \
                    a.y <= sy.value < a.y + a.height + 2 * a.border_width:
                return w
        return None

    def _ping(self, wid, deadline):
        """One round trip through the event loop of the program that owns the
        window: a _NET_WM_PING, which Qt answers from its event loop by
        sending it on to the root window. False when the window goes away
        meanwhile."""
        x11 = self._xlib()
        self._pings += 1
        token = self._pings
        root = x11.XDefaultRootWindow(self._dpy)
        protocols = x11.XInternAtom(self._dpy, b"WM_PROTOCOLS", False)
        ping = x11.XInternAtom(self._dpy, b"_NET_WM_PING", False)
        x11.XSelectInput(self._dpy, root, _PONG_MASK)
        try:
            ev = _XEvent()
            ev.xclient.type = _CLIENT_MESSAGE
            ev.xclient.window = wid
            ev.xclient.message_type = protocols
            ev.xclient.format = 32
            ev.xclient.data[0] = ping
            ev.xclient.data[1] = token
            ev.xclient.data[2] = wid
            x11.XSendEvent(self._dpy, ctypes.c_ulong(wid), False, 0, ctypes.byref(ev))
            x11.XFlush(self._dpy)
            fd = x11.XConnectionNumber(self._dpy)
            next_look = time.monotonic() + 0.2
            while True:
                while x11.XPending(self._dpy):
                    x11.XNextEvent(self._dpy, ctypes.byref(ev))
                    if ev.type == _CLIENT_MESSAGE and ev.xclient.message_type == protocols and \
                            ev.xclient.data[0] == ping and ev.xclient.data[1] == token:
                        return True
                now = time.monotonic()
                if now >= next_look:
                    if not self.viewable(wid):
                        return False
                    next_look = now + 0.2
                if now > deadline:
                    raise ScenarioFailed("the program of window 0x%x did not deal with its input within %.0f s"
                                         % (wid, self.SYNC_WAIT))
                select.select([fd], [], [], 0.05)
        finally:
            x11.XSelectInput(self._dpy, root, 0)
            x11.XFlush(self._dpy)

    def sync(self, wid, timeout=None):
        """Waits until the program that owns the window has dealt with all
        the input sent to it before, and with what that input set off: two
        round trips through its event loop, as the first may come back
        before the input that came with it reached its widgets. False when
        the window is gone."""
        deadline = time.monotonic() + (timeout or self.SYNC_WAIT)
        gone = self._tops_gone
        if not (self._ping(wid, deadline) and self._ping(wid, deadline)):
            return False
        self._synced_at[wid] = gone
        return True

    def ready(self, wid, timeout=None):
        """Waits until the window takes input: mapped and viewable, in a
        place that holds still, and its program through everything the X
        server sent it so far (its mapping and first expose among it).
        Raises WindowGone when the window is not on the screen."""
        if not wait_for_quiet(lambda: self.viewable(wid) or self._attributes(wid) is None, 5.0) or \
                not self.viewable(wid):
            raise WindowGone("window 0x%x is not on the screen" % wid)
        # One round trip: what the program was sent before it (the mapping,
        # the first expose) is dealt with before its answer, and input sent
        # after it comes after all that.
        while True:
            place = self._place(wid)
            if not self._ping(wid, time.monotonic() + (timeout or self.SYNC_WAIT)):
                raise WindowGone("window 0x%x went away" % wid)
            if self._place(wid) == place:
                return

    def key(self, combo, window=None):
        """Presses a combination as a keyboard does: each modifier goes down
        as its own key press, then the key, then the releases in reverse.
        Given a window, waits until it takes input and gives it the focus."""
        if window is not None:
            self.ready(window)
            self.focus(window)
            self._acted_on = window
        parts = combo.split("+")
        mods, last = parts[:-1], parts[-1]
        cmd = ["xdotool"]
        for m in mods:
            cmd += ["keydown", m]
        cmd += ["key", last]
        for m in reversed(mods):
            cmd += ["keyup", m]
        self.run_x(cmd)

    def press_until(self, combo, window, condition, what, timeout=DEFAULT_WAIT):
        """Presses the combination again and again until condition() holds:
        for windows that ignore a key in some of their states (a wizard's
        page without a cancel button, for example)."""
        # A key is pressed again only once the program has dealt with the
        # one before and the condition still does not hold: a second Escape
        # must not reach the window that the first one uncovered.
        def step():
            if not self.sync(window) or condition():
                return condition()
            try:
                self.key(combo, window=window)
                self.sync(window)
            except WindowGone:
                pass
            return wait_for_quiet(condition, 0.5)
        wait_for(what, step, timeout, interval=0)

    def click_until(self, wid, x, y, done, what, timeout=DEFAULT_WAIT, settle=1.0):
        """Clicks the point until done() holds, for a click whose effect can
        fail to show (a control enabled only once the printer has answered,
        a window disabled while it is busy). The click is repeated only once
        the program has dealt with the one before and done() still does not
        hold, and only where no other window lies over the point: a click
        that toggles is never undone by the next. Returns done()'s value."""
        def press():
            if self.top_level_at(wid, x, y) != wid:
                return False
            self.click(wid, x, y)
            return True
        return self._act_until(wid, press, done, what, timeout, settle)

    def _act_until(self, wid, press, done, what, timeout, settle):
        """Calls press() until done() holds; again only once the window has
        dealt with the press before (press() returns whether it pressed at
        all) and done() still does not hold. Returns done()'s value."""
        def step():
            gone = not self.sync(wid)
            value = done()
            if value:
                return value
            if gone:
                raise WindowGone("window 0x%x went away while waiting for %s" % (wid, what))
            if press():
                self.sync(wid)
            return wait_for_quiet(done, settle)
        return wait_for(what, step, timeout, interval=0)

    def click_until_window(self, wid, x, y, name_regex, what, timeout=DEFAULT_WAIT):
        """Clicks the point until a window named so opens, for controls that
        are enabled only once the printer has answered; returns that window
        once it takes input."""
        self.click_until(wid, x, y, lambda: self.windows(name_regex), what, timeout)
        found = self.wait_window(name_regex)
        self.ready(found)
        return found

    def key_until(self, combo, wid, done, what, timeout=DEFAULT_WAIT, settle=1.0):
        """Presses the combination in the window until done() holds (a
        shortcut of a window that is still disabled is lost); pressed again
        only once the program has dealt with the press before and done()
        still does not hold. Returns done()'s value."""
        def press():
            self.key(combo, window=wid)
            return True
        return self._act_until(wid, press, done, what, timeout, settle)

    def key_until_window(self, combo, wid, name_regex, what, timeout=DEFAULT_WAIT):
        """Presses the combination in the window until a window named so
        opens; returns the new window once it takes input."""
        self.key_until(combo, wid, lambda: self.windows(name_regex), what, timeout)
        found = self.wait_window(name_regex)
        self.ready(found)
        return found

    def cancel_wizard(self, wizard):
        """Esc in the printer search wizard until it has gone."""
        self.press_until("Escape", wizard, lambda: wizard not in self.windows("."), "the search wizard to close")

    # --- the program's own steps -----------------------------------------
    # Places in the main window (its design size is fixed: 792 x 573).
    DATEN_BUTTON = (55, 73)
    OEFFNEN_BUTTON = (265, 75)
    PRINTER_BUTTON = (55, 131)

    def start_to_main(self, home=None, extra_env=None, terminal=False):
        """Starts the program and gets past the start-up printer search
        (its wizard opens when no printer answers); returns the main window."""
        self.start_app(home=home, extra_env=extra_env, terminal=terminal)
        main = self.wait_window(MAIN_TITLE)
        wizard = self.wait_window(r"^Assistent")
        self.cancel_wizard(wizard)
        return main

    STATUS_BAR = (112, 551, 676, 20)
    # The frame left of the shown page's button takes that page's colour,
    # and so does the bar under the shown part's button in a page's top row
    # (the PC page's parts are grey, the printer's service parts mauve). A
    # colour, not just a dark pixel: a window the program has not painted
    # yet is black all over, and a page the start-up lays out flashes its
    # colours where another page's bar will be, for a moment.
    PAGE_FRAME_X = 5
    PART_BAR_Y = 89
    PAGE_COLOURS = {73: (114, 114, 141), 131: (138, 117, 138), 189: (117, 138, 122), 248: (128, 128, 128)}

    def shown_page_colour(self, main):
        """The colour of the page the main window shows; None while it shows
        none (before the start-up's first page, or unpainted)."""
        for y, colour in self.PAGE_COLOURS.items():
            if self.pixel(main, self.PAGE_FRAME_X, y) == colour:
                return colour
        return None

    def page_shown(self, main, button):
        """True when the main window shows the page of that page button
        ("Daten", "Printer", "Zähler", "PC")."""
        return self.pixel(main, self.PAGE_FRAME_X, button[1]) == self.PAGE_COLOURS[button[1]]

    def show_page(self, main, button, what="the page"):
        """Clicks a page button until its page shows (the page buttons are
        disabled while the printers are searched and polled at start)."""
        self.click_until(main, *button, lambda: self.page_shown(main, button), what)

    def part_shown(self, main, button):
        """True when the part of a page's top-row button shows (the PC
        page's "Sichern", the service page's "Druckkopf" ...)."""
        colour = self.shown_page_colour(main)
        return colour is not None and self.pixel(main, button[0], self.PART_BAR_Y) == colour

    def show_part(self, main, button, what="the page's part"):
        self.click_until(main, *button, lambda: self.part_shown(main, button), what)

    def group_page(self, main):
        """Clicks "Daten" until the group page shows (its status bar has
        text; the other pages fold it away). Clicks right after the start-up
        search may find the window still disabled."""
        def shown():
            px = self.pixels(main, *self.STATUS_BAR)
            return len(set(px[i:i + 3] for i in range(0, len(px), 3))) > 2
        self.click_until(main, *self.DATEN_BUTTON, shown, "the group page")

    # The editor page's OK and Abbrechen sit in its bottom-right corner:
    # their centres as offsets from the main window's bottom-right corner.
    EDITOR_BUTTONS = {"OK": (175, 58), "Abbrechen": (68, 58)}

    def pixel(self, wid, x, y):
        """The colour of one pixel of the window as (r, g, b)."""
        px = self.pixels(wid, x, y, 1, 1)
        return tuple(px[:3]) if len(px) >= 3 else None

    def editor_shown(self, main):
        """The editor's pages are light where the group page is dark blue-grey."""
        c = self.pixel(main, 600, 300)
        return c is not None and min(c) > 200

    def editor_button(self, main, name):
        """Clicks OK or Abbrechen of the editor page and waits for the page
        to give way to the group page."""
        _x, _y, w, h = self.geometry(main)
        dx, dy = self.EDITOR_BUTTONS[name]
        self.click(main, w - dx, h - dy)
        wait_for("%s to leave the editor page" % name, lambda: not self.editor_shown(main))

    def new_group(self, main):
        """Ctrl+N and OK in the type dialog (the first type)."""
        neu = self.key_until_window("ctrl+n", main, r"^Neu", "the type dialog")
        self.key("Return", window=neu)
        self.wait_no_window(r"^Neu")

    def unsaved_group_question(self, main):
        """An unsaved new group (a user's close would refuse and say so), and
        the question about it open: Ctrl+O asks before another group is
        opened. Returns the question's window."""
        self.group_page(main)
        self.new_group(main)
        before = self.windows(".")
        def question():
            return next((w for w in self.windows(".") if w not in before), None)
        return self.key_until("ctrl+o", main, question, "the question about the unsaved group")

    def is_tooltip(self, wid):
        return "_NET_WM_WINDOW_TYPE_TOOLTIP" in self.prop(wid, "_NET_WM_WINDOW_TYPE")

    def popup_after(self, action, timeout=DEFAULT_WAIT, window=None):
        """Runs action() and returns the popup window it opens (a menu or a
        drop-down list has no title: the new mapped window that is no
        tooltip) once that stays open and takes input. action() runs again
        only once the program (of window, by default the window the action
        clicked or typed into) has dealt with it and nothing is open: a
        click on a list that is open already would close it, and a press
        whose release comes late closes the list it opened."""
        before = set(self.viewable_top_levels())
        def opened():
            return next((w for w in self.viewable_top_levels() if w not in before and not self.is_tooltip(w)), None)
        def settled():
            target = window or self._acted_on
            return target is None or self.sync(target)
        def step():
            settled()
            popup = opened()
            if popup is None:
                action()
                settled()
                popup = wait_for_quiet(opened, 1.5)
                if popup is None:
                    return None
                settled()
            if popup in self.viewable_top_levels() and self.sync(popup):
                return popup
            return None
        return wait_for("a popup menu", step, timeout, interval=0)

    def type_text(self, text, window=None):
        """Types the text where the input focus is; given a window, once it
        takes input and has the focus."""
        if window is not None:
            self.ready(window)
            self.focus(window)
            self._acted_on = window
        self.run_x(["xdotool", "type", "--delay", "20", text])

    def click(self, wid, x, y, button=1):
        """Clicks at (x, y) inside the window once it takes input."""
        self.ready(wid)
        self._acted_on = wid
        self.run_x(["xdotool", "mousemove", "--window", str(wid), str(x), str(y), "click", str(button)])

    def file_dialog_ok(self, dialog):
        """Clicks the program's file dialog's OK button ("Öffnen"/"Speichern"),
        which starts its bottom row just right of the "Dateiname:" label."""
        _x, _y, _w, h = self.geometry(dialog)
        self.click(dialog, 110, h - 16)

    # The group open dialog's title ("Öffnen Daten - ..."): xdotool matches
    # bytes, so no umlaut in the pattern.
    OPEN_GROUP_DIALOG = r"ffnen Daten - "

    def user_env(self):
        """A home and data folder of the scenario's own, its desktop trash
        (Trash below the data folder) too: the environment to start with."""
        user = os.path.join(self.tmp, "user")
        os.makedirs(user, exist_ok=True)
        return {"HOME": user, "XDG_DATA_HOME": os.path.join(user, "share")}

    def open_group_dialog(self, main):
        """Ctrl+O on the group page; returns the group open dialog."""
        self.group_page(main)
        return self.key_until_window("ctrl+o", main, self.OPEN_GROUP_DIALOG, "the group open dialog")

    def end_from_group_dialog(self, main, dialog):
        """Escape closes the group open dialog (so it still answers), then the
        main window closes and the program must end cleanly."""
        self.key("Escape", window=dialog)
        self.wait_no_window(self.OPEN_GROUP_DIALOG)
        check(self.close_when_idle(main) == 0, "the program did not end cleanly")

    def close_program_box(self, before, label):
        """Waits for a box of the program's own (a window not among `before`),
        shoots it as label, and closes it with Return."""
        box = self.wait_new_window(before)
        self.screenshot(label)
        check(self.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % self.title(box))
        self.key("Return", window=box)
        self.wait_no_window_id(box)

    def open_first_group(self, main, texts=None):
        """Ctrl+O on the group page, then opens the first file the dialog
        lists (Home selects it) and waits for the dialog to go; given texts,
        also until that many print texts of the group are in the work folder."""
        dialog = self.key_until_window("ctrl+o", main, self.OPEN_GROUP_DIALOG, "the group open dialog")
        self.key("Home", window=dialog)
        self.file_dialog_ok(dialog)
        self.wait_no_window(self.OPEN_GROUP_DIALOG)
        if texts is not None:
            work = self.path("TMP", "WORK")
            wait_for("the group's %d print texts in the work folder" % texts,
                     lambda: len([f for f in os.listdir(work) if f.endswith(".w56")]) == texts)

    def open_refused_group(self, main):
        """On the group page, opens the first group, which the program must
        refuse with a box of its own (shot as "error-box"), and closes that box."""
        self.group_page(main)
        self.open_first_group(main)
        box = self.wait_new_window([main])
        self.screenshot("error-box")
        self.key("Return", window=box)
        self.wait_no_window_id(box)

    def close_window(self, wid):
        """Asks a window to close as a window manager's close button does,
        once: the main window closes through close_main."""
        x11 = self._xlib()
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = x11.XInternAtom(self._dpy, b"WM_PROTOCOLS", False)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(self._dpy, b"WM_DELETE_WINDOW", False)
        ev.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(self._dpy, ctypes.c_ulong(wid), False, 0, ctypes.byref(ev))
        x11.XFlush(self._dpy)

    def close_main(self, wid, until=None, before_each=None, timeout=DEFAULT_WAIT):
        """Closes the main window as a user does, with the window manager's
        close button, and again while the window stays: the program refuses
        a close with a beep while the start's printer search still ends (a
        while after its wizard has gone) or a printer action finishes. A
        close goes again only once the program has dealt with the one
        before. Returns once the window has gone or the program has ended,
        or once until() holds (a question or a box that the close opened,
        which holds the window): until()'s value, else None. before_each()
        runs before every close (to dismiss what would hold it)."""
        held = until or (lambda: None)
        def over():
            return self.app.poll() is not None or not self.viewable(wid)
        def step():
            value = held()
            if value or over():
                return value or True
            if before_each:
                before_each()
            self.close_window(wid)
            if wait_for_quiet(lambda: held() or over(), 1.0):
                return held() or True
            self.sync(wid)
            return held() or over()
        value = wait_for("the main window to close", step, timeout, interval=0)
        return value if until and value is not True else None

    def close_when_idle(self, wid, timeout=DEFAULT_WAIT):
        """Closes the main window (close_main) and waits for the program to
        end, both within timeout; returns its exit code."""
        deadline = time.monotonic() + timeout
        self.close_main(wid, timeout=timeout)
        return self.wait_app_exit(timeout=max(0.0, deadline - time.monotonic()))

    def _xlib(self):
        if self._x11 is None:
            x11 = ctypes.CDLL("libX11.so.6")
            x11.XOpenDisplay.restype = ctypes.c_void_p
            x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x11.XInternAtom.restype = ctypes.c_ulong
            x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
            x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
            x11.XFlush.argtypes = [ctypes.c_void_p]
            x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
            x11.XDefaultRootWindow.restype = ctypes.c_ulong
            x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
            x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
            x11.XPending.argtypes = [ctypes.c_void_p]
            x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
            x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
            x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_void_p,
                                       ctypes.c_void_p, ctypes.c_void_p]
            x11.XFree.argtypes = [ctypes.c_void_p]
            x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                                  ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
            x11.XCreateSimpleWindow.restype = ctypes.c_ulong
            x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                                ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                                ctypes.c_ulong]
            x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            x11.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                              ctypes.c_ulong, ctypes.c_ulong]
            x11.XCheckTypedWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p]
            x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
            x11.XGetImage.restype = ctypes.POINTER(_XImage)
            x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
            x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                               ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p,
                                               ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
            # A window may vanish between the check and the request: an X
            # error must not end the scenario (libX11's default exits).
            self._x_error_handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
                lambda _d, _e: 0)
            x11.XSetErrorHandler(self._x_error_handler)
            self._dpy = x11.XOpenDisplay(self.display.encode())
            if not self._dpy:
                raise ScenarioFailed("cannot open display %s" % self.display)
            self._x11 = x11
        return self._x11

    def selection_text(self, selection=b"PRIMARY", timeout=10.0):
        """What an X selection (PRIMARY: the text last selected with the
        mouse; CLIPBOARD) holds as UTF-8 text, asked of its owner; None while
        nobody holds it."""
        x11 = self._xlib()
        atom = lambda name: x11.XInternAtom(self._dpy, name, False)
        win = x11.XCreateSimpleWindow(self._dpy, x11.XDefaultRootWindow(self._dpy), 0, 0, 1, 1, 0, 0, 0)
        try:
            x11.XConvertSelection(self._dpy, atom(selection), atom(b"UTF8_STRING"), atom(b"RIVEZU50_E2E_SEL"),
                                  win, 0)
            x11.XFlush(self._dpy)
            ev = _XEvent()
            wait_for("the selection's owner to answer",
                     lambda: x11.XCheckTypedWindowEvent(self._dpy, win, _SELECTION_NOTIFY, ctypes.byref(ev)),
                     timeout, interval=0.02)
            if not ev.xselection.property:
                return None
            kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
            data = ctypes.c_void_p()
            if x11.XGetWindowProperty(self._dpy, win, ev.xselection.property, 0, 1 << 20, True, 0,
                                      ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                      ctypes.byref(after), ctypes.byref(data)) != 0 or not data:
                return None
            try:
                return ctypes.string_at(data, count.value * max(1, size.value // 8)).decode("utf-8", "replace")
            finally:
                x11.XFree(data)
        finally:
            x11.XDestroyWindow(self._dpy, win)
            x11.XFlush(self._dpy)

    # In a message box, a spot on the text's first line, left in its first
    # letter (right of the icon).
    BOX_TEXT_START = (64, 12)

    def box_text(self, box):
        """A message box's text, selected with the mouse from its start to
        the box's far corner (its text takes a selection, as the
        desktop's boxes do) and read from the selection."""
        _x, _y, w, h = self.geometry(box)
        self.ready(box)
        self._acted_on = box
        x, y = self.BOX_TEXT_START
        self.run_x(["xdotool", "mousemove", "--window", str(box), str(x), str(y), "mousedown", "1",
                    "mousemove", "--window", str(box), str(w - 2), str(h - 2), "mouseup", "1"])
        self.sync(box)
        return wait_for("the box's text selected", lambda: self.selection_text())

    def screenshot(self, label):
        """Saves the screen into RIVEZU50_E2E_SHOTS, or next to the
        scenario's files when they are kept (RIVEZU50_E2E_KEEP), when
        ImageMagick is there. Otherwise nobody would see the picture: its
        folder goes at the scenario's end, and a shot costs a good part of a
        second of processor time."""
        out_dir = os.environ.get("RIVEZU50_E2E_SHOTS") or (self.tmp if os.environ.get("RIVEZU50_E2E_KEEP") else None)
        if not out_dir or not self.display or not shutil.which("import"):
            return None
        path = os.path.join(out_dir, "%s-%s.png" % (self.name, label))
        try:
            self.run_x(["import", "-window", "root", path], check_rc=False)
        except Exception:
            return None
        return path

    def pixels(self, wid, x, y, w, h):
        """The raw RGB bytes (one byte a channel) of a rectangle of a window,
        as the screen shows it. Where a window has gone from the screen
        since the window's program last dealt with all it was sent, the
        program is given that first: until it repaints what the closed
        window covered, the screen still shows the closed window there."""
        self.viewable_top_levels()
        if self._synced_at.get(wid, 0) < self._tops_gone and self.viewable(wid) and self._answers_ping(wid):
            self.sync(wid)
        wx, wy, _w, _h = self.geometry(wid)
        got = self._root_pixels(wx + x, wy + y, w, h)
        if got is not None:
            return got
        # A rectangle not wholly on the screen, or a screen of another
        # format: ImageMagick, which gives what is on the screen of it.
        r = self.run_x(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, wx + x, wy + y),
                        "-depth", "8", "rgb:-"])
        return r.stdout

    def _root_pixels(self, x, y, w, h):
        """The rectangle of the screen read over our own X connection, as
        RGB bytes; None where the server refuses it or its pixels are not
        the 24-bit colour of the scenario's server. Asked often (a wait for
        a colour asks many times), and ImageMagick took a quarter of a
        second of processor time for each, under the sanitizers' run."""
        if w <= 0 or h <= 0:
            return None
        x11 = self._xlib()
        img = x11.XGetImage(self._dpy, x11.XDefaultRootWindow(self._dpy), x, y, w, h, ctypes.c_ulong(-1).value,
                            _Z_PIXMAP)
        if not img:
            return None
        try:
            i = img.contents
            if (i.width, i.height, i.bits_per_pixel, i.depth) != (w, h, 32, 24) or \
                    (i.red_mask, i.green_mask, i.blue_mask) != (0xff0000, 0xff00, 0xff):
                return None
            data = ctypes.string_at(i.data, i.bytes_per_line * h)
            # A pixel is one 32-bit word: blue, green, red, pad in memory
            # with the low byte first.
            r, g, b = (2, 1, 0) if i.byte_order == _LSB_FIRST else (1, 2, 3)
            out = bytearray(3 * w * h)
            for row in range(h):
                line = data[row * i.bytes_per_line:row * i.bytes_per_line + 4 * w]
                at = 3 * w * row
                out[at:at + 3 * w:3] = line[r::4]
                out[at + 1:at + 3 * w:3] = line[g::4]
                out[at + 2:at + 3 * w:3] = line[b::4]
            return bytes(out)
        finally:
            x11.XDestroyImage(img)

    def wait_pixels_change(self, wid, rect, before, what, timeout=DEFAULT_WAIT):
        return wait_for(what, lambda: self.pixels(wid, *rect) != before, timeout, interval=0.1)

    def dump_windows(self):
        try:
            # Untitled ones too (a menu, a list, a tool tip): one lying over
            # a spot the scenario clicks stops its clicks.
            sys.stderr.write("--- windows, top first ---\n")
            for wid in self.viewable_top_levels():
                x, y, w, h = self.geometry(wid)
                sys.stderr.write("  0x%x %s (%dx%d+%d+%d)\n" % (wid, self._name(wid, b"WM_NAME") or "-", w, h, x, y))
        except Exception:
            pass

    # --- files --------------------------------------------------------------
    def path(self, *parts):
        return os.path.join(self.home, *parts)

    LOCK_FILE = ".Rivezu50.lock"

    def lock_holder(self):
        """The process id in the data root's lock file: the one that took the
        lock last (the file stays when the lock is given up); None without."""
        try:
            with open(self.path(self.LOCK_FILE), "rb") as f:
                return int(f.read().split(b"\n", 1)[0])
        except (OSError, ValueError):
            return None

    def lists_written(self):
        """The kept lists there are in CONFIG, in KEPT_LISTS' order."""
        return [n for n in KEPT_LISTS if os.path.isfile(self.path("CONFIG", n))]

    def data_root_locked(self):
        """True while a program holds the data root's lock. The test takes
        the lock for an instant: a program starting just then is refused."""
        try:
            fd = os.open(self.path(self.LOCK_FILE), os.O_RDONLY)
        except FileNotFoundError:
            return False
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return False
        except BlockingIOError:
            return True
        finally:
            os.close(fd)

    @staticmethod
    def lines_of(path):
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return f.read().decode("latin-1").splitlines()

    def write_group(self, name, texts, folder="Rivezu50"):
        """Writes the group name into the printer type's folder of GROUPS, with
        its print texts: texts maps each file name, in the group's order, to
        the file to copy or to the bytes it holds. Returns the group file."""
        d = self.path("GROUPS", folder)
        os.makedirs(d, exist_ok=True)
        group = os.path.join(d, name + ".gw5")
        write_group_file(group, name, list(texts))
        for file_name, content in texts.items():
            target = os.path.join(d, file_name)
            if isinstance(content, bytes):
                with open(target, "wb") as f:
                    f.write(content)
            else:
                shutil.copy(content, target)
        return group

    def wait_file(self, path, timeout=DEFAULT_WAIT, contains=None):
        def ok():
            if not os.path.isfile(path):
                return False
            if contains is None:
                return True
            with open(path, "rb") as f:
                data = f.read()
            return contains in data if isinstance(contains, bytes) else contains.encode() in data
        return wait_for("file %s" % path, ok, timeout)

    def app_output(self):
        with open(self.app_log, "r", errors="replace") as f:
            return f.read()


def _ipp_attributes(data):
    """The attributes of an IPP message (a CUPS job's control file) as
    {name: [values]}: text as str, integers and enums as int, the rest as bytes."""
    attrs, name, i = {}, None, 8  # version, operation and request id first
    while i < len(data):
        tag = data[i]
        i += 1
        if tag == 0x03:  # end of the attributes
            break
        if tag < 0x10:  # the next group
            continue
        if i + 2 > len(data):
            break
        n = int.from_bytes(data[i:i + 2], "big")
        key = data[i + 2:i + 2 + n].decode("utf-8", "replace")
        i += 2 + n
        m = int.from_bytes(data[i:i + 2], "big")
        value = data[i + 2:i + 2 + m]
        i += 2 + m
        if key:
            name = key
        if tag in (0x21, 0x23) and m == 4:
            value = int.from_bytes(value, "big", signed=True)
        elif 0x40 < tag < 0x50:
            value = value.decode("utf-8", "replace")
        if name is not None:
            attrs.setdefault(name, []).append(value)
    return attrs


class PrivateCups:
    """A CUPS scheduler of a scenario's own: it listens only on a socket in
    its folder and has one queue, the default, that is stopped, so it keeps
    every job it takes (document and attributes in its spool) and prints
    nothing anywhere. With a driver, the queue runs instead and its driver
    writes each job's pages into the device file, a PDF in the scheduler's
    folder: the driver applies a page set and page ranges the job is told
    to the job's own pages, counted from its first page, as the print
    dialog expects a queue to count them."""

    # The driver: the job's PDF (a file named or the standard input), the
    # pages its options keep, on the standard output.
    DRIVER = r"""#!/usr/bin/python3
import os, re, shutil, subprocess, sys, tempfile
work = tempfile.mkdtemp()
try:
    pdf = sys.argv[6] if len(sys.argv) > 6 else os.path.join(work, "in.pdf")
    if len(sys.argv) <= 6:
        with open(pdf, "wb") as f:
            shutil.copyfileobj(sys.stdin.buffer, f)
    options = dict(o.partition("=")[::2] for o in sys.argv[5].split())
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True, timeout=60).stdout
    count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    kept = []
    for page in range(1, count + 1):
        if options.get("page-set") == "odd" and page % 2 == 0 or options.get("page-set") == "even" and page % 2:
            continue
        ranges = options.get("page-ranges")
        if ranges and not any(int(a) <= page <= int(b or a) for a, _, b in
                              (r.partition("-") for r in ranges.split(","))):
            continue
        kept.append(page)
    subprocess.run(["pdfseparate", pdf, os.path.join(work, "p-%d.pdf")], check=True, timeout=60)
    out = os.path.join(work, "out.pdf")
    if len(kept) == 1:
        shutil.copyfile(os.path.join(work, "p-%d.pdf" % kept[0]), out)
    elif kept:
        subprocess.run(["pdfunite"] + [os.path.join(work, "p-%d.pdf" % p) for p in kept] + [out], check=True,
                       timeout=60)
    if kept:
        with open(out, "rb") as f:
            shutil.copyfileobj(f, sys.stdout.buffer)
finally:
    shutil.rmtree(work, ignore_errors=True)
"""
    PPD = ("*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"STANDIN.PPD\"\n*Manufacturer: \"Test\"\n"
           "*Product: \"(Standin)\"\n*ModelName: \"Standin\"\n*ShortNickName: \"Standin\"\n"
           "*NickName: \"Standin\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
           "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 rivezu-standin\"\n"
           "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
           "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
           "*PaperDimension A4: \"595 842\"\n")

    # A site's released printing: only its operator releases a held job;
    # its owner may still withdraw one.
    OPERATOR = "rivezu-operator"
    RELEASED_POLICY = ("<Policy released>\n  <Limit Release-Job>\n    Require user %s\n    Order deny,allow\n"
                       "  </Limit>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n" % OPERATOR)

    # A site whose policy wants the user's password to release a job.
    PASSWORD_POLICY = ("<Policy password>\n  <Limit Release-Job>\n    AuthType Basic\n    Require valid-user\n"
                       "    Order deny,allow\n  </Limit>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                       "</Policy>\n")

    def __init__(self, folder, queue, policy="default", tcp=False, driver=False):
        self.folder = folder
        self.queue = queue
        self.policy = policy
        self.driver = driver
        self.device = os.path.join(folder, "device", "out.pdf")
        self.port = None
        if tcp:
            # A loopback port free a moment ago; the scheduler takes it at once.
            with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
                probe.bind(("127.0.0.1", 0))
                self.port = probe.getsockname()[1]
        self.server = "127.0.0.1:%d" % self.port if self.port else None
        self.socket = os.path.join(folder, "cups.sock")
        self.spool = os.path.join(folder, "spool")
        self.process = None

    def _env(self):
        env = dict(os.environ, CUPS_SERVER=self.socket)
        for name in ("PRINTER", "LPDEST"):
            env.pop(name, None)
        return env

    def run(self, *cmd):
        return subprocess.run(list(cmd), env=self._env(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=30)

    def start(self):
        cupsd = shutil.which("cupsd") or next((p for p in ("/usr/sbin/cupsd", "/sbin/cupsd") if os.path.exists(p)),
                                              None)
        if not cupsd:
            raise ScenarioFailed("no CUPS scheduler (cupsd) installed")
        for sub in ("spool", "cache", "state", "tmp", "log"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        os.chmod(self.folder, 0o755)
        with open(os.path.join(self.folder, "cupsd.conf"), "w") as f:
            # DirtyCleanInterval 0: a job's control file is written as it is taken.
            f.write("Listen %s\n" % self.socket + ("Listen %s\n" % self.server if self.server else "") +
                    "LogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                    "DirtyCleanInterval 0\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                    + self.RELEASED_POLICY + self.PASSWORD_POLICY)
        with open(os.path.join(self.folder, "cups-files.conf"), "w") as f:
            f.write("".join("%s %s\n" % kv for kv in (
                ("ServerRoot", self.folder), ("RequestRoot", self.spool),
                ("CacheDir", os.path.join(self.folder, "cache")), ("StateDir", os.path.join(self.folder, "state")),
                ("TempDir", os.path.join(self.folder, "tmp")),
                ("ErrorLog", os.path.join(self.folder, "log", "error_log")),
                ("AccessLog", os.path.join(self.folder, "log", "access_log")),
                ("PageLog", os.path.join(self.folder, "log", "page_log")),
                ("Printcap", os.path.join(self.folder, "printcap")))))
            if self.driver:
                f.write("ServerBin %s\nFileDevice Yes\n" % os.path.join(self.folder, "bin"))
        queue = ["-m", "raw"]
        if self.driver:
            # The scheduler runs a driver only from its own folders, owned by
            # it and written by nobody else; the driver runs as another user.
            # The scheduler starts it through its own helper, beside it.
            for sub in ("bin", "bin/filter", "device"):
                os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
                os.chmod(os.path.join(self.folder, sub), 0o755)
            os.symlink("/usr/lib/cups/daemon", os.path.join(self.folder, "bin", "daemon"))
            os.chmod(os.path.join(self.folder, "device"), 0o777)
            # The driver's user passes through the session's folder to the
            # job's document and to itself.
            parent = os.path.dirname(self.folder)
            os.chmod(parent, os.stat(parent).st_mode | 0o711)
            driver = os.path.join(self.folder, "bin", "filter", "rivezu-standin")
            with open(driver, "w") as f:
                f.write(self.DRIVER)
            os.chmod(driver, 0o755)
            ppd = os.path.join(self.folder, "standin.ppd")
            with open(ppd, "w") as f:
                f.write(self.PPD)
            queue = ["-P", ppd]
        self.process = subprocess.Popen([cupsd, "-f", "-c", os.path.join(self.folder, "cupsd.conf"),
                                         "-s", os.path.join(self.folder, "cups-files.conf")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # lpstat ends well also when it finds no scheduler: its words tell.
        wait_for("the scenario's CUPS scheduler", lambda: self.process.poll() is not None or (
            os.path.exists(self.socket) and b"scheduler is running" in self.run("lpstat", "-r").stdout))
        if self.process.poll() is not None:
            raise ScenarioFailed("cupsd ended at start: %s" % self.log())
        device = "file://" + self.device if self.driver else "file:///dev/null"
        for cmd in (["lpadmin", "-p", self.queue, "-E", "-v", device] + queue +
                    ["-o", "printer-op-policy=%s" % self.policy],
                    ["cupsenable" if self.driver else "cupsdisable", self.queue], ["lpadmin", "-d", self.queue]):
            r = self.run(*cmd)
            if r.returncode != 0:
                raise ScenarioFailed("%s failed: %s %s" % (" ".join(cmd), r.stdout.decode(errors="replace"),
                                                           self.log()))
        return self.process

    def log(self):
        try:
            with open(os.path.join(self.folder, "log", "error_log"), "r", errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def jobs(self):
        """The jobs the queue holds, oldest first: dicts with the job's
        "name", "attributes" and the "document" (path of what the program
        handed over)."""
        found = []
        for f in sorted(os.listdir(self.spool)) if os.path.isdir(self.spool) else []:
            m = re.match(r"^c(\d+)$", f)
            if not m:
                continue
            with open(os.path.join(self.spool, f), "rb") as g:
                attrs = _ipp_attributes(g.read())
            found.append({"id": int(m.group(1)), "name": (attrs.get("job-name") or [""])[0], "attributes": attrs,
                          "document": os.path.join(self.spool, "d%s-001" % m.group(1))})
        return sorted(found, key=lambda j: j["id"])

    @staticmethod
    def whole(job):
        """Whether the job's document has come whole."""
        try:
            with open(job["document"], "rb") as f:
                return f.read().rstrip().endswith(b"%%EOF")
        except OSError:
            return False

    def whole_jobs(self):
        """The queue's jobs whose document is whole."""
        return [j for j in self.jobs() if self.whole(j)]

    def wait_jobs(self, count, timeout=60):
        """Waits until the queue holds count jobs, each with its whole
        document; returns them."""
        return wait_for("%d jobs in the queue %s" % (count, self.queue),
                        lambda: (lambda j: j if len(j) >= count and all(self.whole(x) for x in j) else None)(self.jobs()),
                        timeout)


# --- the editor page -------------------------------------------------------

# Where the editor page puts its controls in the main window (its left
# column of page buttons is 112 pixels wide; the designer canvas starts just
# right of the text number and below the header strip).
CANVAS = (147, 44)


def edit_and_close(s, main, canvas_offset, button):
    """Ctrl+E, a text element placed by two clicks, then OK or Abbrechen."""
    s.key_until("ctrl+e", main, lambda: s.editor_shown(main), "the editor page")
    x, y = CANVAS[0] + canvas_offset[0], CANVAS[1] + canvas_offset[1]
    s.click(main, x, y)  # adds the element, carried by the mouse
    s.click(main, x, y)  # sets it down
    s.screenshot("editor-" + button)
    s.editor_button(main, button)


# --- the group page --------------------------------------------------------

OPEN_GROUP_DIALOG = Session.OPEN_GROUP_DIALOG

GROUP_STATUS_BAR = Session.STATUS_BAR


def group_page_shown(s, main):
    """The group page has texts in the status bar; the other pages fold it."""
    px = s.pixels(main, *GROUP_STATUS_BAR)
    return len(set(px[i:i + 3] for i in range(0, len(px), 3))) > 2


# --- processes and their threads -------------------------------------------

def threads_traced(pid):
    """True once every thread of the process has a tracer."""
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
        for t in tasks:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                tracer = [l for l in f if l.startswith("TracerPid:")][0].split()[1]
            if tracer == "0":
                return False
        return bool(tasks)
    except (OSError, IndexError):
        return False


def ended_process():
    """The number of a process that has ended and been reaped."""
    p = subprocess.Popen(["true"])
    p.wait()
    return p.pid


# --- a name server that never answers --------------------------------------

# Each query is sent this many times, this many seconds apart, before the
# system's lookup gives up: a lookup waited for holds its caller two and a
# half minutes, longer than any bound a scenario waits with.
RESOLVER_OPTIONS = "options timeout:30 attempts:5"

# The wrapper's status when the namespace could not be set up.
NOT_IN_PLACE = 97


class SilentNameServer:
    def __init__(self, session, options=RESOLVER_OPTIONS):
        """options: the resolver's options line of the namespace."""
        self.session = session
        self.options = options
        self.queries = []
        self._lock = threading.Lock()
        self._held = []
        self.address = self._listen()
        self._write_files()
        # Every later start of the session runs in a namespace of its own.
        self.real_app = session.app_path
        session.app_path = self.wrapper

    def _listen(self):
        rng = random.Random()
        for _attempt in range(50):
            address = "127.53.%d.%d" % (rng.randrange(0, 256), rng.randrange(2, 255))
            udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                udp.bind((address, 53))
                tcp.bind((address, 53))
                tcp.listen(16)
            except OSError:
                udp.close()
                tcp.close()
                continue
            self._held += [udp, tcp]
            threading.Thread(target=self._read_udp, args=(udp,), daemon=True).start()
            threading.Thread(target=self._hold_tcp, args=(tcp,), daemon=True).start()
            return address
        raise ScenarioFailed("no loopback address for the silent name server (the scenario needs root)")

    def _note(self, packet):
        # The question's name: length-prefixed labels after the 12-byte
        # header; then its type (1 an IPv4 address, 28 an IPv6 one).
        labels, i = [], 12
        while i < len(packet) and packet[i] != 0:
            n = packet[i]
            labels.append(packet[i + 1:i + 1 + n].decode("ascii", "replace"))
            i += 1 + n
        qtype = int.from_bytes(packet[i + 1:i + 3], "big") if i + 3 <= len(packet) else 0
        with self._lock:
            self.queries.append((".".join(labels).lower(), qtype))

    def _read_udp(self, udp):
        while True:
            try:
                packet, _peer = udp.recvfrom(4096)
            except OSError:
                return
            self._note(packet)

    def _hold_tcp(self, tcp):
        while True:
            try:
                conn, _peer = tcp.accept()
            except OSError:
                return
            # Kept open and never answered.
            self._held.append(conn)
            try:
                conn.settimeout(0.5)
                data = conn.recv(4096)
                if len(data) > 2:
                    self._note(data[2:])
            except OSError:
                pass

    def _write_files(self):
        d = os.path.join(self.session.tmp, "silent-dns")
        os.makedirs(d, exist_ok=True)
        self.resolv = os.path.join(d, "resolv.conf")
        with open(self.resolv, "w") as f:
            f.write("nameserver %s\n%s\n" % (self.address, self.options))
        self.nsswitch = os.path.join(d, "nsswitch.conf")
        lines = []
        try:
            with open("/etc/nsswitch.conf") as f:
                lines = [l for l in f.read().splitlines() if not l.strip().startswith("hosts:")]
        except OSError:
            pass
        with open(self.nsswitch, "w") as f:
            f.write("\n".join(lines + ["hosts: dns"]) + "\n")
        # A name service cache would answer for the machine's name servers.
        self.wrapper = os.path.join(d, "in-namespace.sh")
        with open(self.wrapper, "w") as f:
            f.write("""#!/bin/sh
exec unshare -m --propagation private sh -c '
  mount --bind "$1" /etc/resolv.conf || exit %(code)d
  mount --bind "$2" /etc/nsswitch.conf || exit %(code)d
  for cache in /run/nscd /var/run/nscd; do
    if [ -d "$cache" ]; then mount -t tmpfs none "$cache" || exit %(code)d; fi
  done
  [ "$(head -n 1 /etc/resolv.conf)" = "nameserver $3" ] || exit %(code)d
  grep -qx "hosts: dns" /etc/nsswitch.conf || exit %(code)d
  shift 3
  exec "$@"' sh "%(resolv)s" "%(nsswitch)s" "%(address)s" "%(app)s" "$@"
""" % {"code": NOT_IN_PLACE, "resolv": self.resolv, "nsswitch": self.nsswitch, "address": self.address,
                "app": self.session.app_path})
        os.chmod(self.wrapper, os.stat(self.wrapper).st_mode | stat.S_IXUSR)

    def asked(self, name, qtype=None):
        """How often the name (or a name below it) has been asked for, of
        any type or of the type given (A = 1, AAAA = 28)."""
        with self._lock:
            return sum(1 for q, t in self.queries
                       if (q == name or q.startswith(name + ".")) and qtype in (None, t))

    def wait_asked(self, name, timeout=DEFAULT_WAIT):
        """Waits until the program has asked for the name: its lookup now
        waits for an answer that never comes."""
        def asked():
            s = self.session
            check(s.app is None or s.app.poll() != NOT_IN_PLACE,
                      "the program's namespace with the silent name server could not be set up")
            return self.asked(name)
        wait_for("a lookup of %s" % name, asked, timeout)


# --- a session manager of the tests' own -----------------------------------

LOGOUT_LISTS = ("Rivezu50_0.ini", "Rivezu50_1.ini", "Rivezu50_2.ini")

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
            raise ScenarioFailed("no session manager at %s" % self.path)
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
        Session._kill(p)
        p.stdin.close()
        return False

    def lines(self):
        with open(self.log, "r", errors="replace") as f:
            return f.read().splitlines()

    def wait_line(self, pattern, what, timeout=DEFAULT_WAIT):
        def found():
            if self.process.poll() is not None and not any(re.match(pattern, x) for x in self.lines()):
                raise ScenarioFailed("the session manager ended (%s) before %s: %r" % (
                    self.process.returncode, what, self.lines()))
            return next((m for m in (re.match(pattern, x) for x in self.lines()) if m), None)
        return wait_for(what, found, timeout)

    def send(self, command):
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()


def start_with_manager(s, sm):
    """Starts the program in the manager's session; returns the main window
    once the program has registered there."""
    s.start_app(extra_env=sm.env)
    main = s.wait_window(MAIN_TITLE)
    sm.wait_line(r"^REGISTER \S+$", "the program to register with the session manager")
    return main


def logout_and_check(s, sm, label):
    sm.send("logout")
    rc = s.wait_app_exit(timeout=END_WAIT)
    check(rc == 0, "%s: the program ended with %d" % (label, rc))
    for name in LOGOUT_LISTS:
        check(os.path.isfile(s.path("CONFIG", name)), "%s: %s was not saved" % (label, name))
    check(not s.data_root_locked(), "%s: the data root is still locked" % label)
    groups = [f for _b, _d, fs in os.walk(s.path("GROUPS")) for f in fs]
    check(not groups, "%s: the unsaved group was written: %r" % (label, groups))
    # The program said goodbye to the manager; the manager then ends.
    sm.wait_line(r"^ALL_GONE$", "the program to leave the session")
    seen = sm.lines()
    check(any(re.match(r"^SAVE_YOURSELF \S+ shutdown=1$", x) for x in seen),
              "%s: no shutdown save was sent: %r" % (label, seen))
    check(any(re.match(r"^SAVE_YOURSELF_DONE \S+ success=1$", x) for x in seen),
              "%s: the program did not finish the shutdown save: %r" % (label, seen))
    check("DIE" in seen and "SHUTDOWN_CANCELLED" not in seen,
              "%s: the logout did not go through: %r" % (label, seen))
    asked = [x for x in seen if re.match(r"^(INTERACT_|SAVE_YOURSELF_REQUEST)", x)]
    check(not asked, "%s: the program asked the session manager for more: %r" % (label, asked))
    check(any(re.match(r"^CLOSE \S+$", x) for x in seen),
              "%s: the program did not close its link to the session manager: %r" % (label, seen))
    # Once the end has begun, boxes only go to the program's output: the
    # refusal of a user's close must not be among them.
    check("Bitte speichern" not in s.app_output(), "%s: the close was refused:\n%s" % (label, s.app_output()))


# --- a session that goes on without its manager ----------------------------

# A program that waits for the keyboard uses a small share of a processor
# while a few windows open and close; one that reads a dead link again and
# again uses a whole one.
MAX_CPU_SHARE = 0.5


def cpu_seconds(p):
    """The processor time the process has used so far (user and system)."""
    with open("/proc/%d/stat" % p.pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class CpuWatch:
    """The program's processor time against the wall time, from now on."""

    def __init__(self, s):
        self.s = s
        self.cpu = cpu_seconds(s.app)
        self.t0 = time.monotonic()

    def check(self, label):
        used = cpu_seconds(self.s.app) - self.cpu
        took = time.monotonic() - self.t0
        check(used <= MAX_CPU_SHARE * took,
                  "%s: the program used %.2f s of processor time in %.2f s without its session manager"
                  % (label, used, took))


def check_runs(s, label):
    check(s.app.poll() is None, "%s: the program ended (%s) when its session manager died:\n%s"
              % (label, s.app.returncode, s.app_output()[-2000:]))


def new_window(s, before, label):
    """The window a step opens; the program ending meanwhile fails at once."""
    def opened():
        if s.app.poll() is not None:
            return True
        return next((w for w in s.windows(".") if w not in before), None)
    wid = wait_for("a new window", opened)
    check_runs(s, label)
    return wid


def answer(s, window, key, label):
    """A key that closes the window; the program is still there after it."""
    s.key(key, window=window)
    s.wait_no_window_id(window)
    check_runs(s, label)


def answers(s, main, label):
    """Ctrl+O asks about the unsaved group, Escape answers No: a window
    opens and closes on a key."""
    before = s.windows(".")
    s.key("ctrl+o", window=main)
    answer(s, new_window(s, before, label), "Escape", label)


def check_session_end(s, label, rc, expected):
    check(rc == expected, "%s: the program ended with %d" % (label, rc))
    check(s.lists_written() == KEPT_LISTS, "%s: lists written: %r" % (label, s.lists_written()))
    groups = [f for _b, _d, fs in os.walk(s.path("GROUPS")) for f in fs]
    check(not groups, "%s: the unsaved group was written: %r" % (label, groups))
    check(not s.data_root_locked(), "%s: the data root is still locked" % label)


# --- a small disk ----------------------------------------------------------

SMALL_DISK_BOX_WAIT = 90.0

# A start under the sanitizers on a busy machine.
SMALL_DISK_START_WAIT = 60.0

# The program ends within a few seconds of losing its display.
SMALL_DISK_END_BOUND = END_WAIT

BACKUP_NO_ROOM = re.compile(r'^Nicht genug freier Speicherplatz in "(.+)": (\d+) Bytes nötig\.$')


# --- the program on a small disk of its own ------------------------------
def start_on_small_disk(s, folder, size, content=None):
    """Starts the program as Session.start_app does, with a memory file
    system of `size` bytes mounted over `folder` (holding a copy of the
    folder `content`) that only the program sees."""
    home = s.home
    settings = os.path.join(home, "CONFIG", "Settings.ini")
    if not os.path.exists(settings):
        os.makedirs(os.path.dirname(settings), exist_ok=True)
        with open(settings, "w") as f:
            f.write("FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n")
    os.makedirs(folder, exist_ok=True)
    if content is None:
        content = os.path.join(s.tmp, "empty")
        os.makedirs(content, exist_ok=True)
    s.app_log = os.path.join(s.tmp, "program-%d.log" % len(s._procs))
    env = s._env(RIVEZU50_HOME=home, QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8", XDG_RUNTIME_DIR=s._runtime_dir())
    # The scenario runs as root, as CI does: the mount needs it.
    unshare = ["unshare", "-m", "--propagation", "private"]
    script = 'mount -t tmpfs -o "size=$3,mode=0700" rivezu50-e2e "$1" && cp -a "$2/." "$1/" && shift 3 && exec "$@"'
    log = open(s.app_log, "wb")

    def preexec():
        signal.signal(signal.SIGINT, signal.SIG_DFL)
    s.app = subprocess.Popen(unshare + ["sh", "-c", script, "sh", folder, content, str(size), s.app_path], env=env,
                             stdout=log, stderr=subprocess.STDOUT, cwd=s.tmp, preexec_fn=preexec)
    log.close()
    s._procs.append(s.app)
    return s.app


def seen_on_disk(s, path):
    """A path as the program sees it, in its own mount namespace."""
    return "/proc/%d/root%s" % (s.app.pid, os.path.abspath(path))


def free_bytes(path):
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize


def lose_display_over_box(s, label, box):
    """With the run's box still open, the display lost: the program ends
    within its bound, with status 1 and no sanitizer report. Returns what it
    wrote (the box's text among it)."""
    check(s.app.poll() is None and box in s.windows("."), "%s: the box did not stay open" % label)

    s.lose_display()
    check(wait_for_quiet(lambda: s.app.poll() is not None, SMALL_DISK_END_BOUND),
              "%s: the program still runs %.0f s after its display went" % (label, SMALL_DISK_END_BOUND))
    out = read_bytes(s.app_log).decode("utf-8", "replace")
    check(s.app.returncode == 1, "%s: the program ended with %d:\n%s" % (label, s.app.returncode, out[-2000:]))
    check("Sanitizer" not in out and "runtime error" not in out, "%s: a sanitizer report:\n%s" % (label, out))
    return out


def named_room(label, text, folder):
    """The bytes the box's reason names for `folder`."""
    m = BACKUP_NO_ROOM.match(text)
    check(m is not None, "%s: the box says %r" % (label, text))
    check(m.group(1) == folder, "%s: the box names %r, not %r" % (label, m.group(1), folder))
    return int(m.group(2))


# --- many small print texts on a nearly full data disk --------------------
SMALL_TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "files", "v13.w56")

SMALL_TEXTS = 400


def write_many_texts(home):
    """Many small print texts in ten groups' folders, each of its own."""
    base = read_bytes(SMALL_TEXT)
    rnd = random.Random(50)
    for i in range(SMALL_TEXTS):
        line = "".join(rnd.choice(string.ascii_uppercase) for _ in range(rnd.randrange(1200))).encode()
        write_bytes(os.path.join(home, "GROUPS", "Rivezu50", "Gruppe%d" % (i // 40), "Text_%03d.w56" % i),
                        base + line)


def leave_free(folder, free):
    """Fills the disk that holds `folder` until `free` bytes are left (up to
    a block more): one large file, then single blocks."""
    filler = os.path.join(folder, "filler")
    if os.path.exists(filler):
        os.remove(filler)
    have = free_bytes(folder)
    check(have >= free, "only %d bytes free, %d wanted" % (have, free))
    fd = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    try:
        bulk = have - free - 64 * 4096
        at = 0
        if bulk > 0:
            os.posix_fallocate(fd, 0, bulk)
            at = bulk
        while free_bytes(folder) - 4096 >= free:
            os.posix_fallocate(fd, at, 4096)
            at += 4096
    finally:
        os.close(fd)
    return free_bytes(folder)


# --- a group save on a small disk ------------------------------------------

HERE = os.path.dirname(os.path.abspath(__file__))

GROUP_TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")

GROUP_SAVE_BUTTON = (350, 75)  # the group page's "Speichern", beside "Öffnen"

GROUP_SAVE_DIALOG = r"^Speichern Daten"

GROUP_HEADER = (112, 0, 450, 40)  # the group's name at the top of the window

GROUP_SAVE_FAILED = "Die Daten können nicht gespeichert werden (Fehler "

GROUP_NO_ROOM = re.compile(r'^Nicht genug freier Speicherplatz in "(.+)": (\d+) Bytes nötig\.\n'
                     r'Not enough free disk space in "\1": \2 bytes needed\.$', re.M)


# Its German line alone, for the boxes whose German is checked.
NO_ROOM_GERMAN = re.compile(r'^Nicht genug freier Speicherplatz in "(.+)": (\d+) Bytes nötig\.$', re.M)


def fill_disk(path, leave):
    """A file at `path` that takes the disk's room until `leave` bytes are free."""
    folder = os.path.dirname(path)
    take = free_bytes(folder) - leave
    check(take >= 0, "%d bytes free, fewer than %d" % (free_bytes(folder), leave))
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    try:
        if take > 0:
            os.posix_fallocate(fd, 0, take)
    finally:
        os.close(fd)
    check(free_bytes(folder) == leave, "%d bytes free, not %d" % (free_bytes(folder), leave))


def start_small(s, folder, size, content=None, unattended=True):
    """Starts the program on a disk of `size` bytes of its own over `folder`
    (see start_on_small_disk), watched for a crash or a sanitizer's report,
    and gets past the start-up wizard. Unattended, the program writes each
    box's text to its output and takes the box's default answer. Returns the
    main window and the disk as the program sees it."""
    if unattended:
        os.environ["RIVEZU50_NONINTERACTIVE"] = "1"
    try:
        start_on_small_disk(s, folder, size, content)
    finally:
        os.environ.pop("RIVEZU50_NONINTERACTIVE", None)
    s.watch_program(s.app, s.app_log)
    wizard = s.wait_window(r"^Assistent")
    main = s.wait_window(MAIN_TITLE)
    s.cancel_wizard(wizard)
    disk = seen_on_disk(s, folder)
    check(os.path.ismount(disk), "no disk of its own at %s" % folder)
    return main, disk


def failure_said(s, no_room=GROUP_NO_ROOM):
    """The failed save's text as the program wrote it, once whole (once
    `no_room` finds the room it names)."""
    out = read_bytes(s.app_log).decode("utf-8", "replace")
    at = out.find("Rivezu50 - Redad AG: " + GROUP_SAVE_FAILED)
    return out[at:] if at >= 0 and no_room.search(out[at:]) else None


def file_from_menu(s, window, button, item, dialog, name):
    """The item-th entry of the menu under `button`, `name` typed into the
    file dialog titled `dialog` it opens, and its OK."""
    menu = s.popup_after(lambda: s.click(window, *button))
    for _ in range(item):
        s.key("Down", window=menu)
    s.key("Return", window=menu)
    shown = s.wait_window(dialog)
    _x, _y, _w, h = s.geometry(shown)
    s.click(shown, 150, h - 45)  # the file name, above the OK button
    s.key("ctrl+a", window=shown)
    s.type_text(name)
    s.file_dialog_ok(shown)


def save_as(s, window, button, dialog, name):
    """"Speichern unter..." (the second item of the menu under `button`)
    to `name`, until its file dialog has gone."""
    file_from_menu(s, window, button, 2, dialog, name)
    s.wait_no_window(dialog)


def open_on_small_tmp(s, size):
    """The program, unattended, with its TMP folder on a disk of `size`
    bytes of its own and the group "G" of one print text opened. Returns the
    main window, TMP as the program names it, and the disk and its work
    folder as the program sees them."""
    s.write_group("G", {"A.w56": GROUP_TEXT})
    tmp = s.path("TMP")
    main, disk = start_small(s, tmp, size)
    s.group_page(main)
    s.open_first_group(main)
    return main, tmp, disk, os.path.join(disk, "WORK")


def failure_box(s, main, shot):
    """Ja, the default, to "Daten in einem Ordner speichern?"; returns the
    box that follows, its picture saved as `shot`."""
    question = s.wait_new_window([main])
    s.key("Return", window=question)
    s.wait_no_window_id(question)
    box = s.wait_new_window([main])
    s.screenshot(shot)
    check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
    return box


def open_and_change(s, main):
    """The first group opened with its one print text, and a second print
    text inserted: the group is changed and marked unsaved. Returns a
    function that lists the working print texts' names, sorted."""
    s.group_page(main)
    s.open_first_group(main, texts=1)
    work = s.path("TMP", "WORK")

    def texts():
        return sorted(f for f in os.listdir(work) if f.endswith(".w56"))
    # The open's texts are in the work folder before it has ended, and a
    # command that comes before its end is refused: pressed again until the
    # second text is there.
    s.key_until("Insert", main, lambda: len(texts()) == 2, "a second print text in the work folder")
    return texts


# --- the layout window -----------------------------------------------------

# The printer page's "Ansicht" button; its menu holds "Tabelle", "Layout",
# and "Layout einstellen..." (enabled in the layout view).
LAYOUT_VIEW_BUTTON = (471, 74)

LAYOUT_WINDOW = r"^Layout - "

# The layout window's "Speichern" (its menu holds "Speichern unter...").
LAYOUT_SAVE_BUTTON = (90, 15)


def layout_lines():
    """A layout file: the picture at (10, 10), 300 x 200, and the printers
    in three rows."""
    values = []
    for block in range(4):
        row = []
        for k in range(31):
            if k == 0:
                row.append((10, 10, 300, 200)[block])
            else:
                r, c = divmod(k - 1, 10)
                row.append((20 + 210 * c, 20 + 150 * r, 190, 0)[block])
        values += [str(v) for v in row] + ["-"]
    return ["V01.01", "-"] + values


def subprocess_ok(cmd):
    return subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def view_menu(s, main, downs):
    """Opens the "Ansicht" menu and takes its item `downs` down."""
    menu = s.popup_after(lambda: s.click(main, *LAYOUT_VIEW_BUTTON))
    for _ in range(downs):
        s.key("Down", window=menu)
    s.key("Return", window=menu)
    s.wait_no_window_id(menu)


# --- reports and their print dialog ----------------------------------------

# Inside the print dialog with its settings open (its "Einstellungen >>"
# button pressed), in the dialog's own pixels.
SETTINGS_BUTTON = (77, 159)

RANGE_RADIO = (38, 243)

FROM_SPIN = (151, 243)

TO_SPIN = (236, 243)

COPIES_SPIN = (436, 223)

REVERSE_BOX = (306, 276)

YELLOW = (255, 255, 0)


def pdf_pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else -1


def pdf_title(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    m = re.search(r"^Title:\s*(.*?)\s*$", out, re.M)
    return m.group(1) if m else None


def check_text_margins(pdf, lines):
    """A printed text: each of the lines stands whole on one line of the
    paper, and the text keeps 20 mm from every edge of the paper (the page
    numbers stand in the bottom margin)."""
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    printed = {" ".join(line.split()) for line in text.splitlines()}
    missing = [line for line in lines if " ".join(line.split()) not in printed]
    check(not missing, "%d lines are not printed whole on a line of their own, the first %r"
              % (len(missing), missing[:1]))
    boxes = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    margin = 20 / 25.4 * 72
    for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', boxes, re.S):
        width, height = float(page.group(1)), float(page.group(2))
        words = [(float(a), float(b), float(c), float(d), w) for a, b, c, d, w in re.findall(
            r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', page.group(3))]
        body = [w for w in words if w[1] < height - margin]
        check(body, "a page without text")
        left, top = min(w[0] for w in body), min(w[1] for w in body)
        right, bottom = max(w[2] for w in body), max(w[3] for w in body)
        check(abs(left - margin) < 2 and abs(top - margin) < 3,
                  "the text starts at %.1f, %.1f pt, not 20 mm (%.1f pt) from the paper's edges" % (left, top, margin))
        check(right <= width - margin + 0.5 and bottom <= height - margin + 0.5,
                  "the text reaches %.1f, %.1f pt, into the 20 mm margins" % (right, bottom))


def press_print(s, printing):
    """Clicks "Drucken", in the bottom row left of "Abbrechen"."""
    _x, _y, w, h = s.geometry(printing)
    s.click(printing, w - 151, h - 24)


def expect_nothing_printed(s, main, printing, printed, label):
    """Drucken in the open print dialog whose pages lie past the last page:
    a box says so (shot as label) and closes with Return, and printed()
    stays false once the command has ended."""
    before = s.windows(".")
    press_print(s, printing)
    s.wait_no_window(r"^Drucken")
    # A report's progress panel (yellow) bears the same title as the box.
    def box():
        return next((w for w in s.windows(MAIN_TITLE)
                     if w not in before and s.pixel(w, 4, 4) not in (None, YELLOW)), None)
    found = wait_for("the box saying that nothing was printed", box)
    s.screenshot(label)
    s.key("Return", window=found)
    s.wait_no_window_id(found)
    wait_for("the command to end", lambda: s.windows(MAIN_TITLE) == [main], timeout=30)
    check(not printed(), "pages past the end printed something")


def page_pictures(s, pdf, label="page"):
    """Each page rendered small, as bytes to compare."""
    prefix = os.path.join(s.tmp, label)
    subprocess.run(["pdftoppm", "-r", "20", "-gray", pdf, prefix], check=True, timeout=120)
    files = sorted(f for f in os.listdir(s.tmp) if f.startswith(label + "-") and f.endswith(".pgm"))
    pictures = []
    for f in files:
        with open(os.path.join(s.tmp, f), "rb") as g:
            pictures.append(g.read())
        os.remove(os.path.join(s.tmp, f))
    return pictures


def read_pnm(path, magic, kind):
    """The width, height and pixels of an 8-bit picture as pdftoppm writes
    it: magic (b"P5" grey, b"P6" colour), width, height, maximum, one blank,
    then the pixels."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    check(fields[0] == magic and fields[3] == b"255", "%s is not an 8-bit %s picture" % (path, kind))
    return int(fields[1]), int(fields[2]), data[at + 1:]


def closest_page(picture, pages):
    """The number (from 1) of the page among pages that the picture differs
    least from: a text drawn again may stand a pixel apart."""
    def differing(a, b):
        return sum(x != y for x, y in zip(a, b)) if len(a) == len(b) else len(a) + len(b)
    return min(range(len(pages)), key=lambda i: differing(picture, pages[i])) + 1


def set_spin(s, dialog, where, value):
    s.click(dialog, *where)
    s.key("ctrl+a", window=dialog)
    s.type_text(str(value), window=dialog)


def open_settings(s, printing):
    """"Einstellungen >>" until the print dialog shows its settings; the
    button folds them away again, so it is clicked again only while they
    are folded."""
    s.click_until(printing, *SETTINGS_BUTTON, lambda: s.geometry(printing)[3] > 300, "the print dialog's settings")


def print_dialog(s, main):
    """Ctrl+Q and OK in the options (as they stand); returns the print dialog."""
    options = s.key_until_window("ctrl+q", main, r"^Rapport drucken", "the report's options")
    _x, _y, _w, h = s.geometry(options)
    s.click(options, 48, h - 29)  # OK, left in the bottom row
    s.wait_no_window(r"^Rapport drucken")
    return s.wait_window(r"^Drucken")


def report_dialog(s, main, choose):
    """Ctrl+Q, OK in the options, the dialog's settings chosen by choose();
    returns the print dialog."""
    printing = print_dialog(s, main)
    open_settings(s, printing)
    choose(printing)
    return printing


# --- print texts for reports -----------------------------------------------

TEMPLATE = os.path.join(HERE, "..", "data", "files", "v14.w56")


def print_text(place):
    """A print text whose only element is a 60-pixel black square, its left
    edge at 40 + 200 * place pixels: the print-text file of the program's
    version 14 (the template's blocks), its one bitmap element replaced."""
    with open(TEMPLATE, "rb") as f:
        data = f.read()
    head = data[:data.index(b"\r\n\r\n30\r\n") + 4]
    size = 60
    lines = ["30", str(40 + 200 * place), "20", str(size), str(size),
             "1", "0", "1", "00000000", "0", "26", "0", "5", "Arial", "0", "0", "0", ""]
    lines += ["F" * size] * size
    return head + "\r\n".join(lines).encode("ascii") + b"\r\n\r\n"


# --- the group page's status field -----------------------------------------

def status_field(s, main):
    """Panel_Unten2 (current print text and count), inside its border: 340
    pixels left of the main window's right edge, 110 wide, in the bottom row."""
    _x, _y, w, h = s.geometry(main)
    return (w - 336, h - 19, 102, 16)


# --- a report ended midway -------------------------------------------------

# Some 240 pages: far longer than the end's bound on any machine.
REPORT_COPIES = 10


def start_report(s, main, pdf):
    """Ctrl+Q, OK in the options, the copies in the print dialog, Drucken
    (and Ja when the dialog asks to overwrite the file there); returns once
    the job's working file is there beside the target."""
    printing = report_dialog(s, main, lambda dialog: set_spin(s, dialog, COPIES_SPIN, REPORT_COPIES))
    before = s.windows(".")
    press_print(s, printing)
    if os.path.exists(pdf):
        question = s.wait_new_window(before, r"^Drucken")
        s.key("j", window=question)
    s.wait_no_window(r"^Drucken")
    wait_for("the report's working file beside %s" % pdf, lambda: glob.glob(pdf + ".~*"), timeout=60)


def end_session(s, how, label, bound):
    """Ends the session the way how names ("SIGTERM", "SIGHUP" or "display
    lost") and checks that the program ended within bound, by its own clean
    end, with status 0 (1 for the display lost). Returns the seconds taken."""
    t0 = time.monotonic()
    if how == "display lost":
        s.lose_display()
    else:
        s.app.send_signal(signal.SIGTERM if how == "SIGTERM" else signal.SIGHUP)
    check(wait_for_quiet(lambda: s.app.poll() is not None, bound),
              "%s: the program still runs %.0f s after the end began" % (label, bound))
    took = time.monotonic() - t0
    rc = s.app.returncode
    out = s.app_output()
    check("without clean-up" not in out, "%s: the end overstayed its bound after %.1f s:\n%s"
              % (label, took, out[-2000:]))
    # A sanitizer's report would end the program with status 1 as well.
    check("Sanitizer" not in out and "runtime error" not in out, "%s: a sanitizer report:\n%s"
              % (label, out[-4000:]))
    expected = 1 if how == "display lost" else 0
    check(rc == expected, "%s: the program ended with %d, not %d" % (label, rc, expected))
    return took


# --- the report view -------------------------------------------------------

# CONFIG/Rivezu50_0.ini: the window, the printer page at the start, then
# the view items Parameter, Datum, Typ1 (Normal), Typ2 (Vorschau), Zoom 400,
# 200, 150, 100, 75, 50, 25, 10, then the printer and counter pages' views.
VIEW_ITEMS = ["MenuItem_AnsichtParameter", "MenuItem_AnsichtDatum", "MenuItem_AnsichtTyp1", "MenuItem_AnsichtTyp2",
              "MenuItem_Zoom400", "MenuItem_Zoom200", "MenuItem_Zoom150", "MenuItem_Zoom100", "MenuItem_Zoom75",
              "MenuItem_Zoom50", "MenuItem_Zoom25", "MenuItem_Zoom10"]


USER_VIEW = ["0", "0", "0", "1", "0", "0", "0", "1", "0", "0", "0", "0"]

# What the report leaves: Normal, 50 %, the user's Parameter and Datum.
REPORT_VIEW = ["0", "0", "1", "0", "0", "0", "0", "0", "0", "1", "0", "0"]

WINDOW_LIST = ["V02.00", "0", "0", "0", "792", "573", "0", "1", "0", "1", "800", "600"] + USER_VIEW + ["0", "0"]

LONG_GROUP_TEXTS = 43


def view_of(s):
    lines = s.lines_of(s.path("CONFIG", "Rivezu50_0.ini"))
    return dict(zip(VIEW_ITEMS, lines[12:24])) if len(lines) == len(WINDOW_LIST) else {"lines": lines}


def report_view():
    return dict(zip(VIEW_ITEMS, REPORT_VIEW))


def write_user_view(s):
    os.makedirs(s.path("CONFIG"), exist_ok=True)
    with open(s.path("CONFIG", "Rivezu50_0.ini"), "w", newline="") as f:
        f.write("\r\n".join(WINDOW_LIST) + "\r\n")


def open_long_group(s):
    """The long group and the user's view written, the program started with
    its own home folder and the group opened. Returns the main window and
    the file the print dialog proposes there."""
    s.write_group("Lang", {"T%02d.w56" % i: print_text(i % 8) for i in range(1, LONG_GROUP_TEXTS + 1)})
    write_user_view(s)
    user_home = os.path.join(s.tmp, "user")
    os.makedirs(user_home)
    pdf = os.path.join(user_home, "print.pdf")

    main = s.start_to_main(extra_env={"HOME": user_home})
    s.group_page(main)
    s.open_first_group(main, texts=LONG_GROUP_TEXTS)
    return main, pdf


# --- a print service that stops answering ----------------------------------

# The program gives the service 10 s; a busy machine and the sanitizers add to it.
SERVICE_BOX_WAIT = 60.0

# How long the window may take to answer while the program waits.
SERVICE_ANSWER_WAIT = 10.0

OLDER_REPORT = b"%PDF-1.4\n% an older report the user keeps\n%%EOF\n"


def box_over(s, main, before):
    """The box that opened over the main window (the progress panel is
    yellow and bears the same title), or None."""
    return next((w for w in s.windows(MAIN_TITLE)
                 if w != main and w not in before and s.pixel(w, 4, 4) not in (None, YELLOW)), None)


def check_older_file(pdf, label):
    check(read_bytes(pdf) == OLDER_REPORT, "%s: the older file changed" % label)
    left = glob.glob(pdf + ".~*")
    check(not left, "%s: left beside the older file: %r" % (label, left))


def parts(argv, table):
    """A scenario run in parts (rivezu_e2e's PARTS in CMakeLists.txt): the
    steps of the part its last argument names, or those of every part in
    their order when it names none. table: {part: [step, ...]}."""
    if len(argv) < 4:
        return [step for steps in table.values() for step in steps]
    check(argv[3] in table, "unknown part %r (parts: %s)" % (argv[3], ", ".join(table)))
    return table[argv[3]]


def main(scenario):
    """Runs scenario(argv) and turns its outcome into the exit code ctest reads."""
    try:
        scenario(sys.argv)
    except ScenarioFailed as e:
        sys.stderr.write("FAILED: %s\n" % e)
        return 1
    print("passed")
    return 0
