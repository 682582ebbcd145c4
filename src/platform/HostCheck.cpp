/*
 * Looks host names up and tries TCP connections within time limits. A bounded lookup feeds both
 * the IPv4 text and the connection test, which tries the found addresses one after another on
 * non-blocking sockets. The check of a whole list runs that test on a detached thread and shares
 * only a small locked result with it, so its caller can stop waiting while the thread carries on.
 */
#include "platform/HostCheck.h"

#include "platform/NameLookup.h"

#include <QDeadlineTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

QString ResolveFirstIpv4(const QString& host, int boundMs) {
  if (host.isEmpty() || host.size() > kMaxHostName) return QString();
  HostQuery query;
  query.host = host.toUtf8();
  query.protocol = IPPROTO_TCP;
  for (const HostAddress& a : LookUpHost(query, boundMs).addresses) {
    if (a.family != AF_INET) continue;
    char buf[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a.address);
    if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) return QString::fromLatin1(buf);
  }
  return QString();
}

namespace {

// The socket is non-blocking, so that poll and not the system's own connect timeout decides how
// long one address may take.
bool connectOne(const HostAddress& a, QDeadlineTimer deadline) {
  const int fd = ::socket(a.family, a.socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.protocol);
  if (fd < 0) return false;
  bool ok = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd pfd{fd, POLLOUT, 0};
    int rc;
    do {
      rc = ::poll(&pfd, 1, int(std::max<qint64>(0, deadline.remainingTime())));
    } while (rc < 0 && errno == EINTR && !deadline.hasExpired());
    if (rc == 1) {
      // Writable only means that the attempt is over, refused ones included; SO_ERROR tells which,
      // 0 being connected.
      int err = 0;
      socklen_t len = sizeof err;
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool CanConnect(const QString& host, quint16 port, int timeoutMs) {
  if (host.isEmpty() || host.size() > kMaxHostName || port == 0) return false;
  QDeadlineTimer deadline(timeoutMs);
  HostQuery query;
  query.host = host.toUtf8();
  query.service = QByteArray::number(port);
  query.protocol = IPPROTO_TCP;
  // The lookup counts against the same time as the connection.
  const HostLookup found = LookUpHost(query, timeoutMs);
  bool ok = false;
  for (const HostAddress& a : found.addresses) {
    // The addresses share what the lookup left: after 300 of 1000 ms they have 700 together, and a
    // first one that never answers can use all of it.
    if (deadline.hasExpired()) break;
    if ((ok = connectOne(a, deadline))) break;
  }
  return ok;
}

bool CanConnectToAny(const QStringList& hostPorts, int perHostMs, int boundMs,
                     const std::function<bool()>& givenUp, const std::function<void()>& meanwhile) {
  // Held by the caller and the thread through a shared_ptr, so it lives until the later of the two
  // lets go. The mutex guards both flags, and accepted counts only once ended is set.
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    bool accepted = false;
  };
  const QDeadlineTimer bound(boundMs);
  auto outcome = std::make_shared<Outcome>();
  // Owns all it uses: a caller that stopped waiting, or a process that is
  // ending, leaves it to finish its lookup alone.
  try {
    std::thread([outcome, hostPorts, perHostMs] {
      bool accepted = false;
      for (const QString& entry : hostPorts) {
        QString host;
        quint16 port = 0;
        if (!SplitHostPort(entry, host, port)) continue;
        if ((accepted = CanConnect(host, port, perHostMs))) break;
      }
      {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        // Set also when no entry accepted or the list was empty, so the caller gets its false at
        // once instead of at the bound.
        outcome->ended = true;
        outcome->accepted = accepted;
      }
      outcome->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: no check either.
    return false;
  }
  for (;;) {
    {
      // The lock ends with this block, before givenUp and meanwhile run, so a slow callback does
      // not keep the thread from storing its result.
      std::unique_lock<std::mutex> lock(outcome->mutex);
      if (outcome->done.wait_for(lock, std::chrono::milliseconds(20), [&] { return outcome->ended; }))
        return outcome->accepted;
    }
    if (bound.hasExpired() || (givenUp && givenUp())) return false;
    if (meanwhile) meanwhile();
  }
}

bool SplitHostPort(const QString& text, QString& host, quint16& port) {
  const QString t = text.trimmed();
  // The last colon is the one before the port, so "[::1]:80" gives "::1" and 80. Use host and port
  // only on true: "[]:80" has already written both when it fails.
  const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  bool ok = false;
  const uint p = t.mid(colon + 1).toUInt(&ok);
  if (!ok || p == 0 || p > 65535) return false;
  host = t.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  port = quint16(p);
  return !host.isEmpty();
}

}  // namespace platform
