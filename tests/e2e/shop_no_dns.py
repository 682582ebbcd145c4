"""The maker's shop page where the name server takes every question and
answers none, so the address service still waits for its names: "Shop"
gives the no-Internet box within about ten seconds, as the other online
checks do. A second click during that wait starts no wait of its own: once
the box is closed, no second box follows, and the program ends cleanly."""

import sys
import time

import e2e

FTP_HOST = "ftp.silent.invalid"
# The wait's own bound is ten seconds; the box itself, a sanitizer build and
# a busy machine add to it.
BOX_BOUND = 16.0
# A wait started by the second click would end at the latest when the
# service's host test gives up (two lookups of ten seconds).
SECOND_BOX_QUIET = 12.0


def shop_button(s, main):
    """The left column's lowest button, "Shop", under "Hilfe"."""
    _x, _y, _w, h = s.geometry(main)
    return 55, h - 42


def scenario(argv):
    with e2e.Session(argv) as s:
        dns = e2e.SilentNameServer(s)
        e2e.write_bytes(s.path("CONFIG", "Settings.ini"),
                        ("FtpHost=%s\r\nFtpPort=21\r\nInternetHosts=www.silent.invalid:443\r\n" % FTP_HOST).encode())
        main = s.start_to_main()
        # The address service's host test now waits for an answer that
        # never comes.
        dns.wait_asked(FTP_HOST)
        before = s.windows(".")

        def new_box():
            return next((w for w in s.windows(".") if w not in before and not s.is_tooltip(w)), None)
        t0 = time.monotonic()
        s.click(main, *shop_button(s, main))
        s.click(main, *shop_button(s, main))
        box = e2e.wait_for_quiet(new_box, BOX_BOUND)
        e2e.check(box, "no box %.0f s after the click on Shop" % BOX_BOUND)
        took = time.monotonic() - t0
        sys.stderr.write("the box came %.1f s after the click\n" % took)
        s.screenshot("box")
        e2e.check(s.title(box) == "Rivezu50 - Redad AG", "the box has the title %r" % s.title(box))
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        second = e2e.wait_for_quiet(new_box, SECOND_BOX_QUIET)
        e2e.check(not second, "a second box %r followed: the second click waited on its own" %
                  (second and s.title(second)))
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
