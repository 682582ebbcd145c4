// The command exchange against the simulated printer, on both transports.
#include "LinkFixture.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

using printersim::Fault;
using printersim::FaultAction;

namespace {

class CommandExchange : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override { link.open(GetParam()); }
  void TearDown() override { link.close(); }
  bool serial() const { return GetParam() == Transport::Serial; }
  // The "no complete reply" code of the transport.
  std::int32_t noReply() const { return serial() ? -2 : -30; }
  LinkFixture link;
};

TEST_P(CommandExchange, RepliesAreReturnedWithoutFraming) {
  link.sim.setReply("ENABLE 0", "");
  link.sim.setReply("ECHO", QByteArray("a\x02") + "b");  // an STX inside a reply is text
  struct Case {
    QByteArray command;
    QByteArray reply;
  } cases[] = {
      {"ENABLE 0", ""},
      {"CLI", "3"},
      {"NO.SUCH.COMMAND 1", "Fehler Syntax"},
      {"ECHO", QByteArray("a\x02") + "b"},
  };
  for (const Case& c : cases) {
    QByteArray reply = "stale";
    EXPECT_EQ(link.send(c.command, reply), 0) << c.command.constData();
    EXPECT_EQ(reply, c.reply) << c.command.constData();
  }
  EXPECT_EQ(link.sim.commandLog(), (QList<QByteArray>{"ENABLE 0", "CLI", "NO.SUCH.COMMAND 1", "ECHO"}));
}

TEST_P(CommandExchange, NoiseBeforeTheReplyIsSkipped) {
  link.sim.addFault({"CLI", FaultAction::Garbage, 1, 1, QByteArray("\x13\x11noise\x03\r\n")});
  QByteArray reply;
  EXPECT_EQ(link.send("CLI", reply), 0);
  EXPECT_EQ(reply, "3");
}

TEST_P(CommandExchange, SlowBytesWithinTheGapAreNotATimeOut) {
  // Each gap is well below the time-out (a starved printer thread makes it
  // longer) while the whole reply takes longer than it: the time-out bounds
  // the gap between two bytes, not the reply.
  constexpr int kTimeoutMs = 1500;
  link.sim.setReply("NAME", "0123456789");
  link.sim.addFault({"NAME", FaultAction::SlowBytes, 1, 1, {}, 0, 200});
  QElapsedTimer clock;
  clock.start();
  QByteArray reply;
  EXPECT_EQ(link.send("NAME", reply, kTimeoutMs), 0);
  EXPECT_EQ(reply, "0123456789");
  EXPECT_GT(clock.elapsed(), kTimeoutMs);
}

TEST_P(CommandExchange, SilenceGivesNoReplyAfterTheTimeOutNotSooner) {
  link.sim.addFault({"CLI", FaultAction::Silence});
  QElapsedTimer clock;
  clock.start();
  QByteArray reply;
  EXPECT_EQ(link.send("CLI", reply, link.silenceMs()), noReply());
  EXPECT_GE(clock.elapsed(), link.silenceMs() - 5);
  // The printer answers again afterwards.
  EXPECT_EQ(link.send("CLI", reply), 0);
  EXPECT_EQ(reply, "3");
}

TEST_P(CommandExchange, TheCallersTimeOutHoldsBelowTheReadLimit) {
  // A caller asking for 100 ms gets its answer after 100 ms, as on the
  // serial line, not after the network's read limit.
  link.sim.addFault({"CLI", FaultAction::Silence});
  QElapsedTimer clock;
  clock.start();
  QByteArray reply;
  EXPECT_EQ(link.send("CLI", reply, 100), noReply());
  EXPECT_GE(clock.elapsed(), 95);
  EXPECT_LT(clock.elapsed(), LinkFixture::kAnswerMs / 2);
}

