// No worker thread outlives what it uses: the printer frame waits for a
// thread that stops late instead of being destroyed under it, and at exit a
// thread that will not stop ends the process before anything is destroyed.
#include "common/MgmtFixture.h"
#include "common/TempDir.h"
#include "platform/AbruptEnd.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/ThreadShutdown.h"
#include "platform/WorkerThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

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

// Once asked to stop, it ends only when `mayEnd` is set (at most after
// 10 s); `gone` counts its destruction.
class HeldStopper : public platform::WorkerThread {
 public:
  HeldStopper(std::atomic<bool>& mayEnd, std::atomic<int>& gone)
      : WorkerThread(QStringLiteral("HeldStopper")), mayEnd_(mayEnd), gone_(gone) {}
  ~HeldStopper() override {
    WaitFor();
    ++gone_;
  }

 protected:
  void Execute() override {
    while (!Terminated()) Pause(1000);
    QElapsedTimer clock;
    clock.start();
    while (!mayEnd_ && clock.elapsed() < 10000) QThread::msleep(1);
  }

 private:
  std::atomic<bool>& mayEnd_;
  std::atomic<int>& gone_;
};

// Once asked to stop, it runs one more synchronised step, as a printer
// thread finishes the exchange it is in.
class LastStep : public platform::WorkerThread {
 public:
  explicit LastStep(std::function<void()> step) : WorkerThread(QStringLiteral("LastStep")), step_(std::move(step)) {}
  ~LastStep() override { WaitFor(); }

 protected:
  void Execute() override {
    while (!Terminated()) Pause(1000);
    Synchronize(step_);
  }

 private:
  std::function<void()> step_;
};

// The program's end waits for the printer threads while a search, on its
// own thread, stops the address resolver and deletes it. Only the owner
// waits for and deletes a thread: the end's wait goes through the resolver's
// kind, so it never waits on an object another thread is deleting (the
// sanitizers report that wait as a use after free).
TEST(ThreadExit, TheEndNeverWaitsOnAThreadAnotherThreadDeletes) {
  testsupport::ScopedDataRoot root;
  TestTable t;
  std::atomic<bool> resolverMayEnd{false};
  std::atomic<int> resolversGone{0};
  std::atomic<int> searchResult{-2};
  std::thread search;
  t.SetThreadFactory(WorkerThreadKind::Address, [&] { return new HeldStopper(resolverMayEnd, resolversGone); });
  t.SetThreadFactory(WorkerThreadKind::Status, [&] {
    return new LastStep([&] {
      // On the GUI thread, inside the end's wait for the resolver.
      resolverMayEnd = true;
      search = std::thread([&] { searchResult = t.ControlThread(WorkerThreadKind::Address, 0); });
      // Time enough for the search to stop and delete the resolver, unless
      // it has to wait until the end lets go of the kind.
      QElapsedTimer clock;
      clock.start();
      while (resolversGone == 0 && clock.elapsed() < 1000) QThread::msleep(1);
    });
  });
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Address, 1), 1);
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);

  EXPECT_EQ(platform::StopRegisteredThreads(5000), 0);
  ASSERT_TRUE(search.joinable());
  search.join();
  EXPECT_EQ(resolversGone.load(), 1);
  // The end had the resolver's kind in hand: the search found it stopped.
  EXPECT_EQ(searchResult.load(), 0);
  for (int k = 0; k < WorkerThreadKind::Count; ++k) EXPECT_EQ(t.ThreadOf(k), nullptr) << k;
}

// The end's first step asks every job to stop and waits for none: a printer
// frame's thread and a thread registered itself are both told while they
// still run (neither may end yet), so that what the end does before its
// wait (the lists written to a slow disk) finds them stopping already.
TEST(ThreadExit, TheEndsFirstStepAsksEveryJobToStopAndWaitsForNone) {
  testsupport::ScopedDataRoot root;
  TestTable t;
  std::atomic<bool> mayEnd{false};
  std::atomic<int> gone{0};
  t.SetThreadFactory(WorkerThreadKind::Status, [&] { return new HeldStopper(mayEnd, gone); });
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  auto* own = new HeldStopper(mayEnd, gone);
  platform::RegisterForShutdown(own);
  own->Resume();

  platform::AskRegisteredThreadsToStop();
  ASSERT_NE(t.ThreadOf(WorkerThreadKind::Status), nullptr);
  EXPECT_TRUE(t.ThreadOf(WorkerThreadKind::Status)->Terminated());
  EXPECT_TRUE(own->Terminated());
  EXPECT_TRUE(own->isRunning());
  EXPECT_EQ(gone.load(), 0);

  mayEnd = true;
  EXPECT_EQ(platform::StopRegisteredThreads(5000), 0);
  EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Status), nullptr);
  delete own;
  EXPECT_EQ(gone.load(), 2);
}

