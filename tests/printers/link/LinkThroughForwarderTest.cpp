// The network link to printers reached through a relay (tests/printer_sim
// SimForwarder), counted at the printer: a command the printer took goes
// out once, whatever becomes of the connection after it; only the way back
// asks again, and only its state query; a switched-off or refusing printer
// costs one connect, and one printer's owed reply holds up no other.
#include "PrinterSim.h"
#include "SimForwarder.h"
#include "common/PrinterConnectionKinds.h"
#include "common/TempDir.h"
#include "common/WaitUntil.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/PrinterWayBack.h"
#include "printers/UnitServiceEthernet.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using printersim::ConnectionKind;
using printersim::FaultAction;
using printersim::PrinterSim;
using printersim::SimForwarder;
using testsupport::waitUntil;

namespace {

// The bound of one connect on the link.
constexpr int kConnectBoundMs = 5000;

int countOf(const PrinterSim& sim, const QByteArray& line) { return static_cast<int>(sim.commandLog().count(line)); }

std::int32_t send(const QByteArray& command, int timeoutMs) {
  QByteArray reply;
  LinkLockGuard lock;
  return LinkSendCommand(LinkHandle.load(), command, reply, timeoutMs);
}

std::int32_t connectTo(int port) {
  LinkLockGuard lock;
  const std::int32_t r = FormServiceEthernet().Connect(QStringLiteral("127.0.0.1"), port);
  if (r == 0) LinkKind = 1;
  return r;
}

void disconnect() {
  LinkLockGuard lock;
  FormServiceEthernet().Disconnect();
  LinkKind = -1;
}

QByteArray stateSixty() { return "STATUS 0 60 " + platform::Settings::instance().serviceWord().toLatin1(); }

// The link's settings for a test, and the link off after it.
class LinkSetup {
 public:
  LinkSetup() {
    LinkLockCreate();
    saved_ = LinkTiming();
    LinkTiming().failurePauseMs = 0;
    LinkTiming().retryPauseMs = 1;
    FormServiceEthernet().setDataReadTimeoutMs(3000);
  }
  ~LinkSetup() {
    LinkOwedReplySettled();
    disconnect();
    FormServiceEthernet().setDataReadTimeoutMs(30000);
    LinkTiming() = saved_;
  }

 private:
  LinkTimings saved_;
};

// A printer of one kind behind a relay; each test connects the link to the
// relay once it has set the relay's mode (which holds for the connections
// it takes after).
class ThroughForwarder : public ::testing::TestWithParam<ConnectionKind> {
 protected:
  void SetUp() override {
    sim.setConnectionKind(GetParam());
    ASSERT_TRUE(sim.startTcp());
    sim.setReply("RESET 0", "");
    sim.setReply("ENABLE 0", "");
    sim.setReply(stateSixty(), "");
    // In its PC state, where a store leaves it.
    sim.setReply("STATUS 0", "50 " + platform::Settings::instance().serviceWord().toLatin1());
    ASSERT_TRUE(relay.start(sim.tcpPort()));
    link = std::make_unique<LinkSetup>();
  }
  void TearDown() override {
    link.reset();
    relay.stop();
    sim.stop();
  }

  // The way back's new connection, as a job's connectAgain makes it.
  printers::PrinterWayBack wayBack() {
    return printers::PrinterWayBack([this] {
      disconnect();
      return connectTo(relay.port()) == 0;
    });
  }

  testsupport::ScopedDataRoot root;
  PrinterSim sim;
  SimForwarder relay;
  std::unique_ptr<LinkSetup> link;
};

}  // namespace

// A printer that reads "RESET 0" and then cuts the connection with a reset
// (it restarts) has taken it: it gets it once, and a way back that ends in
// it is done.
TEST_P(ThroughForwarder, ARestartEndedByAResetReachesThePrinterOnce) {
  relay.resetAfterLine("RESET 0", 50);
  ASSERT_EQ(connectTo(relay.port()), 0);
  {
    SCOPED_TRACE("one command");
    const int before = countOf(sim, "RESET 0");
    EXPECT_NE(send("RESET 0", 1000), 0);
    ASSERT_TRUE(waitUntil([&] { return countOf(sim, "RESET 0") > before; }, 5000));
    EXPECT_EQ(countOf(sim, "RESET 0"), before + 1);
  }
  {
    SCOPED_TRACE("the way back's restart, on a new connection");
    disconnect();
    ASSERT_EQ(connectTo(relay.port()), 0);
    const int before = countOf(sim, "RESET 0");
    printers::PrinterWayBack back = wayBack();
    ASSERT_TRUE(back.Begin({printers::PrinterWayBack::Restart(1000)}));
    EXPECT_TRUE(back.Run());
    EXPECT_FALSE(back.TakeLeftOut());
    ASSERT_TRUE(waitUntil([&] { return countOf(sim, "RESET 0") > before; }, 5000));
    EXPECT_EQ(countOf(sim, "RESET 0"), before + 1);
  }
}

