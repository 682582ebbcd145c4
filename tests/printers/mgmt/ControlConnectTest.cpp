#include "common/MgmtFixture.h"
#include "PrinterSim.h"
#include "platform/PortMap.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterLink.h"
#include "printers/UnitServiceEthernet.h"

#include <QCoreApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A thread that runs until asked to stop; optionally in the middle of a
// synchronised step on the GUI thread, or deaf to the stop request.
class FakeThread : public platform::WorkerThread {
 public:
  FakeThread(std::atomic<int>& alive, bool syncLoop, bool deaf)
      : WorkerThread("Fake"), alive_(alive), sync_(syncLoop), deaf_(deaf) {
    ++alive_;
  }
  ~FakeThread() override {
    deaf_ = false;
    Terminate();
    WaitFor(5000);
    --alive_;
  }
  std::atomic<bool> deaf_;

 protected:
  void Execute() override {
    while (!Terminated() || deaf_) {
      if (sync_) Synchronize([] {});
      QThread::msleep(2);
    }
  }

 private:
  std::atomic<int>& alive_;
  bool sync_;
};

TEST(ControlThreadTest, StartReplacesStopIsIdempotentAndBadArgumentsFail) {
  testsupport::ScopedDataRoot root;
  TestTable t;
  std::atomic<int> alive{0};
  t.SetThreadFactory(WorkerThreadKind::Status, [&] { return new FakeThread(alive, true, false); });

  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  platform::WorkerThread* first = t.ThreadOf(WorkerThreadKind::Status);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isRunning());
  // Starting again ends and deletes the running one (which sits in
  // synchronised steps on this thread) before the new one starts.
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  EXPECT_EQ(alive.load(), 1);
  EXPECT_NE(t.ThreadOf(WorkerThreadKind::Status), nullptr);

  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 0), 1);
  EXPECT_EQ(alive.load(), 0);
  EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Status), nullptr);
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 0), 0);

  EXPECT_EQ(t.ControlThread(6, 1), -1);
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 2), -1);
  EXPECT_EQ(t.ControlThread(-1, 0), -1);
  // A kind whose thread cannot be made is a failed start.
  t.SetThreadFactory(WorkerThreadKind::Restore, {});
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Restore, 1), -1);
}

TEST(ControlThreadTest, AThreadThatDoesNotEndIsAFailedStopAndStaysInPlace) {
  testsupport::ScopedDataRoot root;
  TestTable t;
  t.ThreadStopTimeoutMs = 100;
  std::atomic<int> alive{0};
  t.SetThreadFactory(WorkerThreadKind::Address, [&] { return new FakeThread(alive, false, true); });
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Address, 1), 1);
  auto* th = static_cast<FakeThread*>(t.ThreadOf(WorkerThreadKind::Address));
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Address, 0), -1);
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Address), th);
  th->deaf_ = false;
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Address, 0), 1);
  EXPECT_EQ(alive.load(), 0);
}

// Once asked to stop it takes a while to end, with synchronised steps on
// the GUI thread meanwhile, as a printer thread finishes its exchange.
class SlowEnder : public platform::WorkerThread {
 public:
  SlowEnder(std::atomic<int>& alive, int endMs) : WorkerThread("SlowEnder"), alive_(alive), endMs_(endMs) { ++alive_; }
  ~SlowEnder() override {
    WaitFor();
    --alive_;
  }

 protected:
  void Execute() override {
    while (!Terminated()) Pause(100);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < endMs_) {
      Synchronize([] {});
      QThread::msleep(2);
    }
  }

 private:
  std::atomic<int>& alive_;
  int endMs_;
};

