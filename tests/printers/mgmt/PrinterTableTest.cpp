/*
 * Checks the printer table by itself, without printers or threads: field access and the labels
 * that follow it, selection and row colours, row visibility, and the three list files. Printers
 * holds the state, Rows what is shown of it, and SingleSelectMarks and MultiSelectMarks the stored
 * marks of the two selection modes. The tests change one of these and check that the others
 * follow. For the files the order of calls matters: SavePrinterLists replaces an existing list
 * only after LoadPrinterLists has dealt with it.
 */
#include "common/MgmtFixture.h"
#include "common/UnreadableFiles.h"
#include "platform/TextList.h"

#include <gtest/gtest.h>

namespace {

class PrinterTableTest : public ::testing::Test {
 protected:
  // Declared before the table, so the folder for the list files exists before the table does and
  // outlives it.
  testsupport::ScopedDataRoot root;
  TestTable t;
};

TEST_F(PrinterTableTest, FieldsOfTheCurrentPrinterAndOnlyIdsThreeToEleven) {
  // No current printer: reads are empty, writes change nothing.
  t.SetCurrentPrinterField(PrinterFieldId::Name, "x");
  for (int i = 0; i < kPrinterSlots; ++i) EXPECT_TRUE(t.Printers[i].Name.isEmpty());
  EXPECT_EQ(t.GetCurrentPrinterField(PrinterFieldId::Name), "");

  t.SelectPrinter(4);
  t.SetCurrentPrinterField(PrinterFieldId::Name, "Stall 4");
  EXPECT_EQ(t.Printers[4].Name, "Stall 4");
  // Labels are indexed by field id minus 3, so ids 3 to 11 use labels 0 to 8. The leading blank
  // belongs to the label only; the stored name has none.
  EXPECT_EQ(t.Rows[4].Labels[PrinterFieldId::Name - 3], " Stall 4");
  EXPECT_EQ(t.GetCurrentPrinterField(PrinterFieldId::Name), "Stall 4");
  // The ids next to the valid range and one far above it. Id 2 would give label index -1, so such
  // writes must be dropped and such reads give an empty text.
  for (int id : {0, 1, 2, 12, 255}) {
    t.SetPrinterField(4, id, "bad");
    EXPECT_EQ(t.GetCurrentPrinterField(id), "") << id;
  }
  // Slots 30 and -1 lie just outside the table of 30 and must be ignored, not used as an index.
  t.SetPrinterField(30, PrinterFieldId::Name, "bad");
  t.SetPrinterField(-1, PrinterFieldId::Name, "bad");
  EXPECT_EQ(t.Printers[4].Name, "Stall 4");
}

TEST_F(PrinterTableTest, TargetGroupLabelShowsOnlyAnExistingFile) {
  const QString missing = root.path() + "/gone/Eier.gw5";
  t.SetPrinterField(2, PrinterFieldId::GroupTarget, missing);
  // Label and hint stay empty for a missing file, yet the path itself is stored, as the read below
  // shows.
  EXPECT_EQ(t.Rows[2].Labels[PrinterFieldId::GroupTarget - 3], "");
  EXPECT_EQ(t.Rows[2].GroupTargetHint, "");
  t.SelectPrinter(2);
  EXPECT_EQ(t.GetCurrentPrinterField(PrinterFieldId::GroupTarget), missing);

  const QString there = root.path() + "/Gruppe A.gw5";
  ASSERT_TRUE(testsupport::writeFile(there, "V06.00\r\n"));
  t.SetPrinterField(2, PrinterFieldId::GroupTarget, there);
  // The label shows the file name alone, the hint the whole path.
  EXPECT_EQ(t.Rows[2].Labels[PrinterFieldId::GroupTarget - 3], " Gruppe A.gw5");
  EXPECT_EQ(t.Rows[2].GroupTargetHint, there);
}

TEST_F(PrinterTableTest, SelectionColoursAndRowHandlers) {
  t.Printers[1].Marked = 1;
  t.SelectPrinter(3);
  EXPECT_EQ(t.GetCurrentPrinter(), 3);
  EXPECT_EQ(t.Printers[3].Current, 1);
  EXPECT_EQ(t.Rows[1].Colour, kRowColourMarked);
  // Being selected gives a row no colour of its own; only the mark does.
  EXPECT_EQ(t.Rows[3].Colour, kRowColourNormal);

  // A slot outside the table: no current printer, colours still by mark.
  t.SelectPrinter(-1);
  EXPECT_EQ(t.GetCurrentPrinter(), -1);
  // Selecting no slot still counts as an active selection. Only ClearCurrentPrinter further down
  // ends it.
  EXPECT_EQ(t.SelectionActive, 1);
  for (const auto& p : t.Printers) EXPECT_EQ(p.Current, 0);
  EXPECT_EQ(t.Rows[1].Colour, kRowColourMarked);

  // While an action runs every row is yellow and the remote menu is off.
  t.heartbeat = true;
  t.SelectPrinter(1);
  for (const auto& r : t.Rows) EXPECT_EQ(r.Colour, kRowColourAction);
  EXPECT_FALSE(t.Rows[1].RemoteMenuHandler);
  EXPECT_FALSE(t.Rows[1].ButtonsEnabled);
  t.heartbeat = false;
  // Repaints the rows now that the action is over; the handler and the colour by mark come back
  // without selecting again.
  t.RepaintSelection();
  EXPECT_TRUE(t.Rows[1].RemoteMenuHandler);
  EXPECT_EQ(t.Rows[1].Colour, kRowColourMarked);

  t.ClearCurrentPrinter();
  EXPECT_EQ(t.SelectionActive, 0);
  EXPECT_EQ(t.GetCurrentPrinter(), -1);
  EXPECT_EQ(t.Printers[1].Current, 1);  // flags are left as they were
  // Printer 1 is still marked, but without an active selection its row loses the mark's colour.
  // After SelectPrinter(-1) it kept it.
  EXPECT_EQ(t.Rows[1].Colour, kRowColourNormal);
}

TEST_F(PrinterTableTest, FirstPresentAndConnectedPrinter) {
  t.SelectFirstPresentPrinter();
  EXPECT_EQ(t.GetCurrentPrinter(), -1);
  EXPECT_EQ(t.GetConnectedPrinter(), -1);
  t.present(0);
  t.present(5);
  t.Printers[5].Connected = 1;
  t.Printers[7].Connected = 1;  // not present: never the connected one
  EXPECT_EQ(t.GetConnectedPrinter(), 5);
  // Goes by presence alone: slot 0 is taken although slot 5 is the connected one.
  t.SelectFirstPresentPrinter();
  EXPECT_EQ(t.GetCurrentPrinter(), 0);
}

TEST_F(PrinterTableTest, ShowAndHideRows) {
  t.present(2);
  t.present(20);
  t.ShowPrinterRows();
  EXPECT_TRUE(t.HeadersVisible);
  EXPECT_TRUE(t.ScrollBoxVisible);
  // Visibility follows Present slot by slot; rows 2 and 20 show and the rest stay hidden.
  for (int i = 0; i < kPrinterSlots; ++i) EXPECT_EQ(t.Rows[i].Visible, i == 2 || i == 20) << i;
  t.HideAllPrinterRows();
  EXPECT_FALSE(t.ScrollBoxVisible);
  for (const auto& r : t.Rows) EXPECT_FALSE(r.Visible);
}

// ------------------------------------------------------------ list files

QStringList lines30(std::initializer_list<std::pair<int, QString>> set, const QString& fill = "0") {
  // Builds a list file's 30 lines, one per slot: the fill text everywhere, then the given lines
  // replaced. So {{3, "1"}} gives "1" for slot 3 and "0" for the other 29.
  QStringList l;
  for (int i = 0; i < 30; ++i) l << fill;
  for (const auto& [i, v] : set) l[i] = v;
  return l;
}

TEST_F(PrinterTableTest, ListFilesLoadByTheirRulesAndWriteBackNormalised) {
  const QString cfg = t.ConfigFolder();
  // Two marks in the list that allows one: slot 3, the first, is kept and slot 7 dropped.
  ASSERT_TRUE(platform::saveTextList(cfg + "Rivezu50_1.ini", lines30({{3, "1"}, {7, "1"}})));
  // A line counts as a mark when it reads as a number other than 0: "5" and " 1" do, "abc" and the
  // empty lines do not.
  ASSERT_TRUE(platform::saveTextList(cfg + "Rivezu50_2.ini", lines30({{1, "abc"}, {2, "5"}, {4, " 1"}}, "")));
  ASSERT_TRUE(platform::saveTextList(cfg + "Rivezu50_3.ini", lines30({{6, "/x/G.gw5"}}, "")));
  t.LoadPrinterLists();
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(t.SingleSelectMarks[i], i == 3 ? 1 : 0) << i;
    EXPECT_EQ(t.MultiSelectMarks[i], (i == 2 || i == 4) ? 1 : 0) << i;
  }
  EXPECT_EQ(t.Printers[6].GroupTarget, "/x/G.gw5");

