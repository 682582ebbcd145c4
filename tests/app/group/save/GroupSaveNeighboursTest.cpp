// A group save changes only its own group's files: names on this file
// system differ by case, so the group "abc" and the group "ABC" in one folder
// are two groups, and saving one leaves the other whole. The files it
// replaces keep their modes, so a group file kept private (it holds the
// group's password in clear) stays private.
#include <gtest/gtest.h>

#include "GroupSaveFiles.h"
#include "app/group/UnitAuswahl.h"
#include "common/FileMode.h"

#include <QDir>
#include <QFileInfo>

#include <string>

namespace {

using groupsave::lengths;
using groupsave::setLength;

class GroupSaveNeighbours : public groupsave::GroupFolderTest {
 protected:
  // A new group of the given print lengths saved as the file.
  void saveNew(const QString& file, const QList<int>& printLengths) {
    auto g = panel();
    g->SetView(-1, 0, -1, -1);
    ASSERT_EQ(g->AppendEmptyPrintTexts(int(printLengths.size())), 0);
    for (int i = 0; i < printLengths.size(); ++i) setLength(*g, i, printLengths[i]);
    ASSERT_EQ(g->SaveGroup(folder + file, 0, 0), 0);
  }
  // As one line each, so that a failure shows the texts and files.
  std::string opened(const QString& file) {
    auto g = panel();
    if (g->LoadGroup(folder + file, 0, 0) != 0) return "not loadable";
    return lengths(*g).join(' ').toStdString();
  }
  std::string folderFiles() const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString();
  }
};

TEST_F(GroupSaveNeighbours, ASaveLeavesTheTextsOfAGroupWhoseNameDiffersInCase) {
  saveNew("ABC.gw5", {300, 301, 302});
  saveNew("abc.gw5", {100, 101});
  // abc shrinks to one text: its own second text goes, ABC's texts stay.
  auto g = panel();
  ASSERT_EQ(g->LoadGroup(folder + "abc.gw5", 0, 0), 0);
  g->SelectPrintText(1);
  ASSERT_EQ(g->RemoveCurrent(), 0);
  setLength(*g, 0, 110);
  ASSERT_EQ(g->SaveGroup(folder + "abc.gw5", 0, 0), 0);

  EXPECT_EQ(folderFiles(), "ABC.gw5 ABC_1.w56 ABC_2.w56 ABC_3.w56 abc.gw5 abc_1.w56");
  EXPECT_EQ(opened("ABC.gw5"), "300 301 302");
  EXPECT_EQ(opened("abc.gw5"), "110");
  // And the other way round: ABC's save keeps abc's text.
  saveNew("ABC.gw5", {310});
  EXPECT_EQ(folderFiles(), "ABC.gw5 ABC_1.w56 abc.gw5 abc_1.w56");
  EXPECT_EQ(opened("abc.gw5"), "110");
}

// A name that only looks like one of the group's texts up to a line feed
// is another file.
TEST_F(GroupSaveNeighbours, ASaveLeavesANameWithALineFeedAfterATextsName) {
  const QString other = folder + QStringLiteral("G_7.w56\n");
  ASSERT_TRUE(testsupport::writeFile(other, "x"));
  saveNew("G.gw5", {500, 501});
  EXPECT_TRUE(QFileInfo::exists(other));
  EXPECT_EQ(opened("G.gw5"), "500 501");
}

TEST_F(GroupSaveNeighbours, ASaveKeepsTheModeOfEachFileItReplaces) {
  saveNew("G.gw5", {500, 501});
  ASSERT_TRUE(testsupport::setFileMode(folder + "G.gw5", 0600));
  ASSERT_TRUE(testsupport::setFileMode(folder + "G_1.w56", 0640));
  ASSERT_TRUE(testsupport::setFileMode(folder + "G_2.w56", 0604));
  // What a print text gets that replaces nothing.
  saveNew("Fresh.gw5", {1});
  const int usual = testsupport::fileMode(folder + "Fresh_1.w56");

  auto g = panel();
  ASSERT_EQ(g->LoadGroup(folder + "G.gw5", 0, 0), 0);
  setLength(*g, 0, 700);
  setLength(*g, 1, 701);
  ASSERT_EQ(g->AppendEmptyPrintTexts(1), 0);
  // The new group file holds the password too: while the save runs it is
  // never open to more than the one it replaces.
  int newGroupFileMode = -1;
  TFrame_Auswahl::SaveFault = [&](TFrame_Auswahl::SaveStep step, int) {
    if (step == TFrame_Auswahl::SaveStep::WriteRecord) newGroupFileMode = testsupport::fileMode(folder + ".~G.gw5");
    return false;
  };
  ASSERT_EQ(g->SaveGroup(folder + "G.gw5", 0, 0), 0);

  EXPECT_EQ(newGroupFileMode, 0600);
  EXPECT_EQ(testsupport::fileMode(folder + "G.gw5"), 0600);
  EXPECT_EQ(testsupport::fileMode(folder + "G_1.w56"), 0640);
  EXPECT_EQ(testsupport::fileMode(folder + "G_2.w56"), 0604);
  EXPECT_EQ(testsupport::fileMode(folder + "G_3.w56"), usual) << "a new text is made as usual";
  EXPECT_EQ(opened("G.gw5").substr(0, 7), "700 701");
}

}  // namespace
