/*
 * Checks how printer layouts and startup paths are stored as text files, by writing a file,
 * reading it back and comparing every value. The tests build a good set of lines, damage a copy of
 * it at one spot and then look at both the read result and what became of the caller's struct. The
 * two readers differ there: a refused layout file leaves the positions as they were, while a
 * refused startup file empties both paths. Each test works in a temporary folder of its own.
 */
#include "app/printers/LayoutFile.h"
#include "platform/TextList.h"
#include "common/TempDir.h"
#include "common/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace layoutfile;

namespace {

// Gives each block its own number range (Left up to 90, Top from 9970, Width 190 to 220), so a
// swapped or shifted block shows up in a comparison.
LayoutPositions sample() {
  LayoutPositions p;
  for (int k = 0; k < kEntries; ++k) {
    p.Left[k] = k * 3;
    p.Top[k] = 10000 - k;
    p.Width[k] = 190 + k;
    p.Height[k] = k == 0 ? 480 : 0;
  }
  p.Left[7] = -12;  // values outside the fields' range are kept as read
  return p;
}

class LayoutFileTest : public ::testing::Test {
 protected:
  // Only builds the path and creates nothing, so a name that was never written serves as a missing
  // file.
  QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
  QTemporaryDir dir;
};

TEST_F(LayoutFileTest, DefaultsAreThreeRowsOfTenPrinters) {
  const LayoutPositions p = DefaultPositions();
  EXPECT_EQ(p.Left[0], 10);
  EXPECT_EQ(p.Top[0], 10);
  EXPECT_EQ(p.Width[0], 0);
  EXPECT_EQ(p.Height[0], 0);
  // entry 10 r + c + 1
  EXPECT_EQ(p.Left[1], 20);
  // Columns are 210 apart and rows 150: entry 23 is row 2, column 2, so its left is 20 + 2 * 210 =
  // 440, and entry 30 in row 2 has top 20 + 2 * 150 = 320.
  EXPECT_EQ(p.Top[1], 20);
  EXPECT_EQ(p.Left[10], 20 + 210 * 9);
  EXPECT_EQ(p.Top[11], 170);
  EXPECT_EQ(p.Left[23], 20 + 420);
  EXPECT_EQ(p.Top[30], 320);
  // Starts at 1 because entry 0, the picture, has width 0 by default.
  for (int k = 1; k < kEntries; ++k) {
    EXPECT_EQ(p.Width[k], 190);
    EXPECT_EQ(p.Height[k], 0);
  }
}

TEST_F(LayoutFileTest, WrittenFileHasItsLinesAndReadsBackTheSame) {
  const LayoutPositions p = sample();
  ASSERT_TRUE(WriteLayoutFile(file("Halle.ly5"), p));
  const QByteArray bytes = testsupport::readFile(file("Halle.ly5"));
  EXPECT_TRUE(bytes.startsWith("V01.01\r\n-\r\n0\r\n3\r\n"));
  QStringList lines;
  ASSERT_TRUE(platform::loadTextList(file("Halle.ly5"), lines));
  // The version line and a separator, then four blocks of 31 numbers each closed by a separator: 2
  // + 4 * 32 = 130.
  ASSERT_EQ(lines.size(), 130);
  for (int i : {1, 33, 65, 97, 129}) EXPECT_EQ(lines[i], "-") << "line " << i + 1;
  // Left starts at index 2, Top at 34, Width at 66 and Height at 98; entry k of a block is at its
  // start plus k.
  EXPECT_EQ(lines[2 + 7], "-12");
  EXPECT_EQ(lines[34], "10000");  // top of the picture
  EXPECT_EQ(lines[98], "480");    // height of the picture

  // Starts from other values than the ones written, so equality proves that the read replaced
  // them.
  LayoutPositions back = DefaultPositions();
  ASSERT_EQ(ReadLayoutFile(file("Halle.ly5"), back), ReadResult::Ok);
  EXPECT_EQ(back, p);
}

TEST_F(LayoutFileTest, ClosingSeparatorIsNotNeeded) {
  QStringList lines = LayoutFileLines(sample());
  lines.removeLast();
  ASSERT_TRUE(platform::saveTextList(file("a.ly5"), lines));
  LayoutPositions back;
  EXPECT_EQ(ReadLayoutFile(file("a.ly5"), back), ReadResult::Ok);
  EXPECT_EQ(back, sample());
}

TEST_F(LayoutFileTest, DamagedFilesAreRefusedAndLeaveThePositionsAlone) {
  const QStringList good = LayoutFileLines(sample());
  struct Case {
    const char* what;
    QByteArray bytes;
    ReadResult expected;
  };
  QStringList word = good;
  // Index 70 is Width[4]; the changes below hit Left[3] and Height[2], so bad numbers are tried in
  // three different blocks.
  word[70] = "abc";
  QStringList emptyNumber = good;
  emptyNumber[5] = "";
  QStringList decimal = good;
  decimal[100] = "1.5";
  const auto join = [](const QStringList& l) { return platform::encodeWindows1252(l.join("\r\n") + "\r\n"); };
  // The closing separator may be absent, so 129 lines still pass and 128, which lack the last
  // height, are the first too few. The garbage bytes need their explicit length 9, since they
  // begin with a zero byte that would otherwise end the string.
  const Case cases[] = {
      {"empty file", QByteArray(), ReadResult::Damaged},
      {"version line only", "V01.01\r\n", ReadResult::Damaged},
      {"one line short", join(good.mid(0, 128)), ReadResult::Damaged},
      {"a word for a number", join(word), ReadResult::Damaged},
      {"an empty number line", join(emptyNumber), ReadResult::Damaged},
      {"a fraction", join(decimal), ReadResult::Damaged},
      {"binary garbage", QByteArray("\x00\xff\x13V01.01", 9), ReadResult::WrongVersion},
      {"another version", join(QStringList{"V01.00"} + good.mid(1)), ReadResult::WrongVersion},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::writeFile(file("d.ly5"), c.bytes));
    LayoutPositions p = DefaultPositions();
    EXPECT_EQ(ReadLayoutFile(file("d.ly5"), p), c.expected) << c.what;
    EXPECT_EQ(p, DefaultPositions()) << c.what;
  }
  LayoutPositions p;
  EXPECT_EQ(ReadLayoutFile(file("none.ly5"), p), ReadResult::Missing);
  EXPECT_EQ(ReadLayoutFile(QString(), p), ReadResult::Missing);
  EXPECT_EQ(ReadLayoutFile(dir.path(), p), ReadResult::Missing) << "a folder is no layout file";
}

