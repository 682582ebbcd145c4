"""A group saved on disk downloaded to a network printer saved in
CONFIG/Rivezu50.ini (the simulated one on loopback): the group opened with
Ctrl+O, the printer page's "Speichern" mode, the printer's row marked, the
group chosen as its target from the recent groups, "Starten". The printer
receives every print text and the group, and the row's "Daten (Ist)" then
reads what its "Daten (Soll)" reads."""

import os
import sys

import e2e
from saved_printers import cell_text
import saved_printers


def scenario(argv):
    with e2e.Session(argv) as s:
        log = os.path.join(s.tmp, "printer.log")
        _sim, port = s.start_sim(log=log)
        os.makedirs(s.path("CONFIG"))
        with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
            f.write(saved_printers.settings_file(port))
        s.write_group("Zwei", dict(zip(("A.w56", "B.w56"), saved_printers.SAVED_GROUP_TEXTS)))

        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))
        # Opened once, the group is among the recent groups; the target is
        # the most recent group.
        _box, _location, actual, target = saved_printers.download_to_saved_printer(s, main)
        e2e.check(cell_text(s, main, actual) != cell_text(s, main, target), "the printer holds the group already")
        s.screenshot("target")

        sent = len(s.lines_of(log))
        saved_printers.start_button(s, main)
        e2e.wait_for("the download to end with the printer's reload",
                     lambda: "RELOAD" in s.lines_of(log)[sent:], timeout=60)
        e2e.wait_for("the row's actual group to read as its target",
                     lambda: cell_text(s, main, actual) == cell_text(s, main, target))
        s.screenshot("downloaded")
        lines = s.lines_of(log)[sent:]
        for name in ("DT001.R56", "DT002.R56", "BACKUP0\\GROUP.ZIP"):
            e2e.check(any(l.startswith("DOWNLOADB ") and name in l for l in lines), name + " was not sent")
        e2e.check("MAXDT 2" in lines, "the printer was not told of two print texts")
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
