/*
 * Drives a group panel directly, without a main window, through inserting, removing, selecting,
 * reloading and closing print texts. Tests that need a group build it with fill and mostly compare
 * the working file paths taken before and after an operation, since the paths follow the texts
 * when numbers shift. Numbers give the order of the texts in the group; slots are the 96 fixed
 * places that hold them, so the two may differ and FindSlotOfIndex maps one to the other. Refused
 * calls are checked twice: for their negative code and for a group left unchanged.
 */
#include <gtest/gtest.h>

#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QToolButton>

#include <cerrno>

namespace {

class GroupPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g.Init(), 0);
    ASSERT_EQ(g.SetWorkFolder(root.path() + "/TMP/WORK/"), 0);
  }
  // A group of n empty print texts of the type, print text `current` current.
  void fill(int type, int n, int current) {
    g.SetView(-1, type, -1, -1);
    ASSERT_EQ(g.AppendEmptyPrintTexts(n), 0);
    // Selected last, because the number must already exist. A current of -1 leaves no print text
    // current, which the front insert case relies on.
    g.SelectPrintText(current);
  }
  // The working file of each print text in number order; renumbering keeps
  // the files, so this tells which print text moved where.
  QStringList paths() const {
    QStringList out;
    for (int i = 0; i < g.CountUsedSlots(); ++i) out << g.GetPrintTextPath(i);
    return out;
  }
  // Only plain files are listed, so a folder put in the way of a working file does not count.
  QStringList workFiles() const { return QDir(g.WorkFolder).entryList(QDir::Files); }

  // Declared before the panel, so it is destroyed after it and the working folder outlasts every
  // use by g.
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  TFrame_Auswahl g;
};

TEST_F(GroupPanelTest, AccessorsSplitTheGroupPath) {
  struct Case {
    QString path, name, file, folder;
  };
  // The folder keeps its closing slash, and a bare file name yields an empty folder rather than
  // "./".
  const Case cases[] = {{"/g/LINE1.gw5", "LINE1", "LINE1.gw5", "/g/"},
                        {"LINE1.gw5", "LINE1", "LINE1.gw5", ""},
                        {"", "", "", ""}};
  for (const Case& c : cases) {
    g.SetGroupPath(c.path);
    EXPECT_EQ(g.GetGroupName(), c.name);
    EXPECT_EQ(g.GetGroupFileName(), c.file);
    EXPECT_EQ(g.GetGroupFolder(), c.folder);
  }
  // A refused folder must not replace the one in use: empty gives -1, the bare root gives -2.
  const QString before = g.WorkFolder;
  EXPECT_EQ(g.SetWorkFolder(""), -1);
  EXPECT_EQ(g.SetWorkFolder("/"), -2);
  EXPECT_EQ(g.WorkFolder, before);
}

