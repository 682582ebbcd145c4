// The status poll of a printer whose file store is slow to start a file: it
// answers every command at once, but the size of its group file comes one
// to three seconds after the fetch asked for it, on every visit.
#include "common/MgmtFixture.h"
#include "common/PrinterConnectionKinds.h"
#include "common/TempDir.h"
#include "common/WaitUntil.h"
#include "PrinterSim.h"
#include "PrintingPrinter.h"
#include "SimPrinterState.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_StatusDrucker.h"
#include "printers/UnitServiceEthernet.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace slowstore {

using printersim::SimPrinterState;

// How late the group file's size comes, visit after visit: the first
// visits take the delays in order, every later one the last (none: at once).
struct Store {
  const char* name;
  std::vector<int> lateMs;
  int latest() const { return lateMs.empty() ? 0 : *std::max_element(lateMs.begin(), lateMs.end()); }
};

inline void PrintTo(const Store& store, std::ostream* os) { *os << store.name; }

const Store kStores[] = {
    {"Late1100", {1100}},
    {"Late3000", {3000}},
    {"Late1100To3000", {2000, 1100, 3000, 1500, 2600}},
};

// One network printer at state 70 with its switch on, in slot 7, taking
// connections as `kind`; the poll's passes run on the test thread, with the
// link's own time-outs (the network's read limit well above a transfer's).
class SlowStorePrinter {
  RealLinkTimeouts timeouts_{15000};

 public:
  explicit SlowStorePrinter(printersim::ConnectionKind kind, const Store& store = {"Prompt", {}}) : store_(store) {
    testsupport::takeConnectionsAs(sim, kind);
    LinkLockCreate();
    makePrintingPrinter(sim, state);
  }
  ~SlowStorePrinter() {
    t.DisconnectPrinter();
    sim.stop();
  }
  bool start() {
    if (!sim.startTcp()) return false;
    t.present(kSlot, "LAN1", "127.0.0.1", sim.tcpPort());
    PrinterLockGuard lock(t);
    t.Printers[kSlot].Address = "127.0.0.1";
    return true;
  }
  // One pass, its commands kept with the others'.
  void pass() {
    const std::vector<int>& late = store_.lateMs;
    if (!late.empty()) sim.setFileStartDelay(late[std::min<std::size_t>(fetches(), late.size() - 1)]);
    const int from = sim.commandLog().size();
    poller.Phase = 3;  // the pass shows no dots
    poller.RunPass();
    visits.push_back(sim.commandLog().mid(from));
    groups.push_back(t.Printers[kSlot].GroupActual);
  }
  int fetches() const {
    int n = 0;
    for (const QByteArray& line : sim.commandLog()) n += line.startsWith("UPLOADB ") ? 1 : 0;
    return n;
  }
  // The user picks `request` in the row's menu while the poll waits for the
  // group file's size, and the poll goes on meanwhile. How long `command`
  // then took to reach the printer, or -1 when it did not within boundMs.
  qint64 pickDuringFetch(std::int32_t request, const QByteArray& command, qint64 boundMs) {
    const int fetched = fetches();
    const int sent = sim.commandLog().count(command);
    std::atomic<bool> done{false};
    std::atomic<qint64> took{-1};
    std::thread user([&] {
      if (testsupport::waitUntil([&] { return fetches() > fetched; }, boundMs + 10000)) {
        t.Counters.AskRemote(kSlot, request);
        QElapsedTimer clock;
        clock.start();
        if (testsupport::waitUntil([&] { return sim.commandLog().count(command) > sent; }, boundMs))
          took = clock.elapsed();
      }
      done = true;
    });
    while (!done) pass();
    user.join();
    return took;
  }
  const struct_Verbindung& row() const { return t.Printers[kSlot]; }

  // Every state text the row has been shown with.
  class WatchedTable : public TestTable {
   public:
    void RowChanged(int slot) override {
      if (slot == kSlot) shown.push_back(Printers[slot].StateText);
    }
    std::vector<QString> shown;
  };

  static constexpr int kSlot = 7;
  testsupport::ScopedDataRoot root;
  WatchedTable t;
  printersim::PrinterSim sim;
  SimPrinterState state{sim};
  Thread_StatusDrucker poller{t};
  // Per pass: the commands it sent, and the group the row showed after it.
  std::vector<QList<QByteArray>> visits;
  std::vector<QString> groups;

 private:
  Store store_;
};

class PollerSlowStoreTest
    : public ::testing::TestWithParam<std::tuple<printersim::ConnectionKind, Store>> {};

