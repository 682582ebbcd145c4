// The simulated printer's kinds of taking connections, as a client sees
// them: the tables over every kind rest on each kind doing what it says.
#include "PrinterSim.h"
#include "common/PrinterConnectionKinds.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using printersim::ConnectionKind;

// A client's connection to the simulated printer, connected without waiting.
struct Client {
  int fd = -1;
  explicit Client(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (r != 0 && errno != EINPROGRESS) error = errno;
  }
  ~Client() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // 1 connected, 0 still calling after timeoutMs, -1 failed (error set).
  int connected(int timeoutMs) {
    if (error) return -1;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return 0;
    socklen_t len = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    return error ? -1 : 1;
  }
  bool send(const char* text) { return ::send(fd, text, strlen(text), MSG_NOSIGNAL) == ssize_t(strlen(text)); }
  // What arrives within timeoutMs, up to an ETX; "<end>" once the printer
  // closed the connection.
  QByteArray read(int timeoutMs) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (!got.endsWith(printersim::ETX) && t.elapsed() < timeoutMs) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      char buf[256];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return got + "<end>";
      got.append(buf, n);
    }
    return got;
  }
  int error = 0;
};

const QByteArray kCliReply = QByteArray(1, printersim::STX) + "3" + printersim::ETX;

class SimConnectionKinds : public ::testing::TestWithParam<ConnectionKind> {
 protected:
  void SetUp() override {
    testsupport::takeConnectionsAs(sim, GetParam());
    ASSERT_TRUE(sim.startTcp());
  }
  printersim::PrinterSim sim;
};

// A second connection while the first is served: what the client sees of
// it, and that the printer serves the next one once it is free.
TEST_P(SimConnectionKinds, ASecondConnectionWhileOneIsServed) {
  Client first(sim.tcpPort());
  ASSERT_EQ(first.connected(1000), 1);
  ASSERT_TRUE(first.send("CLI\r"));
  ASSERT_EQ(first.read(2000), kCliReply);

  Client second(sim.tcpPort());
  QElapsedTimer since;
  since.start();
  switch (GetParam()) {
    case ConnectionKind::AtOnce:
      ASSERT_EQ(second.connected(1000), 1);
      ASSERT_TRUE(second.send("CLI\r"));
      EXPECT_EQ(second.read(2000), kCliReply);
      break;
    case ConnectionKind::RefusesSecond:
      EXPECT_EQ(second.connected(1000), -1);
      EXPECT_EQ(second.error, ECONNREFUSED);
      break;
    case ConnectionKind::QueuesSecond:
      ASSERT_EQ(second.connected(1000), 1);
      ASSERT_TRUE(second.send("CLI\r"));
      EXPECT_EQ(second.read(300), QByteArray());
      break;
    case ConnectionKind::ClosesSecond:
      ASSERT_EQ(second.connected(1000), 1);
      EXPECT_EQ(second.read(2000), "<end>");
      EXPECT_EQ(sim.closedAtOnceCount(), 1);
      break;
    case ConnectionKind::LeavesSecondUnanswered:
      // Past the call sent again after 1 s: still no answer, no refusal.
      EXPECT_EQ(second.connected(1500), 0);
      break;
  }
  // The first is still served.
  ASSERT_TRUE(first.send("CLI\r"));
  EXPECT_EQ(first.read(2000), kCliReply);
  first.close();
  since.restart();
  if (GetParam() == ConnectionKind::QueuesSecond) {
    EXPECT_EQ(second.read(2000), kCliReply);
  } else if (GetParam() == ConnectionKind::LeavesSecondUnanswered) {
    // The call sent again after 3 s is answered.
    ASSERT_EQ(second.connected(testsupport::connectionKindSlackMs(GetParam())), 1);
    ASSERT_TRUE(second.send("CLI\r"));
    EXPECT_EQ(second.read(2000), kCliReply);
  }
  second.close();
  // Once free, every kind serves a new connection; the printer may take a
  // moment to see the first one gone.
  const int slackMs = testsupport::connectionKindSlackMs(GetParam());
  QByteArray answer;
  for (QElapsedTimer t; t.isValid() ? t.elapsed() < 2000 + slackMs : (t.start(), true);) {
    Client next(sim.tcpPort());
    if (next.connected(1000 + slackMs) == 1 && next.send("CLI\r") && (answer = next.read(2000)) == kCliReply) break;
    QThread::msleep(20);
  }
  EXPECT_EQ(answer, kCliReply);
  EXPECT_EQ(sim.commandLog().size(), GetParam() == ConnectionKind::RefusesSecond ||
                                             GetParam() == ConnectionKind::ClosesSecond
                                         ? 3
                                         : 4);
}

// A command still in progress keeps the printer busy after its client has
// gone: a printer that takes one connection at a time takes the next only
// once the command is done.
TEST_P(SimConnectionKinds, ACommandInProgressKeepsThePrinterBusyAfterItsClientHasGone) {
  sim.addFault({"CLI", printersim::FaultAction::Late, 1, 1, {}, 0, 1500});
  QElapsedTimer since;
  since.start();
  {
    Client first(sim.tcpPort());
    ASSERT_EQ(first.connected(1000), 1);
    ASSERT_TRUE(first.send("CLI\r"));
    while (sim.commandLog().isEmpty() && since.elapsed() < 1000) QThread::msleep(5);
  }
  Client second(sim.tcpPort());
  const int connected = second.connected(1000);
  switch (GetParam()) {
    case ConnectionKind::AtOnce:
    case ConnectionKind::QueuesSecond:
      ASSERT_EQ(connected, 1);
      ASSERT_TRUE(second.send("CLI\r"));
      EXPECT_EQ(second.read(3000), kCliReply);
      // Queued: answered once the late command is done.
      if (GetParam() == ConnectionKind::QueuesSecond) EXPECT_GE(since.elapsed(), 1400);
      else EXPECT_LT(since.elapsed(), 1400);
      break;
    case ConnectionKind::RefusesSecond: EXPECT_EQ(connected, -1); break;
    case ConnectionKind::ClosesSecond:
      ASSERT_EQ(connected, 1);
      EXPECT_EQ(second.read(1000), "<end>");
      break;
    case ConnectionKind::LeavesSecondUnanswered:
      EXPECT_EQ(connected, 0);
      ASSERT_EQ(second.connected(2000 + testsupport::connectionKindSlackMs(GetParam())), 1);
      EXPECT_GE(since.elapsed(), 1400);
      ASSERT_TRUE(second.send("CLI\r"));
      EXPECT_EQ(second.read(2000), kCliReply);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SimConnectionKinds, testsupport::AllConnectionKinds(),
                         testsupport::ConnectionKindTestName());

}  // namespace
