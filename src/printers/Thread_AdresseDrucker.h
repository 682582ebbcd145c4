#pragma once
// The address resolver: pass after pass it pings the host name of every
// network printer of the table and writes the answering host's dotted IPv4
// address into the printer's address field, or an empty address when the
// printer does not answer.
#include "platform/WorkerThread.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TFrame_DruckerCore;

// What a ping needs of the system; tests put fakes here.
struct PingServices {
  // The host's official name and first IPv4 address (host byte order);
  // false when the host is not found.
  std::function<bool(const QString& host, QString& officialName, std::uint32_t& address)> resolve;
  // One echo to the address: true when answered, with the response time and
  // the reply's time-to-live; status is the failure code otherwise.
  std::function<bool(std::uint32_t address, int timeoutMs, int& timeMs, int& ttl, int& status)> echo;
};

// Name resolution by getaddrinfo and echoes by an unprivileged ICMP datagram
// socket where the system allows one, else by a TCP connection attempt (a
// host that accepts or refuses the connection has answered).
PingServices SystemPingServices();
// Which echo the system services use: "icmp" or "tcp".
QString SystemEchoKind();

// The mean response time in ms of the echoes answered, or -1 when none was
// answered or a step failed. address (when given) receives the host's first
// address as dotted text when an echo was answered; log (when given) one
// line per event.
std::int32_t IcmpPing(const QString& host, int count, int timeoutMs, QString* address, QStringList* log,
                      const PingServices& services = SystemPingServices());

class Thread_AdresseDrucker : public platform::WorkerThread {
  Q_OBJECT
 public:
  explicit Thread_AdresseDrucker(TFrame_DruckerCore& frame);

  PingServices Services = SystemPingServices();
  int Slot = 0;

  QString ResolveAddress(const QString& host);
  void SetAddress(const QString& address);
  // One pass over the slots; the number of printers resolved.
  int RunPass();

 protected:
  void Execute() override;

 private:
  void pause(int ms);
  TFrame_DruckerCore& frame_;
};