  t.SavePrinterLists();
  QStringList l;
  ASSERT_TRUE(platform::loadTextList(cfg + "Rivezu50_1.ini", l));
  EXPECT_EQ(l, lines30({{3, "1"}}));
  ASSERT_TRUE(platform::loadTextList(cfg + "Rivezu50_2.ini", l));
  // What was read as "5" and " 1" is written back as a plain "1", and the unmarked lines as "0".
  EXPECT_EQ(l, lines30({{2, "1"}, {4, "1"}}));
  ASSERT_TRUE(platform::loadTextList(cfg + "Rivezu50_3.ini", l));
  EXPECT_EQ(l, lines30({{6, "/x/G.gw5"}}, ""));
  // Compares the raw bytes, as a loaded list would not show the line ends: each line closes with
  // CR LF, and the third one is slot 2.
  EXPECT_TRUE(testsupport::readFile(cfg + "Rivezu50_2.ini").startsWith("0\r\n0\r\n1\r\n"));
}

TEST_F(PrinterTableTest, ListFileOfWrongLengthLeavesEverythingAsItWas) {
  const QString cfg = t.ConfigFolder();
  t.SingleSelectMarks[5] = 1;
  t.MultiSelectMarks[9] = 1;
  t.SetPrinterField(1, PrinterFieldId::GroupTarget, "/keep.gw5");
  // One line too few, one too many, and none. Each line is "1", so a list taken over even in part
  // would show up in slots that have to stay unmarked.
  for (int n : {29, 31, 0}) {
    QStringList l;
    for (int i = 0; i < n; ++i) l << "1";
    for (const char* f : {"Rivezu50_1.ini", "Rivezu50_2.ini", "Rivezu50_3.ini"})
      ASSERT_TRUE(platform::saveTextList(cfg + f, l));
    t.LoadPrinterLists();
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(t.SingleSelectMarks[i], i == 5 ? 1 : 0) << n;
      EXPECT_EQ(t.MultiSelectMarks[i], i == 9 ? 1 : 0) << n;
    }
    EXPECT_EQ(t.Printers[1].GroupTarget, "/keep.gw5") << n;
  }
}

