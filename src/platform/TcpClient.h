#pragma once
// A blocking TCP client on POSIX sockets with a time-out on every wait.
// It has no event loop: the calling thread blocks in connect, read and write.
// A connection that the peer closed (or that breaks) is noticed by the next
// read, write or connectivity check, which closes the socket and reports the
// change through the status callback.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class TcpClient {
 public:
  enum class Status { Connected, Disconnected };
  // Error codes of connect().
  enum ConnectResult { Ok = 0, Refused = -1, SocketError = -2, TimedOut = -3, NoHost = -4 };
  // Error codes of read/write.
  enum IoResult { NotConnected = -1, IoFailed = -2, IoTimedOut = -3 };

  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  void setStatusHandler(std::function<void(Status)> handler) { status_ = std::move(handler); }

  // Every wait below also ends, as a time-out, once `cancelled` (may be
  // empty) says so; it is looked at every 50 ms.
  // Resolves host (a name or a dotted address) and connects within timeoutMs.
  // A name lookup is not waited for once `cancelled` says so or the calling
  // worker thread is asked to stop (see NameLookup.h): NoHost. A lookup
  // whose name server does not answer: TimedOut.
  int connect(const QString& host, int port, int timeoutMs, const std::function<bool()>& cancelled = {});
  // Closes the connection. False when it was not connected.
  bool disconnect();
  // True while the connection stands; notices a peer that has closed.
  bool connected();
  // True while a socket is open, without asking the system: a read or write
  // that noticed a closed peer has already closed it.
  bool isOpen() const { return fd_ >= 0; }

  // Reads exactly n bytes; every wait for more data is bounded by timeoutMs
  // (0: takes only what has arrived) and, when deadlineMs >= 0, the whole
  // read ends by that moment of steadyNowMs(); so does a wait once
  // `cancelled` (may be empty) says so.
  // Returns n, or an IoResult. A closed or broken connection disconnects.
  long readExact(void* buffer, std::size_t n, int timeoutMs, std::int64_t deadlineMs = -1,
                 const std::function<bool()>& cancelled = {});
  // Writes all n bytes (0 for n = 0), each wait bounded by timeoutMs.
  long writeAll(const void* bytes, std::size_t n, int timeoutMs, const std::function<bool()>& cancelled = {});

 private:
  void dropConnection();
  int fd_ = -1;
  // Received bytes not yet handed out: replies are read a byte at a time,
  // and one system call per byte would make long replies slow.
  std::vector<char> rx_;
  std::size_t rxPos_ = 0;
  std::function<void(Status)> status_;
};

}  // namespace platform
