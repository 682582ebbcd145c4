/*
 * Each pass of Execute walks the printer table in RunPass: a slot's fields are copied under the
 * printer lock, its name goes through ResolveAddress to IcmpPing, and SetAddress stores the
 * result. IcmpPing touches no socket itself. It calls the resolve and echo functions of
 * PingServices, which SystemPingServices fills with the system lookup and either an ICMP or a TCP
 * probe. The lock is not held during a lookup or an echo, which can take seconds. Addresses travel
 * between the functions in host byte order and are swapped only at the system calls.
 */
#include "printers/Thread_AdresseDrucker.h"

#include "platform/MessageService.h"
#include "platform/NameLookup.h"
#include "printers/Unitdrucker.h"

#include <QElapsedTimer>
#include <QHostAddress>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// Longest wait for a printer's name: a name server that answers at all
// answers far sooner.
constexpr int kLookupBoundMs = 3000;

// Takes host byte order: 0xC0A80105 gives 192.168.1.5.
QString dotted(std::uint32_t a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

// inet_pton takes only the full four-part form, so "10.1" fails here and goes on to the name
// lookup. The address is written only on success.
bool dottedIpv4(const QString& text, std::uint32_t& address) {
  in_addr a{};
  if (::inet_pton(AF_INET, text.toLatin1().constData(), &a) != 1) return false;
  address = ntohl(a.s_addr);
  return true;
}

bool systemResolve(const QString& host, QString& name, std::uint32_t& address) {
  // A literal address is used as it stands; a missing reverse entry must
  // not make a printer configured by address unreachable.
  if (dottedIpv4(host, address)) {
    name = host;
    return true;
  }
  if (host.size() > 251) return false;
  platform::HostQuery query;
  query.host = host.toUtf8();
  query.family = AF_INET;
  query.flags = AI_CANONNAME;
  // A name server that does not answer makes the printer unreachable for
  // this pass, not the search's stop wait for it.
  const platform::HostLookup found = platform::LookUpHost(query, kLookupBoundMs, platform::CallingWorkerStopped);
  if (!found.found()) return false;
  // The cast relies on the query asking for AF_INET only. Further addresses of the host are
  // ignored.
  address = ntohl(reinterpret_cast<const sockaddr_in*>(&found.addresses.front().address)->sin_addr.s_addr);
  name = found.canonicalName.isEmpty() ? host : found.canonicalName;
  return true;
}

// Linux's ICMP datagram socket needs no root, but the system may refuse it to the user's group.
// The kernel fills in the identifier and checksum, which is why icmpEcho leaves them zero.
int openIcmp() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP); }

bool icmpEcho(std::uint32_t address, int timeoutMs, int& timeMs, int& ttl, int& status) {
  const int fd = openIcmp();
  if (fd < 0) {
    status = errno;
    return false;
  }
  // Without this option the reply carries no control message with its time-to-live, and ttl would
  // stay 0.
  int on = 1;
  ::setsockopt(fd, SOL_IP, IP_RECVTTL, &on, sizeof on);
  int sendTtl = 255;
  ::setsockopt(fd, IPPROTO_IP, IP_TTL, &sendTtl, sizeof sendTtl);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address);
  icmphdr req{};
  req.type = ICMP_ECHO;
  // Shared by all callers, so that simultaneous pings get different numbers; it wraps after 65535.
  static std::atomic<std::uint16_t> sequence{0};
  req.un.echo.sequence = htons(++sequence);
  const std::uint16_t seq = req.un.echo.sequence;
  const auto start = std::chrono::steady_clock::now();
  if (::sendto(fd, &req, sizeof req, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
    status = errno;
    ::close(fd);
    return false;
  }
  for (;;) {
    // The remaining time is worked out anew each round, so stray packets cannot stretch the wait:
    // with 1000 ms and a foreign packet after 300 ms, poll gets 700 ms.
    const int elapsed = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    if (elapsed >= timeoutMs) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs - elapsed) <= 0) break;
    unsigned char buf[128];
    char control[64];
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &msg, 0);
    // The cast keeps the comparison signed; otherwise a -1 from recvmsg would turn into a huge
    // number and pass as a full packet.
    if (n < static_cast<ssize_t>(sizeof(icmphdr))) continue;
    icmphdr rep;
    std::memcpy(&rep, buf, sizeof rep);
    if (rep.type != ICMP_ECHOREPLY || rep.un.echo.sequence != seq) continue;
    ttl = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == SOL_IP && c->cmsg_type == IP_TTL) std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
    timeMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    ::close(fd);
    return true;
  }
  status = 11010;  // no reply within the time-out
  ::close(fd);
  return false;
}

// A host that accepts or refuses a TCP connection has answered.
bool tcpEcho(std::uint32_t address, int timeoutMs, int& timeMs, int& ttl, int& status) {
  // Non-blocking, so that connect returns at once and the poll below bounds the wait with
  // timeoutMs.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    status = errno;
    return false;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(54321);
  to.sin_addr.s_addr = htonl(address);
  const auto start = std::chrono::steady_clock::now();
  bool answered = false;
  int r = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (r == 0 || errno == ECONNREFUSED) {
    answered = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, timeoutMs) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      // A finished poll only says that the attempt ended; SO_ERROR says how. A refusal comes from
      // a running host and counts as an answer, while an error such as EHOSTUNREACH does not.
      answered = err == 0 || err == ECONNREFUSED;
      status = err;
    } else {
      status = 11010;
    }
  } else {
    status = errno;
  }
  ::close(fd);
  timeMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  ttl = 0;
  return answered;
}

