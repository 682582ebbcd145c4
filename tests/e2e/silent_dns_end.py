"""A site whose name server takes questions and never answers. The
program's own lookups (the update check's FTP host, the internet hosts, a
printer saved by its host name) never hold its end: SIGTERM, or the main
window's close, ends the program within a few seconds, with the lists
written and the data root free, and a new start on the same data root runs
at once. A printer saved by a name that never resolves is taken as
unreachable: the start's printer search opens as for any printer that does
not answer.

Parts: term, close (the update check's and the internet check's names),
printer (a printer saved by host name, the online hosts on loopback; the
end comes while "Starten" of its service page connects to it by name)."""

import signal
import sys
import time

import e2e
from saved_printers import PRINTER_PAGE, choose_row, settings_file, start_place

FTP_HOST = "ftp.silent.invalid"
PRINTER_HOST = "drucker.silent.invalid"
# The end's own steps take a second or two, more under the sanitizers on a
# busy machine. A lookup waited for holds the end for minutes, until the
# end's own bound gives up on it.
END_BOUND = 15.0
# The first row's "Zustand Printer" cell, empty until the printer's first
# poll has ended.
STATE_CELL = (272, 146, 180, 16)
STATE_BOUND = 15.0
# The type of a question for IPv6 addresses.
AAAA = 28


def online_by_name(s):
    """The online services' hosts as names, as shipped."""
    e2e.write_bytes(s.path("CONFIG", "Settings.ini"),
                    ("FtpHost=%s\r\nFtpPort=21\r\nInternetHosts=www.silent.invalid:443\r\n" % FTP_HOST).encode())


def printer_by_name(s):
    """The first network printer saved by a name (its port is one nobody
    listens on; the name never resolves anyway)."""
    e2e.write_bytes(s.path("CONFIG", "Rivezu50.ini"),
                    settings_file(9).replace("127.0.0.1", PRINTER_HOST).encode("latin-1"))


def end_and_time(s, main, how):
    """Ends the program (SIGTERM or the main window's close); returns the
    seconds it took."""
    t0 = time.monotonic()
    if how == "close":
        # Asked again while a start's step still refuses it, as a user would.
        s.close_when_idle(main, timeout=END_BOUND)
    else:
        s.app.send_signal(signal.SIGTERM)
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, END_BOUND),
                  "%s: the program still runs %.0f s after the end began" % (how, END_BOUND))
    took = time.monotonic() - t0
    sys.stderr.write("%s: the program ended %.1f s after the end began\n" % (how, took))
    s.check_no_fault()
    return took


def check_clean_end(s, how):
    rc = s.app.returncode
    e2e.check(rc == 0, "%s: the program ended with %d" % (how, rc))
    out = s.app_output()
    e2e.check("without clean-up" not in out, "%s: the end overstayed its bound:\n%s" % (how, out[-2000:]))
    e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (how, s.lists_written()))
    e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % how)


def restart(s, how, host):
    """A new start on the same data root runs at once; it ends as quickly."""
    s.start_app()
    main = s.wait_window(e2e.MAIN_TITLE)
    e2e.check(s.app.poll() is None and "already running" not in s.app_output(),
              "%s: the next start was refused:\n%s" % (how, s.app_output()[-2000:]))
    before = s.dns.asked(host)
    e2e.wait_for("the next start's lookup of %s" % host, lambda: s.dns.asked(host) > before)
    end_and_time(s, main, "term")
    check_clean_end(s, how + ", next start")


def online_part(argv, how):
    with e2e.Session(argv, name="silent_dns_end_" + how) as s:
        s.dns = e2e.SilentNameServer(s)
        online_by_name(s)
        main = s.start_to_main()
        # The update check's lookup now waits for an answer that never comes.
        s.dns.wait_asked(FTP_HOST)
        end_and_time(s, main, how)
        check_clean_end(s, how)
        restart(s, how, FTP_HOST)


def printer_part(argv):
    with e2e.Session(argv, name="silent_dns_end_printer") as s:
        s.dns = e2e.SilentNameServer(s)
        printer_by_name(s)
        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        s.show_page(main, PRINTER_PAGE, "the printer page")
        s.dns.wait_asked(PRINTER_HOST)
        # The printers' address search waits for the name, which the name
        # server holds; the poll meanwhile tells the printer as switched off
        # in its row.
        shown = time.monotonic()
        e2e.wait_for("the printer's state in its row", lambda: any(b < 80 for b in s.pixels(main, *STATE_CELL)),
                     timeout=STATE_BOUND)
        sys.stderr.write("the printer's state shown %.1f s after its page\n" % (time.monotonic() - shown))
        # "Starten" of its service page connects to the printer by its name:
        # the end comes while that connection waits for the name (the only
        # lookup of the name that asks for IPv6 addresses too).
        choose_row(s, main)
        s.click(main, *start_place(s, main))
        e2e.wait_for("the service page's connection to look the printer up",
                     lambda: s.dns.asked(PRINTER_HOST, AAAA), timeout=60)
        end_and_time(s, main, "term")
        check_clean_end(s, "printer")
        restart(s, "printer", PRINTER_HOST)


def scenario(argv):
    part = argv[3] if len(argv) > 3 else "term"
    if part == "printer":
        printer_part(argv)
    else:
        online_part(argv, part)


if __name__ == "__main__":
    scenario(sys.argv)
