/*
 * Checks how the five counters start, run, stop, share out their targets and keep their settings
 * in a file. Most tests put states, owners and counts straight into the shared arrays, call one
 * step and read the arrays back. Printer assignments and method arguments name a counter by 1 to
 * 5, with 0 for none, while the arrays are indexed from 0, so counter 2 is found at index 1.
 * Totals come first: UpdateTotals decides from them whether a target is reached, and
 * RefreshCounters then moves the states and sets the targets of the printers.
 */
#include "CounterFixture.h"
#include "common/UnreadableFiles.h"
#include "platform/TextList.h"
#include "printers/Thread_StatusDrucker.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <thread>

using namespace countertest;

namespace {

// Runs one step of counter 2 for each row of a table. As the rows use them, the states are 0 idle,
// 1 start, 2 running, 3 target reached and 4 stopping; the on-state is 0 off, 1 on and 2 target
// reached.
TEST_F(CounterDataTest, CommandStateStepFollowsOnStateAndPrinterObjects) {
  struct Case {
    const char* what;
    int state, on;
    // An owner of 0 is an object that belongs to nobody, unlike kMe and kOtherPc.
    std::uint32_t owner, objectCount;
    int level;
    int expected;
  };
  // A start is held back only by a printer of level 3 that is not another PC's and has no object
  // yet. Stopping, in turn, waits only for objects owned by this PC.
  const std::vector<Case> cases = {
      {"idle, switched on", 0, 1, 0, 0, 3, 1},
      {"idle, target already reached", 0, 2, 0, 0, 3, 0},
      {"idle, off", 0, 0, 0, 0, 3, 0},
      {"start, own printer has no object yet", 1, 1, 0, 0, 3, 1},
      {"start, own printer runs its object", 1, 1, kMe, 1, 3, 2},
      {"start, printer of another PC does not hold it back", 1, 1, kOtherPc, 0, 3, 2},
      {"start, printer below level 3 does not hold it back", 1, 1, 0, 0, 2, 2},
      {"start, switched off before the objects run", 1, 0, 0, 0, 3, 4},
      {"running, still below target", 2, 1, kMe, 1, 3, 2},
      {"running, target reached", 2, 2, kMe, 1, 3, 3},
      {"running, switched off", 2, 0, kMe, 1, 3, 4},
      {"running, strange on-state stops", 2, 7, kMe, 1, 3, 4},
      {"target reached, raised again", 3, 1, kMe, 1, 3, 2},
      {"target reached, stays", 3, 2, kMe, 1, 3, 3},
      {"target reached, switched off", 3, 0, kMe, 1, 3, 4},
      {"stopping, own object still runs", 4, 0, kMe, 1, 3, 4},
      {"stopping, own object ended", 4, 0, kMe, 0, 3, 0},
      {"stopping, an unowned object does not count", 4, 0, 0, 1, 3, 0},
      {"stopping, another PC's object does not count", 4, 0, kOtherPc, 1, 3, 0},
  };
  putPrinter(t, 4);
  w.PrinterCounter[4] = 2;
  // Every row sets all five inputs again, the state included, so no row depends on the result of
  // the one before.
  for (const Case& c : cases) {
    w.CounterState[1] = c.state;
    z.CounterOn[1] = c.on;
    w.ObjectOwner[4] = c.owner;
    w.ObjectCount[4] = c.objectCount;
    t.Printers[4].CliLevel = c.level;
    z.StepCounterState(2);
    EXPECT_EQ(w.CounterState[1].load(), c.expected) << c.what;
  }
}

// A counter in state 4 has to keep its counts for as long as an own object runs, and drops them in
// the step that brings it back to idle.
TEST_F(CounterDataTest, StoppingEndsOnlyWhenOwnObjectsEndAndThenClearsTheCounts) {
  putPrinter(t, 0);
  w.PrinterCounter[0] = 1;
  w.ObjectOwner[0] = kMe;
  w.ObjectCount[0] = 1;
  w.PrinterCount[0][0] = 40;
  z.CarriedCount[0][7] = 5;
  w.PrinterCount[1][3] = 9;  // another counter keeps its count
  w.CounterState[0] = 4;
  z.RefreshCounters();
  EXPECT_EQ(w.CounterState[0].load(), 4);
  // A stopping counter still counts as running.
  EXPECT_EQ(z.CountRunningCounters(), 1);
  EXPECT_EQ(w.PrinterCount[0][0].load(), 40);

  // The object ends while its owner entry stays, so the count alone must release the counter.
  w.ObjectCount[0] = 0;
  z.RefreshCounters();
  EXPECT_EQ(w.CounterState[0].load(), 0);
  EXPECT_EQ(z.CountRunningCounters(), 0);
  EXPECT_EQ(w.PrinterCount[0][0].load(), 0);
  // Carried counts go together with the live ones; otherwise the next run would start with 5.
  EXPECT_EQ(z.CarriedCount[0][7].load(), 0);
  EXPECT_EQ(w.PrinterCount[1][3].load(), 9);
}

// With no printer to wait for, a counter still takes one state per refresh: 0 to 1, then 1 to 2.
TEST_F(CounterDataTest, CounterWithoutPrintersRunsAtOnceAndTargetZeroStaysIdle) {
  z.CounterTarget[2] = 500;
  z.CounterOn[2] = 1;
  z.UpdateTotals();
  z.RefreshCounters();
  EXPECT_EQ(w.CounterState[2].load(), 1);
  z.RefreshCounters();
  EXPECT_EQ(w.CounterState[2].load(), 2);
  EXPECT_EQ(z.CounterTotal[2].load(), 0);

  // A total of 0 already reaches a target of 0, so the on-state becomes 2 before the first refresh
  // and the counter never leaves idle.
  z.CounterTarget[3] = 0;
  z.CounterOn[3] = 1;
  z.UpdateTotals();
  EXPECT_EQ(z.CounterOn[3].load(), 2);
  z.RefreshCounters();
  EXPECT_EQ(w.CounterState[3].load(), 0);
}

// The total is the live counts plus the carried ones, 30 + 60 + 10 = 100, and a total equal to the
// target already counts as reached.
TEST_F(CounterDataTest, TotalsAndOnStateFollowTheCounts) {
  w.PrinterCount[0][1] = 30;
  w.PrinterCount[0][2] = 60;
  z.CarriedCount[0][5] = 10;
  z.CounterTarget[0] = 100;
  z.CounterOn[0] = 1;
  z.UpdateTotals();
  EXPECT_EQ(z.CounterTotal[0].load(), 100);
  EXPECT_EQ(z.CarriedSum[0].load(), 10);
  EXPECT_EQ(z.CounterOn[0].load(), 2);
  // Raising the target by one takes the on-state back from 2 to 1.
  z.CounterTarget[0] = 101;
  z.UpdateTotals();
  EXPECT_EQ(z.CounterOn[0].load(), 1);
  // A counter that is off stays off, even though its total of 100 is past the target of 0.
  z.CounterOn[0] = 0;
  z.CounterTarget[0] = 0;
  z.UpdateTotals();
  EXPECT_EQ(z.CounterOn[0].load(), 0);
}

// Each slot stands for one rule: 0 and 1 may get the target, 2 belongs to another PC, 3 has too
// low a level, 4 is on another counter and 9 has no printer.
TEST_F(CounterDataTest, FastTargetsGoToOwnPrintersWhileRunningOnly) {
  for (int s : {0, 1, 2, 3, 4}) putPrinter(t, s);
  t.Printers[3].CliLevel = 2;
  for (int s : {0, 1, 3}) w.PrinterCounter[s] = 1;
  w.PrinterCounter[2] = 1;
  w.ObjectOwner[2] = kOtherPc;
  w.PrinterCounter[4] = 2;  // another counter's slot is left alone
  w.ObjectTarget[4] = 77;
  w.ObjectTarget[9] = 55;   // no printer there
  z.CounterTarget[0] = 1000;

  w.CounterState[0] = 2;
  z.DistributeTargetFast(1);
  EXPECT_EQ(w.ObjectTarget[0].load(), 1000);
  EXPECT_EQ(w.ObjectTarget[1].load(), 1000);
  EXPECT_EQ(w.ObjectTarget[2].load(), 0) << "another PC's object";
  EXPECT_EQ(w.ObjectTarget[3].load(), 0) << "level below 3";
  EXPECT_EQ(w.ObjectTarget[4].load(), 77);
  // An empty slot is cleared, not skipped: the old 55 must go.
  EXPECT_EQ(w.ObjectTarget[9].load(), 0);

  // In every state but 2 the targets are taken back to 0, which also covers a target already
  // reached.
  for (int state : {0, 1, 3, 4}) {
    w.CounterState[0] = state;
    z.DistributeTargetFast(1);
    EXPECT_EQ(w.ObjectTarget[0].load(), 0) << "state " << state;
    EXPECT_EQ(w.ObjectTarget[1].load(), 0) << "state " << state;
  }
}

// In exact mode every printer gets the full target until no more than two pieces per printer are
// missing. Then one printing printer gets its own count plus the remainder, and the others are
// held one below their count.
TEST_F(CounterDataTest, ExactHoldsPrintersNearTheEndAndGivesTheRemainderToThePrintingOne) {
  for (int s : {0, 1, 2}) {
    putPrinter(t, s);
    w.PrinterCounter[s] = 1;
    w.ObjectOwner[s] = kMe;
    w.ObjectCount[s] = 1;
  }
  t.Printers[0].StateCode = 60;  // stopped: never receives the remainder
  z.CounterMode[0] = 1;
  z.CounterTarget[0] = 1000;
  w.CounterState[0] = 2;
  // The distribution works from the total, so each new set of counts is followed by UpdateTotals.
  auto counts = [&](int a, int b, int c) {
    w.PrinterCount[0][0] = a;
    w.PrinterCount[0][1] = b;
    w.PrinterCount[0][2] = c;
    z.UpdateTotals();
  };

  // Seven are missing and the bound for three printers is six, so all of them still run freely.
  counts(400, 300, 293);  // 993: not yet near the end
  z.DistributeTargetExact(1);
  for (int s : {0, 1, 2}) EXPECT_EQ(w.ObjectTarget[s].load(), 1000);

  // Six are missing. Slot 0 has the highest count but is stopped, so slot 1 gets 300 + 6, and slot
  // 2 is held at 294 - 1.
  counts(400, 300, 294);  // 994 = 1000 - 2 x 3
  z.DistributeTargetExact(1);
  EXPECT_EQ(w.ObjectTarget[0].load(), 399) << "highest count, but not printing";
  EXPECT_EQ(w.ObjectTarget[1].load(), 300 + 6);
  EXPECT_EQ(w.ObjectTarget[2].load(), 293);

  // The total is now exactly 1000, so the remainder is 0 and the winner is held at its own count
  // of 300.
  counts(400, 300, 300);  // equal counts: the lower slot wins
  z.DistributeTargetExact(1);
  EXPECT_EQ(w.ObjectTarget[1].load(), 300);
  EXPECT_EQ(w.ObjectTarget[2].load(), 299);

  // Now no printer is in a state that may take the remainder, so the two missing pieces go to
  // nobody and all three are held.
  t.Printers[1].StateCode = 60;
  t.Printers[2].StateCode = 5;
  counts(400, 300, 0);
  z.CounterTarget[0] = 702;
  // The helper ran with the old target, so the totals are worked out again for 702.
  z.UpdateTotals();
  z.DistributeTargetExact(1);
  EXPECT_EQ(w.ObjectTarget[0].load(), 399);
  EXPECT_EQ(w.ObjectTarget[1].load(), 299);
  EXPECT_EQ(w.ObjectTarget[2].load(), 0) << "a count below 1 is held at 0";
}

// The same printer goes through both modes; a target of 10 alone does not tell them apart, since 9
// + 1 in exact mode gives the full target as well.
TEST_F(CounterDataTest, RefreshUsesTheModeOfEachCounter) {
  putPrinter(t, 0);
  w.PrinterCounter[0] = 1;
  w.ObjectOwner[0] = kMe;
  w.ObjectCount[0] = 1;
  w.PrinterCount[0][0] = 9;
  z.CounterTarget[0] = 10;
  z.CounterOn[0] = 1;
  w.CounterState[0] = 2;
  z.UpdateTotals();
  z.RefreshCounters();
  EXPECT_EQ(w.ObjectTarget[0].load(), 10) << "Schnell";
  z.CounterMode[0] = 1;
  z.RefreshCounters();
  EXPECT_EQ(w.ObjectTarget[0].load(), 10) << "Genau: the only printer gets the remainder";
  // Stopping the printer shows the difference: exact mode holds it at 9 - 1 = 8, while the fast
  // mode below ignores the state and gives 10 again.
  t.Printers[0].StateCode = 60;
  z.RefreshCounters();
  EXPECT_EQ(w.ObjectTarget[0].load(), 8);
  z.CounterMode[0] = 5;  // any other mode acts as "Schnell"
  z.RefreshCounters();
  EXPECT_EQ(w.ObjectTarget[0].load(), 10);
}

// Taking a printer out moves its live count into the carried one, so the total stays at 7. After
// its return the printer counts from its next report, and 7 + 3 makes 10.
TEST_F(CounterDataTest, TakingAPrinterOutKeepsTheTotalAndPuttingItBackCountsAnew) {
  putPrinter(t, 6);
  z.AddPrinterToCounter(6, 3);
  w.ObjectTarget[6] = 50;
  w.PrinterCount[2][6] = 7;
  z.UpdateTotals();
  EXPECT_EQ(z.CounterTotal[2].load(), 7);

  z.TakePrinterOutOfCounter(6, 3);
  z.UpdateTotals();
  EXPECT_EQ(w.PrinterCounter[6].load(), 0);
  EXPECT_EQ(w.ObjectTarget[6].load(), 0);
  EXPECT_EQ(z.CounterTotal[2].load(), 7);
  EXPECT_EQ(z.CarriedSum[2].load(), 7);

  z.AddPrinterToCounter(6, 3);
  w.PrinterCount[2][6] = 3;  // what the printer reports next
  z.UpdateTotals();
  EXPECT_EQ(z.CounterTotal[2].load(), 10);
}

// The poller stores counts on its own thread while the page moves a printer
// out of its counter: a count must never land in a counter the printer has
// left, or it would be counted twice.
TEST_F(CounterDataTest, CountsStoredWhileAPrinterIsTakenOutAreNeverCountedTwice) {
  putPrinter(t, 1);
  Thread_StatusDrucker poller(t);
  poller.Slot = 1;
  std::atomic<bool> stop{false};
  std::thread store([&] {
    // The numbers start at 1, so any count that lands shows up as something other than 0.
    for (std::int32_t n = 1; !stop.load(); ++n) poller.StorePrinterCount(n);
  });
  int doubled = 0;
  for (int round = 0; round < 20000; ++round) {
    z.AddPrinterToCounter(1, 1);
    // Gives the storing thread a chance to write while the printer is still in the counter.
    std::this_thread::yield();
    z.TakePrinterOutOfCounter(1, 1);
    // Once the printer is out, its live count has been carried over and must read 0; anything else
    // arrived too late and would be added a second time.
    if (w.PrinterCount[0][1].load() != 0) ++doubled;
  }
  // The flag must be set before the join, or the loop would not end. Nothing between start and
  // join may leave the test early, because destroying a thread that was not joined ends the
  // program.
  stop = true;
  store.join();
  EXPECT_EQ(doubled, 0);
}

// The counter of a printer is given only if the slot holds a printer and the counter is not idle.
// Slots past the end give 0, and so does -1 turned into an unsigned number.
TEST_F(CounterDataTest, RunningCountersAndTheCounterOfAPrinter) {
  putPrinter(t, 3);
  w.PrinterCounter[3] = 2;
  w.PrinterCounter[4] = 2;  // no printer in slot 4
  EXPECT_EQ(z.CounterOfPrinter(3), 0) << "idle counter";
  w.CounterState[1] = 2;
  EXPECT_EQ(z.CounterOfPrinter(3), 2);
  EXPECT_EQ(z.CounterOfPrinter(4), 0);
  EXPECT_EQ(z.CounterOfPrinter(30), 0);
  EXPECT_EQ(z.CounterOfPrinter(unsigned(-1)), 0);
  w.CounterState[4] = 4;
  // Index 1 is running and index 4 is stopping; both count.
  EXPECT_EQ(z.CountRunningCounters(), 2);
}

// The last argument sets the range: 0 is the slot alone, 1 all 30 slots, 2 every slot on the same
// counter as the given one.
TEST_F(CounterDataTest, RemoteRequestsByRange) {
  w.PrinterCounter[2] = 4;
  w.PrinterCounter[8] = 4;
  w.PrinterCounter[9] = 1;
  z.RequestRemote(2, 2, 0);
  EXPECT_EQ(w.RemoteRequest[2].load(), 2);
  EXPECT_EQ(w.RemoteRequest[8].load(), 0);
  z.RequestRemote(2, 3, 2);  // all of counter 4
  EXPECT_EQ(w.RemoteRequest[2].load(), 3);
  EXPECT_EQ(w.RemoteRequest[8].load(), 3);
  EXPECT_EQ(w.RemoteRequest[9].load(), 0);
  z.RequestRemote(30, 1, 0);  // no such slot: nothing
  z.RequestRemote(0, 1, 1);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(w.RemoteRequest[i].load(), 1) << i;
}

class CounterFileTest : public CounterDataTest {
 protected:
  QString path() const { return t.ConfigFolder() + "Rivezu50_5.ini"; }
  void write(const QStringList& lines) { ASSERT_TRUE(platform::saveTextList(path(), lines)); }
};

TEST_F(CounterFileTest, SavedSettingsComeBackAfterARestart) {
  z.LoadCounters();  // none there yet: one may be written
  w.PrinterCounter[0] = 1;
  w.PrinterCounter[29] = 5;
  z.CounterMode[1] = 1;
  z.CounterTarget[4] = 1000000;
  z.CounterOn[0] = 1;
  w.PrinterCount[0][0] = 12;
  z.SaveCounters();
  QStringList lines;
  ASSERT_TRUE(platform::loadTextList(path(), lines));
  ASSERT_EQ(lines.size(), 41);
  EXPECT_EQ(lines[0], "V03.00");
  EXPECT_EQ(lines[30], "5");
  EXPECT_EQ(lines[32], "1");
  EXPECT_EQ(lines[40], "1000000");

  // A second table and core stand for the restart, so whatever they hold can only have come from
  // the file.
  TestTable t2;
  TFrame_ZaehlerCore z2(t2);
  z2.LoadCounters();
  EXPECT_EQ(t2.Counters.PrinterCounter[0].load(), 1);
  EXPECT_EQ(t2.Counters.PrinterCounter[29].load(), 5);
  EXPECT_EQ(z2.CounterMode[1].load(), 1);
  EXPECT_EQ(z2.CounterTarget[4].load(), 1000000);
  EXPECT_EQ(z2.CounterOn[0].load(), 0) << "on-states are not kept";
  EXPECT_EQ(t2.Counters.PrinterCount[0][0].load(), 0) << "counts are not kept";
}

// Three files in turn: another version is refused as a whole, a short one is taken as far as it
// goes, and odd values are taken without a range check.
TEST_F(CounterFileTest, OtherVersionShortFileAndBadValues) {
  QStringList lines{"V02.00"};
  for (int i = 0; i < 40; ++i) lines << "3";
  write(lines);
  z.LoadCounters();
  for (int i = 0; i < 30; ++i) ASSERT_EQ(w.PrinterCounter[i].load(), 0);

  lines = QStringList{"V03.00"};
  // Nineteen values fill slots 0 to 18; slot 19 is the first without a line and keeps its 0.
  for (int i = 0; i < 19; ++i) lines << "2";
  write(lines);
  z.LoadCounters();
  EXPECT_EQ(w.PrinterCounter[18].load(), 2);
  EXPECT_EQ(w.PrinterCounter[19].load(), 0);

  // Values are taken as they stand; a counter number outside 1..5 then
  // counts nowhere and is never used as an index.
  lines = QStringList{"V03.00"};
  for (int i = 0; i < 30; ++i) lines << "1";
  lines[1] = "99";
  lines[2] = "-1";
  lines[3] = "zwei";  // not a number
  lines << "1" << "7" << "0" << "0" << "0";
  lines << "-5" << "2000000" << "123" << "x" << "0";
  write(lines);
  z.LoadCounters();
  EXPECT_EQ(w.PrinterCounter[0].load(), 99);
  EXPECT_EQ(w.PrinterCounter[1].load(), -1);
  EXPECT_EQ(w.PrinterCounter[2].load(), 0);
  EXPECT_EQ(w.PrinterCounter[3].load(), 1);
  EXPECT_EQ(z.CounterMode[1].load(), 7);
  EXPECT_EQ(z.CounterTarget[0].load(), -5);
  EXPECT_EQ(z.CounterTarget[3].load(), 0);
  // Both slots get a printer and all counters run, so only the numbers 99 and -1 can be the reason
  // for the 0 below.
  putPrinter(t, 0);
  putPrinter(t, 1);
  for (int c = 0; c < 5; ++c) w.CounterState[c] = 2;
  EXPECT_EQ(z.CounterOfPrinter(0), 0);
  EXPECT_EQ(z.CounterOfPrinter(1), 0);
  z.RequestRemote(0, 2, 2);
  z.RequestRemote(1, 2, 2);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(w.RemoteRequest[i].load(), 0) << i;
  // The remaining steps have to get past the odd numbers too, and the save writes them back as
  // they were; only "zwei" has become 0.
  z.RefreshCounters();
  z.UpdateTotals();
  z.SaveCounters();
  QStringList back;
  ASSERT_TRUE(platform::loadTextList(path(), back));
  EXPECT_EQ(back.mid(1, 3), QStringList({"99", "-1", "0"}));
}

// A file past the bound, or no plain file at all, is not read: the settings
// stay as they were, as for a missing file.
TEST_F(CounterFileTest, FilesPastTheBoundAndNoFilesChangeNothing) {
  QStringList good{"V03.00"};
  for (int i = 0; i < 40; ++i) good << "2";
  const QByteArray bytes = platform::encodeWindows1252(good.join("\r\n") + "\r\n");
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.place(path(), bytes, TFrame_ZaehlerCore::kSettingsMaxBytes));
    // Both values differ from the 2s in the file, so a load that took anything from it would show.
    w.PrinterCounter[5] = 3;
    z.CounterTarget[0] = 40;
    z.LoadCounters();
    EXPECT_EQ(w.PrinterCounter[5].load(), 3);
    EXPECT_EQ(z.CounterTarget[0].load(), 40);
  }
}

