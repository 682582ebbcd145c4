/*
 * Runs the save machine on Timer_Speichern and the open machine on Timer_Oeffnen against a
 * simulated printer. A test fills the group fields, marks slots, calls StartSave or StartOpen and
 * pumps the event loop until the timer is idle; then it compares the recorded state texts, the
 * closing beep and the threads that are left. The onState callback lets a test look at or change
 * things in the middle of a run. The recorder, the unlock count and the simulator log add up over
 * a test, so a test with several runs resets what it checks again.
 */
#include "ReadBackFixture.h"
#include "common/Pump.h"

#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

using Fill = std::function<void(TFrame_Drucktext&)>;
using platform::BeepKind;

// Two network printers in slots 2 and 5, both answered by the one simulated
// printer, and the two machines run by their timers to the end.
class Sequencing : public readbacktest::ReadBackTest {
 protected:
  void SetUp() override {
    startPrinter(false);
    t.present(5, "LAN1", "127.0.0.1", sim.tcpPort());
    // The whole record is copied, so both slots reach the simulator at the same address and port.
    // Marked is cleared afterwards, so slot 5 takes part only once a test marks it.
    t.Printers[5] = t.Printers[slot];
    t.Printers[5].Marked = 0;
    // The current printer is read when the factory runs, not here, so the thread gets the slot
    // being served at that moment. The short pauses keep the runs quick.
    t.SetThreadFactory(WorkerThreadKind::Download, [this] {
      auto* th = new Thread_DownloadDT(t, t.GetCurrentPrinter());
      th->StatusPauseMs = 5;
      return th;
    });
    t.SetThreadFactory(WorkerThreadKind::Restore, [this] {
      auto* th = new Thread_DownloadRestore(t);
      th->StatusPauseMs = 5;
      th->ConnectPauseMs = 1;
      return th;
    });
  }
  // Takes the printer lock because tests also call this from onState while a run is under way.
  void mark(int s, bool on = true) {
    PrinterLockGuard lock(t);
    t.Printers[s].Marked = on ? 1 : 0;
  }
  QString field(int s, int id) {
    PrinterLockGuard lock(t);
    return *t.Printers[s].Field(id);
  }
  // Runs the event loop until the machine of the timer is idle again.
  bool runToEnd(QTimer* timer, int timeoutMs = 60000) {
    // Both conditions are needed: a stopped timer with a tag other than 0 is still inside a run.
    return testsupport::pumpUntil(
        [timer] { return !timer->isActive() && TFrame_DruckerCore::TimerTag(timer) == 0; }, timeoutMs);
  }
  // The states one tick after another, when the machine is stepped by hand.
  std::vector<int> stepByHand(QTimer* timer, void (TFrame_DruckerCore::*tick)(QObject*)) {
    // The list starts with the state before the first tick, so three ticks give four entries, such
    // as 10, 20, 40, 0. The limit of ten ticks makes a machine that never reaches 0 fail the
    // comparison instead of hanging the test.
    std::vector<int> tags{TFrame_DruckerCore::TimerTag(timer)};
    for (int i = 0; i < 10 && tags.back() != 0; ++i) {
      (t.*tick)(timer);
      tags.push_back(TFrame_DruckerCore::TimerTag(timer));
    }
    return tags;
  }
  // Checks that the two idle threads exist again, both workers are gone and the connection is
  // released. The unlock count must be exactly 1, so a second run in the same test has to set it
  // back to 0 first.
  void expectIdleAgain() {
    EXPECT_NE(t.ThreadOf(WorkerThreadKind::Address), nullptr);
    EXPECT_NE(t.ThreadOf(WorkerThreadKind::Status), nullptr);
    EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Download), nullptr);
    EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Restore), nullptr);
    EXPECT_EQ(t.GetConnectedPrinter(), -1);
    EXPECT_EQ(LinkKind.load(), -1);
    EXPECT_FALSE(t.heartbeat);
    EXPECT_FALSE(t.busy);
    EXPECT_EQ(t.unlocks, 1);
    EXPECT_EQ(t.fatal, 0);
  }
  // Checks all slots, not just the served ones. The mark handler differs by machine: Multi after
  // saving, Single after opening.
  void expectRowsRestored(int markHandler) {
    for (int i = 0; i < kPrinterSlots; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(t.Rows[i].CheckEnabled);
      EXPECT_EQ(t.Rows[i].MarkHandler, markHandler);
      EXPECT_TRUE(t.Rows[i].RemoteMenuHandler);
      EXPECT_TRUE(t.Rows[i].GroupTargetMenuHandler);
      EXPECT_TRUE(t.Rows[i].ButtonsEnabled);
    }
  }
  // Comparing with a list of one element also proves that a run beeps once, however many printers
  // it served.
  std::vector<BeepKind> beep(BeepKind k) const { return {k}; }

  platform::ScopedMessageRecorder recorder;
};

