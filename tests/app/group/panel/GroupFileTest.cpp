/*
 * Checks how a group page saves print texts to a group file with numbered print text files beside
 * it, and how it loads them back. A load reads the list, copies the named files into the work
 * folder and fills the slots; a save turns the open texts into files named after the group. The
 * tests compare return codes, slot contents, beeps and both folders, so a failure must show in the
 * code and also leave nothing half done. Each test gets its own data root and page.
 */
#include <gtest/gtest.h>

#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

class GroupFileTest : public ::testing::Test {
 protected:
  // The page is initialised and given its work folder before any test touches a slot. The group
  // folder lies outside the work folder, so the two listings never mix.
  void SetUp() override {
    ASSERT_EQ(g.Init(), 0);
    ASSERT_EQ(g.SetWorkFolder(root.path() + "/TMP/WORK/"), 0);
    folder = root.path() + "/GROUPS/";
    QDir().mkpath(folder);
  }
  // A print text whose print length tells it apart.
  void writeText(const QString& path, int printLength) {
    TFrame_Drucktext t;
    t.PrintLength = printLength;
    ASSERT_EQ(t.SaveToFile(path), 0);
  }
  // The open group of n print texts with print lengths 500, 501, ...
  void openGroup(int type, int n, const QString& password = QString()) {
    g.SetView(-1, type, -1, -1);
    ASSERT_EQ(g.AppendEmptyPrintTexts(n), 0);
    for (int i = 0; i < n; ++i) {
      g.SelectPrintText(i);
      const QString path = g.GetCurrentPrintTextPath();
      // The text goes into the working file on disk first and only the reload brings it into the
      // slot. The selection must already be on i, because path and reload both follow the current
      // text.
      writeText(path, 500 + i);
      ASSERT_EQ(g.ReloadCurrent(path), 0);
    }
    g.GroupPassword = password;
  }
  // An index is a position in the group, a slot a place in the array. The result of the search is
  // not checked, so the index must be in use.
  int printLength(int index) const { return g.Thumbnails[g.FindSlotOfIndex(index)]->PrintLength; }
  QStringList lengths() const {
    QStringList out;
    for (int i = 0; i < g.CountUsedSlots(); ++i) out << QString::number(printLength(i));
    return out;
  }
  void writeGroup(const QString& name, const QStringList& lines) {
    ASSERT_TRUE(platform::saveTextList(folder + name, lines));
  }
  QStringList workFiles() const { return QDir(g.WorkFolder).entryList(QDir::Files); }
  // Hidden files are listed too, so a leftover copy with a leading dot would show up. Sorting by
  // name puts capitals before small letters, which fixes the order of the expected lists.
  QStringList groupFiles() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  // Members are destroyed in reverse order: the page goes first, while its recorder and folders
  // still exist.
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  TFrame_Auswahl g;
  QString folder;
};

TEST_F(GroupFileTest, EmptyGroupIsElevenLinesAndLoadsBack) {
  g.SetView(-1, 20, -1, -1);
  ASSERT_EQ(g.SaveGroup(folder + "LEER.gw5", 0, 0), 0);
  EXPECT_EQ(testsupport::readFile(folder + "LEER.gw5"),
            QByteArray("V06.00\r\n-\r\n20\r\nLEER\r\n0\r\n0\r\n0\r\n0\r\n\r\n-\r\n-\r\n"));
  // Type 0 is set in between, so that the 20 after loading can only come from the file.
  g.SetView(-1, 0, -1, -1);
  ASSERT_EQ(g.LoadGroup(folder + "LEER.gw5", 0, 0), 0);
  EXPECT_EQ(g.GetGroupType(), 20);
  EXPECT_EQ(g.CountUsedSlots(), 0);
  EXPECT_EQ(g.Locked, 0);
}