// A second thread starts or stops a kind while this (GUI) thread stops it:
// the old instance is ended and deleted once, by one of them, and whatever
// runs afterwards is the kind's instance, so the next stop ends it.
TEST(ControlThreadTest, TwoThreadsControllingOneKindAtOnceEndAndDeleteEachInstanceOnce) {
  testsupport::ScopedDataRoot root;
  for (const int otherAction : {1, 0}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(::testing::Message() << "other action " << otherAction << ", round " << round);
      std::atomic<int> alive{0};
      TestTable t;
      t.ThreadStopTimeoutMs = 10000;
      t.SetThreadFactory(WorkerThreadKind::Address, [&] { return new SlowEnder(alive, 40); });
      ASSERT_EQ(t.ControlThread(WorkerThreadKind::Address, 1), 1);

      std::atomic<int> other{-2};
      std::thread second([&] {
        QThread::msleep(round % 4);
        other = t.ControlThread(WorkerThreadKind::Address, otherAction);
      });
      const int mine = t.ControlThread(WorkerThreadKind::Address, 0);
      second.join();

      if (otherAction == 1) {
        // Whichever came first, this stop ends a running instance.
        EXPECT_EQ(mine, 1);
        EXPECT_EQ(other.load(), 1);
      } else {
        // One of the two stopped it; the other found nothing left to stop.
        EXPECT_EQ(mine + other.load(), 1) << "mine " << mine << ", other " << other.load();
      }
      platform::WorkerThread* left = t.ThreadOf(WorkerThreadKind::Address);
      EXPECT_EQ(alive.load(), left ? 1 : 0) << "a thread runs that the frame does not hold";
      EXPECT_EQ(t.ControlThread(WorkerThreadKind::Address, 0), left ? 1 : 0);
      EXPECT_EQ(alive.load(), 0);
    }
  }
}

// Stands in for the search, which starts the address resolver as it ends.
class StartsAddressAtItsEnd : public platform::WorkerThread {
 public:
  explicit StartsAddressAtItsEnd(TFrame_DruckerCore& frame) : WorkerThread("Restarter"), frame_(frame) {}

 protected:
  void Execute() override {
    while (!Terminated()) Pause(100);
    QThread::msleep(20);
    frame_.ControlThread(WorkerThreadKind::Address, 1);
  }

 private:
  TFrame_DruckerCore& frame_;
};

TEST(ControlThreadTest, AFrameThatGoesWhileTheSearchRunsLeavesNoThreadRunning) {
  testsupport::ScopedDataRoot root;
  // Outlives the frame: a thread left running would still count here.
  static std::atomic<int> alive{0};
  {
    TestTable t;
    t.SetThreadFactory(WorkerThreadKind::Address, [] { return new SlowEnder(alive, 5); });
    t.SetThreadFactory(WorkerThreadKind::Search, [&t] { return new StartsAddressAtItsEnd(t); });
    ASSERT_EQ(t.ControlThread(WorkerThreadKind::Address, 1), 1);
    ASSERT_EQ(t.ControlThread(WorkerThreadKind::Search, 1), 1);
  }
  EXPECT_EQ(alive.load(), 0);
}

class ConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinkLockCreate();
    LinkKind = -1;
  }
  void TearDown() override {
    t.DisconnectPrinter();
    LinkKind = -1;
  }
  testsupport::ScopedDataRoot root;
  TestTable t;
};

TEST_F(ConnectTest, SlotsWithoutAUsableInterfaceConnectNothing) {
  struct Case {
    const char* iface;
    int port;
  };
  for (const Case& c : std::vector<Case>{{"COM", 0}, {"COM", 257}, {"LAN1", -1}, {"LAN2", 65536}, {"", 5},
                                         {"com", 3}, {"LAN3", 80}}) {
    t.present(3, c.iface, "host", c.port);
    LinkKind = 1;
    EXPECT_EQ(t.ConnectPrinter(3), 0) << c.iface << " " << c.port;
    EXPECT_EQ(LinkKind.load(), -1);
    EXPECT_EQ(t.Printers[3].Connected, 0);
  }
  EXPECT_EQ(t.ConnectPrinter(30), 0);
  EXPECT_EQ(t.ConnectPrinter(-1), 0);
  EXPECT_EQ(t.DisconnectPrinter(), 0);
}