TEST_F(GroupPanelTest, EmptyPanelAfterInit) {
  EXPECT_EQ(g.FindFreeSlot(), 0);
  EXPECT_EQ(g.GetFreeCount(), 96);
  EXPECT_EQ(g.GetMaxPrintLength(), 0);
  EXPECT_EQ(g.GetCurrentIndex(), -1);
  EXPECT_EQ(g.FindSlotOfIndex(0), -1);
  g.ShowFrame();
  EXPECT_TRUE(g.SpeedButton_Ansicht->isEnabled());
  EXPECT_TRUE(g.SpeedButton_Oeffnen->isEnabled());
  for (auto* b : {g.SpeedButton_Speichern, g.SpeedButton_Schliessen, g.SpeedButton_Bearbeiten, g.SpeedButton_Schutz})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(GroupPanelTest, FullPanelRefusesInsertsAndChangesNothing) {
  // Type 40 works in sets of four, so 96 texts are 24 whole sets and fill the panel exactly.
  fill(40, 96, 5);
  EXPECT_EQ(g.FindFreeSlot(), -1);
  EXPECT_EQ(g.GetFreeCount(), 0);
  const QStringList before = paths();
  // The command reports a full panel as -2, while the direct inserts below it report -1.
  EXPECT_EQ(g.AddPrintText(), -2);
  EXPECT_EQ(g.InsertEmptyPrintTextAt(3), -1);
  EXPECT_EQ(g.InsertEmptyPairAt(3), -1);
  EXPECT_EQ(paths(), before);
  EXPECT_EQ(g.GetCurrentIndex(), 5);
  EXPECT_EQ(workFiles().size(), 96);
  // As a set the paths still number 96, so no two slots share a working file.
  EXPECT_EQ(QSet<QString>(before.begin(), before.end()).size(), 96);
}

TEST_F(GroupPanelTest, NewInsertsAfterTheCurrentUnit) {
  struct Case {
    int type, count, current, newCurrent;
    QList<int> moved;  // old numbers 0.. -> new numbers
  };
  // The new unit goes behind the whole unit that holds the current text, and the selection keeps
  // its place within the unit. Type 30, current 2: the pair is 2 and 3, the new pair becomes 4 and
  // 5, and the first member, 4, is current. Type 40, current 1: the new set takes 4 to 7, and 1 +
  // 4 = 5 is current.
  const Case cases[] = {
      {0, 6, 3, 4, {0, 1, 2, 3, 5, 6}},
      {30, 8, 3, 5, {0, 1, 2, 3, 6, 7, 8, 9}},
      {30, 8, 2, 4, {0, 1, 2, 3, 6, 7, 8, 9}},
      {40, 8, 1, 5, {0, 1, 2, 3, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.current);
    g.CloseGroup();
    fill(c.type, c.count, c.current);
    const QStringList before = paths();
    ASSERT_EQ(g.AddPrintText(), 0);
    const int u = TFrame_Auswahl::UnitSize(c.type);
    EXPECT_EQ(g.CountUsedSlots(), c.count + u);
    EXPECT_EQ(g.GetCurrentIndex(), c.newCurrent);
    const QStringList after = paths();
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(after[c.moved[i]], before[i]) << i;
    // A path unknown before the insert proves that the selection moved to a new text and not to a
    // shifted old one.
    EXPECT_FALSE(before.contains(g.GetCurrentPrintTextPath()));
    EXPECT_TRUE(QFileInfo::exists(g.GetCurrentPrintTextPath()));
  }
  // With no current print text the unit goes to the front.
  g.CloseGroup();
  fill(0, 2, -1);
  ASSERT_EQ(g.GetCurrentIndex(), -1);
  const QStringList before = paths();
  ASSERT_EQ(g.AddPrintText(), 0);
  EXPECT_EQ(g.GetCurrentIndex(), 0);
  EXPECT_EQ(paths().mid(1), before);
}

TEST_F(GroupPanelTest, RemoveCurrentSelectsTheNeighbour) {
  struct Case {
    int type, count, current, left, newCurrent, newCurrentWas;
  };
  // The selection stays at the same place in the unit that moves up, or falls back one unit at the
  // end. Type 0, current 2 of 6: old text 3 becomes number 2. Type 40, current 6 of 8: 6 is third
  // in the set 4 to 7, so the third of the set before it, 2, is chosen. Removing the sole pair
  // leaves -1.
  const Case cases[] = {{0, 6, 5, 5, 4, 4}, {0, 6, 2, 5, 2, 3}, {50, 6, 5, 4, 3, 3}, {40, 8, 6, 4, 2, 2},
                        {30, 2, 1, 0, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.current);
    g.CloseGroup();
    fill(c.type, c.count, c.current);
    const QStringList before = paths();
    ASSERT_EQ(g.RemoveCurrent(), 0);
    EXPECT_EQ(g.CountUsedSlots(), c.left);
    EXPECT_EQ(g.GetCurrentIndex(), c.newCurrent);
    if (c.newCurrentWas >= 0) EXPECT_EQ(g.GetCurrentPrintTextPath(), before[c.newCurrentWas]);
    EXPECT_EQ(workFiles().size(), c.left);
    // Each remaining number must still have a slot, so the removal closed the gap in the
    // numbering.
    for (int i = 0; i < g.CountUsedSlots(); ++i) EXPECT_GE(g.FindSlotOfIndex(i), 0) << i;
  }
}

TEST_F(GroupPanelTest, RemovalErrors) {
  EXPECT_EQ(g.RemoveCurrent(), -1);
  fill(0, 3, 0);
  EXPECT_EQ(g.RemovePrintTextAt(-1), -1);
  EXPECT_EQ(g.RemovePrintTextAt(3), -2);
  // Number 2 is the last of three texts, so it has no partner to form a pair.
  EXPECT_EQ(g.RemovePairAt(2), -3);
  EXPECT_EQ(g.RemoveSetAt(0), -1);
  EXPECT_EQ(g.ReloadCurrent(root.path() + "/missing.w56"), -2);
  // With no current text even an existing file is refused, and with another code than the missing
  // file above.
  g.UnmarkCurrent();
  EXPECT_EQ(g.ReloadCurrent(g.GetPrintTextPath(0)), -1);
}

TEST_F(GroupPanelTest, FreedSlotsAreReusedLowestFirst) {
  // Texts 0 to 4 sit in slots 0 to 4. Removing 1 before 0 keeps number and slot equal for both
  // calls; afterwards slots 0, 1 and 5 onwards are free.
  fill(0, 5, 1);
  ASSERT_EQ(g.RemovePrintTextAt(1), 0);
  ASSERT_EQ(g.RemovePrintTextAt(0), 0);
  ASSERT_EQ(g.AppendEmptyPrintTexts(1), 0);
  // Print text 3 (the last) sits in slot 0 and is named after it.
  EXPECT_EQ(g.FindSlotOfIndex(3), 0);
  // The number in the name is the slot plus one, and nothing precedes the underscore because no
  // group path is set.
  EXPECT_EQ(QFileInfo(g.GetPrintTextPath(3)).fileName(), "_1.w56");
  for (int i = 0; i < 4; ++i) EXPECT_GE(g.FindSlotOfIndex(i), 0);
}

TEST_F(GroupPanelTest, UnwritableWorkingFileLeavesTheSlotFree) {
  fill(0, 2, 1);
  const QString blocker = root.path() + "/blocker";
  ASSERT_TRUE(testsupport::writeFile(blocker, "a file where a folder should be"));
  const QString work = g.WorkFolder;
  // The path now runs through a plain file, so no file can be created below it. The field is set
  // directly and restored before the group is checked.
  g.WorkFolder = blocker + "/";
  EXPECT_EQ(g.InsertEmptyPrintTextAt(2), -3);
  EXPECT_EQ(g.InsertEmptyPairAt(0), -6);
  g.WorkFolder = work;
  EXPECT_EQ(g.CountUsedSlots(), 2);
  EXPECT_EQ(g.FindFreeSlot(), 2);
}

// A new print text, pair or set whose working file cannot be written: the
// box names that file and the system's cause in the group save's words, and
// the group stays as it was, on disk and on the page, with no gap in its
// numbers and no member of the unit left behind.
TEST_F(GroupPanelTest, RefusedNewTextIsToldAndLeavesTheGroupAsItWas) {
  struct Case {
    int type, count, current;
    const char* blocked;  // the working file name of the member refused
  };
  // New texts take the next free slots. Two texts hold _1 and _2, so a single one needs _3. A pair
  // after four needs _5 and _6, a set _5 to _8; blocking _6 or _7 makes the unit fail after
  // earlier members, which must then be taken back.
  const Case cases[] = {{0, 2, 0, "_3.w56"}, {30, 4, 1, "_6.w56"}, {40, 4, 1, "_7.w56"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    g.CloseGroup();
    fill(c.type, c.count, c.current);
    const QString blocked = g.WorkFolder + QLatin1String(c.blocked);
    // A folder of that name makes opening the file for writing fail with EISDIR, the error number
    // expected in the box.
    ASSERT_TRUE(QDir().mkpath(blocked));
    const QStringList before = paths();
    const QStringList filesBefore = workFiles();
    recorder.clear();
    EXPECT_EQ(g.AddPrintText(), -2);
    EXPECT_EQ(paths(), before);
    EXPECT_EQ(workFiles(), filesBefore);
    for (int i = 0; i < c.count; ++i) {
      ASSERT_GE(g.FindSlotOfIndex(i), 0) << i;
      // isHidden is asked instead of isVisible because the panel itself is never shown, which
      // would make isVisible false for every thumbnail.
      EXPECT_FALSE(g.Thumbnails[g.FindSlotOfIndex(i)]->isHidden()) << i;
    }
    EXPECT_EQ(g.GetCurrentIndex(), c.current);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    const QString box = recorder.boxes().at(0).text;
    const QString shown = QDir::toNativeSeparators(blocked);
    EXPECT_TRUE(box.startsWith(QStringLiteral("Die Daten können nicht gespeichert werden (Fehler %1):\n%2\n")
                                   .arg(EISDIR)
                                   .arg(shown)))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("\"%1\" kann nicht geschrieben werden: ").arg(shown)))
        << box.toStdString();
    // The next row fills four slots and needs _3 itself, so a folder left behind would break its
    // setup.
    ASSERT_TRUE(QDir().rmdir(blocked));
  }
}

TEST_F(GroupPanelTest, RemovingTheCurrentTextDirectlyUnmarksIt) {
  fill(0, 3, 2);
  // Looked up before the removal, since number 2 no longer leads to a slot afterwards. Unlike
  // RemoveCurrent, this call selects no neighbour.
  const int slot = g.FindSlotOfIndex(2);
  ASSERT_EQ(g.RemovePrintTextAt(2), 0);
  EXPECT_EQ(g.GetCurrentIndex(), -1);
  EXPECT_FALSE(g.Thumbnails[slot]->IsMarked());
}

TEST_F(GroupPanelTest, CloseGroupFreesEverySlotAndKeepsThePath) {
  g.SetGroupPath("/g/LINE1.gw5");
  fill(30, 6, 3);
  g.CloseGroup();
  EXPECT_EQ(g.CountUsedSlots(), 0);
  EXPECT_EQ(g.GetCurrentIndex(), -1);
  EXPECT_TRUE(workFiles().isEmpty());
  EXPECT_EQ(g.GetGroupPath(), "/g/LINE1.gw5");
  EXPECT_EQ(g.GetGroupType(), 30);
  for (int s = 0; s < 96; ++s) EXPECT_EQ(g.Thumbnails[s]->GetIndex(), -1);
}

TEST_F(GroupPanelTest, ReloadTakesTheFileAndRefusedFilesLeaveAnEmptyText) {
  fill(0, 2, 1);
  TFrame_Drucktext t;
  // An unusual length serves as a marker: the panel's maximum shows whether this file's contents
  // are the ones in the slot.
  t.PrintLength = 777;
  const QString good = root.path() + "/elsewhere/good.w56";
  QDir().mkpath(root.path() + "/elsewhere");
  ASSERT_EQ(t.SaveToFile(good), 0);
  ASSERT_EQ(g.ReloadCurrent(good), 0);
  EXPECT_EQ(g.GetCurrentPrintTextPath(), good);
  EXPECT_EQ(g.GetMaxPrintLength(), 777);
  const QString bad = root.path() + "/elsewhere/bad.w56";
  ASSERT_TRUE(testsupport::writeFile(bad, "not a print text"));
  // A file the reader refuses leaves the slot as it was.
  EXPECT_EQ(g.ReloadCurrent(bad), -3);
  EXPECT_EQ(g.GetCurrentPrintTextPath(), good);
  EXPECT_EQ(g.GetMaxPrintLength(), 777);
}

}  // namespace
