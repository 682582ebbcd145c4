"""The session ends (SIGTERM) at any moment of the start-up, many times over:
half the rounds at moments spread over the first second after the start,
the others at moments spread over the start-up's printer search, which
waits on serial ports that take every byte and never answer. Every time the program ends with 0 within a few
seconds, without the search wizard appearing on its way out; its data root
stays locked until the process has ended (a second start meanwhile is
refused, and the lock never belongs to another process while it lives); and
the printer and counter lists are left as they were (an end before the
start-up has read them must not save its defaults over them).

RIVEZU50_EARLY_CLOSE_ROUNDS and RIVEZU50_EARLY_CLOSE_SECONDS (the total time
after which no new round starts, once eight have run) set the number of
rounds; a run by hand can ask for hundreds."""

import os
import random
import signal
import subprocess
import sys
import time

import e2e
from saved_printers import settings_file

ROUNDS = int(os.environ.get("RIVEZU50_EARLY_CLOSE_ROUNDS", "24"))
BUDGET_S = float(os.environ.get("RIVEZU50_EARLY_CLOSE_SECONDS", "80"))
# The search stops at its next step; a serial port's question waits 1 s.
EXIT_BOUND_S = 10.0
SILENT_PORTS = 3


def silent_serial_ports(s):
    """COM1..COM3 are pseudo-terminals nobody answers on; every other port
    name leads nowhere, so no real port of the machine is ever opened.
    Returns the terminals' master ends, which must stay open."""
    ports = s.path("PORTS")
    os.makedirs(ports)
    masters = []
    for n in range(1, 257):
        link = os.path.join(ports, "COM%d" % n)
        if n <= SILENT_PORTS:
            master, slave = os.openpty()
            os.symlink(os.ttyname(slave), link)
            os.close(slave)
            os.set_blocking(master, False)
            masters.append(master)
        else:
            os.symlink(os.path.join(s.tmp, "nowhere"), link)
    return masters


def drain(masters):
    for m in masters:
        try:
            while os.read(m, 4096):
                pass
        except OSError:
            pass


