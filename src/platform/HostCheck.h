#pragma once
// Name resolution and a reachability test for hosts, on POSIX sockets. They
// block the calling thread (any thread), CanConnectToAny only within its
// bound, and never throw.
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Longest host name that is looked up at all.
constexpr int kMaxHostName = 251;

// The first IPv4 address of the host as dotted text; empty when the name is
// too long, cannot be resolved within boundMs or has no IPv4 address.
QString ResolveFirstIpv4(const QString& host, int boundMs = 10000);

// True when a TCP connection to host:port can be opened within timeoutMs,
// the name lookup included (each address of the host is tried in turn while
// time is left).
bool CanConnect(const QString& host, quint16 port, int timeoutMs);

// CanConnect to each "host:port" of the list in turn, perHostMs each, until
// one accepts; on a thread of its own, which ends within about perHostMs a
// host. The caller waits at most boundMs, calling `meanwhile`
// about every 20 ms, and stops waiting as soon as `givenUp` says so. True
// when a host accepted within that; the thread left behind ends by itself.
bool CanConnectToAny(const QStringList& hostPorts, int perHostMs, int boundMs,
                     const std::function<bool()>& givenUp, const std::function<void()>& meanwhile);

// Splits "host:port" (port 1..65535); false when it is malformed.
bool SplitHostPort(const QString& text, QString& host, quint16& port);

}  // namespace platform
