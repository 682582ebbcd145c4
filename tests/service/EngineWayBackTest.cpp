// The service engine's way back on printers that are slow, busy or cut off
// after a store: the restart or the state given back reaches the printer
// once, or the user is told that it may wait in its PC state; and a printer
// that answers in time gets no command but the job's own.
#include "SimForwarder.h"
#include "common/PrinterConnectionKinds.h"
#include "common/ServiceFixture.h"
#include "common/WaitUntil.h"
#include "printers/PrinterWayBack.h"

#include <atomic>
#include <thread>

namespace {

using printersim::ConnectionKind;
using printersim::FaultAction;

// The control panel's write, whose store the printer answers `storeMs` after
// it took it while the write waits `waitMs` for it; each other command has
// the exchange's time-out. Run on the test thread, as the engine's dispatch
// runs it; the link stays as the job leaves it.
class EngineWayBack : public ServiceFixture {
 protected:
  void SetUp() override {
    timings.exchangeMs = kTimeoutMs;
    timings.storeMs = 3 * kTimeoutMs;
  }
  // The printer, reached directly or through `relay`.
  void startOn(ConnectionKind kind, printersim::SimForwarder* relay = nullptr) {
    testsupport::takeConnectionsAs(sim, kind);
    startPrinter(Line::Tcp);
    // The read limit is the program's, far above every wait here.
    FormServiceEthernet().setDataReadTimeoutMs(30000);
    if (relay) {
      ASSERT_TRUE(relay->start(sim.tcpPort()));
      t.present(slot, "LAN1", "127.0.0.1", relay->port());
    }
    connect();
    e = stepper();
  }
  void TearDown() override {
    e.reset();
    ServiceFixture::TearDown();
  }
  void writeControlPanel(int storeMs) {
    ui.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2);
    sim.addFault({"KONFIG/M", FaultAction::Late, 1, 1, {}, 0, storeMs});
    sim.clearLog();
    messages.clear();
    e->RunJob(70);
  }
  // The commands after the store, up to the end of the log.
  QList<QByteArray> afterStore() const { return from("KONFIG/M 0").mid(1); }
  std::string shown() const {
    return (log().join(" | ") + " / boxes: " + boxTexts().join(" | ").toUtf8()).toStdString();
  }
  bool toldLeftOut() const { return boxTexts().contains(printers::PrinterWayBack::LeftOutText()); }

  std::unique_ptr<service::Thread_XCOM> e;
};

// Sets `closing` at the printer once it has taken `line`, from a thread of
// its own while the job runs on the test thread. A `line` already in the
// printer's log counts as taken.
class CloseAfterLine {
 public:
  CloseAfterLine(printersim::PrinterSim& sim, QByteArray line, printersim::Closing closing,
                 QList<QByteArray> lines)
      : thread_([&sim, line, closing, lines, this] {
          while (!done_ && !sim.commandLog().contains(line)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          if (!done_) sim.setClosing(closing, lines);
        }) {}
  ~CloseAfterLine() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace

// A firmware met in the field works on one command at a time over all its
// connections, answers "RESET 0" before it restarts, and drops a connection
// whose answer it cannot write, restart included. It stores for twice and
// more the time the write waits for the store (6 to 8 s against 3 s): the
// restart goes alone on its connection, which is kept until the printer
// answers it once the store is done, and the printer restarts.
class SlowStoreFirmware : public EngineWayBack, public ::testing::WithParamInterface<ConnectionKind> {};

TEST_P(SlowStoreFirmware, TheRestartAfterAStoreAnsweredLateRestartsThePrinter) {
  sim.setFirmware(printersim::Firmware::OneCommandAtATime);
  startOn(GetParam());
  for (const int storeMs : {6 * kTimeoutMs, 7 * kTimeoutMs, 8 * kTimeoutMs}) {
    SCOPED_TRACE(storeMs);
    state.edit([](auto& v) { v.state = 60; });
    const int resets = pages.get().resets;
    writeControlPanel(storeMs);
    EXPECT_TRUE(testsupport::waitUntil([&] { return pages.get().resets > resets; }, 5000)) << shown();
    EXPECT_EQ(pages.get().resets, resets + 1) << shown();
    EXPECT_EQ(afterStore(), QList<QByteArray>{"RESET 0"}) << shown();
    EXPECT_TRUE(testsupport::waitUntil([&] { return state.get().state == 60; }, 5000)) << shown();
    EXPECT_FALSE(toldLeftOut()) << shown();
    // The restart ended the printer's connections.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.servingCount() == 0; }, 5000));
    sim.clearFaults();
    connect();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SlowStoreFirmware, ::testing::Values(ConnectionKind::AtOnce, ConnectionKind::QueuesSecond),
                         testsupport::ConnectionKindTestName());

// A printer that answers a state query and then closes its connection, once
// it stores: the way back after a store answered late either reaches the
// printer with its restart, or tells the user that the printer may wait in
// its PC state; it never counts as done a restart the printer did not get.
TEST_F(EngineWayBack, ARestartToAPrinterThatClosesAfterAQueryArrivesOrIsToldLeftOut) {
  startOn(ConnectionKind::AtOnce);
  for (const int storeMs : {9 * kTimeoutMs / 2, 7 * kTimeoutMs}) {
    SCOPED_TRACE(storeMs);
    state.edit([](auto& v) { v.state = 60; });
    sim.setClosing(printersim::Closing::Stays);
    const int resets = pages.get().resets;
    // The store of the round before must not set the printer closing before
    // this round's job has begun.
    sim.clearLog();
    {
      const CloseAfterLine closes(sim, "KONFIG/M 0", printersim::Closing::AnswersThenCloses, {"STATUS 0"});
      writeControlPanel(storeMs);
      // Whatever the way back did has reached the printer by then.
      testsupport::waitUntil([&] { return pages.get().resets > resets; }, 3000);
    }
    EXPECT_LE(pages.get().resets, resets + 1) << shown();
    if (pages.get().resets == resets) EXPECT_TRUE(toldLeftOut()) << shown();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.servingCount() == 0; }, 5000));
    sim.clearFaults();
    if (LinkKind.load() != 1) connect();
  }
}