TEST_F(GroupFileTest, SaveAndLoadRoundTrip) {
  openGroup(0, 3, "geheim");
  g.SelectPrintText(1);
  ASSERT_EQ(g.SaveGroup(folder + "LINE1.gw5", 0, 0), 0);
  QStringList lines;
  ASSERT_TRUE(platform::loadTextList(folder + "LINE1.gw5", lines));
  // After the type and the name come the count 3 and 502, the longest of 500, 501 and 502; the
  // password is the ninth line.
  EXPECT_EQ(lines, QStringList({"V06.00", "-", "0", "LINE1", "3", "502", "0", "0", "geheim", "-", "LINE1_1.w56",
                                "LINE1_2.w56", "LINE1_3.w56", "-"}));
  EXPECT_EQ(groupFiles(), QStringList({"LINE1.gw5", "LINE1_1.w56", "LINE1_2.w56", "LINE1_3.w56"}));
  // Saving also moves the open group to the new file names and keeps the selection, whereas
  // loading starts again at index 0.
  EXPECT_EQ(QFileInfo(g.GetPrintTextPath(2)).fileName(), "LINE1_3.w56");
  EXPECT_EQ(g.GetCurrentIndex(), 1);
  EXPECT_EQ(g.GetGroupPath(), folder + "LINE1.gw5");

  g.CloseGroup();
  ASSERT_EQ(g.LoadGroup(folder + "LINE1.gw5", 0, 0), 0);
  EXPECT_EQ(lengths(), QStringList({"500", "501", "502"}));
  EXPECT_EQ(g.GetCurrentIndex(), 0);
  EXPECT_EQ(g.Locked, 1);
  EXPECT_EQ(g.GroupPassword, "geheim");
  EXPECT_EQ(workFiles(), QStringList({"LINE1_1.w56", "LINE1_2.w56", "LINE1_3.w56"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.FindSlotOfIndex(i), i);
}

TEST_F(GroupFileTest, OlderVersionsAndBrokenHeaders) {
  writeText(folder + "A.w56", 600);
  writeText(folder + "B.w57", 601);
  // This version has no count: 4 head lines, 32 names and the closing dash make 37 lines. The
  // cases below with 36 and 38 lines are refused.
  QStringList v02{"V02.00", "x", "ALT", "x"};
  for (int i = 0; i < 32; ++i) {
    const QString name = QStringLiteral("T%1.w56").arg(i);
    writeText(folder + name, 700 + i);
    v02 << name;
  }
  v02 << "-";
  struct Case {
    const char* label;
    QStringList lines;
    int code, type, count;
    bool locked;
  };
  // The line total must fit the count. V03 needs 4 + count + 1 lines, so count 2 with 6 lines
  // instead of 7 gives -21; V06 needs 10 + count + 1, so count 1 with 13 lines instead of 12 gives
  // -31.
  const Case cases[] = {
      {"v02", v02, 0, 0, 32, false},
      {"v02 short", v02.mid(0, 36), -10, 0, 0, false},
      {"v02 long", v02 + QStringList{"-"}, -10, 0, 0, false},
      {"v03 no type", {"V03.00", "x", "G", "1", "A.w56", "-"}, 0, 0, 1, false},
      {"v03 type 15", {"V03.00", "15", "G", "1", "A.w56", "-"}, -31, 0, 0, false},
      {"v03 bad count", {"V03.00", "0", "G", "y", "A.w56", "-"}, -20, 0, 0, false},
      {"v03 lines", {"V03.00", "0", "G", "2", "A.w56", "-"}, -21, 0, 0, false},
      {"v04", {"V04.00", "30", "G", "2", "A.w56", "B.w57", "-", "pw", "-"}, 0, 30, 2, true},
      {"v04 bad type", {"V04.00", "t", "G", "2", "A.w56", "B.w57", "-", "pw", "-"}, -30, 0, 0, false},
      {"v05", {"V05.00", "-", "50", "G", "2", "490", "0", "", "-", "A.w56", "B.w57", "-"}, 0, 50, 2, false},
      {"v06 lines", {"V06.00", "-", "0", "G", "1", "0", "0", "0", "", "-", "A.w56", "A.w56", "-"}, -31, 0, 0,
       false},
      {"v06 type", {"V06.00", "-", "15", "G", "0", "0", "0", "0", "", "-", "-"}, -31, 0, 0, false},
      {"v06 negative", {"V06.00", "-", "0", "G", "-5", "0"}, -31, 0, 0, false},
      {"unknown", {"V07.00", "-", "0", "G", "0", "0", "0", "0", "", "-", "-"}, -40, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    recorder.clear();
    writeGroup("G.gw5", c.lines);
    EXPECT_EQ(g.LoadGroup(folder + "G.gw5", 0, 0), c.code);
    if (c.code == 0) EXPECT_EQ(g.GetGroupType(), c.type);
    EXPECT_EQ(g.CountUsedSlots(), c.count);
    EXPECT_EQ(g.Locked, c.locked ? 1 : 0);
    EXPECT_EQ(recorder.beeps().size(), c.code == 0 ? 0u : 1u);
    // Every load also clears the copies of the one before: the 32 files of the first case must be
    // gone after the refused second one.
    EXPECT_EQ(workFiles().size(), c.count);
  }
  EXPECT_EQ(g.LoadGroup(folder + "fehlt.gw5", 0, 0), -1);
}

TEST_F(GroupFileTest, LoadRefusesMissingUnsafeAndUnreadablePrintTexts) {
  writeText(folder + "A.w56", 600);
  // This file and the one in the subfolder really exist, so their refusal comes from the path in
  // the name and not from a missing file.
  writeText(root.path() + "/OUT.w56", 601);
  QDir().mkpath(folder + "sub");
  writeText(folder + "sub/S.w56", 602);
  ASSERT_TRUE(testsupport::writeFile(folder + "KAPUTT.w56", "no print text at all"));
  struct Case {
    QString name;
    int code;
  };
  const Case cases[] = {{"FEHLT.w56", -42},       {"../OUT.w56", -42}, {"..\\OUT.w56", -42},
                        {root.path() + "/OUT.w56", -42}, {"sub/S.w56", -42}, {"A.txt", -42},
                        {"KAPUTT.w56", -45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // The good A.w56 stands first, so the load fails at the second text and has to take back what
    // it did for the first.
    writeGroup("G.gw5", {"V06.00", "-", "0", "G", "2", "0", "0", "0", "", "-", "A.w56", c.name, "-"});
    EXPECT_EQ(g.LoadGroup(folder + "G.gw5", 0, 0), c.code);
    EXPECT_EQ(g.CountUsedSlots(), 0);
    EXPECT_TRUE(workFiles().isEmpty());
    // Nothing of the refused file stays open: a save cannot write over it.
    EXPECT_TRUE(g.GetGroupPath().isEmpty());
  }
  // Joined to the work folder TMP/WORK, the name ../OUT.w56 would land here.
  EXPECT_FALSE(QFileInfo::exists(root.path() + "/TMP/OUT.w56"));
  EXPECT_FALSE(QFileInfo::exists(root.path() + "/TMP/WORK/sub"));
  // A name in another case than on the disk is found.
  writeGroup("G.gw5", {"V06.00", "-", "0", "G", "1", "0", "0", "0", "", "-", "a.W56", "-"});
  EXPECT_EQ(g.LoadGroup(folder + "G.gw5", 0, 0), 0);
  EXPECT_EQ(printLength(0), 600);
}

TEST_F(GroupFileTest, SaveRenamesAndRemovesOnlyThisGroupsStaleFiles) {
  // Only LINE1_ followed by a number belongs to this group. LINE1_OLD is a group of its own and
  // LINE1_X has no number, so both must outlive the save.
  for (const char* f : {"LINE1_1.w56", "LINE1_2.w56", "LINE1_3.w56", "LINE1_OLD.gw5", "LINE1_OLD_1.w56",
                        "LINE1_X.w56", "LINE2_1.w56"})
    writeText(folder + f, 999);
  // Listed in any naming, and one name twice.
  writeText(folder + "zwei.w57", 802);
  writeText(folder + "eins.w56", 801);
  writeGroup("LINE1.gw5", {"V06.00", "-", "0", "LINE1", "3", "0", "0", "0", "", "-", "zwei.w57", "eins.w56",
                           "zwei.w57", "-"});
  ASSERT_EQ(g.LoadGroup(folder + "LINE1.gw5", 0, 0), 0);
  EXPECT_EQ(lengths(), QStringList({"802", "801", "802"}));
  // The name listed twice gets two working files, so removing one text leaves the other whole.
  EXPECT_EQ(workFiles().size(), 3);
  ASSERT_EQ(g.RemovePrintTextAt(2), 0);
  ASSERT_EQ(g.SaveGroup(folder + "LINE1.gw5", 0, 0), 0);
  // Each text keeps its extension, so zwei.w57 becomes LINE1_1.w57 and the old LINE1_1.w56 goes,
  // as does LINE1_3.w56. The source files eins and zwei stay.
  EXPECT_EQ(groupFiles(), QStringList({"LINE1.gw5", "LINE1_1.w57", "LINE1_2.w56", "LINE1_OLD.gw5",
                                       "LINE1_OLD_1.w56", "LINE1_X.w56", "LINE2_1.w56", "eins.w56", "zwei.w57"}));
  g.CloseGroup();
  ASSERT_EQ(g.LoadGroup(folder + "LINE1.gw5", 0, 0), 0);
  EXPECT_EQ(lengths(), QStringList({"802", "801"}));
}

TEST_F(GroupFileTest, SaveThatBreaksOffLeavesThePreviousGroup) {
  openGroup(0, 2);
  ASSERT_EQ(g.SaveGroup(folder + "LINE1.gw5", 0, 0), 0);
  const QByteArray groupBefore = testsupport::readFile(folder + "LINE1.gw5");
  const QByteArray secondBefore = testsupport::readFile(folder + "LINE1_2.w56");
  ASSERT_EQ(g.AppendEmptyPrintTexts(1), 0);
  g.SelectPrintText(1);
  writeText(g.GetCurrentPrintTextPath(), 900);
  ASSERT_EQ(g.ReloadCurrent(g.GetCurrentPrintTextPath()), 0);
  // Something in the way of the second print text's copy.
  ASSERT_TRUE(QDir().mkpath(folder + ".~LINE1_2.w56"));
  recorder.clear();
  // A folder holds the name of the temporary copy, so the save fails at the second text, after the
  // first was copied. The real files must not have been replaced by then, and the first temporary
  // copy must be cleared away.
  EXPECT_EQ(g.SaveGroup(folder + "LINE1.gw5", 0, 0), -10);
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Error});
  EXPECT_EQ(testsupport::readFile(folder + "LINE1.gw5"), groupBefore);
  EXPECT_EQ(testsupport::readFile(folder + "LINE1_2.w56"), secondBefore);
  EXPECT_FALSE(QFileInfo::exists(folder + "LINE1_3.w56"));
  EXPECT_FALSE(QFileInfo::exists(folder + ".~LINE1_1.w56"));
  EXPECT_EQ(g.GetCurrentIndex(), 1);
  // The open group is whole and saves once the way is clear.
  ASSERT_TRUE(QDir(folder + ".~LINE1_2.w56").removeRecursively());
  ASSERT_EQ(g.SaveGroup(folder + "LINE1.gw5", 0, 0), 0);
  g.CloseGroup();
  ASSERT_EQ(g.LoadGroup(folder + "LINE1.gw5", 0, 0), 0);
  // The 900 set before the failed save is still there, and 400 is the length of the appended empty
  // text.
  EXPECT_EQ(lengths(), QStringList({"500", "900", "400"}));
}

TEST_F(GroupFileTest, NewPrintTextNeverTakesALoadedTextsWorkingFile) {
  // With two texts loaded, a third named by its position would be G_3.w56, which the first text
  // already uses.
  writeText(folder + "G_3.w56", 603);
  writeText(folder + "G_1.w56", 601);
  writeGroup("G.gw5", {"V06.00", "-", "0", "G", "2", "0", "0", "0", "", "-", "G_3.w56", "G_1.w56", "-"});
  ASSERT_EQ(g.LoadGroup(folder + "G.gw5", 0, 0), 0);
  ASSERT_EQ(g.AppendEmptyPrintTexts(1), 0);
  ASSERT_EQ(g.FindSlotOfIndex(2), 2);
  const QStringList paths{g.GetPrintTextPath(0), g.GetPrintTextPath(1), g.GetPrintTextPath(2)};
  EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), 3);
  EXPECT_EQ(lengths(), QStringList({"603", "601", "400"}));
  // The file is read again from disk, because the slot would still show 603 if its working file
  // had been overwritten.
  TFrame_Drucktext check;
  ASSERT_EQ(check.LoadFromFile(paths[0]), 0);
  EXPECT_EQ(check.PrintLength, 603);
}

}  // namespace
