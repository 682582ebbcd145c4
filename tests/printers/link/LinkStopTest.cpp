// A worker's stop while it waits on a printer. A printer that is only slow
// (a flash write, a deletion) answers within each command's own time-out and
// still takes the stopping job's last commands, each with its own reply. One
// that answers nothing (switched off, its cable pulled) costs the stop one
// time-out, on either transport: the wait under way ends by its own time-out
// (or by the stop's bound), the step ends as a failure, and the thread's
// later waits on that printer end at once.
#include "LinkFixture.h"
#include "platform/SteadyClock.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterFileTransfer.h"
#include "common/FullListener.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

using printersim::Fault;
using printersim::FaultAction;

namespace linkstop {

// The own time-out of the commands below; the real link's are 1 to 5 s.
constexpr int kOwnMs = 1500;
// What all waits of a stopping thread may take together, shortened from the
// link's 10 s.
constexpr int kStopBoundMs = 3000;
// Room for a busy machine's delays on top of a bound.
constexpr int kSlackMs = 1000;

// The commands the printer got, without the plain state queries: on the
// network the way back asks a printer that may still be busy with a
// connection it closed for its state first, on the new connection.
QList<QByteArray> withoutStateQueries(QList<QByteArray> log) {
  log.removeAll("STATUS 0");
  return log;
}

// Runs steps on a worker thread under the link's lock, as the printer
// threads do, and keeps each step's result. The steps from closingFrom on
// are the job's closing commands.
class StepThread : public platform::WorkerThread {
 public:
  explicit StepThread(std::vector<std::function<std::int32_t()>> steps, std::size_t closingFrom = SIZE_MAX)
      : WorkerThread(QStringLiteral("linkstop")), steps_(std::move(steps)), results_(steps_.size()),
        closingFrom_(closingFrom) {
    for (auto& r : results_) r = 1;
  }
  std::int32_t result(std::size_t i) const { return results_[i].load(); }
  std::atomic<bool> waitForStop{false};

 protected:
  void Execute() override {
    while (waitForStop && !Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LinkLockGuard lock;
    std::optional<LinkClosingCommands> closing;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      if (i == closingFrom_) closing.emplace();
      results_[i] = steps_[i]();
    }
  }

 private:
  std::vector<std::function<std::int32_t()>> steps_;
  std::vector<std::atomic<std::int32_t>> results_;
  std::size_t closingFrom_;
};

using testsupport::FullListener;

class LinkStop : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    link.open(GetParam());
    // The read limit of the network link stays above every own time-out, so
    // that each wait below ends by its own.
    if (GetParam() == Transport::Tcp) FormServiceEthernet().setDataReadTimeoutMs(8000);
    LinkTiming().transferTimeoutMs = kOwnMs;
    LinkTiming().stopBoundMs = kStopBoundMs;
  }
  void TearDown() override { link.close(); }

  // A command whose step succeeds only with exactly the reply `expected`
  // (a step that takes another command's reply fails).
  std::function<std::int32_t()> command(const char* line, int timeoutMs = kOwnMs, const char* expected = nullptr) {
    return [line, timeoutMs, expected] {
      QByteArray reply;
      const std::int32_t r = LinkSendCommand(LinkHandle.load(), QByteArray(line), reply, timeoutMs);
      if (r != 0 || !expected) return r;
      return reply == expected ? 0 : 99;
    };
  }

  // Waits until the printer has got a line that begins with `what` since
  // `logged` lines.
  bool waitForCommand(int logged, const QByteArray& what) {
    return waitUntil(
        [&] {
          const QList<QByteArray> log = link.sim.commandLog();
          for (int i = logged; i < log.size(); ++i)
            if (log[i].startsWith(what)) return true;
          return false;
        },
        5000);
  }

  LinkFixture link;
};