TEST_F(Sequencing, WithoutAMarkedPrinterBothMachinesEndAtOnceWithTheInformationBeep) {
  t.SetCurrentPrinter(7);
  // The tag is set by hand and the timer is not started, so the ticks come from stepByHand alone.
  TFrame_DruckerCore::SetTimerTag(t.Timer_Speichern, 10);
  EXPECT_EQ(stepByHand(t.Timer_Speichern, &TFrame_DruckerCore::Timer_SpeichernTimer), (std::vector<int>{10, 20, 40, 0}));
  EXPECT_FALSE(t.Timer_Speichern->isActive());
  EXPECT_EQ(recorder.beeps(), beep(BeepKind::Information));
  EXPECT_EQ(t.GetCurrentPrinter(), 7) << "the download gives the current printer back";
  expectIdleAgain();
  expectRowsRestored(RowMarkHandler::Multi);

  recorder.clear();
  TFrame_DruckerCore::SetTimerTag(t.Timer_Oeffnen, 10);
  EXPECT_EQ(stepByHand(t.Timer_Oeffnen, &TFrame_DruckerCore::Timer_OeffnenTimer), (std::vector<int>{10, 11, 40, 0}));
  EXPECT_EQ(recorder.beeps(), beep(BeepKind::Information));
  expectRowsRestored(RowMarkHandler::Single);
  // With nothing marked, no slot may receive a state text.
  EXPECT_EQ(t.openStates.size(), 0u);
}

TEST_F(Sequencing, AStateOutsideTheTableEndsTheRunWithTheErrorBeep) {
  for (QTimer* timer : {t.Timer_Speichern, t.Timer_Oeffnen}) {
    recorder.clear();
    t.unlocks = 0;
    // 77 is no state of either machine. The run must still go through the full clean-up, which
    // expectIdleAgain checks.
    TFrame_DruckerCore::SetTimerTag(timer, 77);
    timer->start();
    ASSERT_TRUE(runToEnd(timer, 5000));
    EXPECT_EQ(recorder.beeps(), beep(BeepKind::Error));
    expectIdleAgain();
  }
}

TEST_F(Sequencing, AMissingTargetIsSkippedAndTheNextPrinterIsWritten) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  t.SetPrinterField(slot, PrinterFieldId::GroupTarget, dir.filePath("fehlt.gw5"));
  // Old values are planted here so that the checks below can tell an untouched field from a
  // rewritten one.
  t.SetPrinterField(slot, PrinterFieldId::GroupActual, "alt.gw5");
  t.SetPrinterField(5, PrinterFieldId::GroupTarget, group);
  t.SetPrinterField(slot, PrinterFieldId::SaveStateText, "OK");
  mark(slot);
  mark(5);
  t.SetCurrentPrinter(9);
  // Without this flag the expectations in the callback would be skipped silently if the state text
  // never came.
  bool checked = false;
  t.onState = [&](int s, const QString& text) {
    if (s != 5 || text != "SPEICHERN 0%") return;
    checked = true;
    // One printer activity at a time: the idle threads are stopped, and the
    // rows up to the one being served take no clicks.
    EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Address), nullptr);
    EXPECT_EQ(t.ThreadOf(WorkerThreadKind::Status), nullptr);
    EXPECT_FALSE(t.Rows[2].CheckEnabled);
    EXPECT_FALSE(t.Rows[5].CheckEnabled);
    EXPECT_TRUE(t.Rows[9].CheckEnabled);
    // The buttons are off even in row 9, which lies beyond the served slot and still has its check
    // box enabled.
    EXPECT_FALSE(t.Rows[9].ButtonsEnabled);
    EXPECT_TRUE(t.heartbeat);
    EXPECT_TRUE(t.busy);
  };
  t.StartSave();
  // Checked before the event loop runs, so the lock must already be taken inside StartSave.
  EXPECT_EQ(t.locks, 1);
  ASSERT_TRUE(runToEnd(t.Timer_Speichern));
  EXPECT_TRUE(checked);
  // The exact list has no VERBINDEN in it: the missing file is noticed before a connection is
  // tried.
  EXPECT_EQ(t.states(slot, true), (QStringList{"OK", "", "FEHLER DATEN"})) << "emptied by the start";
  EXPECT_EQ(field(slot, PrinterFieldId::GroupActual), "alt.gw5");
  const QStringList five = t.states(5, true);
  ASSERT_GE(five.size(), 3);
  EXPECT_EQ(five[0], "VERBINDEN");
  EXPECT_EQ(five[1], "SPEICHERN 0%");
  EXPECT_EQ(five.last(), "OK");
  EXPECT_EQ(field(5, PrinterFieldId::GroupActual), "Gruppe.gw5");
  // The result is 1 from slot 5, yet the beep below is the error one: a single failed printer
  // decides the beep even when a later one succeeds.
  EXPECT_EQ(t.SaveResult.load(), 1);
  EXPECT_EQ(sim.file("BACKUP0\\GROUP.ZIP").value_or(""), testsupport::readFile(group));
  EXPECT_EQ(recorder.beeps(), beep(BeepKind::Error));
  EXPECT_EQ(t.GetCurrentPrinter(), 9);
  expectIdleAgain();
  expectRowsRestored(RowMarkHandler::Multi);
}

