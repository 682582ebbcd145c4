"""The operator closes the main window (the window manager's close button)
at moments spread over the start, many times over, with every list file the
program reads at its start (window settings, printer marks, group targets,
recent groups, counters) written before. A close the program takes before it
has read a list must leave that list as it was; a list it has read it writes
back as it read it. Afterwards every list is byte for byte what the user had.

The user's lists are first put into the program's own form: one start that
runs to its end, then a close, writes them as the program writes them (the
window settings with the window's place and size as this display gives
them), and a second such round must give the same bytes again.

RIVEZU50_CLOSE_AT_START_ROUNDS sets the number of rounds."""

import os
import sys
import time

import e2e
from saved_printers import settings_file

ROUNDS = int(os.environ.get("RIVEZU50_CLOSE_AT_START_ROUNDS", "14"))
# Moments after the main window appears: over the start-up's steps (they
# read the lists) and a little beyond.
LATEST_S = 1.2


def users_lists(group):
    """Printer 4 single-marked, every fourth multi-marked, printer 7's target
    group, one recent group, counter 2 on printer 6 in mode 1, targets
    100..500; the main window at 40,40 in 700 x 500."""
    window = ["V02.00", "0", "40", "40", "700", "500", "0", "1", "0", "1", "800", "600"]
    window += ["1" if n == 21 or n == 14 else "0" for n in range(12, 26)]
    return {
        "Rivezu50_0.ini": window,
        "Rivezu50_1.ini": ["1" if i == 3 else "0" for i in range(30)],
        "Rivezu50_2.ini": ["1" if i % 4 == 0 else "0" for i in range(30)],
        "Rivezu50_3.ini": [group if i == 6 else "" for i in range(30)],
        "Rivezu50_4.ini": [group] + [""] * 9,
        "Rivezu50_5.ini": ["V03.00"] + ["2" if i == 5 else "0" for i in range(30)]
                          + ["1" if c == 2 else "0" for c in range(1, 6)] + [str(100 * c) for c in range(1, 6)],
    }


def lists_now(s):
    return {name: e2e.read_bytes(s.path("CONFIG", name)) for name in e2e.KEPT_LISTS}


def end_program(s, main):
    """Closes until the program has ended: a close it refuses (its printer
    search is still under way) is asked again, a search wizard cancelled."""
    def cancel_wizards():
        for wizard in s.windows(r"^Assistent"):
            try:
                s.key("Escape", window=wizard)
            except e2e.WindowGone:
                pass
    s.close_main(main, before_each=cancel_wizards)
    rc = s.wait_app_exit()
    e2e.check(rc == 0, "the program ended with %d" % rc)


def full_round(s):
    main = s.start_to_main()
    end_program(s, main)


def scenario(argv):
    with e2e.Session(argv) as s:
        os.makedirs(s.path("CONFIG"))
        with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
            f.write(settings_file(54321, network=False, serial=False))
        group = s.path("GROUPS", "Rivezu50", "Eier.gw5")
        os.makedirs(os.path.dirname(group))
        e2e.write_bytes(group, b"V06.00\r\n")
        for name, lines in users_lists(group.replace("\\", "/")).items():
            e2e.write_bytes(s.path("CONFIG", name), "".join(l + "\r\n" for l in lines).encode("cp1252"))

        full_round(s)
        kept = lists_now(s)
        for name, lines in users_lists(group).items():
            if name != "Rivezu50_0.ini":
                e2e.check(s.lines_of(s.path("CONFIG", name)) == lines,
                          "%s after a whole start and close: %r" % (name, s.lines_of(s.path("CONFIG", name))))
        full_round(s)
        e2e.check(lists_now(s) == kept, "a second whole start and close changed the lists")

        for n in range(ROUNDS):
            delay = LATEST_S * n / max(1, ROUNDS - 1)
            s.start_app()
            main = s.wait_window(e2e.MAIN_TITLE)
            # The moment of the first close is this round's input, not a
            # wait for a condition.
            time.sleep(delay)
            end_program(s, main)
            now = lists_now(s)
            for name in e2e.KEPT_LISTS:
                e2e.check(now[name] == kept[name], "%s changed by a close %.2f s after the window appeared: %r"
                          % (name, delay, now[name]))
        print("%d closes over the first %.1f s" % (ROUNDS, LATEST_S))


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