// The printer goes silent while the thread waits for it; the stop comes
// during that wait. The wait ends by its own time-out (a connect, whose own
// is 5 s, by the stop's bound), and every step after the first finds the
// printer gone at once.
TEST_P(LinkStop, ASilentPrinterCostsAStopOneTimeOut) {
  const bool tcp = GetParam() == Transport::Tcp;
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    // The steps; the first is under way when the stop comes.
    std::vector<std::function<std::int32_t()>> steps;
    // The command line that shows the first step waits for the printer.
    QByteArray waiting;
    // How long the first step may wait from its start: its own time-out.
    int ownMs = kOwnMs;
    bool tcpOnly = false;
    // Whether the printer answers again after the case.
    bool answersAfter = true;
  };
  const QString fetched = link.root.path() + "/fetched.bin";
  link.sim.setFile("SOME.BIN", "some data");
  link.sim.setReply("PING", "pong");
  FullListener full;
  ASSERT_GT(full.port, 0);
  const auto fetch = [&] { return LinkFetchFile(fetched, "SOME.BIN", 1, kAnyFileBytes); };
  const auto connect = [&] {
    FormServiceEthernet().Disconnect();
    return FormServiceEthernet().Connect(QStringLiteral("127.0.0.1"), full.port);
  };
  const Case cases[] = {
      {"no reply to a command", {{"CLI", FaultAction::Silence, 1, -1}}, {command("CLI"), command("CLI")}, "CLI"},
      {"no size for a fetched file",
       {{tcp ? "UPLOADB" : "UPLOADS", FaultAction::Silence, 1, -1}},
       {fetch, fetch},
       tcp ? "UPLOADB" : "UPLOADS"},
      {"a connect that is neither taken nor refused", {}, {connect, connect}, {}, 300 + kStopBoundMs, true},
      // Last: this printer never answers again.
      {"a reply that breaks off",
       {{"CLI", FaultAction::Endless, 1, -1, "0", 0, 2 * kOwnMs}},
       {command("CLI"), command("CLI")},
       "CLI",
       kOwnMs,
       false,
       false},
  };
  for (const Case& c : cases) {
    if (c.tcpOnly && !tcp) continue;
    SCOPED_TRACE(c.what);
    link.sim.clearFaults();
    for (const Fault& f : c.faults) link.sim.addFault(f);
    const int logged = link.sim.commandLog().size();
    StepThread th(c.steps);
    QElapsedTimer clock;
    clock.start();
    th.Resume();
    if (!c.waiting.isEmpty()) ASSERT_TRUE(waitForCommand(logged, c.waiting));
    // Well into the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(th.isRunning()) << "the step did not wait for the printer";
    th.Terminate();
    const bool ended = th.WaitFor(c.ownMs + kStopBoundMs + 2 * kSlackMs);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(ended);
    EXPECT_LT(took, c.ownMs + kSlackMs);
    if (!ended) th.WaitFor(-1);
    for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_NE(th.result(i), 0) << "step " << i << " reported success";
    // The printer gone, the later steps sent it nothing.
    if (!c.waiting.isEmpty()) {
      const QList<QByteArray> log = link.sim.commandLog().mid(logged);
      int waited = 0;
      while (waited < log.size() && !log[waited].startsWith(c.waiting)) ++waited;
      EXPECT_EQ(log.size(), waited + 1) << "the printer got " << log.join(" | ").toStdString();
    }
    // Nothing is left half-written where the file would be.
    EXPECT_FALSE(QFile::exists(fetched));
    // The link still serves a command the printer answers.
    if (!c.answersAfter) continue;
    link.sim.clearFaults();
    if (tcp && LinkKind.load() != 1) {
      FormServiceEthernet().Disconnect();
      ASSERT_EQ(FormServiceEthernet().Connect(QStringLiteral("127.0.0.1"), link.sim.tcpPort()), 0);
      LinkKind = 1;
    }
    QByteArray reply;
    for (int attempt = 0; attempt < 3 && reply != "pong"; ++attempt) {
      reply.clear();
      link.send("PING", reply, 2000);
    }
    EXPECT_EQ(reply, "pong");
  }
}

// A stop that comes before the job's last commands: the rest of its work is
// refused without a byte on the line, and a printer that answers still takes
// its closing commands, so that a stopping job can give it back its state.
TEST_P(LinkStop, AStoppedJobSendsNoMoreWorkButItsClosingCommands) {
  link.sim.setReply("CLI", "2");
  link.sim.setReply("ENABLE 1", "");
  const QString local = link.root.path() + "/sent.bin";
  {
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("some data");
  }
  const auto sendFile = [&] { return LinkSendFile(local, "SENT.BIN", 1); };
  StepThread th({command("CLI"), sendFile, command("MAXDT"), command("CLI", kOwnMs, "2"), command("ENABLE 1")}, 3);
  th.waitForStop = true;
  const int logged = link.sim.commandLog().size();
  th.Resume();
  th.Terminate();
  ASSERT_TRUE(th.WaitFor(5000));
  EXPECT_NE(th.result(0), 0);
  EXPECT_NE(th.result(1), 0);
  EXPECT_NE(th.result(2), 0);
  EXPECT_EQ(th.result(3), 0);
  EXPECT_EQ(th.result(4), 0);
  EXPECT_EQ(link.sim.commandLog().mid(logged), (QList<QByteArray>{"CLI", "ENABLE 1"}));
  EXPECT_FALSE(link.sim.file("SENT.BIN").has_value());
}