TEST_F(Sequencing, AFailedConnectionOrDownloadDoesNotStopTheRun) {
  const QString group = writeGroup(0, {Fill(oneText)});
  for (int s : {slot, 5, 8}) {
    if (s == 8) {
      t.present(8, "LAN1", "127.0.0.1", sim.tcpPort());
      t.Printers[8] = t.Printers[5];
    }
    t.SetPrinterField(s, PrinterFieldId::GroupTarget, group);
    t.SetPrinterField(s, PrinterFieldId::GroupActual, "alt.gw5");
    mark(s);
  }
  // Slots 5 and 8 have their own copies of the record and keep the working port.
  t.Printers[slot].Port = refusedPort();
  // The second printer's download fails: the group does not fit its machine.
  int runs = 0;
  // Counts the connection attempts: the first is slot 2 and is refused, the second is slot 5 and
  // meets the changed machine value, the third is slot 8. All share one simulator, so the value
  // must be put back before slot 8 is served.
  t.onState = [&](int, const QString& text) {
    if (text == "VERBINDEN" && ++runs == 2)
      printer.edit([](printersim::SimDownloadCommands::Values& v) { v.machine = "6 0"; });
    if (text == "VERBINDEN" && runs == 3)
      printer.edit([](printersim::SimDownloadCommands::Values& v) { v.machine = "0 1"; });
  };
  t.StartSave();
  ASSERT_TRUE(runToEnd(t.Timer_Speichern));
  EXPECT_EQ(t.states(slot, true).last(), "FEHLER VERBINDEN");
  EXPECT_EQ(field(slot, PrinterFieldId::GroupActual), "alt.gw5") << "nothing ran for it";
  EXPECT_EQ(t.states(5, true).last(), "FEHLER DRUCKER TYP");
  // Unlike the refused connection, a download that got through to the printer and then failed
  // replaces the old group name with a dash.
  EXPECT_EQ(field(5, PrinterFieldId::GroupActual), "-");
  EXPECT_EQ(t.states(8, true).last(), "OK");
  EXPECT_EQ(field(8, PrinterFieldId::GroupActual), "Gruppe.gw5");
  EXPECT_EQ(recorder.beeps(), beep(BeepKind::Error));
  expectIdleAgain();
}

TEST_F(Sequencing, APrinterMarkedDuringTheRunIsServedWhenTheMachineGetsThere) {
  const QString group = writeGroup(0, {Fill(oneText)});
  t.SetPrinterField(slot, PrinterFieldId::GroupTarget, group);
  t.SetPrinterField(5, PrinterFieldId::GroupTarget, group);
  mark(slot);
  t.onState = [&](int s, const QString& text) {
    // Slot 5 is marked while slot 2 is being written, so the machine must look at the mark when it
    // reaches the slot and not collect the marks at the start.
    if (s == slot && text == "SPEICHERN 0%") mark(5);
  };
  t.StartSave();
  ASSERT_TRUE(runToEnd(t.Timer_Speichern));
  EXPECT_EQ(t.states(slot, true).last(), "OK");
  EXPECT_EQ(t.states(5, true).last(), "OK");
  EXPECT_EQ(recorder.beeps(), beep(BeepKind::Information));
}