// A printer that closes a second connection while it is busy, storing for
// 10 to 12 s against the write's 3 s; or one behind a relay whose printer
// side went away once it had the store. The restart reaches the printer
// once it is free, or the user is told that it may wait in its PC state.
// The busy printer closes a new connection once the PC has written on it,
// so that the restart always goes out before the close: a restart written
// on a connection that the printer then closes unread is not given.
class BusyLongOrCutOff : public EngineWayBack, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    EngineWayBack::TearDown();
    relay.stop();
  }
  printersim::SimForwarder relay;
};

TEST_P(BusyLongOrCutOff, ARestartReachesThePrinterOrIsToldLeftOut) {
  const bool behindRelay = GetParam();
  if (behindRelay) {
    startOn(ConnectionKind::AtOnce, &relay);
  } else {
    sim.setClosesSecondOnItsLine(true);
    startOn(ConnectionKind::ClosesSecond);
  }
  const int storeMs = 11 * kTimeoutMs;
  std::atomic<bool> done{false};
  std::thread away;
  if (behindRelay)
    away = std::thread([&] {
      while (!done && !sim.commandLog().contains("KONFIG/M 0")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!done) sim.goAway(printersim::Away::Refuses);
    });
  writeControlPanel(storeMs);
  done = true;
  if (away.joinable()) away.join();
  // Once the printer would be free again.
  testsupport::waitUntil([&] { return pages.get().resets > 0; }, storeMs + 2000);
  EXPECT_LE(pages.get().resets, 1) << shown();
  if (pages.get().resets == 0) {
    EXPECT_TRUE(toldLeftOut()) << shown();
  } else {
    EXPECT_TRUE(testsupport::waitUntil([&] { return state.get().state == 60; }, 5000)) << shown();
  }
}

INSTANTIATE_TEST_SUITE_P(Printers, BusyLongOrCutOff, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BehindARelayGone" : "ClosesSecondBusy"; });

// An ordinary printer that restarts on "RESET 0" and is silent for a while
// meanwhile, while the service page polls it: off the network, or taking
// connections and answering nothing, the restart's own line cut or kept. The
// control panel's OK with no change, and the page's reads after the
// restart, send nothing but their own commands (no state query of the
// link's own), once the printer answers again.
// Off the network, the printer answers the restart and goes dark without
// ending the connection, refusing calls for twice the exchange's time-out T:
// the page's first read falls in that silence on the connection kept, is
// not answered, and the next read's new connection is taken as soon as the
// printer is back, while a reply owed on the one before could still come.
struct RestartSilence {
  const char* name;
  // T: the time-out of the page's reads.
  std::function<void(printersim::PrinterSim&, printersim::SimServiceCommands&, int T)> make;
  friend void PrintTo(const RestartSilence& r, std::ostream* os) { *os << r.name; }
};

class ReadsAfterARestart : public EngineWayBack, public ::testing::WithParamInterface<RestartSilence> {};

TEST_P(ReadsAfterARestart, SendOnlyTheirOwnCommands) {
  GetParam().make(sim, pages, timings.exchangeMs);
  testsupport::takeConnectionsAs(sim, ConnectionKind::AtOnce);
  startPrinter(Line::Tcp);
  FormServiceEthernet().setDataReadTimeoutMs(30000);
  auto* engine = startEngine();
  ASSERT_TRUE(passes(2));
  // As shown: a write with no change.
  ASSERT_EQ(pages.live("MMI"), "2");
  ui.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2);
  sim.clearLog();
  engine->JobCode = 70;
  ASSERT_TRUE(pumpUntil([&] { return count("RESET 0") == 1; }, 10000)) << shown();
  // Answering again, and read again.
  ASSERT_TRUE(pumpUntil([&] { return !sim.away() && !sim.silent(); }, 10000));
  const int logged = log().size();
  ASSERT_TRUE(pumpUntil([&] { return log().size() > logged + 8; }, 15000)) << shown();
  const QList<QByteArray> after = from("RESET 0").mid(1);
  EXPECT_FALSE(after.contains("STATUS 0")) << shown();
  EXPECT_EQ(count("RESET 0"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    EngineWayBack, ReadsAfterARestart,
    ::testing::Values(
        RestartSilence{"OffTheNetwork",
                       [](printersim::PrinterSim& sim, printersim::SimServiceCommands& pages, int T) {
                         sim.setRestartSilence(2 * T, printersim::Away::Refuses, false);
                         pages.edit([](auto& v) { v.resetCutsLine = false; });
                       }},
        RestartSilence{"SilentOnItsConnections",
                       [](printersim::PrinterSim& sim, printersim::SimServiceCommands&, int) { sim.silentFrom("RESET 0", 2500); }},
        RestartSilence{"SilentWithTheRestartsLineKept",
                       [](printersim::PrinterSim& sim, printersim::SimServiceCommands& pages, int) {
                         sim.silentFrom("RESET 0", 2500);
                         pages.edit([](auto& v) { v.resetCutsLine = false; });
                       }}),
    [](const auto& info) { return std::string(info.param.name); });