// A search that ends while the program ends restarts nothing: no thread
// may start behind the end's back.
TEST(ThreadExit, NoThreadStartsOnceTheEndHasBegun) {
  testsupport::ScopedDataRoot root;
  TestTable t;
  std::atomic<int> restart{-2};
  t.SetThreadFactory(WorkerThreadKind::Search, [&] {
    return new LastStep([&] { restart = t.ControlThread(WorkerThreadKind::Address, 1); });
  });
  t.SetThreadFactory(WorkerThreadKind::Address, [] { return new LastStep([] {}); });
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Search, 1), 1);
  EXPECT_EQ(platform::StopRegisteredThreads(5000), 0);
  EXPECT_EQ(restart.load(), 0);
  EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Address), nullptr);
}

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

// A synchronised step the end serves may never return (a window that
// nobody answers once the main window is gone): the end still ends the
// process within its bound.
TEST(ThreadExitDeathTest, AStepThatNeverReturnsStillEndsTheProcessWithinTheBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Without the bound the child would hang; the alarm ends it instead.
        ::alarm(20);
        auto* stuck = new LastStep([] {
          QEventLoop loop;
          loop.exec();
        });
        platform::RegisterForShutdown(stuck);
        stuck->Resume();
        platform::StopRegisteredThreadsBeforeExit(50, 200, 7);
        std::exit(0);  // not reached: the step still runs
      },
      ::testing::ExitedWithCode(7), "did not stop");
}

// A program that would end with status 0 still reports an end without
// clean-up as a failure, whichever way out it takes: the stop's own bound, or
// the watchdog over a step that never returns.
TEST(ThreadExitDeathTest, AnEndWithoutCleanUpNeverReportsSuccess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::function<platform::WorkerThread*()> stubborn[] = {
      [] {
        static std::atomic<bool> finished{false};
        return new LateStopper(-1, finished);
      },
      [] {
        return new LastStep([] {
          QEventLoop loop;
          loop.exec();
        });
      },
  };
  for (size_t i = 0; i < std::size(stubborn); ++i) {
    EXPECT_EXIT(
        {
          ::alarm(20);
          platform::WorkerThread* t = stubborn[i]();
          platform::RegisterForShutdown(t);
          t->Resume();
          platform::StopRegisteredThreadsBeforeExit(50, 200, 0);
          std::exit(0);  // not reached
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "ending without clean-up")
        << "way out " << i;
  }
}

// Once the end has begun nobody answers a box: none opens, from any thread;
// a question is answered No, so that nothing new begins, and the text is
// still written where the end's output goes. 0 when all of that holds.
int askAfterTheEndHasBegun() {
  platform::ScopedMessageRecorder boxes;
  boxes.setAnswer(platform::MessageAnswer::Yes);
  platform::EndMessageBoxes();
  const struct {
    platform::MessageKind kind;
    platform::MessageAnswer answer;
  } cases[] = {{platform::MessageKind::Question, platform::MessageAnswer::No},
               {platform::MessageKind::WarningQuestion, platform::MessageAnswer::No},
               {platform::MessageKind::Information, platform::MessageAnswer::Ok},
               {platform::MessageKind::Error, platform::MessageAnswer::Ok}};
  bool ok = true;
  for (const auto& c : cases) {
    std::atomic<platform::MessageAnswer> fromThread{platform::MessageAnswer::Yes};
    std::thread worker([&] { fromThread = platform::ShowMessage(c.kind, QStringLiteral("Sicherung fertig")); });
    worker.join();
    ok = ok && platform::ShowMessage(c.kind, QStringLiteral("Sicherung fertig")) == c.answer && fromThread == c.answer;
  }
  return ok && boxes.boxes().empty() ? 0 : 1;
}

TEST(ThreadExitDeathTest, OnceTheEndHasBegunNoBoxOpens) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(askAfterTheEndHasBegun()), ::testing::ExitedWithCode(0), "Sicherung fertig");
}

// A box a worker asked for just before the end began waits in the queue;
// the end's own waits serve that queue. The box must not open then: nobody
// is left to answer it, and it would hold the end until its bound. 0 when
// the worker's question comes back No without a box.
int serveABoxQueuedBeforeTheEnd() {
  ::alarm(20);  // an open box would wait for ever
  std::atomic<int> answer{-1};
  std::atomic<bool> asked{false};
  auto* worker = new LastStep([] {});
  worker->Terminate();
  std::thread asker([&] {
    asked = true;
    // As ShowMessage does once it has found the boxes not ended yet.
    answer = int(platform::MessageService::instance().show(platform::MessageKind::Question,
                                                           QStringLiteral("Sicherung fertig"),
                                                           platform::kAppCaption));
  });
  while (!asked) QThread::msleep(1);
  platform::EndMessageBoxes();
  QElapsedTimer clock;
  clock.start();
  while (answer < 0 && clock.elapsed() < 10000) {
    platform::serveGuiJobs();
    QThread::msleep(1);
  }
  const bool noBox = QApplication::activeModalWidget() == nullptr;
  asker.join();
  delete worker;
  return answer == int(platform::MessageAnswer::No) && noBox ? 0 : 1;
}

TEST(ThreadExitDeathTest, ABoxQueuedJustBeforeTheEndOpensNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(serveABoxQueuedBeforeTheEnd()), ::testing::ExitedWithCode(0), "Sicherung fertig");
}

