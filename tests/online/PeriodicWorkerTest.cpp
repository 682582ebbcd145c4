// The background thread of the online windows at the program's end: it is
// stopped and awaited within the end's bound like the printer threads, one
// that overstays is counted as still running, and none starts afterwards.
#include "online/PeriodicWorker.h"
#include "platform/ThreadShutdown.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

TEST(PeriodicWorker, TheEndStopsItWithinItsBoundAndNoneStartsAfterwards) {
  // How long a pass goes on once asked to stop (a request that ends at its
  // next check, one that overstays the end's bound).
  const struct {
    int lingerMs;
    int boundMs;
    int stillRunning;
  } cases[] = {{0, 3000, 0}, {1500, 100, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lingerMs);
    online::PeriodicWorker worker;
    std::atomic<bool> inPass{false}, passEnded{false};
    const std::atomic<bool>* stop = worker.StopFlag();
    worker.Start(
        [&] {
          inPass = true;
          while (!*stop) QThread::msleep(1);
          QThread::msleep(c.lingerMs);
          passEnded = true;
        },
        std::chrono::hours(1));
    QElapsedTimer clock;
    clock.start();
    while (!inPass && clock.elapsed() < 5000) QThread::msleep(1);
    ASSERT_TRUE(inPass);

    clock.restart();
    EXPECT_EQ(platform::StopRegisteredThreads(c.boundMs), c.stillRunning);
    EXPECT_LT(clock.elapsed(), c.boundMs + 1000);
    EXPECT_EQ(passEnded.load(), c.stillRunning == 0);

    // Once the end has begun, nothing starts again.
    std::atomic<bool> started{false};
    worker.Start([&] { started = true; }, std::chrono::hours(1));
    QThread::msleep(50);
    EXPECT_FALSE(started.load());
    EXPECT_FALSE(worker.Running());
  }
}