// A layout or startup file is read only up to its bound and only when it is
// a plain file: a file past the bound is damaged (refused from its size), a
// FIFO or a device is no file at all; neither is waited on nor read.
TEST_F(LayoutFileTest, FilesPastTheBoundAndNoFilesAreRefusedUnread) {
  const QStringList startupLines{"V01.00", "a.ly5", "a.jpg", "-"};
  const auto join = [](const QStringList& l) { return platform::encodeWindows1252(l.join("\r\n") + "\r\n"); };
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.place(file("big.ly5"), join(LayoutFileLines(sample())), kMaxFileBytes));
    LayoutPositions p = DefaultPositions();
    EXPECT_EQ(ReadLayoutFile(file("big.ly5"), p), c.regularFile ? ReadResult::Damaged : ReadResult::Missing);
    EXPECT_EQ(p, DefaultPositions());

    ASSERT_TRUE(c.place(file("Startup.ini"), join(startupLines), kMaxFileBytes));
    // Filled beforehand, so the check below shows that a refused read clears both paths.
    StartupPaths q{"old", "old"};
    EXPECT_FALSE(ReadStartupFile(file("Startup.ini"), q));
    EXPECT_TRUE(q.Layout.isEmpty() && q.Picture.isEmpty());
  }
}

TEST_F(LayoutFileTest, NumbersMayCarrySpacesAndSigns) {
  QStringList lines = LayoutFileLines(sample());
  // Indexes 2 and 3 are Left[0] and Left[1].
  lines[2] = " 42 ";
  lines[3] = "+7";
  ASSERT_TRUE(platform::saveTextList(file("s.ly5"), lines));
  LayoutPositions p;
  ASSERT_EQ(ReadLayoutFile(file("s.ly5"), p), ReadResult::Ok);
  EXPECT_EQ(p.Left[0], 42);
  EXPECT_EQ(p.Left[1], 7);
}

