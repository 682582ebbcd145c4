// The simulated printer's kinds of taking connections, as a client sees
// them: the tables over every kind rest on each kind doing what it says.
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "SimServiceCommands.h"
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

// ---------------------------------------------------------------- the population a site meets

using printersim::Away;
using printersim::Firmware;

QByteArray frame(const QByteArray& text) { return printersim::STX + text + printersim::ETX; }

// A printer with its service pages and state, as the engine meets it.
struct ServicePrinter {
  explicit ServicePrinter(ConnectionKind kind, Firmware firmware = Firmware::Default) {
    sim.setConnectionKind(kind);
    sim.setFirmware(firmware);
    state.edit([](printersim::SimPrinterState::Values& v) { v.state = 50; });
  }
  ~ServicePrinter() { sim.stop(); }
  bool logged(const QByteArray& line, int ms = 2000) const {
    QElapsedTimer t;
    t.start();
    while (!sim.commandLog().contains(line) && t.elapsed() < ms) QThread::msleep(5);
    return sim.commandLog().contains(line);
  }
  // A new connection that the printer serves: one CLI answered on it.
  bool serves(int withinMs) {
    QElapsedTimer t;
    t.start();
    do {
      Client c(sim.tcpPort());
      if (c.connected(withinMs) == 1 && c.send("CLI\r") && c.read(2000) == kCliReply) return true;
      QThread::msleep(20);
    } while (t.elapsed() < withinMs);
    return false;
  }
  printersim::PrinterSim sim;
  printersim::SimPrinterState state{sim};
  printersim::SimServiceCommands pages{sim, state};
};

// Reads up to the end of the stream, within ms.
QByteArray readToEnd(Client& c, int ms) {
  QByteArray got;
  QElapsedTimer t;
  t.start();
  while (!got.endsWith("<end>") && t.elapsed() < ms) got += c.read(int(ms - t.elapsed()));
  return got;
}

// The field's firmware works on one command at a time: a store in progress
// holds a command of another connection, which the default firmware answers
// beside it.
TEST(SimFirmware, AStoreInProgressHoldsTheCommandsOfEveryOtherConnection) {
  for (Firmware firmware : {Firmware::Default, Firmware::OneCommandAtATime}) {
    SCOPED_TRACE(firmware == Firmware::Default ? "default" : "one at a time");
    ServicePrinter p(ConnectionKind::AtOnce, firmware);
    p.sim.addFault({"KONFIG/M", printersim::FaultAction::Held, 1, 1, {}, 0, 10000});
    ASSERT_TRUE(p.sim.startTcp());
    Client storing(p.sim.tcpPort());
    ASSERT_EQ(storing.connected(1000), 1);
    ASSERT_TRUE(storing.send("KONFIG/M 0\r"));
    ASSERT_TRUE(p.logged("KONFIG/M 0"));
    Client other(p.sim.tcpPort());
    ASSERT_EQ(other.connected(1000), 1);
    ASSERT_TRUE(other.send("CLI\r"));
    if (firmware == Firmware::Default) {
      EXPECT_EQ(other.read(3000), kCliReply);
      p.sim.release();
      EXPECT_EQ(storing.read(3000), frame(""));
    } else {
      // Nothing anywhere while it stores: the line is not even taken.
      EXPECT_EQ(other.read(400), QByteArray());
      EXPECT_FALSE(p.sim.commandLog().contains("CLI"));
      p.sim.release();
      EXPECT_EQ(storing.read(3000), frame(""));
      EXPECT_EQ(other.read(3000), kCliReply);
    }
    EXPECT_EQ(p.pages.get().konfigStores, 1);
  }
}

