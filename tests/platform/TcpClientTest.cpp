#include "platform/TcpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <thread>

using platform::TcpClient;

namespace {

// One loopback listener whose first accepted connection is handled by
// `peer`, on a thread of its own.
class Peer {
 public:
  explicit Peer(std::function<void(int fd, std::promise<void>& closed)> peer) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, peer] {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) peer(fd, closed_);
    });
  }
  ~Peer() {
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  int port() const { return port_; }
  // Once the peer has closed its side (where it tells so).
  void waitClosed() { closed_.get_future().wait(); }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::promise<void> closed_;
  std::thread thread_;
};

bool readLine(int fd) {
  char c = 0;
  while (::recv(fd, &c, 1, 0) == 1)
    if (c == '\r') return true;
  return false;
}

void waitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, 10000);
}

struct Case {
  const char* what;
  std::function<void(int fd, std::promise<void>& closed)> peer;
  bool writeAfterClose;  // the line is written once the peer has closed
  bool took;
};

}  // namespace

// Whether a peer that closed the connection had read the line written to it
// first: a printer that cuts the line once it has taken a command (a
// restart) took it; one that closes a connection at once, before or after
// the line came, did not, nor did one that read only a part of it.
TEST(TcpClient, APeersCloseTellsWhetherItTookEverythingWritten) {
  const Case cases[] = {
      {"reads the line, then closes",
       [](int fd, std::promise<void>&) {
         readLine(fd);
         ::close(fd);
       },
       false, true},
      {"reads the line, then shuts the connection down",
       [](int fd, std::promise<void>&) {
         readLine(fd);
         ::shutdown(fd, SHUT_RDWR);
         ::close(fd);
       },
       false, true},
      {"closes at once, before the line comes",
       [](int fd, std::promise<void>& closed) {
         ::close(fd);
         closed.set_value();
       },
       true, false},
      {"closes with the line unread",
       [](int fd, std::promise<void>&) {
         waitReadable(fd);
         ::close(fd);
       },
       false, false},
      {"reads a part of the line, then closes",
       [](int fd, std::promise<void>&) {
         waitReadable(fd);
         char c[3];
         ::recv(fd, c, sizeof c, 0);
         ::close(fd);
       },
       false, false},
  };
  const QByteArray line = "RESET 0\r";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Peer peer(c.peer);
    ASSERT_NE(peer.port(), 0);
    TcpClient client;
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), peer.port(), 5000), TcpClient::Ok);
    if (c.writeAfterClose) peer.waitClosed();
    // A peer gone before the line may already fail the write.
    client.writeAll(line.constData(), static_cast<std::size_t>(line.size()), 5000);
    char reply = 0;
    if (client.isOpen()) EXPECT_LT(client.readExact(&reply, 1, 10000), 0);
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(client.closedByPeerAfterTakingAll(), c.took);
  }
}

// A connection this side closed, or one that still stands, says nothing of
// the sort.
TEST(TcpClient, OnlyAPeersCloseTellsThatItTookEverything) {
  Peer peer([](int fd, std::promise<void>&) {
    readLine(fd);
    readLine(fd);
    ::close(fd);
  });
  TcpClient client;
  ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), peer.port(), 5000), TcpClient::Ok);
  const QByteArray line = "STATUS 0\r";
  client.writeAll(line.constData(), static_cast<std::size_t>(line.size()), 5000);
  EXPECT_FALSE(client.closedByPeerAfterTakingAll());
  EXPECT_TRUE(client.disconnect());
  EXPECT_FALSE(client.closedByPeerAfterTakingAll());
}
