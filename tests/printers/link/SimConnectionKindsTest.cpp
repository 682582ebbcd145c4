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
      if (n <= 0) {
        endedBy = n < 0 ? errno : 0;
        return got + "<end>";
      }
      got.append(buf, n);
    }
    return got;
  }
  // How the stream ends within timeoutMs: 0 the printer's orderly close,
  // else the error that ended it (ECONNRESET: a reset); -1 not ended.
  int end(int timeoutMs) { return read(timeoutMs).endsWith("<end>") ? endedBy : -1; }
  // The error a reset leaves on the connection within timeoutMs; 0 none.
  int resetWithin(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    do {
      pollfd p{fd, 0, 0};
      if (::poll(&p, 1, 20) == 1 && (p.revents & POLLERR)) {
        int e = 0;
        socklen_t len = sizeof e;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len);
        return e;
      }
    } while (t.elapsed() < timeoutMs);
    return 0;
  }
  int endedBy = -1;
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

// How the printer ends a connection after a chosen line, as the client sees
// it: what comes back, how the stream ends, what becomes of a line sent
// after it, and that the printer serves the next connection as usual.
TEST(SimClosing, EachWayOfClosingAfterAChosenLine) {
  using printersim::Closing;
  enum class End { Eof, Reset };
  struct Case {
    Closing closing;
    bool answered;  // "RESET 0" answered before the end
    End end;
    bool laterLineReset;  // a line sent after the end meets a reset (else it is acknowledged and dropped)
  };
  const Case cases[] = {
      {Closing::AnswersThenCloses, true, End::Eof, true},
      {Closing::ResetsWithoutAnswer, false, End::Reset, true},
      {Closing::ClosesThenDrops, true, End::Eof, false},
  };
  const QByteArray resetReply = QByteArray(1, printersim::STX) + printersim::ETX;
  for (const Case& c : cases) {
    for (ConnectionKind kind : {ConnectionKind::AtOnce, ConnectionKind::RefusesSecond}) {
      SCOPED_TRACE(std::string(printersim::closingName(c.closing)) + " " + printersim::connectionKindName(kind));
      printersim::PrinterSim sim;
      sim.setConnectionKind(kind);
      sim.setClosing(c.closing, {"RESET 0"});
      sim.setReply("RESET 0", "");
      ASSERT_TRUE(sim.startTcp());
      Client client(sim.tcpPort());
      ASSERT_EQ(client.connected(1000), 1);
      // Any other line is answered on the same connection.
      ASSERT_TRUE(client.send("CLI\r"));
      ASSERT_EQ(client.read(2000), kCliReply);
      ASSERT_TRUE(client.send("CLI\r"));
      ASSERT_EQ(client.read(2000), kCliReply);
      ASSERT_TRUE(client.send("RESET 0\r"));
      const QByteArray got = client.read(2000);
      const QByteArray answer = got.endsWith("<end>") ? got.chopped(5) : got;
      EXPECT_EQ(answer, c.answered ? resetReply : QByteArray());
      // The printer took the line in every way.
      EXPECT_EQ(sim.commandLog(), (QList<QByteArray>{"CLI", "CLI", "RESET 0"}));
      const int ended = got.endsWith("<end>") ? client.endedBy : client.end(2000);
      EXPECT_EQ(ended, c.end == End::Eof ? 0 : ECONNRESET);
      // A line sent after the end.
      const bool sent = client.send("CLI\r");
      if (c.laterLineReset) {
        // Refused at once on a connection already reset, else met with a
        // reset (after the printer's close: the system reads it as EPIPE).
        if (sent) EXPECT_NE(client.resetWithin(2000), 0);
      } else {
        ASSERT_TRUE(sent);
        QElapsedTimer waited;
        waited.start();
        while (sim.droppedBytes() < 4 && waited.elapsed() < 2000) QThread::msleep(5);
        EXPECT_EQ(sim.droppedBytes(), 4);
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(client.fd, SOL_SOCKET, SO_ERROR, &error, &len);
        EXPECT_EQ(error, 0) << "the line was acknowledged, not refused";
      }
      EXPECT_EQ(sim.commandLog().size(), 3) << "a line after the end is never a command";
      client.close();
      // The printer serves the next connection, and its lines, as usual.
      QByteArray next;
      for (QElapsedTimer t; t.isValid() ? t.elapsed() < 2000 : (t.start(), true);) {
        Client again(sim.tcpPort());
        if (again.connected(1000) == 1 && again.send("CLI\r") && (next = again.read(2000)) == kCliReply) break;
        QThread::msleep(20);
      }
      EXPECT_EQ(next, kCliReply);
      EXPECT_GE(sim.acceptedCount(), 2);
      sim.stop();
    }
  }
}

}  // namespace