// It answers "RESET 0", then restarts: every connection ends, and it comes
// back at state 60 with what it had stored, serving a new connection.
TEST(SimFirmware, ItAnswersTheRestartThenEndsEveryConnection) {
  ServicePrinter p(ConnectionKind::AtOnce, Firmware::OneCommandAtATime);
  ASSERT_TRUE(p.sim.startTcp());
  Client other(p.sim.tcpPort());
  ASSERT_EQ(other.connected(1000), 1);
  ASSERT_TRUE(other.send("CLI\r"));
  ASSERT_EQ(other.read(2000), kCliReply);
  Client restarting(p.sim.tcpPort());
  ASSERT_EQ(restarting.connected(1000), 1);
  // A value written and not stored is forgotten by the restart.
  ASSERT_TRUE(restarting.send("MMI 5\r"));
  ASSERT_EQ(restarting.read(2000), frame(""));
  ASSERT_TRUE(restarting.send("RESET 0\r"));
  EXPECT_EQ(readToEnd(restarting, 3000), frame("") + "<end>");
  EXPECT_EQ(restarting.endedBy, 0) << "the printer's orderly close";
  EXPECT_EQ(readToEnd(other, 3000), "<end>");
  EXPECT_EQ(p.pages.get().resets, 1);
  EXPECT_EQ(p.state.get().state, 60);
  EXPECT_EQ(p.pages.live("MMI"), p.pages.get().stored.value("MMI"));
  EXPECT_TRUE(p.serves(3000));
}

// Before it writes an answer it looks whether the PC has closed the
// connection: then it writes nothing, takes nothing more from it, and does
// not restart on a "RESET 0" it could not answer.
TEST(SimFirmware, AConnectionThePcClosedGetsNoAnswerAndNoRestart) {
  for (ConnectionKind kind : {ConnectionKind::AtOnce, ConnectionKind::RefusesSecond}) {
    SCOPED_TRACE(printersim::connectionKindName(kind));
    ServicePrinter p(kind, Firmware::OneCommandAtATime);
    p.sim.addFault({"RESET", printersim::FaultAction::Held, 1, 1, {}, 0, 10000});
    ASSERT_TRUE(p.sim.startTcp());
    Client c(p.sim.tcpPort());
    ASSERT_EQ(c.connected(1000), 1);
    ASSERT_TRUE(c.send("RESET 0\rCLI\r"));
    ASSERT_TRUE(p.logged("RESET 0"));
    ::shutdown(c.fd, SHUT_WR);
    p.sim.release();
    EXPECT_EQ(readToEnd(c, 3000), "<end>") << "nothing written";
    EXPECT_EQ(p.sim.commandLog(), QList<QByteArray>{"RESET 0"}) << "nothing more taken";
    EXPECT_EQ(p.pages.get().resets, 0);
    EXPECT_EQ(p.state.get().state, 50);
    EXPECT_TRUE(p.serves(3000));
  }
}

// Every answer late within a range: each comes no sooner than its low end,
// the delays keep within the range and are not all the same.
TEST(SimPopulation, EveryReplyComesLateWithinItsRange) {
  ServicePrinter p(ConnectionKind::AtOnce);
  p.sim.setReplyDelay(150, 250);
  ASSERT_TRUE(p.sim.startTcp());
  Client c(p.sim.tcpPort());
  ASSERT_EQ(c.connected(1000), 1);
  for (const char* line : {"CLI\r", "ENABLE\r", "STATUS 0\r"}) {
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(c.send(line));
    const QByteArray got = c.read(3000);
    EXPECT_TRUE(got.startsWith(printersim::STX) && got.endsWith(printersim::ETX)) << got.toStdString();
    EXPECT_GE(t.elapsed(), 150) << line;
  }
  QList<int> delays;
  for (int i = 0; i < 50; ++i) delays << p.sim.nextReplyDelayMs();
  for (int d : delays) {
    EXPECT_GE(d, 150);
    EXPECT_LE(d, 250);
  }
  EXPECT_GT(*std::max_element(delays.begin(), delays.end()), *std::min_element(delays.begin(), delays.end()));
}

