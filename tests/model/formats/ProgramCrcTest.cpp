#include "common/TempDir.h"
#include "model/ProgramCrc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint32_t crcOf(const char* s, std::size_t n, std::uint32_t start = 0) { return Crc32Block(start, s, n); }
std::uint32_t crcOf(const char* s, std::uint32_t start = 0) { return crcOf(s, std::strlen(s), start); }

}  // namespace

TEST(ProgramCrc, TableMatchesPublishedMsbFirstEntries) {
  // Entries of the well-known MSB-first table of 0x04C11DB7.
  EXPECT_EQ(Crc32Table[0], 0u);
  EXPECT_EQ(Crc32Table[1], 0x04C11DB7u);
  EXPECT_EQ(Crc32Table[2], 0x09823B6Eu);
  EXPECT_EQ(Crc32Table[0x80], 0x690CE0EEu);
  EXPECT_EQ(Crc32Table[0xFF], 0xB1F740B4u);
}

TEST(ProgramCrc, KnownValues) {
  struct Case {
    const char* bytes;
    std::size_t size;
    std::uint32_t crc;
  } cases[] = {
      {"", 0, 0xFFFFFFFFu},
      {"abc", 3, 0x706DE9A8u},
      {"123456789", 9, 0x1DBA08EAu},  // differs from every catalogued CRC-32
      // A zero byte indexes the table with bits 8..15 of 0xFFFFFFFF (0xFF),
      // not with 0.
      {"\0", 1, 0x4E08BFB4u},
      // The register's top byte is dropped without feedback: this 24-bit
      // change is not seen. The printer computes it this way, so we must too.
      {"ABCDEF", 6, 0x1E435344u},
      {"@_\xF4" "DEF", 6, 0x1E435344u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(crcOf(c.bytes, c.size), c.crc) << "bytes: " << c.bytes;
    std::uint32_t reg = Crc32Init(0);
    for (std::size_t i = 0; i < c.size; ++i) reg = Crc32Update(reg, static_cast<std::uint8_t>(c.bytes[i]));
    EXPECT_EQ(reg, c.crc) << "step by step: " << c.bytes;
  }
}

TEST(ProgramCrc, ChainedBlocksStartFromResultMinusOne) {
  const std::uint32_t first = crcOf("DRUCK");
  EXPECT_EQ(first, 0xD94E9444u);
  EXPECT_EQ(crcOf(" 12,34", first), 0x55FBAC0Bu);
  // Not the same as one block over both parts.
  EXPECT_NE(crcOf("DRUCK 12,34"), 0x55FBAC0Bu);
  // No bytes: the start value minus 1, whatever the start.
  EXPECT_EQ(Crc32Block(0, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32Block(0x12345678u, "", 0), 0x12345677u);
}

TEST(ProgramCrc, FileMatchesBlockAndKeepsOutputOnFailure) {
  QTemporaryDir dir;
  const QString empty = dir.filePath("empty.bin");
  const QString big = dir.filePath("big.bin");
  ASSERT_TRUE(testsupport::writeFile(empty, {}));
  QByteArray bytes(200000, '\0');  // larger than one read buffer
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  ASSERT_TRUE(testsupport::writeFile(big, bytes));

  std::uint32_t crc = 1;
  EXPECT_EQ(Crc32File(empty, crc), 0);
  EXPECT_EQ(crc, 0xFFFFFFFFu);
  EXPECT_EQ(Crc32File(big, crc), bytes.size());
  EXPECT_EQ(crc, Crc32Block(0, bytes.constData(), bytes.size()));

  crc = 0xABCDEF01u;
  EXPECT_EQ(Crc32File(dir.filePath("missing.bin"), crc), -1);
  EXPECT_EQ(crc, 0xABCDEF01u);
  EXPECT_EQ(Crc32File(dir.path(), crc), -1);  // a folder is not a file
  EXPECT_EQ(crc, 0xABCDEF01u);
}
