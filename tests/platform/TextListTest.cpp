/*
 * Checks how text lists are read from and written to Windows-1252 files. Bytes are decoded and
 * then split at CR LF, LF or CR, while saving puts CR LF after every line. A line count taken from
 * the raw bytes has to agree with the split, and failed loads and saves have to leave a defined
 * state.
 */
#include "common/TempDir.h"
#include "platform/TextList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::readFile;
using testsupport::writeFile;

// A break ends a line and does not open a new one, so "a\r\n" is one line and empty input none.
TEST(TextList, LineEndsAndFinalBreak) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"crlf with final break", "a\r\nb\r\n", {"a", "b"}},
      {"crlf without final break", "a\r\nb", {"a", "b"}},
      {"lf", "a\nb\n", {"a", "b"}},
      {"cr", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"lone break", "\r\n", {""}},
      {"lf cr is two breaks", "a\n\rb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitTextLines(decodeWindows1252(c.bytes)), c.lines) << c.name;
    // The count works on undecoded bytes, so it must follow the same break rules on its own.
    EXPECT_EQ(countTextLines(c.bytes), c.lines.size()) << c.name;
  }
}

TEST(TextList, TenLinesWithAndWithoutFinalBreak) {
  QTemporaryDir dir;
  QByteArray with, without;
  for (int i = 0; i < 10; ++i) with += "line" + QByteArray::number(i) + "\r\n";
  // Cuts the last CR LF: 70 bytes become 68, still ten lines.
  without = with.left(with.size() - 2);
  for (const QByteArray& bytes : {with, without}) {
    const QString path = dir.filePath("ten.ini");
    ASSERT_TRUE(writeFile(path, bytes));
    QStringList lines;
    ASSERT_TRUE(loadTextList(path, lines));
    EXPECT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.last(), "line9");
    EXPECT_EQ(countTextLines(bytes), 10);
  }
}

TEST(TextList, SavesWindows1252WithCrLf) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.ini");
  // The empty last entry is written as a bare CR LF, which is what lets it survive the way back.
  const QStringList lines{QStringLiteral("V01.00"), QStringLiteral("Zähler €"), QString()};
  ASSERT_TRUE(saveTextList(path, lines));
  EXPECT_EQ(readFile(path), QByteArray("V01.00\r\nZ\xE4hler \x80\r\n\r\n"));
  QStringList back;
  ASSERT_TRUE(loadTextList(path, back));
  EXPECT_EQ(back, lines);
}

TEST(TextList, Windows1252Mapping) {
  // Every byte decodes to something and encodes back to itself.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  // Covers byte values for which Windows-1252 defines no character; they too must come back
  // unchanged.
  EXPECT_EQ(encodeWindows1252(decodeWindows1252(all)), all);
  // 0x80 and 0x9F are control codes in Latin-1, so a Latin-1 decoder would fail here; 0xFC is the
  // same in both.
  EXPECT_EQ(decodeWindows1252("\x80\x9F\xFC"), QStringLiteral("€Ÿü"));
  // A character outside the code page becomes a question mark, so it is lost on saving.
  EXPECT_EQ(encodeWindows1252(QStringLiteral("Ω")), QByteArray("?"));
}

TEST(TextList, MissingFileAndFailedSave) {
  QTemporaryDir dir;
  // Filled beforehand to show that a failed load empties the list.
  QStringList lines{"stale"};
  EXPECT_FALSE(loadTextList(dir.filePath("missing.ini"), lines));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_FALSE(saveTextList(dir.filePath("no/such/folder/x.ini"), {"a"}));
}

TEST(TextList, FailedSaveKeepsOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("keep.ini");
  ASSERT_TRUE(saveTextList(path, {"old"}));
  // A read-only folder makes the temporary file impossible; the old file stays.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool saved = saveTextList(path, {"new"});
  // Write permission must return before the directory object goes, or it could not delete its
  // content.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!saved) EXPECT_EQ(readFile(path), QByteArray("old\r\n"));  // root may write anyway
}