TEST_P(CommandExchange, AReplyThatCameTooLateIsNotTakenForTheNextOne) {
  std::atomic<bool> release{false}, sent{false};
  link.sim.addCommand("LATE", [&](printersim::Session& s, const QList<QByteArray>&, const QByteArray&) {
    // The printer answers only once the program has given up waiting.
    QElapsedTimer bound;
    bound.start();
    while (!release.load() && bound.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.reply("LATE", "late");
    sent = true;
  });
  QByteArray reply;
  EXPECT_EQ(link.send("LATE", reply, 100), noReply());
  release = true;
  QElapsedTimer bound;
  bound.start();
  while (!sent.load() && bound.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(sent.load());
  EXPECT_EQ(link.send("CLI", reply), 0);
  EXPECT_EQ(reply, "3");
}

// A command that asks to wait longer than the network's read limit (a
// console command waits a minute; the limit is 400 ms here) and is answered
// after the limit but within its own time-out: the next command shows its
// own answer, never that one.
TEST_P(CommandExchange, AReplyOwedPastTheReadLimitIsNotTheNextCommands) {
  if (GetParam() != Transport::Tcp) GTEST_SKIP() << "the serial line has no read limit";
  link.sim.setReply("DIR", "listing");
  link.sim.setReply("ZEVU.MAC", "mac");
  link.sim.addFault({"DIR", FaultAction::Late, 1, 1, {}, 0, 800});
  FormServiceEthernet().setDataReadTimeoutMs(400);
  QByteArray reply;
  link.send("DIR", reply, 1500);
  // The next answer is to come: no limit cuts its wait.
  FormServiceEthernet().setDataReadTimeoutMs(LinkFixture::kAnswerMs);
  EXPECT_EQ(link.send("ZEVU.MAC", reply), 0);
  EXPECT_EQ(reply, "mac");
}

TEST_P(CommandExchange, ACutInTheMiddleOfAReplyIsNoReply) {
  link.sim.addFault({"CLI", FaultAction::Cut, 1, 1, {}, 1});  // only the STX goes out
  QByteArray reply;
  EXPECT_EQ(link.send("CLI", reply, link.silenceMs()), noReply());
  if (serial()) {
    EXPECT_EQ(LinkKind.load(), 0);
    EXPECT_EQ(link.send("CLI", reply), 0);
  } else {
    // The dropped connection turns the link off.
    EXPECT_EQ(LinkKind.load(), -1);
    reply = "kept";
    EXPECT_EQ(link.send("CLI", reply), kLinkNoTransport);
    EXPECT_EQ(reply, "kept");
  }
}

TEST_P(CommandExchange, OverLongRepliesEndAtTheLimit) {
  const QByteArray longest(kLinkMaxReplyChars, 'x');
  link.sim.setReply("LONGEST", longest);
  link.sim.setReply("TOO.LONG", longest + "y");
  QByteArray reply;
  EXPECT_EQ(link.send("LONGEST", reply), 0);
  EXPECT_EQ(reply, longest);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(link.send("TOO.LONG", reply), noReply());
  EXPECT_TRUE(reply.isEmpty());
  EXPECT_LT(clock.elapsed(), LinkFixture::kAnswerMs / 2);  // stopped by the limit, not by the time-out
}

TEST_P(CommandExchange, ACommandTooLongForTheLineIsNotSent) {
  QByteArray reply;
  EXPECT_EQ(link.send(QByteArray(kLinkMaxCommandChars, 'A'), reply), 0);
  EXPECT_EQ(link.send(QByteArray(kLinkMaxCommandChars + 1, 'A'), reply), serial() ? -1 : -20);
  EXPECT_EQ(link.sim.commandLog().size(), 1);
}

TEST_P(CommandExchange, NoTransportSendsNothing) {
  LinkKind = -1;
  QByteArray reply = "untouched";
  EXPECT_EQ(link.send("CLI", reply), kLinkNoTransport);
  EXPECT_EQ(reply, "untouched");
  LinkKind = 7;
  EXPECT_EQ(link.send("CLI", reply), kLinkNoTransport);
  EXPECT_TRUE(link.sim.commandLog().isEmpty());
  LinkKind = serial() ? 0 : 1;
}

INSTANTIATE_TEST_SUITE_P(Link, CommandExchange, ::testing::Values(Transport::Serial, Transport::Tcp),
                         [](const auto& info) { return std::string(transportName(info.param)); });

}  // namespace
