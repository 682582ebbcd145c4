"""A name server that takes every question and never answers, for the
program alone.

The program runs in a mount namespace of its own (unshare, as root, as CI
runs) whose /etc/resolv.conf names only a loopback address of ours, where
this process reads every query over UDP and TCP and answers none, and whose
/etc/nsswitch.conf looks hosts up by DNS alone, so /etc/hosts answers no
name either. Nothing leaves loopback: the program is started only once its
namespace shows our files in place, else it does not start at all.

    with e2e.Session(argv) as s:
        dns = silent_dns.SilentNameServer(s)
        s.start_app()           # now in the namespace
        dns.wait_asked("ftp.silent.invalid")
"""

import os
import random
import socket
import stat
import threading

import e2e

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
        raise e2e.ScenarioFailed("no loopback address for the silent name server (the scenario needs root)")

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

    def wait_asked(self, name, timeout=e2e.DEFAULT_WAIT):
        """Waits until the program has asked for the name: its lookup now
        waits for an answer that never comes."""
        def asked():
            s = self.session
            e2e.check(s.app is None or s.app.poll() != NOT_IN_PLACE,
                      "the program's namespace with the silent name server could not be set up")
            return self.asked(name)
        e2e.wait_for("a lookup of %s" % name, asked, timeout)
