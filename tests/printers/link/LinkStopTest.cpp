// A worker's stop while it waits on a printer that has stopped answering
// (switched off, its cable pulled): the wait ends within a second or so on
// either transport, the step ends as a failure, and the thread's later waits
// on that printer end at once. A printer that still answers keeps serving a
// stopping job's last commands.
#include "LinkFixture.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterFileTransfer.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using printersim::Fault;
using printersim::FaultAction;

namespace linkstop {

// Longer than any bound below, shorter than the 30 s of the real link, so
// that a wait the stop misses fails the test without holding it for long.
constexpr int kLongWaitMs = 8000;
// What a stop may take: the grace, one look at the stop test and a busy
// machine's delays.
constexpr int kStopBoundMs = kLinkStopGraceMs + 1000;

// Runs steps on a worker thread under the link's lock, as the printer
// threads do, and keeps each step's result.
class StepThread : public platform::WorkerThread {
 public:
  explicit StepThread(std::vector<std::function<std::int32_t()>> steps)
      : WorkerThread(QStringLiteral("linkstop")), steps_(std::move(steps)), results_(steps_.size()) {
    for (auto& r : results_) r = 1;
  }
  std::int32_t result(std::size_t i) const { return results_[i].load(); }
  std::atomic<bool> waitForStop{false};

 protected:
  void Execute() override {
    while (waitForStop && !Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LinkLockGuard lock;
    for (std::size_t i = 0; i < steps_.size(); ++i) results_[i] = steps_[i]();
  }

 private:
  std::vector<std::function<std::int32_t()>> steps_;
  std::vector<std::atomic<std::int32_t>> results_;
};

// A loopback port whose queue of pending connections is full: a connect to
// it is neither accepted nor refused, as with a printer that is switched off.
class FullListener {
 public:
  FullListener() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 0) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    for (int i = 0; i < 3; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers_.push_back(fd);
    }
  }
  ~FullListener() {
    for (const int fd : fillers_) ::close(fd);
    if (listen_ >= 0) ::close(listen_);
  }
  int port = 0;

 private:
  int listen_ = -1;
  std::vector<int> fillers_;
};

class LinkStop : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    link.open(GetParam());
    if (GetParam() == Transport::Tcp) FormServiceEthernet().setDataReadTimeoutMs(kLongWaitMs);
    LinkTiming().transferTimeoutMs = kLongWaitMs;
  }
  void TearDown() override { link.close(); }

  std::function<std::int32_t()> command(const char* line) {
    return [this, line] {
      QByteArray reply;
      return LinkSendCommand(LinkHandle.load(), QByteArray(line), reply, kLongWaitMs);
    };
  }

  LinkFixture link;
};

// The printer goes silent while the thread waits for it; the stop comes
// during that wait. Every step after the first finds the printer gone (a
// reply that has arrived is still taken, so each step of a case meets the
// same silence).
TEST_P(LinkStop, AStopEndsAWaitOnASilentPrinterWithinASecondOrSo) {
  const bool tcp = GetParam() == Transport::Tcp;
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    // The steps; the first is under way when the stop comes.
    std::vector<std::function<std::int32_t()>> steps;
    // The command line that shows the first step waits for the printer.
    QByteArray waiting;
    bool tcpOnly = false;
    // Whether the printer answers again after the case.
    bool answersAfter = true;
  };
  const QString fetched = link.root.path() + "/fetched.bin";
  link.sim.setFile("SOME.BIN", "some data");
  link.sim.setReply("PING", "pong");
  FullListener full;
  ASSERT_GT(full.port, 0);
  const Case cases[] = {
      {"no reply to a command", {{"CLI", FaultAction::Silence, 1, -1}}, {command("CLI"), command("CLI")}, "CLI"},
      {"no size for a fetched file",
       {{tcp ? "UPLOADB" : "UPLOADS", FaultAction::Silence, 1, -1}},
       {[&] { return LinkFetchFile(fetched, "SOME.BIN", 1, kAnyFileBytes); },
        [&] { return LinkFetchFile(fetched, "SOME.BIN", 1, kAnyFileBytes); }},
       tcp ? "UPLOADB" : "UPLOADS"},
      {"a connect that is neither taken nor refused",
       {},
       {[&] {
          FormServiceEthernet().Disconnect();
          return FormServiceEthernet().Connect(QStringLiteral("127.0.0.1"), full.port);
        }},
       {},
       true},
      // Last: this printer never answers again.
      {"a reply that breaks off",
       {{"CLI", FaultAction::Endless, 1, -1, "0", 0, 2000}},
       {command("CLI"), command("CLI")},
       "CLI",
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
    th.Resume();
    if (!c.waiting.isEmpty()) {
      ASSERT_TRUE(waitUntil(
          [&] {
            const QList<QByteArray> log = link.sim.commandLog();
            for (int i = logged; i < log.size(); ++i)
              if (log[i].startsWith(c.waiting)) return true;
            return false;
          },
          5000));
    }
    // Well into the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(th.isRunning()) << "the step did not wait for the printer";
    QElapsedTimer clock;
    clock.start();
    th.Terminate();
    const bool ended = th.WaitFor(kStopBoundMs + 2000);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(ended);
    EXPECT_LT(took, kStopBoundMs);
    if (!ended) th.WaitFor(-1);
    for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_NE(th.result(i), 0) << "step " << i << " reported success";
    // Nothing is left half-written where the file would be.
    EXPECT_FALSE(QFile::exists(fetched));
    // The link still serves a command the printer answers. (The faults
    // stay, so that a command given up is not answered late; a reply the
    // printer still owed, such as the fetch's level, may come late into the
    // first exchange, as on any line.)
    if (!c.answersAfter) continue;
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

// A stop that comes before the job's last commands: a printer that answers
// still takes them, so that a stopping job can give it back its state.
TEST_P(LinkStop, APrinterThatAnswersStillTakesAStoppingJobsCommands) {
  StepThread th({command("CLI"), command("CLI")});
  th.waitForStop = true;
  th.Resume();
  th.Terminate();
  ASSERT_TRUE(th.WaitFor(5000));
  EXPECT_EQ(th.result(0), 0);
  EXPECT_EQ(th.result(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkStop, ::testing::Values(Transport::Serial, Transport::Tcp),
                         [](const auto& info) { return std::string(transportName(info.param)); });

}  // namespace linkstop