TEST_F(PrinterTableTest, SavingStoresTheMarksOfTheModeAndSurvivesAMissingFolder) {
  t.LoadPrinterLists();  // none there: each may be written
  t.Printers[4].Marked = 1;
  t.Printers[8].Marked = 1;
  t.mode = 2;  // open mode keeps one mark
  // Saving first takes the marks from the printers into the list of the current mode. With one
  // mark allowed, slot 4 stays and slot 8 loses its mark in the table too.
  t.SavePrinterLists();
  EXPECT_EQ(t.SingleSelectMarks[4], 1);
  EXPECT_EQ(t.SingleSelectMarks[8], 0);
  EXPECT_EQ(t.Printers[8].Marked, 0);

  QDir(t.ConfigFolder()).removeRecursively();
  t.SavePrinterLists();  // nothing can be written; nothing breaks
  EXPECT_FALSE(QFileInfo::exists(t.ConfigFolder() + "Rivezu50_1.ini"));
}

// A list is written only over what was read from it: not before the lists
// are read, never over one that cannot be read, and one that does not fit is
// kept under another name.
TEST_F(PrinterTableTest, ListFilesAreWrittenOnlyOverWhatWasRead) {
  const QString cfg = t.ConfigFolder();
  const QStringList names = {"Rivezu50_1.ini", "Rivezu50_2.ini", "Rivezu50_3.ini"};
  const QList<QStringList> users = {lines30({{3, "1"}}), lines30({{0, "1"}, {8, "1"}}), lines30({{6, "/x/G.gw5"}}, "")};
  for (int f = 0; f < 3; ++f) ASSERT_TRUE(platform::saveTextList(cfg + names[f], users[f]));
  QList<QByteArray> before;
  for (const QString& n : names) before << testsupport::readFile(cfg + n);
  // Makes the table differ from the third file, so a save that wrote it would be noticed.
  t.SetPrinterField(6, PrinterFieldId::GroupTarget, "/y/H.gw5");
  // Nothing has been loaded yet, so all three files must keep their bytes.
  t.SavePrinterLists();
  for (int f = 0; f < 3; ++f) EXPECT_EQ(testsupport::readFile(cfg + names[f]), before[f]) << names[f].toStdString();

  // The marks cannot be read (no plain file); the targets have a line too
  // few; the multi marks are read.
  ASSERT_TRUE(testsupport::placeFifo(cfg + names[0], {}, 0));
  // 29 lines instead of 30, so the list is refused as a whole, even though its line for slot 6 is
  // still there.
  ASSERT_TRUE(platform::saveTextList(cfg + names[2], users[2].mid(0, 29)));
  const QByteArray shortTargets = testsupport::readFile(cfg + names[2]);
  t.LoadPrinterLists();
  EXPECT_EQ(t.MultiSelectMarks[8], 1);
  EXPECT_EQ(t.PrinterListFiles[0].state(), platform::KeptList::State::CannotRead);
  EXPECT_TRUE(t.PrinterListFiles[1].Problem().isEmpty());
  // The name for the refused file is already set by loading, before anything is saved.
  EXPECT_EQ(t.PrinterListFiles[2].AsideName(), cfg + names[2] + ".unbrauchbar");
  t.MultiSelectMarks[9] = 1;
  t.SavePrinterLists();
  // Still no plain file: saving has not put a new list in place of the one it could not read.
  EXPECT_FALSE(QFileInfo(cfg + names[0]).isFile());
  QStringList l;
  ASSERT_TRUE(platform::loadTextList(cfg + names[1], l));
  // Slots 0 and 8 come from the file, slot 9 from the change made after loading.
  EXPECT_EQ(l, lines30({{0, "1"}, {8, "1"}, {9, "1"}}));
  EXPECT_EQ(testsupport::readFile(cfg + names[2] + ".unbrauchbar"), shortTargets);
  ASSERT_TRUE(platform::loadTextList(cfg + names[2], l));
  // The new file holds the target set in the table before loading, not "/x/G.gw5" from the refused
  // list, which lives on under its other name.
  EXPECT_EQ(l, lines30({{6, "/y/H.gw5"}}, ""));
}