// One reply lost: the command is acted on and nothing comes back (not even
// a fetched file's data); the next reply comes as usual.
TEST(SimPopulation, OneLostReplyIsTakenAndActedOnAndTheNextComes) {
  ServicePrinter p(ConnectionKind::AtOnce);
  p.state.edit([](printersim::SimPrinterState::Values& v) { v.state = 60; });
  p.pages.edit([](printersim::SimServiceCommands::Values& v) { v.queriesToState = 0; });
  p.sim.setFile("GROUP.ZIP", "abc");
  const QByteArray word = p.state.get().word;
  p.sim.loseReplyTo("STATUS 0 50 " + word);
  p.sim.loseReplyTo("UPLOADB GROUP.ZIP 8000");
  ASSERT_TRUE(p.sim.startTcp());
  Client c(p.sim.tcpPort());
  ASSERT_EQ(c.connected(1000), 1);
  ASSERT_TRUE(c.send(("STATUS 0 50 " + word + "\r").constData()));
  EXPECT_EQ(c.read(400), QByteArray());
  ASSERT_TRUE(c.send("STATUS 0\r"));
  EXPECT_EQ(c.read(2000), frame("50 " + word)) << "the lost one was acted on";
  ASSERT_TRUE(c.send(("STATUS 0 50 " + word + "\r").constData()));
  EXPECT_EQ(c.read(2000), frame("")) << "only the first was lost";
  ASSERT_TRUE(c.send("UPLOADB GROUP.ZIP 8000\r"));
  EXPECT_EQ(c.read(400), QByteArray()) << "neither the size nor the data";
  ASSERT_TRUE(c.send("UPLOADB GROUP.ZIP 8000\r"));
  QByteArray got = c.read(2000);
  if (got == frame("3")) got += c.read(2000);
  EXPECT_EQ(got, frame("3") + "abc" + frame(""));
}

// A printer silent for a while from a chosen line on: that line's answer
// and every other within the silence are lost, and it answers again after.
TEST(SimPopulation, SilentForAWhileFromAChosenLine) {
  ServicePrinter p(ConnectionKind::AtOnce);
  const QByteArray word = p.state.get().word;
  p.sim.silentFrom("STATUS 0 60", 600);
  ASSERT_TRUE(p.sim.startTcp());
  Client c(p.sim.tcpPort());
  ASSERT_EQ(c.connected(1000), 1);
  ASSERT_TRUE(c.send("STATUS 0\r"));
  EXPECT_NE(c.read(2000), QByteArray()) << "before the line it answers";
  QElapsedTimer silent;
  silent.start();
  ASSERT_TRUE(c.send(("STATUS 0 60 " + word + "\r").constData()));
  EXPECT_EQ(c.read(200), QByteArray());
  ASSERT_TRUE(c.send("STATUS 0\r"));
  EXPECT_EQ(c.read(200), QByteArray());
  while (silent.elapsed() < 700) QThread::msleep(10);
  ASSERT_TRUE(c.send("STATUS 0\r"));
  EXPECT_EQ(c.read(2000), frame("60 " + word)) << "the line was acted on, and it answers again";
}

// A file store slow to start a file: the size of a fetched file and the
// answer to a sent file's header come that late; other answers do not.
TEST(SimPopulation, AFileStartsLate) {
  ServicePrinter p(ConnectionKind::AtOnce);
  p.sim.setFileStartDelay(1000);
  p.sim.setFile("A.SYS", "abc");
  ASSERT_TRUE(p.sim.startTcp());
  Client c(p.sim.tcpPort());
  ASSERT_EQ(c.connected(1000), 1);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(c.send("UPLOADB A.SYS 8000\r"));
  QByteArray got = c.read(3000);
  EXPECT_GE(t.elapsed(), 1000);
  if (got == frame("3")) got += c.read(2000);
  EXPECT_EQ(got, frame("3") + "abc" + frame(""));
  t.restart();
  ASSERT_TRUE(c.send("DOWNLOADB B.SYS 2 5000\r"));
  EXPECT_EQ(c.read(3000), frame(""));
  EXPECT_GE(t.elapsed(), 1000);
  ASSERT_TRUE(c.send("xy"));
  EXPECT_EQ(c.read(2000), frame(""));
  EXPECT_EQ(p.sim.file("B.SYS"), QByteArray("xy"));
}