def start_second(s):
    """A second program on the same data root, unattended: a refusal ends it
    with 255 and says so on its error output."""
    env = e2e.program_env(dict(os.environ, RIVEZU50_HOME=s.home, RIVEZU50_NONINTERACTIVE="1",
                               QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=s._runtime_dir()))
    second = subprocess.Popen([s.app_path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=s.tmp)
    s.watch_program(second)
    return second


# Printer 4 marked, counter 2 on printer 6, and the counters' targets: what
# an end that saves the lists unread would turn into zeros.
KEPT_LISTS = {
    "Rivezu50_1.ini": ["1" if i == 3 else "0" for i in range(30)],
    "Rivezu50_5.ini": ["V03.00"] + ["2" if i == 5 else "0" for i in range(30)] + ["0"] * 5
                      + [str(100 * c) for c in range(1, 6)],
}


def write_kept_lists(s):
    for name, lines in KEPT_LISTS.items():
        with open(s.path("CONFIG", name), "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")


def search_asks(masters):
    """True once the search has written to one of the silent ports."""
    for m in masters:
        try:
            if os.read(m, 4096):
                return True
        except OSError:
            pass
    return False


def one_round(s, masters, anchor, delay, stats):
    """One start and end; the end comes `delay` seconds after the start
    (anchor "start") or after the search's first question (anchor "search")."""
    drain(masters)
    first = s.start_app()
    if anchor == "search":
        e2e.wait_for("the printer search to ask a serial port",
                     lambda: search_asks(masters) or first.poll() is not None)
    started = time.monotonic()
    # The moment the session ends is this round's input, not a wait for a
    # condition.
    time.sleep(max(0.0, started + delay - time.monotonic()))
    delay_text = "%.2f s after the %s" % (delay, anchor)
    first.send_signal(signal.SIGTERM)
    ended_asked = time.monotonic()
    second = start_second(s)
    held = False
    while first.poll() is None:
        now = time.monotonic()
        e2e.check(now - ended_asked < EXIT_BOUND_S,
                  "the program did not end within %.0f s of SIGTERM sent %s" % (EXIT_BOUND_S, delay_text))
        e2e.check(not s.windows(r"^Assistent"),
                  "the search wizard opened after SIGTERM sent %s" % delay_text)
        holder = s.lock_holder()
        alive = first.poll() is None
        if alive and holder == second.pid:
            raise e2e.ScenarioFailed("a second start took the data root while the first program still ran "
                                     "(SIGTERM %s)" % delay_text)
        held = held or holder == first.pid
        # Once it has held the lock (so that looking cannot stand in the
        # way of its own start), the lock must stay taken while it runs;
        # the system gives it up as the process goes, an instant before the
        # process is seen to have ended.
        if alive and held and not s.data_root_locked():
            e2e.check(e2e.wait_for_quiet(lambda: first.poll() is not None, 1.0),
                      "the program gave up its data root's lock while it still ran (SIGTERM %s)" % delay_text)
        time.sleep(0.02)
    if first.returncode == -signal.SIGTERM and not held and s.lock_holder() != first.pid:
        # Ended by the signal before the program had begun: nothing of it ran.
        stats["before main"] += 1
    else:
        e2e.check(first.returncode == 0, "the program ended with %d (SIGTERM %s)" % (first.returncode, delay_text))
    e2e.check(not s.windows(r"^Assistent"), "a search wizard is left on the screen")
    for name, lines in KEPT_LISTS.items():
        e2e.check(s.lines_of(s.path("CONFIG", name)) == lines,
                  "%s changed (SIGTERM %s): %r" % (name, delay_text, s.lines_of(s.path("CONFIG", name))))

    # The second start either was refused while the first ran or came
    # after it: then it holds the data root, which it may only once the
    # first is gone (checked above while the first ran).
    def second_settled():
        return second.poll() is not None or s.lock_holder() == second.pid
    e2e.wait_for("the second start to be refused or to run", second_settled)
    if second.poll() is None:
        stats["accepted"] += 1
        second.kill()
        second.wait(timeout=10)
        second.stderr.close()
    else:
        said = second.stderr.read().decode(errors="replace")
        second.stderr.close()
        s.watch_output(said, "the second start")
        e2e.check(second.returncode == 255 and "wird bereits ausgef" in said,
                  "the second start ended with %d: %s" % (second.returncode, said[-300:]))
        stats["refused"] += 1


def scenario(argv):
    seed = int(os.environ.get("RIVEZU50_EARLY_CLOSE_SEED", str(int(time.time()))))
    rng = random.Random(seed)
    print("seed %d" % seed)
    with e2e.Session(argv) as s:
        os.makedirs(s.path("CONFIG"))
        with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
            f.write(settings_file(54321, network=False, serial=True))
        write_kept_lists(s)
        masters = silent_serial_ports(s)
        # Moments spread evenly over 0.05 s to 1 s after the start, and over
        # the first 2.5 of the 3 s the search asks its ports (it opens its
        # wizard when it ends), in a shuffled order.
        half = max(1, ROUNDS // 2)
        rounds = [("start", 0.05 + 0.95 * i / max(1, half - 1)) for i in range(half)]
        rounds += [("search", 2.5 * i / max(1, ROUNDS - half)) for i in range(ROUNDS - half)]
        rng.shuffle(rounds)
        stats = {"refused": 0, "accepted": 0, "before main": 0}
        begun = time.monotonic()
        done = 0
        # The budget ends the run early on a slow machine, but never before
        # the first eight rounds: those are the least each run covers.
        floor = min(ROUNDS, 8)
        for anchor, delay in rounds:
            if time.monotonic() - begun > BUDGET_S and done >= floor:
                break
            one_round(s, masters, anchor, delay, stats)
            done += 1
        print("%d rounds; second start refused %d times, taken after the end %d times; %d ended before main"
              % (done, stats["refused"], stats["accepted"], stats["before main"]))
        for m in masters:
            os.close(m)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