// The stop comes while a slow command is under way: the printer answers it
// late but within its own time-out, and then answers the closing commands of
// each stopping job. Every command gets its own reply, none the late one of
// the command before it.
TEST_P(LinkStop, ASlowReplyAtAStopIsTakenAndTheClosingCommandsFollow) {
  // Later than the stop came, well within the command's own time-out.
  constexpr int kLateMs = 1500;
  struct Case {
    const char* what;
    const char* slow;
    int ownMs;
    std::vector<const char*> closing;
  };
  const Case cases[] = {
      {"a download's deletion, then its state and switch", "DEL GROUP.GW5", 5000, {"STATUS 0 60 W", "ENABLE 1"}},
      {"the status poll's counter start", "COUNTER.OBJEKT 0 1 0 1 0 7", 1000 + kLateMs, {"STANDBY 0", "ENABLE 1"}},
      {"the status poll's remote request", "STANDBY 0", 1000 + kLateMs, {"ENABLE 1"}},
      {"a service setting's store", "KONFIG/M 0", 3000, {"STATUS 0 60 W"}},
      {"a console command", "DIR", 60000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link.sim.clearFaults();
    const QByteArray slow(c.slow);
    const QByteArray word = slow.left(slow.indexOf(' ') < 0 ? slow.size() : slow.indexOf(' '));
    link.sim.addFault({word, FaultAction::Late, 1, 1, {}, 0, kLateMs});
    // Each line its own reply, so that a reply taken by the wrong command
    // fails its step.
    std::vector<QByteArray> replies;
    std::vector<std::function<std::int32_t()>> steps;
    std::vector<QByteArray> lines{slow};
    for (const char* l : c.closing) lines.push_back(l);
    for (std::size_t i = 0; i < lines.size(); ++i) replies.push_back("reply " + QByteArray::number(int(i)));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      link.sim.setReply(lines[i], replies[i]);
      steps.push_back(command(lines[i].constData(), i == 0 ? c.ownMs : 1000, replies[i].constData()));
    }
    const int logged = link.sim.commandLog().size();
    StepThread th(steps, 1);
    th.Resume();
    ASSERT_TRUE(waitForCommand(logged, slow));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    th.Terminate();
    ASSERT_TRUE(th.WaitFor(c.ownMs + 3000 + kSlackMs));
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(th.result(i), 0) << lines[i].toStdString();
    const QList<QByteArray> log = link.sim.commandLog().mid(logged);
    EXPECT_EQ(log, QList<QByteArray>(lines.begin(), lines.end()));
  }
}