// Stop, then "Drucken", each picked while the poll waits for the size:
// each reaches the printer in that visit, once its size has come; the row
// shows the printer as it is all along, never switched off; every visit
// reads the counter object and shows the group the printer holds.
TEST_P(PollerSlowStoreTest, SwitchesGoOutAndThePrinterIsShownAsItIs) {
  const auto& [kind, store] = GetParam();
  SlowStorePrinter p(kind, store);
  ASSERT_TRUE(p.start());
  // Within the visit of the pick: the rest of the size's delay and the
  // visit's few commands after it.
  const qint64 promptMs = store.latest() + 2500;

  const qint64 stopped = p.pickDuringFetch(2, "ENABLE 0", promptMs);
  EXPECT_GE(stopped, 0) << "ENABLE 0 did not reach the printer within " << promptMs << " ms";
  EXPECT_EQ(p.state.get().enable, 0);
  EXPECT_EQ(p.row().StateText, "Stop");

  const qint64 printing = p.pickDuringFetch(3, "ENABLE 1", promptMs);
  EXPECT_GE(printing, 0) << "ENABLE 1 did not reach the printer within " << promptMs << " ms";
  EXPECT_EQ(p.state.get().enable, 1);
  EXPECT_EQ(p.row().StateText, "Drucken");

  // Through every delay of the store, for the row and the group.
  const int delays = static_cast<int>(store.lateMs.size());
  for (int i = 0; i < 4 * delays + 4 && p.fetches() <= delays; ++i) p.pass();
  EXPECT_GT(p.fetches(), delays);

  EXPECT_EQ(p.sim.commandLog().count("ENABLE 0"), 1);
  EXPECT_EQ(p.sim.commandLog().count("ENABLE 1"), 1);
  const auto off = std::count_if(p.t.shown.begin(), p.t.shown.end(),
                                 [](const QString& text) { return text.startsWith("Ausgeschaltet"); });
  EXPECT_EQ(off, 0) << "of " << p.t.shown.size() << " state texts shown";
  for (std::size_t i = 0; i < p.visits.size(); ++i) {
    // A pass that found the printer busy with the connection before (one
    // that refuses a second) is no visit.
    if (!p.visits[i].contains("STATUS 0")) continue;
    SCOPED_TRACE("pass " + std::to_string(i + 1) + ": " + p.visits[i].join(' ').toStdString());
    EXPECT_TRUE(p.visits[i].contains("COUNTER.OBJEKT"));
    EXPECT_EQ(p.groups[i], "Sonntag.gw5");
  }
}

std::vector<std::tuple<printersim::ConnectionKind, Store>> cases() {
  std::vector<std::tuple<printersim::ConnectionKind, Store>> all;
  for (printersim::ConnectionKind kind : testsupport::kConnectionKinds)
    for (const Store& store : kStores) all.emplace_back(kind, store);
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    SlowStore, PollerSlowStoreTest, ::testing::ValuesIn(cases()),
    [](const ::testing::TestParamInfo<std::tuple<printersim::ConnectionKind, Store>>& info) {
      return std::string(printersim::connectionKindName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

// The size of the group file really lost (not sent at all), in the poll's
// first visit of the printer or in the first after one that found it
// silent: the poll waits for it no longer than for a transfer's reply, and
// the loss alone does not make the printer silent, as it answers the
// commands after it: the Stop asked before the visit goes out in it, the
// counter object is read, and the row shows the printer stopped, never
// switched off.
TEST(PollerLostFetchAloneTest, ALostSizeNeitherHoldsTheVisitLongNorShowsThePrinterOff) {
  for (const printersim::ConnectionKind kind :
       {printersim::ConnectionKind::AtOnce, printersim::ConnectionKind::QueuesSecond}) {
    for (const bool afterSilence : {false, true}) {
      SCOPED_TRACE(std::string(printersim::connectionKindName(kind)) +
                   (afterSilence ? ", after a silent visit" : ", the first visit"));
      SlowStorePrinter p(kind);
      ASSERT_TRUE(p.start());
      if (afterSilence) {
        p.sim.setSilent(true);
        p.pass();
        ASSERT_TRUE(p.row().StateText.startsWith("Ausgeschaltet")) << p.row().StateText.toStdString();
        p.sim.setSilent(false);
      }
      p.t.Counters.AskRemote(SlowStorePrinter::kSlot, 2);
      p.sim.dropNextReply("UPLOADB");
      p.t.shown.clear();
      QElapsedTimer clock;
      clock.start();
      p.pass();
      const qint64 ms = clock.elapsed();
      const QList<QByteArray>& sent = p.visits.back();
      SCOPED_TRACE(sent.join(' ').toStdString());
      EXPECT_LT(ms, LinkTiming().transferTimeoutMs + 2 * p.poller.CommandTimeoutMs + 1000);
      EXPECT_TRUE(sent.contains("COUNTER.OBJEKT"));
      EXPECT_EQ(sent.count("ENABLE 0"), 1);
      EXPECT_EQ(p.state.get().enable, 0);
      EXPECT_EQ(p.row().StateText, "Stop");
      for (const QString& text : p.t.shown) EXPECT_FALSE(text.startsWith("Ausgeschaltet")) << text.toStdString();
    }
  }
}

}  // namespace slowstore