// A restart with a silence: the connection ends with "RESET 0", and for the
// silence the printer takes no connection (refused, or the call left
// unanswered until the system calls again after it), then serves as before.
TEST(SimPopulation, ARestartIsSilentForItsTimeThenServes) {
  for (Away how : {Away::Refuses, Away::LeavesUnanswered}) {
    for (ConnectionKind kind : {ConnectionKind::AtOnce, ConnectionKind::RefusesSecond}) {
      SCOPED_TRACE(std::string(how == Away::Refuses ? "refuses " : "unanswered ") +
                   printersim::connectionKindName(kind));
      ServicePrinter p(kind);
      p.sim.setRestartSilence(2500, how);
      ASSERT_TRUE(p.sim.startTcp());
      Client c(p.sim.tcpPort());
      ASSERT_EQ(c.connected(1000), 1);
      QElapsedTimer sinceReset;
      sinceReset.start();
      ASSERT_TRUE(c.send("RESET 0\r"));
      EXPECT_EQ(readToEnd(c, 3000), "<end>");
      Client during(p.sim.tcpPort());
      if (how == Away::Refuses) {
        EXPECT_EQ(during.connected(1000), -1);
        EXPECT_EQ(during.error, ECONNREFUSED);
        ASSERT_TRUE(p.serves(6000));
      } else {
        EXPECT_EQ(during.connected(1500), 0) << "the call is neither answered nor refused";
        ASSERT_EQ(during.connected(6000), 1);
        ASSERT_TRUE(during.send("CLI\r"));
        EXPECT_EQ(during.read(2000), kCliReply);
      }
      EXPECT_GE(sinceReset.elapsed(), 2500);
      EXPECT_EQ(p.pages.get().resets, 1);
    }
  }
}

// Switched off on the network for a time: calls refused or left unanswered,
// the connection in use neither read nor answered; once it is back that
// connection is reset and new ones are served.
TEST(SimPopulation, SwitchedOffOnTheNetworkForATimeThenBack) {
  for (Away how : {Away::Refuses, Away::LeavesUnanswered}) {
    for (ConnectionKind kind : {ConnectionKind::AtOnce, ConnectionKind::RefusesSecond}) {
      SCOPED_TRACE(std::string(how == Away::Refuses ? "refuses " : "unanswered ") +
                   printersim::connectionKindName(kind));
      ServicePrinter p(kind);
      ASSERT_TRUE(p.sim.startTcp());
      Client inUse(p.sim.tcpPort());
      ASSERT_EQ(inUse.connected(1000), 1);
      ASSERT_TRUE(inUse.send("CLI\r"));
      ASSERT_EQ(inUse.read(2000), kCliReply);
      p.sim.goAway(how);
      ASSERT_TRUE(inUse.send("CLI\r"));
      EXPECT_EQ(inUse.read(500), QByteArray());
      EXPECT_EQ(p.sim.commandLog().size(), 1) << "nothing taken while off";
      Client during(p.sim.tcpPort());
      if (how == Away::Refuses) {
        EXPECT_EQ(during.connected(1000), -1);
        EXPECT_EQ(during.error, ECONNREFUSED);
      } else {
        EXPECT_EQ(during.connected(1500), 0);
      }
      p.sim.comeBack();
      EXPECT_EQ(inUse.end(3000), ECONNRESET) << "forgotten";
      if (how == Away::LeavesUnanswered) {
        ASSERT_EQ(during.connected(6000), 1);
        ASSERT_TRUE(during.send("CLI\r"));
        EXPECT_EQ(during.read(2000), kCliReply);
      }
      during.close();
      EXPECT_TRUE(p.serves(6000));
    }
  }
}

}  // namespace