TEST_F(Sequencing, APrinterThatACounterOwnsIsNeitherWrittenNorRead) {
  const QString group = writeGroup(0, {Fill(oneText)});
  t.SetPrinterField(slot, PrinterFieldId::GroupTarget, group);
  struct Case {
    const char* what;
    std::uint32_t owner;
    int counter, counterState;
    QString state;
  };
  // Counter numbers start at 1 and the state array at 0, so counter 3 has its state in
  // CounterState[2]. With state 2 the text names counter 3; with state 0 it ends in a question
  // mark. A foreign owner gives EXT PC.
  const std::vector<Case> cases = {
      {"a running counter of this PC", t.PcIdentity, 3, 2, "FEHLER ZAEHLER 3"},
      {"this PC's object, no counter of this PC", t.PcIdentity, 3, 0, "FEHLER ZAEHLER ?"},
      {"another PC's object", t.PcIdentity + 1, 0, 0, "FEHLER ZAEHLER EXT PC"},
  };
  // Marked once for all six runs, so the mark has to survive a run.
  mark(slot);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.Counters.ObjectOwner[slot] = c.owner;
    t.Counters.PrinterCounter[slot] = c.counter;
    t.Counters.CounterState[2] = c.counterState;
    for (bool save : {true, false}) {
      recorder.clear();
      // Emptied before the start, so that the log check below covers this run alone.
      sim.clearLog();
      t.unlocks = 0;
      save ? t.StartSave() : t.StartOpen();
      ASSERT_TRUE(runToEnd(save ? t.Timer_Speichern : t.Timer_Oeffnen));
      EXPECT_EQ(field(slot, save ? PrinterFieldId::SaveStateText : PrinterFieldId::OpenStateText), c.state);
      EXPECT_TRUE(log().isEmpty()) << "no word to the printer";
      EXPECT_EQ(recorder.beeps(), beep(BeepKind::Error));
      expectIdleAgain();
    }
  }
  EXPECT_EQ(t.groupsClosed, 0) << "the open group stays open";
}

TEST_F(Sequencing, APrinterThreadThatWillNotStopEndsTheRun) {
  const QString group = writeGroup(0, {Fill(oneText)});
  t.SetPrinterField(slot, PrinterFieldId::GroupTarget, group);
  mark(slot);
  // A short limit, because the run has to wait it out in full for the held thread.
  t.ThreadStopTimeoutMs = 100;
  t.holdIdle = true;
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  t.StartSave();
  ASSERT_TRUE(runToEnd(t.Timer_Speichern));
  EXPECT_EQ(t.states(slot, true).last(), "FEHLER");
  EXPECT_TRUE(log().isEmpty());
  EXPECT_EQ(recorder.beeps(), beep(BeepKind::Error));
  // This is why expectIdleAgain is not used here: it demands a fatal count of 0.
  EXPECT_EQ(t.fatal, 1) << "the poller cannot be started again while the old one runs";
  t.holdIdle = false;
}

TEST_F(Sequencing, DownloadThenReadBackThroughBothMachines) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  t.SetPrinterField(5, PrinterFieldId::GroupTarget, group);
  mark(5);
  t.StartSave();
  ASSERT_TRUE(runToEnd(t.Timer_Speichern));
  ASSERT_EQ(t.states(5, true).last(), "OK");

  recorder.clear();
  // The save above has already unlocked once, and expectIdleAgain at the end counts the read-back
  // alone.
  t.unlocks = 0;
  t.SetCurrentPrinter(9);
  t.StartOpen();
  ASSERT_TRUE(runToEnd(t.Timer_Oeffnen));
  const QStringList states = t.states(5, false);
  ASSERT_GE(states.size(), 3);
  EXPECT_EQ(states.first(), "VERBINDEN");
  EXPECT_EQ(states.last(), "OK");
  EXPECT_EQ(t.OpenResult.load(), 1);
  EXPECT_EQ(t.opened, QStringList{restore() + "Gruppe.gw5"});
  // Compares the restored text with the source file byte for byte, so the content has survived the
  // way to the printer and back.
  EXPECT_EQ(testsupport::readFile(restore() + "T2.w56"), testsupport::readFile(dir.filePath("T2.w56")));
  EXPECT_EQ(recorder.beeps(), beep(BeepKind::Information));
  // Slot 9 was current before the start; saving would have given it back, opening does not.
  EXPECT_EQ(t.GetCurrentPrinter(), 5) << "the read-back printer stays current";
  expectIdleAgain();
  expectRowsRestored(RowMarkHandler::Single);
}

TEST_F(Sequencing, AReadBackThatCannotConnectEndsWithTheErrorBeep) {
  t.Printers[5].Port = refusedPort();
  mark(5);
  t.StartOpen();
  ASSERT_TRUE(runToEnd(t.Timer_Oeffnen));
  EXPECT_EQ(t.states(5, false).last(), "FEHLER VERBINDEN");
  EXPECT_EQ(t.OpenResult.load(), -1);
  // The open group is closed although the connection fails, whereas a printer refused because of a
  // counter leaves it open.
  EXPECT_EQ(t.groupsClosed, 1);
  EXPECT_TRUE(t.opened.isEmpty());
  EXPECT_EQ(recorder.beeps(), beep(BeepKind::Error));
  expectIdleAgain();
}

}  // namespace