TEST_F(LayoutFileTest, WriteIntoAMissingFolderFailsAndKeepsNothing) {
  // The missing parent folders are not created for the caller; the write returns false.
  EXPECT_FALSE(WriteLayoutFile(file("no/such/folder/x.ly5"), sample()));
  EXPECT_FALSE(WriteLayoutFile(QString(), sample()));
}

TEST_F(LayoutFileTest, StartupFileRoundTripAndItsFailures) {
  const QString ini = file("Startup.ini");
  // An empty picture path still takes a line of its own, which keeps the closing separator in
  // fourth place.
  ASSERT_TRUE(WriteStartupFile(ini, {"/data/LAYOUT/Halle 1.ly5", ""}));
  EXPECT_EQ(testsupport::readFile(ini), QByteArray("V01.00\r\n/data/LAYOUT/Halle 1.ly5\r\n\r\n-\r\n"));
  StartupPaths p;
  ASSERT_TRUE(ReadStartupFile(ini, p));
  EXPECT_EQ(p.Layout, "/data/LAYOUT/Halle 1.ly5");
  EXPECT_EQ(p.Picture, "");

  struct Case {
    const char* what;
    QByteArray bytes;
    bool ok;
  };
  // Startup files carry V01.00 and layout files V01.01, so the version of the other kind is
  // refused here.
  const Case cases[] = {
      {"three lines are enough", "V01.00\r\na.ly5\r\na.jpg\r\n", true},
      {"two lines", "V01.00\r\na.ly5\r\n", false},
      {"another version", "V01.01\r\na.ly5\r\na.jpg\r\n-\r\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::writeFile(ini, c.bytes));
    StartupPaths q{"old", "old"};
    EXPECT_EQ(ReadStartupFile(ini, q), c.ok) << c.what;
    EXPECT_EQ(q.Layout, c.ok ? "a.ly5" : "") << c.what;
    EXPECT_EQ(q.Picture, c.ok ? "a.jpg" : "") << c.what;
  }
  StartupPaths q{"old", "old"};
  EXPECT_FALSE(ReadStartupFile(file("missing.ini"), q));
  EXPECT_TRUE(q.Layout.isEmpty() && q.Picture.isEmpty());
}

// Only the suffix after the last dot of the file name is exchanged: "Halle.2.ly5" keeps its ".2",
// and the dot in the folder "a.b" does not count when the name has none. An empty path stays empty
// instead of becoming ".jpg".
TEST_F(LayoutFileTest, PictureAndTitleNames) {
  EXPECT_EQ(PicturePathOf("/x/LAYOUT/Halle.ly5"), "/x/LAYOUT/Halle.jpg");
  EXPECT_EQ(PicturePathOf("/x/a.b/Halle.2.ly5"), "/x/a.b/Halle.2.jpg");
  EXPECT_EQ(PicturePathOf("/x/a.b/Halle"), "/x/a.b/Halle.jpg");
  EXPECT_EQ(PicturePathOf(""), "");
  EXPECT_EQ(LayoutTitleOf("/x/LAYOUT/Halle 2.b.ly5"), "Halle 2.b");
}

}  // namespace