// The read-back's entry on a printer that resets the connection once it has
// read "ENABLE 0": the switch went once, and the way back gives the state
// back once, on a new connection.
TEST_P(ThroughForwarder, AnEntryCutAfterTheSwitchGetsItsWayBackOnce) {
  relay.resetAfterLine("ENABLE 0", 50);
  ASSERT_EQ(connectTo(relay.port()), 0);
  printers::PrinterWayBack back = wayBack();
  printers::PcStateEntry how;
  how.queries = 1;
  EXPECT_EQ(printers::EnterPcState(back, how), printers::PcEntry::EnableFailed);
  relay.passThrough();
  EXPECT_TRUE(back.Run());
  EXPECT_FALSE(back.TakeLeftOut());
  EXPECT_EQ(countOf(sim, "ENABLE 0"), 1);
  EXPECT_EQ(countOf(sim, stateSixty()), 1);
}

// A store answered past its time-out on a printer reached through a relay:
// the relay takes every line, also while the printer behind it closes what
// it cannot serve yet, so that a line written counts for nothing until the
// printer has answered on that connection. The way back's state reaches it
// once.
TEST_P(ThroughForwarder, AWayBackAfterALateStoreReachesThePrinterOnce) {
  sim.setReply("KONFIG/M 0", "");
  sim.addFault({"KONFIG/M", FaultAction::Late, 1, 1, {}, 0, 2500});
  ASSERT_EQ(connectTo(relay.port()), 0);
  EXPECT_NE(send("KONFIG/M 0", 1000), 0);
  printers::PrinterWayBack back = wayBack();
  ASSERT_TRUE(back.Begin({printers::PrinterWayBack::StatusSixty(1000)}));
  back.Run();
  ASSERT_TRUE(waitUntil([&] { return countOf(sim, stateSixty()) > 0; }, 10000));
  EXPECT_EQ(countOf(sim, stateSixty()), 1);
  EXPECT_EQ(countOf(sim, "KONFIG/M 0"), 1);
}

// A converter that takes every byte and drops it (the printer behind it
// gone) while the printer may still be busy with a store left unanswered:
// the way back's restart never reached the printer, and the user is told
// that it waits in its PC state, however the converter closes after it.
TEST_P(ThroughForwarder, ARestartAConverterDroppedIsReportedLeftOut) {
  sim.setReply("KONFIG/M 0", "");
  sim.addFault({"KONFIG/M", FaultAction::Late, 1, 1, {}, 0, 2500});
  ASSERT_EQ(connectTo(relay.port()), 0);
  EXPECT_NE(send("KONFIG/M 0", 1000), 0);
  relay.setMode(SimForwarder::Mode::AckAndDrop);
  printers::PrinterWayBack back;
  ASSERT_TRUE(back.Begin({printers::PrinterWayBack::Restart(1000)}));
  EXPECT_FALSE(back.Run());
  EXPECT_TRUE(back.TakeLeftOut());
  EXPECT_EQ(countOf(sim, "RESET 0"), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThroughForwarder,
                         ::testing::Values(ConnectionKind::AtOnce, ConnectionKind::RefusesSecond,
                                           ConnectionKind::ClosesSecond),
                         testsupport::ConnectionKindTestName());

// A printer that left a long command unanswered and was then switched off
// (its calls go unanswered): the next connect to it costs one connect bound,
// not the rest of the command's time.
TEST(SwitchedOffPrinter, CostsOneConnectAfterACommandLeftUnanswered) {
  testsupport::ScopedDataRoot root;
  PrinterSim sim;
  sim.setConnectionKind(ConnectionKind::AtOnce);
  ASSERT_TRUE(sim.startTcp());
  SimForwarder relay;
  ASSERT_TRUE(relay.start(sim.tcpPort()));
  LinkSetup link;
  FormServiceEthernet().setDataReadTimeoutMs(400);
  ASSERT_EQ(connectTo(relay.port()), 0);
  sim.addFault({"STATUS", FaultAction::Silence, 1, 1});
  EXPECT_NE(send("STATUS 0", 12000), 0);
  disconnect();
  relay.setMode(SimForwarder::Mode::Unanswered);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(connectTo(relay.port()), -40);
  // One bound, where every further try would add one.
  EXPECT_LT(clock.elapsed(), 2 * kConnectBoundMs - 1000);
  relay.stop();
  sim.stop();
}

// Printer A owes a reply; printer B answers, then refuses: B's refusal is
// reported at once, A's busy time is A's alone.
TEST(BusyPrinter, OnePrintersOwedReplyHoldsUpNoOthersRefusal) {
  testsupport::ScopedDataRoot root;
  PrinterSim a;
  PrinterSim b;
  a.setConnectionKind(ConnectionKind::AtOnce);
  b.setConnectionKind(ConnectionKind::AtOnce);
  ASSERT_TRUE(a.startTcp());
  ASSERT_TRUE(b.startTcp());
  LinkSetup link;
  FormServiceEthernet().setDataReadTimeoutMs(400);
  ASSERT_EQ(connectTo(a.tcpPort()), 0);
  a.addFault({"STATUS", FaultAction::Silence, 1, 1});
  EXPECT_NE(send("STATUS 0", 20000), 0);
  disconnect();
  ASSERT_EQ(connectTo(b.tcpPort()), 0);
  EXPECT_EQ(send("STATUS 0", 1000), 0);
  disconnect();
  const int bPort = b.tcpPort();
  b.stop();
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(connectTo(bPort), -30);
  // A's owed reply ends 20 s after it was asked.
  EXPECT_LT(clock.elapsed(), 5000);
  a.stop();
}

// Three printers polled in turn, each through a relay; the middle one is
// switched off behind a relay that takes each call and closes it. Each
// visit to it costs one connection and fails at once; the others answer
// every query.
TEST(SwitchedOffPrinter, BehindAClosingRelayEachPollCommandFailsOnce) {
  testsupport::ScopedDataRoot root;
  std::array<PrinterSim, 3> sims;
  std::array<SimForwarder, 3> relays;
  for (std::size_t i = 0; i < sims.size(); ++i) {
    sims[i].setConnectionKind(ConnectionKind::AtOnce);
    ASSERT_TRUE(sims[i].startTcp());
    ASSERT_TRUE(relays[i].start(sims[i].tcpPort()));
  }
  relays[1].setMode(SimForwarder::Mode::Closes);
  LinkSetup link;
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t i = 0; i < sims.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(connectTo(relays[i].port()), 0);
      const std::int32_t r = send("STATUS 0", 1000);
      if (i == 1)
        EXPECT_NE(r, 0);
      else
        EXPECT_EQ(r, 0);
      disconnect();
    }
  }
  EXPECT_EQ(relays[1].connectionsTaken(), kRounds);
  EXPECT_EQ(countOf(sims[0], "STATUS 0"), kRounds);
  EXPECT_EQ(countOf(sims[1], "STATUS 0"), 0);
  EXPECT_EQ(countOf(sims[2], "STATUS 0"), kRounds);
  for (std::size_t i = 0; i < sims.size(); ++i) {
    relays[i].stop();
    sims[i].stop();
  }
}

