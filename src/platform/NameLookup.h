#pragma once
// Host name lookups that never hold their caller longer than it allows.
//
// The system's lookup (getaddrinfo) cannot be interrupted: a name server
// that never answers holds it for all its retries, half a minute and more.
// So a lookup runs on a detached thread of its own, which owns everything it
// touches; the caller waits for its answer at most its bound and leaves at
// once when its stop test says so. A lookup left behind finishes alone and
// frees what it used; a caller that asks for the same name meanwhile waits
// for that lookup instead of starting another one, so a silent name server
// never gathers more than one waiting lookup per name.
#include <QString>

#include <functional>
#include <vector>

#include <netdb.h>
#include <sys/socket.h>

namespace platform {

struct HostAddress {
  int family = 0;
  int socktype = 0;
  int protocol = 0;
  sockaddr_storage address{};
  socklen_t length = 0;
};

struct HostLookup {
  enum Outcome { Found, NotFound, TimedOut, Stopped };
  Outcome outcome = NotFound;
  std::vector<HostAddress> addresses;
  // The host's canonical name when AI_CANONNAME was asked for.
  QString canonicalName;
  bool found() const { return outcome == Found && !addresses.empty(); }
};

struct HostQuery {
  QByteArray host;
  QByteArray service;
  int family = AF_UNSPEC;
  int socktype = SOCK_STREAM;
  int protocol = 0;
  int flags = 0;
};

// The blocking lookup itself: getaddrinfo, unless a test puts another one in
// place. Its answer carries Found or NotFound. It may run long after its
// caller has left and must own all it uses.
using HostResolver = std::function<HostLookup(const HostQuery&)>;
HostResolver SystemHostResolver();

// Puts a resolver in the system's place for the life of the object (tests).
class ScopedHostResolver {
 public:
  explicit ScopedHostResolver(HostResolver resolver);
  ~ScopedHostResolver();
  ScopedHostResolver(const ScopedHostResolver&) = delete;
  ScopedHostResolver& operator=(const ScopedHostResolver&) = delete;

 private:
  HostResolver saved_;
};

// Looks the host up within boundMs; `stopped` (may be empty) is asked about
// every 50 ms and ends the wait at once. A dotted or colon address is
// answered on the spot, without a thread. A lookup cut by a stop, or one
// whose name server does not answer within the bound, answers with what this
// process last found for the same query, when it found anything in the last
// ten minutes: a job may still have closing commands for a printer it has
// just talked to (over a new connection after the old one broke), and the
// name server that is slow now need not be asked again. Any thread; never
// throws.
HostLookup LookUpHost(const HostQuery& query, int boundMs, const std::function<bool()>& stopped = {},
                      const HostResolver& resolver = SystemHostResolver());

// True on a worker thread (platform::WorkerThread) that has been asked to
// stop: a lookup there serves work that the stop ends, so it is not waited for.
bool CallingWorkerStopped();

// How many lookups run now, waited for or left behind (tests).
int LookupsInFlight();

}  // namespace platform