TEST_F(ConnectTest, SerialPrinterConnectsAndAnotherSlotDisconnectsItFirst) {
  printersim::PrinterSim a, b;
  ASSERT_TRUE(a.startPty());
  ASSERT_TRUE(b.startPty());
  ASSERT_TRUE(a.linkAsComPort(platform::portLinkFolder(), 40));
  ASSERT_TRUE(b.linkAsComPort(platform::portLinkFolder(), 41));
  t.present(2, "COM", "A", 40);
  t.present(4, "COM", "B", 41);
  t.present(6, "COM", "C", 42);  // no such port

  ASSERT_EQ(t.ConnectPrinter(2), 1);
  EXPECT_EQ(LinkKind.load(), 0);
  EXPECT_EQ(t.GetConnectedPrinter(), 2);
  QByteArray reply;
  {
    LinkLockGuard lock;
    ASSERT_EQ(LinkSendCommand(LinkHandle.load(), QByteArray("CLI"), reply, 1000), 0);
  }
  EXPECT_EQ(a.commandLog().last(), "CLI");

  ASSERT_EQ(t.ConnectPrinter(4), 1);
  EXPECT_EQ(t.Printers[2].Connected, 0);
  EXPECT_EQ(t.GetConnectedPrinter(), 4);
  {
    LinkLockGuard lock;
    ASSERT_EQ(LinkSendCommand(LinkHandle.load(), QByteArray("CLI"), reply, 1000), 0);
  }
  EXPECT_EQ(b.commandLog().size(), 1);
  EXPECT_EQ(a.commandLog().size(), 1);

  EXPECT_EQ(t.ConnectPrinter(6), -2);
  EXPECT_EQ(t.Printers[4].Connected, 0);
  EXPECT_EQ(t.GetConnectedPrinter(), -1);
  a.stop();
  b.stop();
}

TEST_F(ConnectTest, NetworkPrinterConnectsByNameAndARefusalIsMinusThirty) {
  printersim::PrinterSim sim;
  ASSERT_TRUE(sim.startTcp());
  t.present(0, "LAN1", "localhost", sim.tcpPort());
  {
    PrinterLockGuard lock(t);
    t.Printers[0].Address = "10.9.9.9";  // never used to connect
  }
  ASSERT_EQ(t.ConnectPrinter(0), 1);
  EXPECT_EQ(LinkKind.load(), 1);
  EXPECT_EQ(t.Printers[0].Connected, 1);
  EXPECT_EQ(t.DisconnectPrinter(), 1);
  EXPECT_EQ(t.Printers[0].Connected, 0);
  EXPECT_EQ(LinkKind.load(), -1);

  t.present(11, "LAN2", "127.0.0.1", refusedPort());
  EXPECT_EQ(t.ConnectPrinter(11), -30);
  EXPECT_EQ(t.Printers[11].Connected, 0);
  EXPECT_EQ(LinkKind.load(), -1);

  t.present(12, "LAN2", "", sim.tcpPort());
  EXPECT_EQ(t.ConnectPrinter(12), -20);
  sim.stop();
}

}  // namespace

// ---- the window thread's waits serve the window

// A window on screen before the wait: counts its paints, takes typed keys.
class PaintCounter : public QLineEdit {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* e) override {
    ++paints;
    QLineEdit::paintEvent(e);
  }
};

// What the window thread did while a stop or restart waited for the old
// thread to finish its last exchange (600 ms of synchronised steps).
struct ServedDuringWait {
  bool timerRan = false;
  int paintsDuring = 0;
  QString typedOnScreen;
  QString typedInNewWindow;
};

