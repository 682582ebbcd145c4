/*
 * Keeps at most one non-blocking TCP socket and gives it blocking-style calls that wait in poll. A
 * connect looks the host up, tries its addresses in turn and keeps the first socket that connects.
 * Small reads pass through rx_, with rxPos_ marking the next unread byte, and connected() looks
 * there too. A close by the peer or a hard send or receive error ends in dropConnection, whereas a
 * time-out leaves the connection open.
 */
#include "platform/TcpClient.h"
#include "platform/NameLookup.h"
#include "platform/SteadyClock.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
// 1 ready, 0 time-out (or cancelled), -1 error.
int waitUntil(int fd, short events, std::int64_t deadline, const std::function<bool()>& cancelled = {}) {
  // With a cancel test the wait is cut into slices: 120 ms left gives polls of 50, 50 and 20 ms,
  // with the test run before each. Only an unsliced poll that returns 0 is the time-out. After
  // EINTR the remaining time is worked out again, so signals don't lengthen the wait.
  for (;;) {
    if (cancelled && cancelled()) return 0;
    std::int64_t left = deadline - steadyNowMs();
    const bool sliced = cancelled && left > kCancelSliceMs;
    if (sliced) left = kCancelSliceMs;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r > 0) return 1;  // errors and hang-ups show up in the following call
    if (r == 0 && !sliced) return 0;
    if (r < 0 && errno != EINTR) return -1;
  }
}
}  // namespace

TcpClient::~TcpClient() {
  if (fd_ >= 0) ::close(fd_);
}

int TcpClient::connect(const QString& host, int port, int timeoutMs, const std::function<bool()>& cancelled) {
  if (fd_ >= 0) return SocketError;
  // One deadline covers the lookup and all address attempts together.
  const std::int64_t deadline = steadyNowMs() + timeoutMs;
  HostQuery query;
  query.host = host.toUtf8();
  query.service = QByteArray::number(port);
  // The lookup shares the connection's time; a stop of the calling thread
  // ends it at once, as its answer could only serve work the stop ends.
  const HostLookup found = LookUpHost(query, timeoutMs, [&cancelled] {
    return CallingWorkerStopped() || (cancelled && cancelled());
  });
  // A name server that does not answer has used the connection's time, as
  // a printer that does not answer would: a time-out, not a missing host.
  if (!found.found()) return found.outcome == HostLookup::TimedOut ? TimedOut : NoHost;
  int result = SocketError;
  for (const HostAddress& ai : found.addresses) {
    const int fd = ::socket(ai.family, ai.socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.protocol);
    if (fd < 0) continue;
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&ai.address), ai.length);
    int err = r == 0 ? 0 : errno;
    if (r != 0 && err == EINPROGRESS) {
      const int w = waitUntil(fd, POLLOUT, deadline, cancelled);
      // The deadline is shared, so no time is left for a further address. A cancelled wait also
      // ends here and is reported as TimedOut.
      if (w == 0) {
        ::close(fd);
        result = TimedOut;
        break;
      }
      // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded, with
      // 0 for a connection.
      socklen_t len = sizeof err;
      if (w < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = EIO;
    }
    if (err == 0) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const int size = 32768;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
      fd_ = fd;
      result = Ok;
      break;
    }
    ::close(fd);
    result = err == ECONNREFUSED ? Refused : SocketError;
  }
  // Called once fd_ is set, so the callback already finds the connection open.
  if (result == Ok && status_) status_(Status::Connected);
  return result;
}

// Unread buffered bytes are discarded. Since fd_ is reset before the callback, a nested or later
// call reports no second Disconnected.
void TcpClient::dropConnection() {
  rx_.clear();
  rxPos_ = 0;
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (status_) status_(Status::Disconnected);
}

bool TcpClient::disconnect() {
  if (fd_ < 0) return false;
  ::shutdown(fd_, SHUT_RDWR);
  dropConnection();
  return true;
}

bool TcpClient::connected() {
  if (fd_ < 0) return false;
  // Received bytes still waiting count as connected, even if the peer has closed since, so that
  // they can be read first.
  if (rxPos_ < rx_.size()) return true;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0) {
    if (p.revents & (POLLERR | POLLNVAL)) {
      dropConnection();
      return false;
    }
    char c;
    // Poll reports readable for data and for a close alike. Peeking one byte tells them apart and
    // leaves the data in place; 0 means the peer has closed.
    const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      dropConnection();
      return false;
    }
  }
  return true;
}

long TcpClient::readExact(void* buffer, std::size_t n, int timeoutMs, std::int64_t deadlineMs,
                          const std::function<bool()>& cancelled) {
  if (fd_ < 0) return NotConnected;
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    if (rxPos_ < rx_.size()) {
      const std::size_t take = std::min(n - done, rx_.size() - rxPos_);
      std::memcpy(out + done, rx_.data() + rxPos_, take);
      rxPos_ += take;
      done += take;
      continue;
    }
    // Large reads go straight into the caller's buffer; small ones fill ours.
    const bool direct = n - done >= 4096;
    // The buffer is refilled only once it is used up. For n = 5000 the first receive is direct; if
    // it brings 1000 bytes, the remaining 4000 go through rx_, and any surplus stays for the next
    // call.
    if (!direct) {
      rx_.resize(16384);
      rxPos_ = 0;
    }
    const ssize_t r = direct ? ::recv(fd_, out + done, n - done, MSG_DONTWAIT)
                             : ::recv(fd_, rx_.data(), rx_.size(), MSG_DONTWAIT);
    // Cut to what arrived, so that filler bytes are never taken for data, also after a failed
    // receive.
    if (!direct) rx_.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
    if (r > 0) {
      if (direct) done += static_cast<std::size_t>(r);
      continue;
    }
    if (r == 0) {
      dropConnection();
      return IoFailed;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      dropConnection();
      return IoFailed;
    }
    // Nothing has arrived and no wait is allowed: a poll would only say so
    // again.
    if (timeoutMs <= 0) return IoTimedOut;
    // timeoutMs starts afresh at each wait, while deadlineMs is a fixed point on the steadyNowMs
    // clock, negative for none. With 500 and a deadline at 800, a wait begun at 400 ends at 800,
    // not 900.
    std::int64_t until = steadyNowMs() + timeoutMs;
    if (deadlineMs >= 0) until = std::min(until, deadlineMs);
    const int w = waitUntil(fd_, POLLIN, until, cancelled);
    if (w == 0) return IoTimedOut;
    if (w < 0) return IoFailed;
  }
  return static_cast<long>(n);
}

long TcpClient::writeAll(const void* bytes, std::size_t n, int timeoutMs, const std::function<bool()>& cancelled) {
  if (fd_ < 0) return NotConnected;
  if (n == 0) return 0;
  const auto* in = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < n) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE,
    // which would by default end the process.
    const ssize_t r = ::send(fd_, in + done, n - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r > 0) {
      done += static_cast<std::size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      dropConnection();
      return IoFailed;
    }
    // The time-out limits each wait for buffer space, not the whole write, so a slow but steady
    // receiver can take longer in total.
    const int w = waitUntil(fd_, POLLOUT, steadyNowMs() + timeoutMs, cancelled);
    if (w == 0) return IoTimedOut;
    if (w < 0) return IoFailed;
  }
  return static_cast<long>(n);
}

}  // namespace platform
