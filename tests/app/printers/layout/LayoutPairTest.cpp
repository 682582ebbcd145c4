// A layout file and its picture are saved as one: after any failed step
// both are as they were, and no working file stays beside them.
#include "app/printers/LayoutFile.h"
#include "common/SmallDisk.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <random>

using namespace layoutfile;

namespace {

LayoutPositions moved() {
  LayoutPositions p = DefaultPositions();
  p.Left[3] = 777;
  p.Width[0] = 640;
  return p;
}

class LayoutPairTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLayoutSaveFault(nullptr); }
  QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
  QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
  // "Stall.ly5" and "Stall.jpg" as an earlier save left them.
  void earlier() {
    ASSERT_TRUE(WriteLayoutFile(file("Stall.ly5"), DefaultPositions()));
    ASSERT_TRUE(testsupport::writeFile(file("Stall.jpg"), "the earlier picture"));
    oldLayout = testsupport::readFile(file("Stall.ly5"));
  }
  QTemporaryDir dir;
  QByteArray oldLayout;
  const QByteArray newPicture = QByteArray("\xFF\xD8 the new picture", 18);
};

TEST_F(LayoutPairTest, AFailureAtAnyStepLeavesBothFilesAsTheyWere) {
  struct Case {
    const char* what;
    LayoutSaveStep step;
    bool withPicture;
    const char* failedFile;
  };
  const Case cases[] = {
      {"layout not written", LayoutSaveStep::WriteLayout, true, "Stall.ly5"},
      {"picture not written", LayoutSaveStep::WritePicture, true, "Stall.jpg"},
      {"layout not placed", LayoutSaveStep::PlaceLayout, true, "Stall.ly5"},
      {"picture not placed after the layout", LayoutSaveStep::PlacePicture, true, "Stall.jpg"},
      {"earlier picture not removed after the layout", LayoutSaveStep::RemovePicture, false, "Stall.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    earlier();
    const QStringList before = names();
    SetLayoutSaveFault([&](LayoutSaveStep step) { return step == c.step ? ENOSPC : 0; });
    LayoutSaveFailure failure;
    EXPECT_FALSE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), c.withPicture ? &newPicture : nullptr, &failure));
    EXPECT_EQ(failure.error, ENOSPC);
    EXPECT_EQ(failure.file, file(c.failedFile));
    EXPECT_EQ(testsupport::readFile(file("Stall.ly5")), oldLayout);
    EXPECT_EQ(testsupport::readFile(file("Stall.jpg")), "the earlier picture");
    EXPECT_EQ(names(), before) << "a working file stays";

    SetLayoutSaveFault(nullptr);
    ASSERT_TRUE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), c.withPicture ? &newPicture : nullptr));
    LayoutPositions back;
    ASSERT_EQ(ReadLayoutFile(file("Stall.ly5"), back), ReadResult::Ok);
    EXPECT_EQ(back, moved());
    if (c.withPicture)
      EXPECT_EQ(testsupport::readFile(file("Stall.jpg")), newPicture);
    else
      EXPECT_FALSE(QFile::exists(file("Stall.jpg")));
    EXPECT_EQ(names().size(), c.withPicture ? 2 : 1);
  }
}

TEST_F(LayoutPairTest, ANewLayoutWhosePictureCannotBePlacedLeavesNeither) {
  SetLayoutSaveFault([](LayoutSaveStep step) { return step == LayoutSaveStep::PlacePicture ? EIO : 0; });
  EXPECT_FALSE(WriteLayoutWithPicture(file("Neu.ly5"), moved(), &newPicture));
  EXPECT_TRUE(names().isEmpty()) << names().join(", ").toStdString();
}

// A real full disk, met at the picture: the layout file took its room, the
// picture found none. Both stay the earlier ones, and the failure names the
// picture and the bytes the save wrote.
TEST_F(LayoutPairTest, ADiskThatFillsAtThePictureKeepsTheEarlierPair) {
  QTemporaryDir mount;
  std::mt19937 random(5);
  QByteArray big(256 * 1024, '\0');
  for (char& b : big) b = char(random());
  const testsupport::SmallDiskRun run = testsupport::onSmallDisk(mount.path(), 1 << 20, [&] {
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    const QString layout = mount.path() + "/Stall.ly5", picture = mount.path() + "/Stall.jpg";
    const bool earlier = WriteLayoutFile(layout, DefaultPositions()) && testsupport::writeFile(picture, "alt");
    const QByteArray before = testsupport::readFile(layout);
    // Room for the layout file's working copy and a little more.
    const bool filled = testsupport::leaveFreeOn(mount.path(), 32 * 1024);
    LayoutSaveFailure failure;
    const bool saved = WriteLayoutWithPicture(layout, moved(), &big, &failure);
    stream << earlier << filled << saved << failure.error << failure.file << qint64(failure.pictureBytes)
           << (testsupport::readFile(layout) == before) << testsupport::readFile(picture)
           << QDir(mount.path()).entryList(QDir::Files | QDir::Hidden);
    return out;
  });
  if (!run.skipped.isEmpty()) GTEST_SKIP() << run.skipped.toStdString();
  ASSERT_TRUE(run.failed.isEmpty()) << run.failed.toStdString();
  QDataStream in(run.report);
  bool earlier = false, filled = false, saved = true, layoutKept = false;
  int error = 0;
  QString failed;
  qint64 pictureBytes = 0;
  QByteArray picture;
  QStringList left;
  in >> earlier >> filled >> saved >> error >> failed >> pictureBytes >> layoutKept >> picture >> left;
  ASSERT_TRUE(earlier && filled);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(failed, mount.path() + "/Stall.jpg");
  EXPECT_EQ(pictureBytes, big.size());
  EXPECT_TRUE(layoutKept);
  EXPECT_EQ(picture, "alt");
  left.removeAll("Stall.ly5");
  left.removeAll("Stall.jpg");
  EXPECT_EQ(left.size(), 1) << "beside the filler: " << left.join(", ").toStdString();
}

TEST_F(LayoutPairTest, TheStartRemovesWhatACutOffLayoutSaveLeft) {
  // Of a process that no longer runs (a number no process can have now is
  // not taken: the writer's own form needs a real number).
  ASSERT_TRUE(testsupport::writeFile(file("Stall.ly5.~999999999-1"), "cut off"));
  ASSERT_TRUE(testsupport::writeFile(file("Stall.jpg.~999999999-2"), "cut off"));
  ASSERT_TRUE(testsupport::writeFile(file("Notiz.txt.~999999999-3"), "not ours"));
  ASSERT_TRUE(testsupport::writeFile(file("Stall.ly5"), "kept"));
  RemoveCutOffLayoutWrites(dir.path());
  QStringList left = names();
  left.sort();
  EXPECT_EQ(left, QStringList({"Notiz.txt.~999999999-3", "Stall.ly5"}));
}

}  // namespace
