// Whole-file writes: files the user keeps are synced before they replace the
// old file; throw-away files below TMP are not, and both replace the target
// whole or leave it as it was.
#include "common/TempDir.h"
#include "platform/TextList.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::readFile;

namespace {

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(root.path() + "/TMP/WORK");
    QDir().mkpath(root.path() + "/GROUPS/Rivezu50");
    platform::setFileWriteObserver([this](const QString& p, bool sync) {
      if (sync) synced << p;
    });
  }
  void TearDown() override { platform::setFileWriteObserver({}); }
  QStringList leftovers(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  testsupport::ScopedDataRoot root;
  QStringList synced;
};

TEST_F(WholeFile, OnlyFilesOutsideTmpAreSynced) {
  struct Case {
    const char* path;  // below the data root
    bool synced;
  };
  const Case cases[] = {
      {"/TMP/DT001.CRC", false},
      {"/TMP/WORK/LINE1_1.w56", false},
      {"/TMP/../GROUPS/Rivezu50/LINE1.gw5", true},  // leaves TMP again
      {"/GROUPS/Rivezu50/LINE1_1.w56", true},
      {"/TMPX.ini", true},  // only the folder itself counts
  };
  for (const Case& c : cases) {
    synced.clear();
    const QString path = root.path() + c.path;
    ASSERT_TRUE(platform::writeWholeFile(path, "one")) << c.path;
    ASSERT_TRUE(platform::writeWholeFile(path, "two")) << c.path;
    EXPECT_EQ(readFile(path), QByteArray("two")) << c.path;
    EXPECT_EQ(!synced.isEmpty(), c.synced) << c.path;
  }
  // No temporary file stays behind either way.
  EXPECT_EQ(leftovers(root.path() + "/TMP"), QStringList({"DT001.CRC"}));
  EXPECT_EQ(leftovers(root.path() + "/GROUPS/Rivezu50"), QStringList({"LINE1.gw5", "LINE1_1.w56"}));
}

TEST_F(WholeFile, ScratchFilesGetTheUsualPermissions) {
  // Working copies are copied beside the group with their permissions: a
  // file only its owner may read would lock other users out of the group.
  const QString kept = root.path() + "/GROUPS/kept.w56", scratch = root.path() + "/TMP/WORK/scratch.w56";
  ASSERT_TRUE(platform::writeWholeFile(kept, "x"));
  ASSERT_TRUE(platform::writeWholeFile(scratch, "x"));
  EXPECT_EQ(QFileInfo(scratch).permissions(), QFileInfo(kept).permissions());
}

TEST_F(WholeFile, AFailedWriteLeavesTheOldFile) {
  for (const QString folder : {root.path() + "/TMP", root.path() + "/GROUPS"}) {
    // A folder in the way of the rename: the write fails and the folder stays.
    const QString blocked = folder + "/blocked";
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    EXPECT_FALSE(platform::writeWholeFile(blocked, "x")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());
    // A missing folder.
    EXPECT_FALSE(platform::writeWholeFile(folder + "/missing/file", "x"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/missing"));
  }
  EXPECT_EQ(leftovers(root.path() + "/TMP"), QStringList());
}

TEST_F(WholeFile, TextListsFollowTheSameRule) {
  ASSERT_TRUE(platform::saveTextList(root.path() + "/TMP/WORK/index.txt", {"a"}));
  EXPECT_TRUE(synced.isEmpty());
  ASSERT_TRUE(platform::saveTextList(root.path() + "/GROUPS/Rivezu50/LINE1.gw5", {"V06.00"}));
  EXPECT_EQ(synced, QStringList({root.path() + "/GROUPS/Rivezu50/LINE1.gw5"}));
  EXPECT_EQ(readFile(root.path() + "/GROUPS/Rivezu50/LINE1.gw5"), QByteArray("V06.00\r\n"));
}

}  // namespace