TEST(ServedWaitTest, AStopOrRestartOnTheWindowThreadKeepsTheWindowAliveAndDropsItsInput) {
  testsupport::ScopedDataRoot root;
  for (const int action : {0, 1}) {
    SCOPED_TRACE(action);
    // Outlives the table, which deletes the threads that count here.
    std::atomic<int> alive{0};
    TestTable t;
    t.SetThreadFactory(WorkerThreadKind::Xcom, [&] { return new SlowEnder(alive, 600); });
    ASSERT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 1), 1);

    PaintCounter onScreen;
    int saves = 0;
    QAction save(&onScreen);
    save.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    onScreen.addAction(&save);
    QObject::connect(&save, &QAction::triggered, [&saves] { ++saves; });
    onScreen.show();
    onScreen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&onScreen));
    QTest::keyClick(&onScreen, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(saves, 1);
    ServedDuringWait seen;
    bool returned = false;
    QLineEdit newWindow;
    QTimer::singleShot(100, [&] {
      if (returned) return;
      seen.timerRan = true;
      const int before = onScreen.paints;
      onScreen.update();
      QCoreApplication::processEvents();
      seen.paintsDuring = onScreen.paints - before;
      // The user types into the window that waits, and into a box that a
      // worker opened meanwhile.
      QTest::keyClick(&onScreen, Qt::Key_X);
      QTest::keyClick(&onScreen, Qt::Key_S, Qt::ControlModifier);
      newWindow.show();
      QTest::keyClick(&newWindow, Qt::Key_Y);
      seen.typedOnScreen = onScreen.text();
      seen.typedInNewWindow = newWindow.text();
    });
    EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, action), 1);
    returned = true;
    EXPECT_EQ(alive.load(), action);
    EXPECT_TRUE(seen.timerRan) << "no timer ran while the thread ended";
    EXPECT_GT(seen.paintsDuring, 0) << "the window did not repaint while the thread ended";
    EXPECT_EQ(seen.typedOnScreen, "") << "a key reached the window that waits";
    EXPECT_EQ(saves, 1) << "a shortcut of the window that waits ran";
    EXPECT_EQ(seen.typedInNewWindow, "y") << "a window opened during the wait took no key";
    // Afterwards the window takes keys and its shortcuts again.
    QTest::keyClick(&onScreen, Qt::Key_Z);
    EXPECT_EQ(onScreen.text(), "z");
    newWindow.hide();
    onScreen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&onScreen));
    QTest::keyClick(&onScreen, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 2) << "a shortcut of the window that waited is still held";
  }
}

// The program's end asks every loop of the window thread to end: a stop
// that waits there gives up at once, and nothing starts any more. The
// process's end then awaits the thread itself.
TEST(ServedWaitTest, TheProgramsEndCutsTheWaitAndRefusesStarts) {
  testsupport::ScopedDataRoot root;
  std::atomic<int> alive{0};
  TestTable t;
  t.SetThreadFactory(WorkerThreadKind::Status, [&] { return new FakeThread(alive, true, true); });
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 0), -1);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_NE(t.ThreadOf(WorkerThreadKind::Status), nullptr);
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Address, 1), 0);
  EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Address), nullptr);
  // The application's own loop takes the request to end back, as the
  // program's end does once its loops are left.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();

  static_cast<FakeThread*>(t.ThreadOf(WorkerThreadKind::Status))->deaf_ = false;
  EXPECT_EQ(t.AwaitThreadsForExit(QDeadlineTimer(5000)), 0);
  EXPECT_EQ(alive.load(), 0);
}

// The display goes while a stop waits on the window thread: the end runs
// from inside that wait and never returns to it. It awaits the thread the
// wait was for rather than count it as one that cannot be stopped.
TEST(ServedWaitTest, TheEndFromInsideAServedStopAwaitsThatStopsThread) {
  testsupport::ScopedDataRoot root;
  std::atomic<int> alive{0};
  TestTable t;
  t.SetThreadFactory(WorkerThreadKind::Download, [&] { return new SlowEnder(alive, 300); });
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Download, 1), 1);
  int stillRunning = -1;
  QTimer::singleShot(50, [&] {
    t.StopThreadsForExit();
    stillRunning = t.AwaitThreadsForExit(QDeadlineTimer(5000));
  });
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Download, 0), 1);
  EXPECT_EQ(stillRunning, 0);
  EXPECT_EQ(alive.load(), 0);
}
