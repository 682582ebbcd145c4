// A group save that fails at any step leaves the group as it was saved
// before: its file loads, and every print text it lists is the former one.
#include <gtest/gtest.h>

#include "GroupSaveFiles.h"
#include "app/group/UnitAuswahl.h"
#include "common/FileSizeLimit.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFileInfo>

namespace {

using Step = TFrame_Auswahl::SaveStep;
using groupsave::lengths;
using groupsave::setLength;

class GroupSaveFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g.Init(), 0);
    ASSERT_EQ(g.SetWorkFolder(root.path() + "/TMP/WORK/"), 0);
    folder = root.path() + "/GROUPS/";
    QDir().mkpath(folder);
  }
  void TearDown() override { TFrame_Auswahl::SaveFault = nullptr; }
  // What the group file on disk holds now, read by a second panel.
  QStringList loadedLengths() {
    TFrame_Auswahl reader;
    EXPECT_EQ(reader.Init(), 0);
    EXPECT_EQ(reader.SetWorkFolder(root.path() + "/TMP/READER/"), 0);
    if (reader.LoadGroup(folder + "G.gw5", 0, 0) != 0) return {"not loadable"};
    return lengths(reader);
  }
  QStringList folderFiles() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  TFrame_Auswahl g;
  QString folder;
};

TEST_F(GroupSaveFailure, EveryFailedStepLeavesTheFormerGroupWhole) {
  // Saved: two texts. Changed: both texts new and a third added, so every
  // step has something to spoil.
  g.SetView(-1, 0, -1, -1);
  ASSERT_EQ(g.AppendEmptyPrintTexts(2), 0);
  setLength(g, 0, 500);
  setLength(g, 1, 501);
  ASSERT_EQ(g.SaveGroup(folder + "G.gw5", 0, 0), 0);
  const QStringList filesBefore = folderFiles();
  ASSERT_EQ(loadedLengths(), QStringList({"500", "501"}));
  ASSERT_EQ(g.AppendEmptyPrintTexts(1), 0);
  setLength(g, 0, 700);
  setLength(g, 1, 701);
  setLength(g, 2, 702);

  struct Case {
    Step step;
    int index;
    int code;
  } cases[] = {
      {Step::CopyText, 0, -10},  {Step::CopyText, 2, -10},  {Step::SetAside, 0, -10},
      {Step::SetAside, 1, -10},  {Step::PlaceText, 0, -10}, {Step::PlaceText, 1, -10},
      {Step::PlaceText, 2, -10}, {Step::WriteGroupFile, 0, -20}, {Step::WriteRecord, 0, -20},
      {Step::ReplaceGroupFile, 0, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << int(c.step) << " index " << c.index);
    TFrame_Auswahl::SaveFault = [&c](Step step, int index) { return step == c.step && index == c.index; };
    EXPECT_EQ(g.SaveGroup(folder + "G.gw5", 0, 0), c.code);
    EXPECT_EQ(loadedLengths(), QStringList({"500", "501"}));
    EXPECT_EQ(folderFiles(), filesBefore) << "nothing of the failed save stays";
    EXPECT_EQ(lengths(g), QStringList({"700", "701", "702"})) << "the open group keeps its changes";
  }
  TFrame_Auswahl::SaveFault = nullptr;
  ASSERT_EQ(g.SaveGroup(folder + "G.gw5", 0, 0), 0);
  EXPECT_EQ(loadedLengths(), QStringList({"700", "701", "702"}));
  EXPECT_EQ(folderFiles(), QStringList({"G.gw5", "G_1.w56", "G_2.w56", "G_3.w56"}));
}

// A save that runs out of room (a file-size limit fails the writes like a full
// disk) fails with its code and leaves the former group whole, even when the
// group file is only a few dozen bytes: such a write must not get lost in a
// buffer after the old file is gone.
TEST_F(GroupSaveFailure, ASaveThatDoesNotFitLeavesTheFormerGroupWhole) {
  g.SetView(-1, 0, -1, -1);
  ASSERT_EQ(g.AppendEmptyPrintTexts(2), 0);
  setLength(g, 0, 500);
  setLength(g, 1, 501);
  ASSERT_EQ(g.SaveGroup(folder + "G.gw5", 0, 0), 0);
  const QByteArray groupFile = testsupport::readFile(folder + "G.gw5");
  const QStringList filesBefore = folderFiles();

  // An empty group saved under the same name writes nothing but the group
  // file and its record; the same group again also copies its texts.
  TFrame_Auswahl empty;
  ASSERT_EQ(empty.Init(), 0);
  ASSERT_EQ(empty.SetWorkFolder(root.path() + "/TMP/EMPTY/"), 0);
  empty.SetView(-1, 0, -1, -1);
  const QString probe = root.path() + "/PROBE/G.gw5";
  QDir().mkpath(root.path() + "/PROBE");
  ASSERT_EQ(empty.SaveGroup(probe, 0, 0), 0);
  const rlim_t emptySize = rlim_t(QFileInfo(probe).size());
  ASSERT_GT(emptySize, 0u);

  struct Case {
    TFrame_Auswahl* group;
    rlim_t limit;
    int code;
  } cases[] = {
      {&empty, 0, -20},
      {&empty, emptySize - 1, -20},
      // The new group file goes first, then the record (which holds each
      // file's checksum, and is larger), then the texts.
      {&g, 0, -20},
      {&g, rlim_t(groupFile.size()), -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.group == &g ? "same group" : "empty group") << " limit " << c.limit);
    int result = 0;
    {
      testsupport::ScopedFileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.active());
      result = c.group->SaveGroup(folder + "G.gw5", 0, 0);
    }
    EXPECT_EQ(result, c.code);
    EXPECT_EQ(testsupport::readFile(folder + "G.gw5"), groupFile);
    EXPECT_EQ(loadedLengths(), QStringList({"500", "501"}));
    EXPECT_EQ(folderFiles(), filesBefore) << "nothing of the failed save stays";
  }
}

}  // namespace
