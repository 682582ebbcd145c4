/*
 * Exercises a table of printers in two ways: starting, replacing and stopping its worker threads
 * by kind, and opening and closing the one printer link. The thread tests plug in a fake thread
 * whose shared counter shows how many thread objects exist at any moment. The link tests fill
 * slots of the table, connect to simulated printers over a terminal or loopback TCP, and compare
 * the result code with the slot's Connected mark and the global LinkKind. Because that link state
 * is global, the fixture resets it before and after each test.
 */
#include "MgmtFixture.h"
#include "PrinterSim.h"
#include "platform/PortMap.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterLink.h"
#include "printers/UnitServiceEthernet.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace {

// A thread that runs until asked to stop; optionally in the middle of a
// synchronised step on the GUI thread, or deaf to the stop request.
class FakeThread : public platform::WorkerThread {
 public:
  // The counter follows constructed objects, not running threads, so a replaced thread that was
  // stopped but not deleted would still show up in it.
  FakeThread(std::atomic<int>& alive, bool syncLoop, bool deaf)
      : WorkerThread("Fake"), alive_(alive), sync_(syncLoop), deaf_(deaf) {
    ++alive_;
  }
  ~FakeThread() override {
    // Clearing the flag comes first: a deaf Execute ignores Terminate, and the wait would run its
    // full 5000 ms. The thread must have left Execute before the members it reads are destroyed.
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

  // The result is 1 for a start or stop that was carried out, 0 for a stop with nothing running,
  // and -1 for a failure.
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  platform::WorkerThread* first = t.ThreadOf(WorkerThreadKind::Status);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isRunning());
  // Starting again ends and deletes the running one (which sits in
  // synchronised steps on this thread) before the new one starts.
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  // A count of 2 would mean the first thread was replaced in the table but not deleted.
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
  // The short limit lets the refused stop return quickly; the 2000 ms bound below leaves room for
  // a slow machine.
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
  // The pointer is still valid because a failed stop leaves the thread in its slot. Once it
  // listens again, the same stop call succeeds.
  th->deaf_ = false;
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Address, 0), 1);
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
  // The ports lie just outside what is accepted, such as 257 for COM and 65536 for LAN2. The last
  // two cases have plausible ports but names that do not match: lower-case com, and LAN3.
  for (const Case& c : std::vector<Case>{{"COM", 0}, {"COM", 257}, {"LAN1", -1}, {"LAN2", 65536}, {"", 5},
                                         {"com", 3}, {"LAN3", 80}}) {
    t.present(3, c.iface, "host", c.port);
    // Set to a network link beforehand, so that finding -1 afterwards proves the call cleared it
    // even though nothing was connected.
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
  // One command in each log shows that the second exchange went to the new printer and the first
  // one heard nothing more.
  EXPECT_EQ(b.commandLog().size(), 1);
  EXPECT_EQ(a.commandLog().size(), 1);

  // The old link is given up before the new port is tried, so a failed attempt leaves no printer
  // connected.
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

  // The port is one that really listens, so -20 comes from the empty host name and not from a
  // refused call.
  t.present(12, "LAN2", "", sim.tcpPort());
  EXPECT_EQ(t.ConnectPrinter(12), -20);
  sim.stop();
}

}  // namespace
