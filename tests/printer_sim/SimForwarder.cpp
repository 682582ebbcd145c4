#include "SimForwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace printersim {

namespace {

std::int64_t fwdNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A relay's lifetime: whatever happens, it ends by then.
constexpr int kFwdLifetimeMs = 120000;
// How long what a client still sends is taken and dropped once its printer
// side has closed.
constexpr int kFwdDrainMs = 2000;

bool fwdWriteAll(int fd, const char* bytes, ssize_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, bytes, static_cast<std::size_t>(n), MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= w;
  }
  return true;
}

sockaddr_in fwdLoopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

int fwdConnect(int port, int timeoutMs) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const sockaddr_in a = fwdLoopback(port);
  pollfd p{fd, POLLOUT, 0};
  int err = 0;
  socklen_t len = sizeof err;
  if ((::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) ||
      ::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void fwdReset(int fd) {
  const linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(fd);
}

}  // namespace

SimForwarder::~SimForwarder() { stop(); }

bool SimForwarder::listenOn(int backlog) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return false;
  const int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = fwdLoopback(port_);
  socklen_t len = sizeof a;
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, backlog) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    closeListener();
    return false;
  }
  port_ = ntohs(a.sin_port);
  return true;
}

void SimForwarder::closeListener() {
  if (filler_ >= 0) ::close(filler_);
  filler_ = -1;
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
}

bool SimForwarder::start(int printerPort) {
  if (thread_.joinable() || ::pipe2(stopPipe_, O_CLOEXEC) != 0) return false;
  printerPort_ = printerPort;
  port_ = 0;
  stopping_ = false;
  if (!listenOn(8)) return false;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void SimForwarder::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  const char c = 1;
  [[maybe_unused]] const ssize_t w = ::write(stopPipe_[1], &c, 1);
  thread_.join();
  for (std::thread& t : relays_) t.join();
  relays_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  closeListener();
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
  stopPipe_[0] = stopPipe_[1] = -1;
}

void SimForwarder::resetAfterLine(const QByteArray& prefix, int afterMs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    prefix_ = prefix;
    afterMs_ = afterMs;
  }
  setMode(Mode::ResetAfterLine);
}

void SimForwarder::setMode(Mode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Mode was = mode_.exchange(mode);
  if (was == mode || !thread_.joinable()) return;
  // The listener is changed here, under the lock the serving loop takes
  // before each accept, so the mode holds once this returns.
  if (mode == Mode::Refuses) {
    closeListener();
  } else if (mode == Mode::Unanswered) {
    closeListener();
    // A queue of one, filled by a call of its own that is never taken.
    if (listenOn(0)) filler_ = fwdConnect(port_, 1000);
  } else if (was == Mode::Refuses || was == Mode::Unanswered) {
    closeListener();
    listenOn(8);
  }
}

void SimForwarder::serve() {
  const std::int64_t end = fwdNowMs() + kFwdLifetimeMs;
  while (!stopping_ && fwdNowMs() < end) {
    int client = -1;
    Mode mode = Mode::PassThrough;
    QByteArray prefix;
    int afterMs = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      mode = mode_.load();
      if (listen_ >= 0 && mode != Mode::Unanswered) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1) client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      }
      prefix = prefix_;
      afterMs = afterMs_;
    }
    if (client < 0) {
      pollfd p{stopPipe_[0], POLLIN, 0};
      ::poll(&p, 1, 5);
      continue;
    }
    ++taken_;
    relays_.emplace_back([this, client, mode, prefix, afterMs] { relay(client, mode, prefix, afterMs); });
  }
}

void SimForwarder::relay(int client, Mode mode, QByteArray prefix, int afterMs) {
  const std::int64_t end = fwdNowMs() + kFwdLifetimeMs;
  if (mode == Mode::Closes) {
    ::close(client);
    return;
  }
  const int up = mode == Mode::AckAndDrop ? -1 : fwdConnect(printerPort_, 2000);
  if (mode != Mode::AckAndDrop && up < 0) {
    ::close(client);
    return;
  }
  bool upOpen = up >= 0;
  bool clientOpen = true;
  bool muted = false;
  std::int64_t resetAt = -1;
  std::int64_t drainUntil = -1;
  QByteArray line;
  char buffer[4096];
  while (!stopping_ && fwdNowMs() < end) {
    if (resetAt >= 0 && fwdNowMs() >= resetAt) {
      fwdReset(client);
      if (up >= 0) ::close(up);
      return;
    }
    if (drainUntil >= 0 && fwdNowMs() >= drainUntil) break;
    pollfd p[3] = {{stopPipe_[0], POLLIN, 0}, {clientOpen ? client : -1, POLLIN, 0}, {upOpen ? up : -1, POLLIN, 0}};
    if (::poll(p, 3, 5) <= 0) continue;
    if (p[1].revents != 0) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) {
        clientOpen = false;
        if (upOpen) ::shutdown(up, SHUT_WR);
        if (!upOpen) break;
      } else {
        bool passed = false;
        for (ssize_t i = 0; i < n; ++i) {
          line.append(buffer[i]);
          if (buffer[i] != '\r') continue;
          if (mode == Mode::AckAndDrop && drainUntil < 0) {
            // A whole line taken, and nothing behind it: closed in order.
            ::shutdown(client, SHUT_WR);
            drainUntil = fwdNowMs() + kFwdDrainMs;
          }
          if (mode == Mode::ResetAfterLine && !muted && line.startsWith(prefix)) {
            // The line goes on whole, and the printer's side is ended after
            // it; from then on nothing comes back. The client's connection
            // is reset once the printer has closed that side (it is done
            // with it), or at the latest a while later.
            if (upOpen) {
              fwdWriteAll(up, buffer, i + 1);
              ::shutdown(up, SHUT_WR);
            }
            passed = true;
            muted = true;
            resetAt = fwdNowMs() + afterMs + kFwdDrainMs;
          }
          line.clear();
        }
        if (!passed && !muted && upOpen && !fwdWriteAll(up, buffer, n)) upOpen = false;
      }
    }
    if (upOpen && p[2].revents != 0) {
      const ssize_t n = ::recv(up, buffer, sizeof buffer, 0);
      if (n <= 0 && muted) {
        upOpen = false;
        resetAt = std::min(resetAt, fwdNowMs() + afterMs);
      } else if (n <= 0) {
        // The printer closed its side: the client's goes in order, and
        // what it still sends is taken and dropped for a while.
        upOpen = false;
        ::shutdown(client, SHUT_WR);
        if (!clientOpen) break;
        if (resetAt < 0) drainUntil = fwdNowMs() + kFwdDrainMs;
      } else if (!muted && clientOpen && !fwdWriteAll(client, buffer, n)) {
        clientOpen = false;
      }
    }
  }
  if (up >= 0) ::close(up);
  ::close(client);
}

}  // namespace printersim
