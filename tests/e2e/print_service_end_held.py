"""The program ends while the print service has not answered the hand-over
of a report: once as the queue is asked for the job, once as the job's
document goes. The scenario's scheduler is reached through a relay that
holds that request back, as a stopped service would, and lets the scheduler
have it only once the program has ended (SIGTERM, status 0): the queue then
holds a job, empty, that nobody will ever release. The next start withdraws
it, with the program's window at hand at once, and leaves nothing of it in
TMP. (The job used to stay held in the queue for good.)"""

import os
import re
import socket
import struct
import sys
import threading

import e2e
from e2e import SERVICE_ANSWER_WAIT, end_session, press_print

CREATE_JOB, SEND_DOCUMENT = 0x0005, 0x0006
JOB_HELD, JOB_CANCELED = 4, 7


class HoldingRelay:
    """Relays the program's connections to the scheduler; the first request
    of the operation `held` (a Create-Job or a Send-Document) is held back
    from its IPP body on. When the program's side closes, a held Create-Job
    goes to the scheduler whole (a stopped service takes it once it runs
    again), and a held Send-Document is cut off there."""

    def __init__(self, path, upstream, held):
        self.path, self.upstream, self.held = path, upstream, held
        self.holding = threading.Event()
        self.done = threading.Event()
        self._taken = False
        self._lock = threading.Lock()
        self._server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._server.bind(path)
        self._server.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self):
        self._server.close()

    def _accept(self):
        while True:
            try:
                client, _ = self._server.accept()
            except OSError:
                return
            up = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            up.connect(self.upstream)
            threading.Thread(target=self._down, args=(up, client), daemon=True).start()
            threading.Thread(target=self._up, args=(client, up), daemon=True).start()

    @staticmethod
    def _down(up, client):
        try:
            while True:
                data = up.recv(65536)
                if not data:
                    break
                client.sendall(data)
        except OSError:
            pass
        try:
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def _take(self):
        with self._lock:
            if self._taken:
                return False
            self._taken = True
            return True

    def _up(self, client, up):
        """Forwards requests whole; each request's headers go at once (a
        client may wait for "100 Continue"), its body once its operation is
        known."""
        buf, held, passing, head = b"", None, False, None
        try:
            while True:
                data = client.recv(65536)
                if not data:
                    break
                if held is not None:
                    held += data
                    continue
                if passing:
                    up.sendall(data)
                    continue
                buf += data
                while True:
                    if head is None:
                        end = buf.find(b"\r\n\r\n")
                        if end < 0:
                            break
                        head, buf = buf[:end + 4], buf[end + 4:]
                        up.sendall(head)
                    chunked = b"chunked" in head.lower()
                    ipp = buf
                    if chunked:
                        line = buf.find(b"\r\n")
                        if line < 0:
                            break
                        ipp = buf[line + 2:]
                    if len(ipp) < 4:
                        break
                    if struct.unpack(">H", ipp[2:4])[0] == self.held and self._take():
                        held, buf = buf, b""
                        self.holding.set()
                        break
                    length = re.search(rb"(?im)^content-length:\s*(\d+)", head)
                    if chunked or not length:
                        # Anything else passes unparsed from here on.
                        passing = True
                        up.sendall(buf)
                        buf = b""
                        break
                    size = int(length.group(1))
                    if len(buf) < size:
                        break
                    up.sendall(buf[:size])
                    buf, head = buf[size:], None
        except OSError:
            pass
        try:
            if held is not None and self.held == CREATE_JOB:
                up.sendall(held)
                up.shutdown(socket.SHUT_WR)
                up.settimeout(30)
                while up.recv(65536):
                    pass
            else:
                up.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        up.close()
        client.close()
        if held is not None:
            self.done.set()


def job_states(cups):
    return {j["id"]: (j["attributes"].get("job-state") or [0])[0] for j in cups.jobs()}


def notes(s):
    tmp = os.path.join(s.home, "TMP")
    return sorted(n for n in os.listdir(tmp) if n.endswith(".job")) if os.path.isdir(tmp) else []


def end_while_held(argv, held, what):
    label = "end while %s" % what
    with e2e.Session(argv, name="print_service_end_held_%d" % held) as s:
        cups = s.start_cups()
        relay = HoldingRelay(os.path.join(s.tmp, "relay.sock"), cups.socket, held)
        s.cups_server = relay.path
        try:
            user_home = os.path.join(s.tmp, "user")
            os.makedirs(user_home)
            main = s.start_to_main(extra_env={"HOME": user_home})
            s.group_page(main)
            printing = s.key_until_window("ctrl+p", main, r"^Drucken", "the print dialog")
            press_print(s, printing)
            s.wait_no_window(r"^Drucken")
            e2e.wait_for("%s: the request held" % label, relay.holding.is_set, timeout=60)
            e2e.check(s.sync(main, timeout=SERVICE_ANSWER_WAIT), "%s: the main window went away" % label)
            e2e.check(len(notes(s)) == 1, "%s: the job's note in TMP: %r" % (label, notes(s)))
            end_session(s, "SIGTERM", label, e2e.END_WAIT)
            e2e.wait_for("%s: the relay to let the request go" % label, relay.done.is_set, timeout=30)
            held_jobs = e2e.wait_for("%s: the job held in the queue" % label,
                                     lambda: [i for i, st in job_states(cups).items() if st == JOB_HELD], timeout=30)
            e2e.check(len(held_jobs) == 1, "%s: jobs %r" % (label, job_states(cups)))

            main = s.start_to_main(extra_env={"HOME": user_home})
            e2e.wait_for("%s: the next start to withdraw the job" % label,
                         lambda: job_states(cups).get(held_jobs[0]) == JOB_CANCELED and not notes(s), timeout=60)
            e2e.check(set(job_states(cups).values()) == {JOB_CANCELED}, "%s: jobs %r" % (label, job_states(cups)))
            rc = s.close_when_idle(main)
            e2e.check(rc == 0, "%s: the program ended with %d" % (label, rc))
            sys.stderr.write("%s: the held job %d went at the next start\n" % (label, held_jobs[0]))
        finally:
            relay.close()


def scenario(argv):
    end_while_held(argv, CREATE_JOB, "the queue is asked for the job")
    end_while_held(argv, SEND_DOCUMENT, "the job's document goes")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