// Tried once per process: the result is kept, so a permission changed later takes effect only
// after a restart.
bool icmpAvailable() {
  static const bool available = [] {
    const int fd = openIcmp();
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }();
  return available;
}

}  // namespace

QString SystemEchoKind() { return icmpAvailable() ? QStringLiteral("icmp") : QStringLiteral("tcp"); }

PingServices SystemPingServices() {
  PingServices s;
  s.resolve = systemResolve;
  if (icmpAvailable())
    s.echo = icmpEcho;
  else
    s.echo = tcpEcho;
  return s;
}

// The first failed echo ends the series, but earlier answers still count: 10 ms, 20 ms, then a
// time-out gives 30 / 2 = 15 and fills the address. The mean is cut to whole milliseconds.
std::int32_t IcmpPing(const QString& hostText, int count, int timeoutMs, QString* address, QStringList* log,
                      const PingServices& services) {
  if (address) address->clear();
  if (log) log->clear();
  auto note = [log](const QString& line) {
    if (log) log->append(line);
  };
  const QString host = hostText.trimmed();
  if (host.isEmpty() || !services.resolve || !services.echo) return -1;
  QString name;
  std::uint32_t a = 0;
  if (!services.resolve(host, name, a)) {
    note(QStringLiteral("Fehler: Adresse ") + host + QStringLiteral(" wurde nicht gefunden !"));
    return -1;
  }
  note(QStringLiteral("Ping an ") + name + QLatin1Char('[') + dotted(a) + QLatin1Char(']'));
  if (count <= 0) count = 1;
  long long sum = 0;
  int answers = 0;
  for (int i = 0; i < count; ++i) {
    int t = 0, ttl = 0, status = 0;
    const bool ok = services.echo(a, timeoutMs, t, ttl, status);
    note(QStringLiteral("Antwort von ") + dotted(a) + QStringLiteral(": Zeit=") + QString::number(t) +
         QStringLiteral(" ms, Time to Live=") + QString::number(ttl) + QStringLiteral(" ms"));
    if (!ok) {
      note(QStringLiteral("Fehler: IcmpEcho-Status=") + QString::number(status));
      break;
    }
    sum += t;
    ++answers;
    if (i + 1 < count) QThread::msleep(200);
  }
  if (answers == 0) return -1;
  if (address) *address = dotted(a);
  return static_cast<std::int32_t>(sum / answers);
}

// ------------------------------------------------------------------ thread

Thread_AdresseDrucker::Thread_AdresseDrucker(TFrame_DruckerCore& frame)
    : WorkerThread(QStringLiteral("AdresseDrucker")), frame_(frame) {}

// An empty result stands for every failure, exceptions included, so one bad name cannot end the
// thread's loop.
QString Thread_AdresseDrucker::ResolveAddress(const QString& host) {
  QString address;
  try {
    IcmpPing(host, 1, 1000, &address, nullptr, Services);
  } catch (...) {
    address.clear();
  }
  return address;
}

// Writes to the slot that Slot names, so Slot must be a valid index. The lock is released before
// Synchronize, so that a refresh needing it is not held up by this thread.
void Thread_AdresseDrucker::SetAddress(const QString& address) {
  bool changed = false;
  {
    PrinterLockGuard lock(frame_);
    if (frame_.Printers[Slot].Address != address) {
      frame_.Printers[Slot].Address = address;
      changed = true;
    }
  }
  // A printer answers at the same address pass after pass: the rows are
  // refreshed only when one moved, not on every ping.
  if (changed) Synchronize([this] { frame_.RefreshAllRows(); });
}

void Thread_AdresseDrucker::pause(int ms) { Pause(ms); }

// The result counts the network printers tried, silent ones included; Execute only needs to know
// whether it is 0.
int Thread_AdresseDrucker::RunPass() {
  int resolved = 0;
  for (Slot = 0; Slot < kPrinterSlots && !Terminated(); ++Slot) {
    bool present;
    QString name, iface;
    {
      PrinterLockGuard lock(frame_);
      present = frame_.Printers[Slot].Present != 0;
      name = frame_.Printers[Slot].Name;
      iface = frame_.Printers[Slot].Interface;
    }
    if (!present) continue;
    if (iface.trimmed().isEmpty() || name.trimmed().isEmpty()) {
      SetAddress(QString());
      continue;
    }
    // A printer on another interface keeps its address as it is, unlike one with no interface or
    // name, whose address is cleared above.
    if (iface != QLatin1String("LAN1") && iface != QLatin1String("LAN2")) continue;
    ++resolved;
    SetAddress(ResolveAddress(name.trimmed()));
    pause(10);
  }
  // A full pass leaves Slot one past the end; this brings it back to a valid index.
  Slot = std::min(Slot, kPrinterSlots - 1);
  return resolved;
}

void Thread_AdresseDrucker::Execute() {
  if (!Terminated() && !frame_.StopActivityThreads()) Terminate();
  while (!Terminated()) {
    // Without a network printer nothing in the pass waits, and the loop would spin.
    if (RunPass() == 0) pause(100);
  }
}
