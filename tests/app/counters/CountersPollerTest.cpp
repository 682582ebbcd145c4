// The counters driving a simulated printer through the status poller over
// loopback: start, target, target reached, stop; a printer that refuses the
// counter object or falls silent.
#include "CounterFixture.h"
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_StatusDrucker.h"
#include "printers/UnitServiceEthernet.h"

#include <QElapsedTimer>

using namespace countertest;
using printersim::SimPrinterState;

namespace {

// Member order matters: z, w and poller are built on t and state on sim, so t and sim have to be
// declared before them. The tests read one set of shared words, w, which the counter frame and the
// poller both work on.
class CountersPollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinkLockCreate();
    LinkKind = -1;
    // The timeout sits in a form shared beyond this fixture, so TearDown puts 30000 back. At 400
    // ms a printer that does not answer costs a pass little time.
    FormServiceEthernet().setDataReadTimeoutMs(400);
    ASSERT_TRUE(sim.startTcp());
    sim.setCliLevel(3);
    state.edit([](SimPrinterState::Values& v) {
      v.word = platform::Settings::instance().serviceWord().toLatin1();
      v.state = 70;
      v.enable = 1;
    });
    t.PcIdentity = kMe;
    t.present(2, "LAN1", "127.0.0.1", sim.tcpPort());
    t.Printers[2].Address = "127.0.0.1";
    w.UpdateTotals = [this] { z.UpdateTotals(); };
    w.RefreshCounters = [this] { z.RefreshCounters(); };
    // Printers name their counter starting at 1, while the counter arrays start at 0: the 1 here
    // ties printer 2 to CounterOn[0], CounterState[0] and CounterTarget[0].
    w.PrinterCounter[2] = 1;
    z.CounterTarget[0] = 5;
  }
  void TearDown() override {
    t.DisconnectPrinter();
    sim.stop();
    FormServiceEthernet().setDataReadTimeoutMs(30000);
  }
  QList<QByteArray> pass() {
    // The simulator's log keeps growing, so its length is noted first and only the commands of
    // this one pass are returned.
    const int from = sim.commandLog().size();
    poller.RunPass();
    return sim.commandLog().mid(from);
  }
  QByteArray me() const { return QByteArray::number(kMe); }

  testsupport::ScopedDataRoot root;
  TestTable t;
  TFrame_ZaehlerCore z{t};
  ZaehlerWords& w = t.Counters;
  printersim::PrinterSim sim;
  SimPrinterState state{sim};
  Thread_StatusDrucker poller{t};
};

// The state is followed one pass at a time: 1 once the start is sent, 2 while running, 3 once the
// target is reached, 0 after the stop. An extra or missing pass() shifts the later expectations.
TEST_F(CountersPollerTest, CounterRunsToItsTargetAndStopsThePrinterObjectWhenSwitchedOff) {
  z.CounterOn[0] = 1;
  EXPECT_TRUE(pass().contains("COUNTER.OBJEKT 0 1 0 1 0 " + me()));
  EXPECT_EQ(w.CounterState[0].load(), 1);
  EXPECT_EQ(state.get().objectOwner, kMe);

  const QList<QByteArray> running = pass();
  EXPECT_EQ(w.CounterState[0].load(), 2);
  EXPECT_TRUE(running.contains("COUNTER.OBJEKT " + me() + " 1 5")) << "the whole target in Schnell";
  EXPECT_EQ(state.get().objectTarget, 5);

  state.edit([](SimPrinterState::Values& v) { v.objectPrinted = 3; });
  pass();
  EXPECT_EQ(w.PrinterCount[0][2].load(), 3);
  state.edit([](SimPrinterState::Values& v) { v.objectPrinted = 5; });
  pass();
  // The total of 5 meets the target of 5, which turns CounterOn from 1 to 2. The next pass reacts
  // to that 2 by sending the object a target of 0.
  z.UpdateTotals();
  EXPECT_EQ(z.CounterTotal[0].load(), 5);
  EXPECT_EQ(z.CounterOn[0].load(), 2);
  const QList<QByteArray> reached = pass();
  EXPECT_EQ(w.CounterState[0].load(), 3);
  EXPECT_TRUE(reached.contains("COUNTER.OBJEKT " + me() + " 1 0"));

  // Stopping takes two passes. The first disables the printer and gives up the object (owner 0),
  // yet the counter still counts as running; the second brings the state to 0.
  z.CounterOn[0] = 0;
  const QList<QByteArray> stopping = pass();
  EXPECT_TRUE(stopping.contains("ENABLE 0"));
  EXPECT_TRUE(stopping.contains("COUNTER.OBJEKT " + me() + " 0 0 1 0 0"));
  EXPECT_EQ(state.get().objectOwner, 0u);
  EXPECT_EQ(z.CountRunningCounters(), 1);
  pass();
  EXPECT_EQ(w.CounterState[0].load(), 0);
  EXPECT_EQ(z.CountRunningCounters(), 0);
}

