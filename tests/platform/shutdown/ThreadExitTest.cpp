// No worker thread outlives what it uses: the printer frame waits for a
// thread that stops late instead of being destroyed under it, and at exit a
// thread that will not stop ends the process before anything is destroyed.
#include "common/MgmtFixture.h"
#include "common/TempDir.h"
#include "platform/ThreadShutdown.h"
#include "platform/WorkerThread.h"

#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// Once asked to stop, it still works through `stepsAfterStop` short steps,
// as a printer thread finishes its exchange; `finished` is set as it ends.
// With stepsAfterStop < 0 it never stops.
class LateStopper : public platform::WorkerThread {
 public:
  LateStopper(int stepsAfterStop, std::atomic<bool>& finished)
      : WorkerThread(QStringLiteral("LateStopper")), steps_(stepsAfterStop), finished_(finished) {}
  ~LateStopper() override { WaitFor(); }

 protected:
  void Execute() override {
    while (!Terminated()) QThread::msleep(1);
    for (int i = 0; steps_ < 0 || i < steps_; ++i) QThread::msleep(2);
    finished_ = true;
  }

 private:
  int steps_;
  std::atomic<bool>& finished_;
};

TEST(ThreadExit, TheFrameWaitsForAThreadThatStopsLaterThanItsStopBound) {
  testsupport::ScopedDataRoot root;
  std::atomic<bool> finished{false};
  {
    TestTable t;
    t.ThreadStopTimeoutMs = 10;
    t.SetThreadFactory(WorkerThreadKind::Status, [&] { return new LateStopper(100, finished); });
    ASSERT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  }
  EXPECT_TRUE(finished.load()) << "the thread ended before the frame was gone";
}

// The exit paths end the process; each runs in a child of its own.
TEST(ThreadExitDeathTest, AThreadThatWillNotStopEndsTheProcessBeforeCleanUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> finished{false};
        auto* never = new LateStopper(-1, finished);
        platform::RegisterForShutdown(never);
        never->Resume();
        platform::StopRegisteredThreadsBeforeExit(20, 20, 7);
        std::exit(0);  // not reached: the thread would outlive what it uses
      },
      ::testing::ExitedWithCode(7), "did not stop");
}

TEST(ThreadExitDeathTest, AThreadThatStopsWithinTheGraceLetsTheExitGoOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> finished{false};
        auto* late = new LateStopper(50, finished);
        platform::RegisterForShutdown(late);
        late->Resume();
        platform::StopRegisteredThreadsBeforeExit(5, 20000, 7);
        std::exit(finished.load() ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