// The display has gone and the GUI thread never comes back to its jobs: a
// worker waiting for a step that waits in the queue, or for one the GUI
// thread is inside of, returns with a failure, and so does every later one
// at once; a box asked for is answered No without opening. 0 when all holds.
int abandonTheGuiJobs() {
  ::alarm(20);
  std::atomic<int> queuedGone{0}, runningGone{0}, laterGone{0};
  std::atomic<int> boxAnswer{-1};
  std::atomic<bool> running{false}, queueing{false};
  std::thread queued;
  std::thread inside([&] {
    try {
      platform::runOnGuiThread([&] {
        running = true;
        // Another worker's step waits in the queue behind this one.
        queued = std::thread([&] {
          queueing = true;
          try {
            platform::runOnGuiThread([] {});
          } catch (const platform::GuiThreadGone&) {
            queuedGone = 1;
          }
        });
        while (!queueing) QThread::msleep(1);
        QThread::msleep(5);
        // The end begins from inside this step (the display's exit() in
        // the event loop of a box); the step never returns to its worker.
        platform::AbandonGuiJobs();
        QElapsedTimer clock;
        clock.start();
        while (!(queuedGone && runningGone) && clock.elapsed() < 10000) QThread::msleep(1);
      });
    } catch (const platform::GuiThreadGone&) {
      runningGone = 1;
    }
  });
  QElapsedTimer clock;
  clock.start();
  while (!running && clock.elapsed() < 10000) {
    platform::serveGuiJobs();
    QThread::msleep(1);
  }
  inside.join();
  if (queued.joinable()) queued.join();
  std::thread later([&] {
    try {
      platform::runOnGuiThread([] {});
    } catch (const platform::GuiThreadGone&) {
      laterGone = 1;
    }
    boxAnswer = int(platform::ShowMessage(platform::MessageKind::Question, QStringLiteral("Sicherung fertig")));
  });
  later.join();
  const bool ok = platform::GuiJobsAbandoned() && queuedGone && runningGone && laterGone &&
                  boxAnswer == int(platform::MessageAnswer::No) && QApplication::activeModalWidget() == nullptr;
  return ok ? 0 : 1;
}

TEST(ThreadExitDeathTest, AWorkerWaitingForAGoneWindowThreadReturnsWithAFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(abandonTheGuiJobs()), ::testing::ExitedWithCode(0), "");
}

// exit() on the GUI thread (what the display plugin calls when the display
// goes) while a worker waits for a step nobody serves: the exit's clean-up
// of the program's static objects must not wait for that worker.
TEST(ThreadExitDeathTest, AnExitWhileAWorkerWaitsForTheWindowThreadEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(20);
        // Held by a static pointer: what the thread holds stays reachable.
        static LastStep* waiting = new LastStep([] {});
        waiting->Terminate();
        waiting->Resume();
        while (!waiting->isRunning()) QThread::msleep(1);
        QThread::msleep(20);
        std::exit(5);
      },
      ::testing::ExitedWithCode(5), "");
}

// A thread still running at the exit (one the end gave up on, or one of a
// library) whose thread-local object has a destructor: the C library keeps
// that destructor in a block only the thread's own storage points to, which
// the leak check does not read. That block is no leak of the program's, and
// the check must know it in every run of the tests, the first one included.
TEST(ThreadExitDeathTest, AThreadRunningAtTheExitWithAThreadLocalObjectLeaksNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(20);
        static std::atomic<bool> ready{false};
        std::thread([] {
          thread_local std::string name = "kept";
          (void)name;
          ready = true;
          for (;;) ::pause();
        }).detach();
        while (!ready) QThread::msleep(1);
        std::exit(6);
      },
      ::testing::ExitedWithCode(6), "");
}

// An end without clean-up runs no destructor, so a working file that only
// its owner's destructor removes would outlive the process: the files named
// for such an end go with it, whichever way out it takes (the stop's own
// bound, the watchdog over a step that never returns). A file whose owner
// released it, and one never named, stay.
TEST(ThreadExitDeathTest, AnEndWithoutCleanUpRemovesTheWorkingFilesNamedForIt) {
  // The child is a copy of this process, so it finds the files made here.
  GTEST_FLAG_SET(death_test_style, "fast");
  QTemporaryDir dir;
  const auto file = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  const std::function<void()> ends[] = {
      [] { platform::EndProcessWithThreadsRunning(0); },
      [] {
        const platform::ExitBound bound(20, 0);
        for (;;) QThread::msleep(1000);
      },
  };
  for (size_t i = 0; i < std::size(ends); ++i) {
    for (const char* name : {"named", "released", "other"}) ASSERT_TRUE(testsupport::writeFile(file(name), "x"));
    EXPECT_EXIT(
        {
          ::alarm(20);
          const platform::RemovedAtAbruptEnd named(file("named"));
          { const platform::RemovedAtAbruptEnd released(file("released")); }
          ends[i]();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "without clean-up")
        << "way out " << i;
    EXPECT_FALSE(QFile::exists(file("named"))) << "way out " << i;
    EXPECT_TRUE(QFile::exists(file("released"))) << "way out " << i;
    EXPECT_TRUE(QFile::exists(file("other"))) << "way out " << i;
  }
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