// The counters are written only over a file that was read: not before it
// is read, never over one that cannot be read; one that does not fit is
// kept under another name first.
TEST_F(CounterFileTest, ASaveWritesOnlyOverWhatWasRead) {
  QStringList good{"V03.00"};
  for (int i = 0; i < 40; ++i) good << "2";
  const QByteArray bytes = platform::encodeWindows1252(good.join("\r\n") + "\r\n");
  struct Case {
    const char* what;
    std::function<bool()> place;
    // Whether LoadCounters runs before the save, and whether the old file is then expected under
    // its second name.
    bool load;
    bool keptAside;
  };
  const std::vector<Case> cases = {
      {"not read yet", [&] { return testsupport::writeFile(path(), bytes); }, false, false},
      {"no plain file", [&] { return testsupport::placeFifo(path(), {}, 0); }, true, false},
      {"another version",
       [&] { return testsupport::writeFile(path(), QByteArray(bytes).replace("V03.00", "V02.00")); }, true, true},
      {"a line too many", [&] { return testsupport::writeFile(path(), bytes + "2\r\n"); }, true, true},
      {"past its bound",
       [&] { return testsupport::placeGrownPastBound(path(), bytes, TFrame_ZaehlerCore::kSettingsMaxBytes); }, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty folder, so a file set aside by an earlier case cannot pass
    // for a new one.
    QDir(t.ConfigFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(t.ConfigFolder()));
    ASSERT_TRUE(c.place());
    const QFileInfo placed(path());
    // Only a plain file has content to compare; opening the pipe of the second case for reading
    // could wait for a writer.
    const QByteArray held = placed.isFile() ? testsupport::readFile(path()) : QByteArray();
    // A new core for each case, because having read the file is what allows the save.
    TestTable t2;
    TFrame_ZaehlerCore z2(t2);
    if (c.load) z2.LoadCounters();
    z2.CounterTarget[0] = 77;
    z2.SaveCounters();
    QStringList now;
    if (c.keptAside) {
      EXPECT_EQ(testsupport::readFile(path() + ".unbrauchbar"), held);
      ASSERT_TRUE(platform::loadTextList(path(), now));
      EXPECT_EQ(now.value(36), "77");
    } else {
      // A refused save leaves both the kind of file and its content as they were, and sets nothing
      // aside.
      EXPECT_EQ(QFileInfo(path()).isFile(), placed.isFile());
      if (placed.isFile()) EXPECT_EQ(testsupport::readFile(path()), held);
      EXPECT_FALSE(QFileInfo::exists(path() + ".unbrauchbar"));
    }
  }
}

// A load without a file must not reset the assignments and targets already in memory.
TEST_F(CounterFileTest, MissingFileChangesNothing) {
  w.PrinterCounter[5] = 3;
  z.CounterTarget[0] = 40;
  z.LoadCounters();
  EXPECT_EQ(w.PrinterCounter[5].load(), 3);
  EXPECT_EQ(z.CounterTarget[0].load(), 40);
}

}  // namespace