// The stop comes while the printer stores a write and answers past the
// store's own time-out: it is only slow, not gone. Its closing commands
// still go out, each with its own time-out; the printer takes them once it
// has answered the store.
TEST_P(LinkStop, AStoreAnsweredPastItsTimeOutAtAStopStillGetsTheClosingCommands) {
  struct Case {
    const char* what;
    std::vector<const char*> closing;
  };
  const Case cases[] = {
      {"the restart that ends a write", {"RESET 0"}},
      {"the stop state and the switch", {"STATUS 0 60 W", "ENABLE 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link.sim.clearFaults();
    link.sim.setReply("KONFIG/M 0", "");
    link.sim.addFault({"KONFIG/M", FaultAction::Late, 1, 1, {}, 0, kOwnMs + 1100});
    std::vector<std::function<std::int32_t()>> steps{command("KONFIG/M 0", kOwnMs)};
    QList<QByteArray> lines{"KONFIG/M 0"};
    for (const char* l : c.closing) {
      link.sim.setReply(l, "");
      steps.push_back(command(l, 1000));
      lines << l;
    }
    const int logged = link.sim.commandLog().size();
    StepThread th(steps, 1);
    th.Resume();
    ASSERT_TRUE(waitForCommand(logged, "KONFIG/M 0"));
    th.Terminate();
    // The store's time-out, then each closing command's.
    ASSERT_TRUE(th.WaitFor(kOwnMs + int(c.closing.size()) * 1000 + 2 * kSlackMs));
    EXPECT_TRUE(waitUntil([&] { return link.sim.commandLog().size() >= logged + lines.size(); }, 5000));
    EXPECT_EQ(withoutStateQueries(link.sim.commandLog().mid(logged)), lines);
  }
}

// A stop in the middle of a job's work, each command answered late but well
// within its own time-out: the command under way gets its reply, nothing
// more of the work goes, and the closing commands follow, each within its
// own time-out however long the work ran before the stop and however far
// the closing commands run past the stop's bound.
TEST_P(LinkStop, AStopInTheWorkGoesStraightToTheClosingCommands) {
  constexpr int kLateMs = 200;
  LinkTiming().stopBoundMs = 300;
  struct Case {
    const char* what;
    const char* work;  // sent over and over until the stop
    int workMs;
  };
  const Case cases[] = {
      {"the closing deletions", "DEL DATA0\\DT005.CRC", 5000},
      {"the wait for the PC state", "STATUS 0", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link.sim.clearFaults();
    const QByteArray work(c.work);
    const QByteArray word = work.left(work.indexOf(' ') < 0 ? work.size() : work.indexOf(' '));
    link.sim.addFault({word, FaultAction::Late, 1, -1, {}, 0, kLateMs});
    link.sim.addFault({"ENABLE", FaultAction::Late, 1, -1, {}, 0, kLateMs});
    link.sim.setReply(work, "");
    link.sim.setReply("STATUS 0 60 W", "");
    link.sim.setReply("ENABLE 1", "");
    std::vector<std::function<std::int32_t()>> steps;
    for (int i = 0; i < 40; ++i) steps.push_back(command(c.work, c.workMs, ""));
    steps.push_back(command("STATUS 0 60 W", 1000, ""));
    steps.push_back(command("ENABLE 1", 1000, ""));
    const int logged = link.sim.commandLog().size();
    StepThread th(steps, 40);
    th.Resume();
    // A few commands into the work.
    ASSERT_TRUE(waitUntil([&] { return link.sim.commandLog().size() >= logged + 3; }, 5000));
    th.Terminate();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(th.WaitFor(10000));
    // The command under way and the two closing ones, each about kLateMs.
    EXPECT_LT(clock.elapsed(), 3 * kLateMs + kSlackMs);
    EXPECT_EQ(th.result(40), 0);
    EXPECT_EQ(th.result(41), 0);
    const QList<QByteArray> log = link.sim.commandLog().mid(logged);
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(log.size() - 2), (QList<QByteArray>{"STATUS 0 60 W", "ENABLE 1"}));
    // At most the command under way at the stop, and the one the thread was
    // starting as the stop came, after the three seen.
    EXPECT_LE(log.size() - 2, 5) << log.join(" | ").toStdString();
  }
}

// Three threads on one printer that has gone silent, stopped together as at
// the program's end: the one waiting on the line ends by its command's own
// time-out, and its closing commands still go out, each with its own (a
// printer that is only late would answer them); none answered, the printer
// is gone, and the others, queued on the link's lock, send nothing, closing
// commands included. The end waits for one job, not one per thread. A job
// started after that is not taken as stopped on a gone printer.
TEST_P(LinkStop, ThreadsStoppedTogetherOnASilentPrinterShareOneTimeOut) {
  link.sim.setSilent(true);
  std::vector<std::unique_ptr<StepThread>> threads;
  for (int i = 0; i < 3; ++i)
    threads.push_back(std::make_unique<StepThread>(
        std::vector<std::function<std::int32_t()>>{command("CLI"), command("STATUS 0 60 W", 1000),
                                                   command("ENABLE 1", 1000)},
        1));
  const int logged = link.sim.commandLog().size();
  for (auto& t : threads) t->Resume();
  ASSERT_TRUE(waitForCommand(logged, "CLI"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  QElapsedTimer clock;
  clock.start();
  for (auto& t : threads) t->Terminate();
  for (auto& t : threads) ASSERT_TRUE(t->WaitFor(3 * (kOwnMs + 2000) + kSlackMs));
  EXPECT_LT(clock.elapsed(), kOwnMs + 2 * 1000 + kSlackMs);
  // The last line may still be on its way to the printer.
  waitUntil([&] { return withoutStateQueries(link.sim.commandLog().mid(logged)).size() >= 3; }, 2000);
  const QList<QByteArray> log = withoutStateQueries(link.sim.commandLog().mid(logged));
  EXPECT_EQ(log, (QList<QByteArray>{"CLI", "STATUS 0 60 W", "ENABLE 1"}));

  link.sim.setSilent(false);
  link.sim.setReply("ENABLE 1", "");
  StepThread later({command("ENABLE 1", 1000, "")}, 0);
  later.waitForStop = true;
  later.Resume();
  later.Terminate();
  ASSERT_TRUE(later.WaitFor(5000));
  EXPECT_EQ(later.result(0), 0);
}

// A job stopped right after a stop found the printer gone, within the same
// millisecond, is a later job: it sends its closing commands.
TEST_P(LinkStop, AJobStoppedJustAfterThePrinterWasFoundGoneIsALaterJob) {
  link.sim.setSilent(true);
  link.sim.setReply("ENABLE 1", "");
  StepThread later({command("ENABLE 1", 1000, "")}, 0);
  later.waitForStop = true;
  later.Resume();
  // The stopped job's closing command waits out its time-out on the silent
  // printer; the next job is stopped at once after that, as the printer
  // answers again.
  StepThread gone({command("CLI", 300), [&] {
                     link.sim.setSilent(false);
                     later.Terminate();
                     return 0;
                   }},
                 0);
  gone.waitForStop = true;
  gone.Resume();
  gone.Terminate();
  ASSERT_TRUE(gone.WaitFor(5000));
  EXPECT_NE(gone.result(0), 0);
  ASSERT_TRUE(later.WaitFor(5000));
  EXPECT_EQ(later.result(0), 0);
}

// A wait that the stop's bound cuts before its own time-out leaves the
// reply owed; the next command on the link, sent by another thread (the
// user's next command after a stopped one), gets its own reply, not that.
// (The printer answers it once it has done with the first: on a serial line
// after the late reply, on the network on a new connection.)
TEST_P(LinkStop, AReplyOwedAfterACutWaitIsNotTheNextCommandsReply) {
  LinkTiming().stopBoundMs = 300;
  link.sim.setReply("PING", "pong");
  link.sim.setReply("DIR", "slow listing");
  link.sim.addFault({"DIR", FaultAction::Late, 1, 1, {}, 0, 1500});
  StepThread th({command("DIR", 5000)});
  th.Resume();
  ASSERT_TRUE(waitForCommand(0, "DIR"));
  th.Terminate();
  ASSERT_TRUE(th.WaitFor(300 + kSlackMs + 1000));
  EXPECT_NE(th.result(0), 0);
  StepThread next({command("PING", 3000, "pong")});
  next.Resume();
  ASSERT_TRUE(next.WaitFor(5000 + kSlackMs));
  EXPECT_EQ(next.result(0), 0);
}

// A reply is owed for long (a console command's minute) and never comes.
// The way back of a stopped job waits for it no longer than its closing
// command's own time-out; on the network the owe of a command its job
// ended, or the rest of the owe, is left behind on the old connection.
TEST_P(LinkStop, TheWayBackWaitsForAnOwedReplyNoLongerThanItsOwnTimeOut) {
  struct Case {
    const char* what;
    bool cutByStop;  // else by the network read limit
  };
  std::vector<Case> cases{{"a command ended by its job's stop", true}};
  if (GetParam() == Transport::Tcp) cases.push_back({"a command past the read limit", false});
  constexpr int kOwedMs = 20000;
  constexpr int kClosingMs = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkTiming().stopBoundMs = 300;
    if (GetParam() == Transport::Tcp) FormServiceEthernet().setDataReadTimeoutMs(c.cutByStop ? 8000 : 300);
    link.sim.clearFaults();
    link.sim.addFault({"DIR", FaultAction::Silence, 1, 1});
    link.sim.setReply("STATUS 0 60 W", "back");
    const int logged = link.sim.commandLog().size();
    StepThread owing({command("DIR", kOwedMs)});
    owing.Resume();
    ASSERT_TRUE(waitForCommand(logged, "DIR"));
    if (c.cutByStop) owing.Terminate();
    ASSERT_TRUE(owing.WaitFor(2000 + kSlackMs));
    ASSERT_NE(owing.result(0), 0);
    ASSERT_GE(LinkOwedReplyUntilMs(), 0);
    FormServiceEthernet().setDataReadTimeoutMs(8000);

    StepThread wayBack({command("STATUS 0 60 W", kClosingMs, "back")}, 0);
    wayBack.waitForStop = true;
    QElapsedTimer clock;
    clock.start();
    wayBack.Resume();
    wayBack.Terminate();
    ASSERT_TRUE(wayBack.WaitFor(kOwedMs + kSlackMs));
    EXPECT_LT(clock.elapsed(), 2 * kClosingMs + kSlackMs);
    EXPECT_EQ(wayBack.result(0), 0);
    EXPECT_EQ(withoutStateQueries(link.sim.commandLog().mid(logged)), (QList<QByteArray>{"DIR", "STATUS 0 60 W"}));
  }
}

// The user ends a console command that the printer never answers. On the
// network the next command (the service page's poll, or the user's next
// one) owes it nothing and is answered at once.
TEST_P(LinkStop, ACommandTheUserEndedHoldsNoNextCommandOnTheNetwork) {
  if (GetParam() == Transport::Serial)
    GTEST_SKIP() << "a serial line carries the earlier answer first; the console says so";
  LinkTiming().stopBoundMs = 300;
  link.sim.addFault({"DIR", FaultAction::Silence, 1, 1});
  link.sim.setReply("STATUS 0", "60 X");
  StepThread console({command("DIR", 60000)});
  console.Resume();
  ASSERT_TRUE(waitForCommand(0, "DIR"));
  console.Terminate();
  ASSERT_TRUE(console.WaitFor(300 + kSlackMs + 1000));
  QElapsedTimer clock;
  clock.start();
  StepThread poll({command("STATUS 0", 1000, "60 X")});
  poll.Resume();
  ASSERT_TRUE(poll.WaitFor(60000));
  EXPECT_EQ(poll.result(0), 0);
  EXPECT_LT(clock.elapsed(), 1000 + kSlackMs);
}

// A printer that serves one connection at a time (the simulated one) is
// still busy with a command its job ended when the next commands go out on
// the new connection: a poll times out there, and its late answer comes
// once the printer reads that connection. It is owed on the connection the
// poll was asked on: the next command never shows it as its own. Beside
// it, a poll with a late answer on the same connection, with no stop.
TEST_P(LinkStop, ALateAnswerOnTheNewConnectionIsNotTheNextCommandsReply) {
  if (GetParam() == Transport::Serial) GTEST_SKIP() << "a serial line has no connections";
  LinkTiming().stopBoundMs = 300;
  link.sim.setReply("DIR", "listing");
  link.sim.setReply("MASCHINE", "0 1");
  link.sim.setReply("ZEVU.MAC", "mac");
  link.sim.addFault({"DIR", FaultAction::Late, 1, 1, {}, 0, 1500});
  StepThread ended({command("DIR", 5000)});
  ended.Resume();
  ASSERT_TRUE(waitForCommand(0, "DIR"));
  ended.Terminate();
  ASSERT_TRUE(ended.WaitFor(300 + kSlackMs + 1000));
  StepThread poll({command("MASCHINE", 200, "0 1")});
  poll.Resume();
  ASSERT_TRUE(poll.WaitFor(200 + kSlackMs + 5000));
  EXPECT_NE(poll.result(0), 0);
  StepThread next({command("ZEVU.MAC", 5000, "mac")});
  next.Resume();
  ASSERT_TRUE(next.WaitFor(5000 + kSlackMs + 5000));
  EXPECT_EQ(next.result(0), 0);
}

// Beside it: a printer that serves two connections at once answers the
// poll and the next command on the new connection at once, while it still
// works on the ended command.
TEST_P(LinkStop, APrinterServingConnectionsAtOnceAnswersOnTheNewConnectionAtOnce) {
  if (GetParam() == Transport::Serial) GTEST_SKIP() << "a serial line has no connections";
  link.sim.stop();
  link.sim.setConnectionKind(printersim::ConnectionKind::AtOnce);
  ASSERT_TRUE(link.sim.restartTcp());
  FormServiceEthernet().Disconnect();
  ASSERT_EQ(FormServiceEthernet().Connect(QStringLiteral("127.0.0.1"), link.sim.tcpPort()), 0);
  LinkKind = 1;
  LinkTiming().stopBoundMs = 300;
  link.sim.setReply("DIR", "listing");
  link.sim.setReply("MASCHINE", "0 1");
  link.sim.setReply("ZEVU.MAC", "mac");
  link.sim.addFault({"DIR", FaultAction::Late, 1, 1, {}, 0, 3000});
  StepThread ended({command("DIR", 10000)});
  ended.Resume();
  ASSERT_TRUE(waitForCommand(0, "DIR"));
  ended.Terminate();
  ASSERT_TRUE(ended.WaitFor(300 + kSlackMs + 1000));
  QElapsedTimer clock;
  clock.start();
  StepThread next({command("MASCHINE", 1000, "0 1"), command("ZEVU.MAC", 1000, "mac")});
  next.Resume();
  ASSERT_TRUE(next.WaitFor(2000 + kSlackMs + 5000));
  EXPECT_EQ(next.result(0), 0);
  EXPECT_EQ(next.result(1), 0);
  EXPECT_LT(clock.elapsed(), 1000 + kSlackMs);
}

TEST_P(LinkStop, APollAnsweredLateIsNotTheNextCommandsReply) {
  if (GetParam() == Transport::Serial) GTEST_SKIP() << "a serial line has no connections";
  link.sim.setReply("MASCHINE", "0 1");
  link.sim.setReply("ZEVU.MAC", "mac");
  link.sim.addFault({"MASCHINE", FaultAction::Late, 1, 1, {}, 0, 500});
  StepThread poll({command("MASCHINE", 200, "0 1"), command("ZEVU.MAC", 3000, "mac"),
                   command("MASCHINE", 1000, "0 1")});
  poll.Resume();
  ASSERT_TRUE(poll.WaitFor(200 + 3000 + 1000 + kSlackMs + 5000));
  EXPECT_NE(poll.result(0), 0);
  EXPECT_EQ(poll.result(1), 0);
  EXPECT_EQ(poll.result(2), 0);
}

// A serial fetch that a stop cuts in the middle of the file: the printer
// sends the rest at the line's speed, with its checksum frame. The next
// command, sent by another thread, gets its own reply, not that frame; also
// when the port was closed and opened again at once in between (a printer
// search after the poll's visit), while the rest is still coming.
TEST_P(LinkStop, TheRestOfAFetchCutByAStopIsNotTheNextCommandsReply) {
  if (GetParam() == Transport::Tcp) GTEST_SKIP() << "the network link closes a connection that carries a cut file";
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "the port opened again" : "the port kept open");
    link.sim.setPaced(true);
    link.sim.setReply("ZEVU.HOSTNAME", "EIER1");
    QByteArray data;
    for (int i = 0; i < 40000; ++i) data.append(char('a' + i % 26));
    link.sim.setFile("BIG.BIN", data);
    link.sim.clearLog();
    const QString fetched = link.root.path() + "/big.bin";
    StepThread th({[&] { return LinkFetchFile(fetched, "BIG.BIN", 1, kAnyFileBytes); }});
    th.Resume();
    ASSERT_TRUE(waitForCommand(0, "UPLOADS"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(th.isRunning());
    th.Terminate();
    ASSERT_TRUE(th.WaitFor(kOwnMs + kSlackMs));
    EXPECT_NE(th.result(0), 0);
    if (reopen) {
      LinkLockGuard lock;
      ASSERT_EQ(ComPortClose(LinkHandle.load()), 0);
      const std::int32_t h = ComPortOpen(7);
      ASSERT_GT(h, 0);
      ASSERT_EQ(ComPortConfigure(h, 115200), 0);
      LinkHandle = h;
    }
    StepThread next({command("ZEVU.HOSTNAME", 1000, "EIER1")});
    next.Resume();
    ASSERT_TRUE(next.WaitFor(5000 + kSlackMs));
    EXPECT_EQ(next.result(0), 0);
  }
}

// A fetch is one transfer: a stop cuts it wherever it waits for the printer
// (its count or size, the file, the closing frame), as it cuts the file's
// data, however long that wait's own time-out. The printer is not taken as
// gone for it: it may only be slow, and the stopping job's closing command
// still goes and gets its own reply. What the printer sends of the fetch
// after the stop is nobody's reply, neither of that command nor of the
// next one of another thread.
TEST_P(LinkStop, AStopCutsAFetchWhereverItWaitsAndTheNextCommandsGetTheirOwnReplies) {
  const bool tcp = GetParam() == Transport::Tcp;
  // The fetch's own time-out, far above the cut it must see at a stop.
  constexpr int kFetchOwnMs = 2500;
  // A slow printer's rest of the fetch: well after the cut, within that
  // time-out.
  constexpr int kLateMs = 1800;
  // How soon after the stop the fetch must have ended.
  constexpr int kCutMs = 1000;
  LinkTiming().transferTimeoutMs = kFetchOwnMs;
  // The link's own bound: a silent printer's rest of the fetch is waited
  // out before the closing command, within it.
  LinkTiming().stopBoundMs = 10000;
  struct Case {
    const char* what;
    QByteArray point;
    int cliLevel = 3;  // 3: blocks; 0: one stream of character pairs
    bool serialOnly = false;
  };
  const Case cases[] = {
      {"at its size", tcp ? "UPLOADB" : "UPLOADS"},
      {"at the file's data", tcp ? "UPLOADB.DATA" : "UPLOADS.DATA"},
      {"at its closing frame", tcp ? "UPLOADB.END" : "UPLOADS.END"},
      {"pairs: at the opening and the file", "UPLOAD", 0, true},
      {"pairs: at the closing text", "UPLOAD.END", 0, true},
  };
  link.sim.setFile("SOME.BIN", "some data for the fetch");
  link.sim.setReply("PING", "pong");
  link.sim.setReply("STATUS 0 60 W", "closing");
  const QString fetched = link.root.path() + "/fetched.bin";
  const int simPort = tcp ? link.sim.tcpPort() : 0;
  for (const Case& c : cases) {
    if (c.serialOnly && tcp) continue;
    for (const bool late : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (late ? ", the rest late" : ", silent from then on"));
      link.sim.clearFaults();
      link.sim.setCliLevel(c.cliLevel);
      if (late) link.sim.addFault({c.point, FaultAction::Late, 1, 1, {}, 0, kLateMs});
      else link.sim.addFault({c.point, FaultAction::Silence, 1, 1});
      std::atomic<std::int64_t> fetchEnded{-1};
      const int logged = link.sim.commandLog().size();
      StepThread th({[&] {
                       const std::int32_t r = LinkFetchFile(fetched, "SOME.BIN", 1, kAnyFileBytes);
                       fetchEnded = platform::steadyNowMs();
                       return r;
                     },
                     // The stopping job's closing command; over a network
                     // link on a new connection, as the jobs do after a
                     // fetch that closed its own.
                     [&] {
                       if (tcp && LinkKind.load() != 1) {
                         if (FormServiceEthernet().Connect(QStringLiteral("127.0.0.1"), simPort) != 0) return 98;
                         LinkKind = 1;
                       }
                       return command("STATUS 0 60 W", kLateMs + 2000, "closing")();
                     }},
                    1);
      th.Resume();
      ASSERT_TRUE(waitForCommand(logged, tcp ? "UPLOADB" : "UPLOAD"));
      // Well into the wait at the point (the data and the closing frame of
      // so small a file follow the request at once).
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_TRUE(th.isRunning());
      const std::int64_t stopped = platform::steadyNowMs();
      th.Terminate();
      const bool ended = th.WaitFor(kFetchOwnMs + 2 * kLateMs + 3 * kSlackMs);
      if (!ended) th.WaitFor(-1);
      ASSERT_TRUE(ended);
      EXPECT_NE(th.result(0), 0) << "the fetch was waited out";
      ASSERT_GE(fetchEnded.load(), 0);
      EXPECT_LT(fetchEnded.load() - stopped, kCutMs);
      EXPECT_FALSE(QFile::exists(fetched));
      EXPECT_EQ(th.result(1), 0) << "the closing command was not answered with its own reply";
      EXPECT_TRUE(link.sim.commandLog().mid(logged).contains("STATUS 0 60 W"));
      StepThread next({command("PING", kLateMs + 2000, "pong")});
      next.Resume();
      const bool answered = next.WaitFor(kFetchOwnMs + kLateMs + 2 * kSlackMs);
      if (!answered) next.WaitFor(-1);
      ASSERT_TRUE(answered);
      EXPECT_EQ(next.result(0), 0);
    }
  }
}

// The pause after a failed transfer, which lets the printer leave its
// receiving state, ends soon after a stop.
TEST_P(LinkStop, AFailedTransfersPauseEndsSoonAfterAStop) {
  LinkTiming().failurePauseMs = -1;  // T + 1000 ms
  std::atomic<qint64> paused{-1};
  StepThread th({[&] {
    QElapsedTimer clock;
    clock.start();
    LinkFailurePause(5000);
    paused = clock.elapsed();
    return 0;
  }});
  th.Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  QElapsedTimer clock;
  clock.start();
  th.Terminate();
  ASSERT_TRUE(th.WaitFor(8000));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_GE(paused.load(), 300);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkStop, ::testing::Values(Transport::Serial, Transport::Tcp),
                         [](const auto& info) { return std::string(transportName(info.param)); });

}  // namespace linkstop