// One answer late past its command's time-out, and the next command on the
// link outside any way back, on every kind of printer: the next command goes
// alone (no query of the link's own before it), on a new connection. It
// shows its own answer, or, on a printer that takes no second connection
// while it still works on the first, fails in the link's own words; nothing
// is ever read as another command's answer.
class LateAnswerThenNext : public ::testing::TestWithParam<ConnectionKind> {};

TEST_P(LateAnswerThenNext, TheNextCommandGoesAloneAndTakesNoOtherAnswer) {
  testsupport::ScopedDataRoot root;
  PrinterSim sim;
  sim.setConnectionKind(GetParam());
  ASSERT_TRUE(sim.startTcp());
  sim.setReply("CRC", "1234ABCD");
  sim.setReply("PING", "pong");
  sim.addFault({"CRC", FaultAction::Late, 1, 1, {}, 0, 1500});
  LinkSetup link;
  ASSERT_EQ(connectTo(sim.tcpPort()), 0);
  const auto exchange = [](const QByteArray& command, QByteArray& reply) {
    LinkLockGuard lock;
    return LinkSendCommand(LinkHandle.load(), command, reply, 1000);
  };
  QByteArray reply;
  EXPECT_NE(exchange("CRC", reply), 0);
  const std::int32_t r = exchange("PING", reply);
  if (r == 0) {
    EXPECT_EQ(reply, "pong");
  } else {
    EXPECT_FALSE(testsupport::takesALineWhileBusy(GetParam())) << r;
    // Once the printer is done with the first, the link made anew answers.
    ASSERT_TRUE(waitUntil([&] { return sim.servingCount() == 0; }, 5000));
    disconnect();
    ASSERT_EQ(connectTo(sim.tcpPort()), 0);
  }
  EXPECT_EQ(exchange("PING", reply), 0);
  EXPECT_EQ(reply, "pong");
  const QList<QByteArray> log = sim.commandLog();
  EXPECT_FALSE(log.contains("STATUS 0")) << log.join(" | ").toStdString();
  EXPECT_EQ(log.count("CRC"), 1);
  sim.stop();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LateAnswerThenNext, testsupport::AllConnectionKinds(),
                         testsupport::ConnectionKindTestName());