TEST_F(PrinterTableTest, RestoringMarksPicksAPrinterOnlyWhereTheModeNeedsOne) {
  struct Case {
    const char* what;
    std::vector<int> present;
    bool multi;
    std::vector<int> storedMarks;
    std::vector<int> expectMarked;
  };
  // Open mode has to end with one marked printer, so it takes the first present one if none is
  // marked. Save mode picks only when a single printer is present, as there is then no choice to
  // make.
  const std::vector<Case> cases = {
      {"open mode, five present, none marked: the first", {2, 3, 10, 20, 21}, false, {}, {2}},
      {"open mode, a marked present printer stays alone", {2, 3}, false, {3}, {3}},
      {"save mode, one present unmarked: marked", {12}, true, {}, {12}},
      {"save mode, two present: none picked", {12, 13}, true, {}, {}},
      {"a mark on an empty slot is kept", {12, 13}, true, {29}, {29}},
  };
  for (const Case& c : cases) {
    // A fresh table for each case, so that no marks or printers carry over.
    TestTable s;
    for (int p : c.present) s.present(p);
    // The stored marks go into the list that the restore call for the same mode reads.
    for (int m : c.storedMarks) (c.multi ? s.MultiSelectMarks : s.SingleSelectMarks)[m] = 1;
    c.multi ? s.RestoreMultiSelectMarks() : s.RestoreSingleSelectMarks();
    for (int i = 0; i < 30; ++i) {
      const bool want = std::find(c.expectMarked.begin(), c.expectMarked.end(), i) != c.expectMarked.end();
      EXPECT_EQ(s.Printers[i].Marked, want ? 1 : 0) << c.what << " slot " << i;
      // The row's check box has to agree with the mark, also for a slot without a printer.
      EXPECT_EQ(s.Rows[i].Checked, want) << c.what << " slot " << i;
    }
  }
}

}  // namespace
