"""The group report shows the group page at view Normal and zoom 50 % while
it prints, with parameters and dates as its options say, and leaves it so;
the Parameter and Datum items come back as the user had them. After an
ordinary report of a long group (the user's view Vorschau at 100 %, no
parameters, no dates; text 10 of 43 current, the page scrolled down to it),
the page shows another view with text 10 marked in view, the status field
still says "10 / 43", and the lists written at the close hold Normal, 50 %,
no parameters, no dates. (The old scroll position used to stay, text 10 out
of view, and the lists kept the report's parameters and dates when written
during the run.)

The user's view is the one the program read at its start. A session's end
during a report: report_view_end.py."""

import os
import sys

import e2e
from e2e import open_long_group, press_print, print_dialog, report_view, status_field, view_of

# The group page's print texts with its scroll bar, above the status bar and
# below the group's top buttons.
PAGE_AREA = (120, 110, 670, 420)
# The current print text's ground.
MARKED = (255, 204, 0)
CURRENT = 10


def marked_in_view(s, main):
    px = s.pixels(main, *PAGE_AREA)
    return any(tuple(px[i:i + 3]) == MARKED for i in range(0, len(px), 3))


def select_text(s, main, number):
    """Home, then Down until print text `number` is current: each key's
    effect shows in the status field before the next goes; a key that shows
    nothing within a second is taken as dropped and pressed again."""
    def step(combo, before, what):
        def changed():
            return s.pixels(main, *status_field(s, main)) != before
        def press():
            if changed():
                return True
            s.key(combo, window=main)
            return e2e.wait_for_quiet(changed, 1.0)
        e2e.wait_for(what, press, interval=0)
    # Home may find text 1 current already: then it changes nothing.
    s.key("Home", window=main)
    e2e.wait_for("text 1 marked in view", lambda: marked_in_view(s, main))
    for n in range(2, number + 1):
        step("Down", s.pixels(main, *status_field(s, main)), "Down to text %d" % n)


def ordinary_report(argv):
    with e2e.Session(argv) as s:
        main, pdf = open_long_group(s)
        select_text(s, main, CURRENT)
        s.screenshot("before")
        e2e.check(marked_in_view(s, main), "text %d is not in view before the report" % CURRENT)
        page_before = s.pixels(main, *PAGE_AREA)
        status_before = s.pixels(main, *status_field(s, main))

        printing = print_dialog(s, main)
        press_print(s, printing)
        s.wait_no_window(r"^Drucken")
        e2e.wait_for("the report in %s" % pdf,
                     lambda: os.path.isfile(pdf) and open(pdf, "rb").read().rstrip().endswith(b"%%EOF"), timeout=90)
        e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main], timeout=30)
        # The page is drawn again once the window is enabled.
        e2e.wait_for_quiet(lambda: marked_in_view(s, main) and s.pixels(main, *PAGE_AREA) != page_before, 5.0)
        s.screenshot("after")
        e2e.check(marked_in_view(s, main), "text %d is not in view after the report" % CURRENT)
        e2e.check(s.pixels(main, *PAGE_AREA) != page_before, "the group page shows the user's view after the report")
        e2e.check(s.pixels(main, *status_field(s, main)) == status_before, "the status field changed")

        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")
        e2e.check(view_of(s) == report_view(), "the lists keep the view %r, not Normal at 50 %%" % view_of(s))


def scenario(argv):
    ordinary_report(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
