"""A session's end during a long group report (43 print texts in ten
copies into a PDF file): SIGTERM, or the display lost. The lists written at
the end hold what the report leaves: view Normal and zoom 50 %, with the
user's Parameter and Datum items (none, as read at the start), not the
report's own choice for the run: it used to write Parameter=1 Datum=1 into
CONFIG/Rivezu50_0.ini. The report stops as a cancelled print does
(report_end.py checks that in full)."""

import glob
import signal
import sys

import e2e
from e2e import open_long_group, report_view, start_report, view_of


def end_during_report(argv, how):
    with e2e.Session(argv, name="report_view_end_%s" % how.replace(" ", "_")) as s:
        main, pdf = open_long_group(s)
        start_report(s, main, pdf)
        s.screenshot("report")
        if how == "display lost":
            s.lose_display()
        else:
            s.app.send_signal(signal.SIGTERM)
        rc = s.wait_app_exit(timeout=30)
        expected = 1 if how == "display lost" else 0
        e2e.check(rc == expected, "%s: the program ended with %d, not %d" % (how, rc, expected))
        e2e.check(not glob.glob(pdf + ".~*"), "%s: the report's working file stayed" % how)
        e2e.check(view_of(s) == report_view(),
                  "%s: the lists keep the view %r, not Normal at 50 %% with the user's panels" % (how, view_of(s)))


def scenario(argv):
    end_during_report(argv, "SIGTERM")
    end_during_report(argv, "display lost")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