TEST_F(CountersPollerTest, TotalsStepRunsOnlyWhenACountChangedAndShowsItInTheSamePass) {
  int totalsSteps = 0;
  // Replaces the fixture's hook by one that counts its calls. It refers to a local variable, so no
  // pass may run after the test body ends.
  w.UpdateTotals = [this, &totalsSteps] {
    ++totalsSteps;
    z.UpdateTotals();
  };
  w.TotalsChanged = [this] { return z.TotalsChanged(); };
  z.CounterOn[0] = 1;
  pass();
  pass();
  ASSERT_EQ(w.CounterState[0].load(), 2);
  // Taken once the counter has settled in state 2, so the steps of the start-up passes do not
  // enter the comparison.
  const int before = totalsSteps;
  pass();
  EXPECT_EQ(totalsSteps, before) << "no count changed: no wait for the GUI";

  state.edit([](SimPrinterState::Values& v) { v.objectPrinted = 3; });
  pass();
  EXPECT_EQ(totalsSteps, before + 1);
  EXPECT_EQ(z.CounterTotal[0].load(), 3) << "the new count is in the total after the same pass";
}

TEST_F(CountersPollerTest, ExactModeGivesTheLastPrinterTheRemainder) {
  // The only printer is also the last one. With 97 of 100 printed its object target has to be 100,
  // the full count, not the 3 still to come.
  z.CounterMode[0] = 1;
  z.CounterTarget[0] = 100;
  z.CounterOn[0] = 1;
  pass();
  pass();
  ASSERT_EQ(w.CounterState[0].load(), 2);
  state.edit([](SimPrinterState::Values& v) { v.objectPrinted = 97; });
  pass();
  pass();
  EXPECT_EQ(w.ObjectTarget[2].load(), 100);
  EXPECT_EQ(state.get().objectTarget, 100);
}

TEST_F(CountersPollerTest, PrinterThatRefusesTheObjectHoldsTheStartUntilSwitchedOff) {
  state.edit([](SimPrinterState::Values& v) { v.hasCounterObject = false; });
  z.CounterOn[0] = 1;
  // Three passes show that the start is held: an accepted object would have reached state 2 in the
  // second.
  for (int i = 0; i < 3; ++i) pass();
  EXPECT_EQ(w.CounterState[0].load(), 1);
  EXPECT_EQ(t.Printers[2].StateText.left(7), "Drucken");
  EXPECT_EQ(z.CountRunningCounters(), 1);

  z.CounterOn[0] = 0;
  pass();
  pass();
  EXPECT_EQ(w.CounterState[0].load(), 0) << "switched off, the counter must not stay busy";
  EXPECT_EQ(z.CountRunningCounters(), 0);
}

TEST_F(CountersPollerTest, SilentPrinterEndsEachPassInBoundedTimeAndShowsItsState) {
  z.CounterOn[0] = 1;
  pass();
  pass();
  ASSERT_EQ(w.CounterState[0].load(), 2);
  printersim::Fault silent;
  silent.point = "COUNTER.OBJEKT";
  silent.action = printersim::FaultAction::Silence;
  // The silence has to last beyond one pass, because the switch-off below is tried against the
  // same mute printer.
  silent.count = -1;
  sim.addFault(silent);
  QElapsedTimer clock;
  clock.start();
  pass();
  // The limit lies well above the 400 ms read timeout and below the usual 30000 ms, so one wait of
  // the usual length would already fail here.
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_EQ(w.CounterState[0].load(), 2) << "a missing reply changes nothing";

  // Switched off, the silent printer's object still counts as running.
  z.CounterOn[0] = 0;
  clock.restart();
  pass();
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_EQ(w.CounterState[0].load(), 4);
  EXPECT_EQ(z.CountRunningCounters(), 1);

  // A refused connection shows as busy; nothing changes.
  sim.stop();
  pass();
  EXPECT_TRUE(t.Printers[2].StateText.startsWith("Besetzt"));
  EXPECT_EQ(w.CounterState[0].load(), 4);

  // A printer without address is unreachable: its object is released and
  // the counter can end.
  t.Printers[2].Address.clear();
  // This pass clears the owner, and the next one can then take the counter from state 4 to 0.
  pass();
  EXPECT_TRUE(t.Printers[2].StateText.startsWith("Ausgeschaltet"));
  EXPECT_EQ(w.ObjectOwner[2].load(), 0u);
  pass();
  EXPECT_EQ(w.CounterState[0].load(), 0);
  EXPECT_EQ(z.CountRunningCounters(), 0);
}

TEST_F(CountersPollerTest, RemoteRequestFromTheCountersReachesThePrinter) {
  state.edit([](SimPrinterState::Values& v) { v.state = 70; });
  z.RequestRemote(2, 2, 0);
  EXPECT_TRUE(pass().contains("ENABLE 0"));
  EXPECT_EQ(w.RemoteRequest[2].load(), 0);
  z.RequestRemote(2, 3, 1);
  pass();
  // All 30 slots are checked, so a request left over under another printer's index would show too.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(w.RemoteRequest[i].load(), 0) << "slot " << i;
}

}  // namespace
