// The one runner of every job's way back, against the simulated printer:
// what is owed goes out once, a refusal does not stop the rest, a link that
// broke off gets one new connection, and a job stopped before it took the
// printer out of its state sends nothing at all.
#include "common/ServiceFixture.h"
#include "printers/PrinterWayBack.h"

#include <QElapsedTimer>
#include <QThread>

using printers::Closing;
using printers::PrinterWayBack;

namespace {

class WayBack : public ServiceFixture {
 protected:
  void SetUp() override {
    startPrinter(Line::Tcp);
    connect();
  }
  PrinterWayBack::Step command(const char* line) {
    return [line] { return PrinterWayBack::Command(line, kTimeoutMs); };
  }
  std::function<bool()> reconnect() {
    return [this] {
      ++reconnects;
      return t.ConnectPrinter(slot) == 1;
    };
  }
  int reconnects = 0;
};

// Runs a job on a worker thread that is asked to stop at the given point.
class StoppedJob : public platform::WorkerThread {
 public:
  explicit StoppedJob(std::function<void(StoppedJob&)> job) : WorkerThread(QStringLiteral("Job")), job_(std::move(job)) {}
  ~StoppedJob() override { WaitFor(); }

 protected:
  void Execute() override { job_(*this); }

 private:
  std::function<void(StoppedJob&)> job_;
};

}  // namespace

TEST_F(WayBack, WhatIsOwedGoesOutOnceEvenPastARefusal) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool owe;
    bool linkDown;
    bool mayReconnect;
    QList<QByteArray> sent;
    bool result;
    int reconnects;
  };
  const Case cases[] = {
      {"nothing owed", [] {}, false, false, true, {}, true, 0},
      {"both accepted", [] {}, true, false, true, {"STATUS 0 60 X", "ENABLE 1"}, true, 0},
      {"the first refused", [this] { sim.setReply("STATUS 0 60 X", "Fehler 5"); }, true, false, true,
       {"STATUS 0 60 X", "ENABLE 1"}, false, 0},
      {"the link gone", [] {}, true, true, true, {"STATUS 0 60 X", "ENABLE 1"}, true, 1},
      {"the link gone, no new connection", [] {}, true, true, false, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (LinkKind.load() < 0) connect();
    c.arrange();
    if (c.linkDown) t.DisconnectPrinter();
    sim.clearLog();
    reconnects = 0;
    bool result = false;
    {
      PrinterWayBack wayBack(c.mayReconnect ? reconnect() : std::function<bool()>());
      if (c.owe) wayBack.Owe({command("STATUS 0 60 X"), command("ENABLE 1")});
      result = wayBack.Run();
      // Once: a second run, and the end of the job, send nothing more.
      EXPECT_TRUE(wayBack.Run());
    }
    EXPECT_EQ(log(), c.sent);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reconnects, c.reconnects);
    sim.setReply("STATUS 0 60 X", "");
  }
}

// A job that returns without running its way back still sends it, when its
// runner ends.
TEST_F(WayBack, AJobThatLeavesWithoutItsWayBackStillSendsIt) {
  sim.clearLog();
  {
    PrinterWayBack wayBack;
    wayBack.Owe({command("STATUS 0 60 X")});
  }
  EXPECT_EQ(log(), QList<QByteArray>{"STATUS 0 60 X"});
}

// After a stop the link refuses the job's work; its way back still goes
// out. A job stopped before its first command owes nothing.
TEST_F(WayBack, AtAStopOnlyTheWayBackOfAJobThatBeganGoesOut) {
  for (bool began : {true, false}) {
    SCOPED_TRACE(began ? "stopped after its first command" : "stopped before");
    sim.clearLog();
    bool begun = false;
    StoppedJob job([&](StoppedJob& self) {
      PrinterWayBack wayBack;
      if (began) begun = wayBack.Begin({command("STATUS 0 60 X")});
      QByteArray reply;
      if (began) {
        LinkLockGuard lock;
        LinkSendCommand(LinkHandle.load(), QByteArray("ENABLE 0"), reply, kTimeoutMs);
      }
      self.Terminate();
      if (!began) begun = wayBack.Begin({command("STATUS 0 60 X")});
      {
        LinkLockGuard lock;
        LinkSendCommand(LinkHandle.load(), QByteArray("ENABLE 1"), reply, kTimeoutMs);
      }
      wayBack.Run();
    });
    job.Resume();
    ASSERT_TRUE(job.WaitFor(10000));
    EXPECT_EQ(begun, began);
    EXPECT_EQ(log(), began ? (QList<QByteArray>{"ENABLE 0", "STATUS 0 60 X"}) : QList<QByteArray>{});
  }
}

// Each closing command goes out with its own time-out, whatever became of
// the one before: a printer busy with the first still gets the second. An
// answer after the time-out but within twice that more is the command's
// own and counts; one later still is taken off the link by the second
// first, and the first counts as unanswered. A silent printer costs each
// command its time-out and that wait, no more. Only a way back whose every
// command was answered is a printer given back.
TEST_F(WayBack, EachClosingCommandGoesOutWhateverBecameOfTheOneBefore) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool result;
    // Every line the printer gets, the plain queries included: each is
    // asked once where it is asked at all.
    QList<QByteArray> sent;
  };
  const auto lateBy = [this](int ms) {
    return [this, ms] { sim.addFault({"STATUS", printersim::FaultAction::Late, 1, 1, {}, 0, ms}); };
  };
  const QList<QByteArray> both{"STATUS 0 60 X", "ENABLE 1"};
  const Case cases[] = {
      {"an answering printer", [] {}, true, both},
      {"the first answered late", lateBy(3 * kTimeoutMs / 2), true, both},
      // After a first left unanswered, the second goes on a new connection;
      // before a line is counted unanswered the printer is asked once
      // whether it took it.
      {"the first answered later than twice its time-out more", lateBy(5 * kTimeoutMs), false,
       {"STATUS 0 60 X", "STATUS 0", "ENABLE 1"}},
      {"a silent printer", [this] { sim.setSilent(true); }, false,
       {"STATUS 0 60 X", "STATUS 0", "ENABLE 1", "ENABLE"}},
  };
  sim.setReply("STATUS 0 60 X", "");
  sim.setReply("ENABLE 1", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (LinkKind.load() < 0) connect();
    sim.clearFaults();
    c.arrange();
    sim.clearLog();
    reconnects = 0;
    QElapsedTimer clock;
    clock.start();
    bool result = false;
    {
      PrinterWayBack wayBack(reconnect());
      wayBack.Owe({command("STATUS 0 60 X"), command("ENABLE 1")});
      result = wayBack.Run();
    }
    // Each command within its time-out and its wait for a late answer,
    // with the wait for the answer owed before it and one new connection.
    EXPECT_LT(clock.elapsed(), 2 * 4 * kTimeoutMs + 2000);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reconnects, 0) << "the link was up all along";
    // The printer takes the last line once it has answered the one before.
    QElapsedTimer waited;
    waited.start();
    while (log().size() < c.sent.size() && waited.elapsed() < 5000) QThread::msleep(5);
    EXPECT_EQ(log(), c.sent);
    sim.setSilent(false);
    t.DisconnectPrinter();
  }
}
