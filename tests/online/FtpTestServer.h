/*
 * Gives the tests two loopback peers for the FTP client. FtpTestServer writes the embedded Python
 * script to a temporary directory, runs it over a second one as root and learns the port from the
 * first line the script prints; options() turns that port into client settings. The port stays 0
 * when any step of the start fails, so a test checks ok() before it uses the server. SilentServer
 * needs no child process: it is a listening socket whose connections are not taken up, and its
 * port is 0 on failure too.
 */
#pragma once
// A loopback FTP server for tests (pyftpdlib in a child process) over a
// temporary root, and a listener that accepts connections and never says a
// word. Both are stopped by their destructors.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "common/TempDir.h"
#include "online/FtpClient.h"

namespace ftptest {

// The server, started with the system's Python.
inline constexpr const char* kServerScript = R"PY(#!/usr/bin/env python3
"""A loopback FTP server for the online-service tests.

Usage: ftp_server.py ROOT [--user U --password P] [--throttle BYTES_PER_S]
                     [--drop-after BYTES] [--trickle BYTES_PER_S] [--log FILE]
Listens on 127.0.0.1 on a free port and prints "PORT <n>" once ready.
--trickle sends the data a byte at a time at about that rate; --log writes
the name of every command received, one a line. A file F that has a
neighbour "F.second" is served as that neighbour from its second fetch on.
"""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("--user", default="rivezu50")
    p.add_argument("--password", default="")
    p.add_argument("--throttle", type=int, default=0)
    p.add_argument("--drop-after", type=int, default=-1)
    p.add_argument("--trickle", type=int, default=0)
    p.add_argument("--log", default="")
    a = p.parse_args()

    auth = DummyAuthorizer()
    auth.add_user(a.user, a.password, a.root, perm="elr")

    fetched = {}

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if a.log:
                with open(a.log, "a") as f:
                    f.write(cmd.upper() + "\n")
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def ftp_RETR(self, file):
            n = fetched.get(file, 0)
            fetched[file] = n + 1
            if n > 0 and os.path.exists(file + ".second"):
                file = file + ".second"
            return FTPHandler.ftp_RETR(self, file)

    handler = Handler
    handler.authorizer = auth
    handler.passive_ports = None
    handler.use_sendfile = False
    handler.masquerade_address = None
    if a.trickle > 0:
        # One byte per send, throttled: a line that never stalls and never
        # gets anywhere.
        dtp = type("Trickle", (ThrottledDTPHandler,), {})
        dtp.write_limit = a.trickle
        dtp.read_limit = a.trickle
        dtp.ac_out_buffer_size = 1
        handler.dtp_handler = dtp
    elif a.throttle > 0:
        dtp = type("Dtp", (ThrottledDTPHandler,), {})
        dtp.write_limit = a.throttle
        dtp.read_limit = a.throttle
        handler.dtp_handler = dtp
    elif a.drop_after >= 0:
        limit = a.drop_after

        class Dropping(DTPHandler):
            sent = 0

            def send(self, data):
                if self.sent + len(data) > limit:
                    data = data[: max(0, limit - self.sent)]
                    if data:
                        DTPHandler.send(self, data)
                    self.sent = limit
                    # The data connection breaks before the file is complete.
                    self.close()
                    return len(data)
                n = DTPHandler.send(self, data)
                self.sent += n
                return n

        handler.dtp_handler = Dropping

    logging.basicConfig(level=logging.WARNING)
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    sys.exit(main())
)PY";

inline QString python() {
  // The system's interpreter carries the Debian FTP library.
  if (QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) return QStringLiteral("/usr/bin/python3");
  // A bare name is looked up through PATH. If no interpreter is found, the start fails and the
  // server's port stays 0.
  return QStringLiteral("python3");
}

// Owns the child process and both directories. The constructor blocks until the server has
// announced its port or the start has failed, and reports failure through ok() and not by an
// exception.
class FtpTestServer {
 public:
  // extra: "--throttle N", "--drop-after N", "--password P".
  explicit FtpTestServer(const QStringList& extra = {}) {
    // The script lives outside the served root, so it does not show up among the files a client
    // can fetch.
    const QString script = scriptDir_.path() + QStringLiteral("/ftp_server.py");
    if (!testsupport::writeFile(script, QByteArray(kServerScript))) return;
    process_.setProgram(python());
    // The root is the script's positional argument; the extra options follow it unchanged.
    process_.setArguments(QStringList{script, root_.path()} + extra);
    // Errors of the script go straight to the test's own error output, which leaves standard
    // output to the PORT line read below.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(10000)) return;
    QByteArray out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The line may arrive in pieces, so output is collected until a newline is seen. The loop also
    // ends when the child exits early, for example because a Python import failed, or after 20 s.
    while (!out.contains('\n') && process_.state() == QProcess::Running && std::chrono::steady_clock::now() < end) {
      process_.waitForReadyRead(200);
      out += process_.readAllStandardOutput();
    }
    // From "PORT 40123" and its newline, mid(5) and trimmed() leave "40123". Text that is no
    // number converts to 0, which counts as not started.
    if (out.startsWith("PORT ")) port_ = quint16(out.mid(5).trimmed().toUInt());
  }
  // The body runs before the members are destroyed, so the child is gone before its directories
  // are removed.
  ~FtpTestServer() { Stop(); }

  // May be called more than once; a stopped process returns at once. The port is kept, so ok()
  // remains true afterwards and tells that the server started, not that it still runs.
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }
  bool ok() const { return port_ != 0; }
  quint16 port() const { return port_; }
  QString root() const { return root_.path(); }
  // Puts a file under the server's root (path relative to it).
  bool put(const QString& relative, const QByteArray& bytes) const {
    return testsupport::writeFile(root_.path() + QLatin1Char('/') + relative, bytes);
  }
  // Returns false when the file cannot be removed, for example because it does not exist.
  bool remove(const QString& relative) const { return QFile::remove(root_.path() + QLatin1Char('/') + relative); }
  online::FtpOptions options() const {
    online::FtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = port_;
    // Matches the script's default for --user. The password is not set here, so a test that passes
    // --password must put it into the options itself.
    o.user = QStringLiteral("rivezu50");
    // The loopback server has no TLS (the library's TLS needs a Python
    // package the tests do without): this site knowingly allows plain FTP.
    o.allowPlain = true;
    return o;
  }

 private:
  QTemporaryDir root_;
  QTemporaryDir scriptDir_;
  QProcess process_;
  // 0 until the script has printed its port.
  quint16 port_ = 0;
};

// Accepts TCP connections into its backlog and never answers.
class SilentServer {
 public:
  // After listen() the kernel completes the TCP handshake by itself, so a client gets connected
  // and then waits for a greeting that does not come.
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname() then reports.
    a.sin_port = 0;
    // If bind or listen fails, the descriptor stays in fd_ for the destructor to close and the
    // port stays 0.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    // The address holds the port in network byte order.
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  quint16 port() const { return port_; }

 private:
  // -1 means no socket, and the destructor then has nothing to close.
  int fd_ = -1;
  quint16 port_ = 0;
};

}  // namespace ftptest
