#pragma once
// Name resolution and a reachability test for hosts, on POSIX sockets. Both
// block the calling thread (any thread) and never throw.
#include <QString>

namespace platform {

// Longest host name that is looked up at all.
constexpr int kMaxHostName = 251;

// The first IPv4 address of the host as dotted text; empty when the name is
// too long, cannot be resolved or has no IPv4 address.
QString ResolveFirstIpv4(const QString& host);

// True when a TCP connection to host:port can be opened within timeoutMs
// (each address of the host is tried in turn while time is left).
bool CanConnect(const QString& host, quint16 port, int timeoutMs);

// Splits "host:port" (port 1..65535); false when it is malformed.
bool SplitHostPort(const QString& text, QString& host, quint16& port);

}  // namespace platform
