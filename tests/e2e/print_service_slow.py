"""A print service on the network reached over a slow link: the scenario's
own scheduler, over loopback TCP behind a relay that carries what the
program sends at 2 Mbit/s. A group report of 7 pages (megabytes of
pictures), 2 copies: Ctrl+Q, OK, 2 copies in the print dialog, "Drucken". The program's socket takes
each copy's document far faster than the link carries it and still holds
seconds of it after the last write; what the service takes counts as
progress, so the two copies arrive whole, each once, and no box appears
(part "slow"; the print used to end with "Der Druckdienst antwortet
nicht." and its job withdrawn). A link that stops carrying for 20 s ends
the print within the program's bound, with that box, while the link still
carries nothing (part "stopped")."""

import os
import socket
import sys
import threading
import time

import e2e
from e2e import COPIES_SPIN, SERVICE_BOX_WAIT, box_over, open_settings, press_print, print_dialog, set_spin

TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "files", "v14.w56")
# 20 print texts make a group report of 7 pages, some 5 MB: the socket
# still holds more than the program's bound of 10 s of it at 2 Mbit/s after
# the last write.
TEXTS = 20
COPIES = 2
RATE = 2_000_000 // 8
SILENT = "Der Druckdienst antwortet nicht."


class SlowRelay:
    """Listens on loopback TCP and relays each connection to the scheduler's
    port: what the program sends at RATE, in 4 KB steps, the answers as they
    come. With stop_after, it passes nothing the program sends for pause
    seconds once it has carried that many bytes."""

    def __init__(self, port, stop_after=0, pause=0.0):
        self.upstream = port
        self.stop_after = stop_after
        self.pause = pause
        self.carried = 0
        self.stopped_at = None
        self.lock = threading.Lock()
        self.closing = threading.Event()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.conns = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.sock.accept()
            except OSError:
                return
            up = socket.create_connection(("127.0.0.1", self.upstream))
            with self.lock:
                self.conns += [client, up]
            threading.Thread(target=self._carry, args=(client, up, True), daemon=True).start()
            threading.Thread(target=self._carry, args=(up, client, False), daemon=True).start()

    def _carry(self, src, dst, slow):
        start = time.monotonic()
        sent = 0
        try:
            while not self.closing.is_set():
                if slow and self.stop_after and self.stopped_at is None and self.carried >= self.stop_after:
                    self.stopped_at = time.monotonic()
                    if self.closing.wait(self.pause):
                        return
                    start, sent = time.monotonic(), 0
                data = src.recv(4096 if slow else 65536)
                if not data:
                    break
                dst.sendall(data)
                if not slow:
                    continue
                with self.lock:
                    self.carried += len(data)
                sent += len(data)
                due = sent / RATE - (time.monotonic() - start)
                if due > 0:
                    time.sleep(due)
        except OSError:
            pass
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def close(self):
        self.closing.set()
        self.sock.close()
        with self.lock:
            for c in self.conns:
                try:
                    c.close()
                except OSError:
                    pass


def run(argv, part):
    with e2e.Session(argv, name="print_service_slow_%s" % part) as s:
        cups = s.start_cups(tcp=True)
        relay = SlowRelay(cups.port, stop_after=1024 * 1024 if part == "stopped" else 0, pause=20.0)
        try:
            s.cups_server = "127.0.0.1:%d" % relay.port
            s.write_group("Langsam", {"T%02d.w56" % i: TEXT for i in range(1, TEXTS + 1)})
            main = s.start_to_main()
            s.group_page(main)
            s.open_first_group(main)

            printing = print_dialog(s, main)
            open_settings(s, printing)
            set_spin(s, printing, COPIES_SPIN, COPIES)
            s.screenshot("copies")
            before = s.windows(".")
            press_print(s, printing)
            s.wait_no_window(r"^Drucken")
            t0 = time.monotonic()
            if part == "slow":
                # A document of megabytes per copy at 250 KB/s: the wait is
                # on the link, with a bound for each copy.
                e2e.wait_for("the copies, each whole, or a box",
                             lambda: len(cups.whole_jobs()) >= COPIES or box_over(s, main, before),
                             timeout=COPIES * 120)
                e2e.wait_for("the report's progress window to close", lambda: s.windows(e2e.MAIN_TITLE) == [main],
                             timeout=60)
                box = box_over(s, main, before)
                if box:
                    s.screenshot("box")
                e2e.check(box is None, "a box appeared")
                jobs = cups.jobs()
                e2e.check(len(jobs) == COPIES, "the queue holds %d jobs, not %d" % (len(jobs), COPIES))
                e2e.check(relay.carried > COPIES * 4 * 1024 * 1024,
                          "the link carried %d bytes; a copy holds less than 4 MB" % relay.carried)
            else:
                box = e2e.wait_for("the box that the service does not answer", lambda: box_over(s, main, before),
                                   timeout=SERVICE_BOX_WAIT)
                told = time.monotonic()
                s.screenshot("silent-box")
                e2e.check(relay.stopped_at is not None, "the link never stopped")
                e2e.check(told - relay.stopped_at < relay.pause,
                          "the box came %.1f s after the link stopped, once it went on" % (told - relay.stopped_at))
                s.key("Return", window=box)
                s.wait_no_window_id(box)
            print("the print ended %.1f s after Drucken, %d bytes carried" % (time.monotonic() - t0, relay.carried),
                  flush=True)
            e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")
        finally:
            relay.close()


PARTS = {part: [lambda argv, part=part: run(argv, part)] for part in ("slow", "stopped")}


def scenario(argv):
    for step in e2e.parts(argv, PARTS):
        step(argv)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
