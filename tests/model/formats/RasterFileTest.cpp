/*
 * Checks the four packing methods, the unpacker and the raster picture format by exact bytes,
 * sizes and return codes. Most tests write a source into the fixture's temporary folder, run a
 * packer or the unpacker on it by path and read the result back. A packed file starts with its
 * method number; methods 0 to 2 go on with the CRC of the unpacked content and then the data,
 * method 3 with length-prefixed blocks of at most 1000 unpacked bytes. Random content comes from
 * fixed seeds, so each run sees the same input.
 */
#include "Bytes.h"
#include "common/TempDir.h"
#include "common/UnreadableFiles.h"
#include "model/ProgramCrc.h"
#include "model/RasterFile.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

using formatbytes::bytesOf;

// Lowest byte first, as the header of methods 0 to 2 stores it: "abc" has CRC 0x706DE9A8 and gives
// A8 E9 6D 70.
QByteArray crcBytes(const QByteArray& content) {
  const std::uint32_t c = Crc32Block(0, content.constData(), static_cast<std::size_t>(content.size()));
  return bytesOf({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), int(c >> 24)});
}

// The generator is passed by reference and moves on, so adding or removing a call changes the
// content drawn later in the same test.
QByteArray randomBytes(std::mt19937& rng, int n) {
  QByteArray b(n, '\0');
  for (auto& c : b) c = static_cast<char>(rng());
  return b;
}

// Runs, repeats and noise mixed, so that every LZ token kind and the
// control-word change-over occur.
QByteArray structuredBytes(std::mt19937& rng, int n) {
  QByteArray b;
  while (b.size() < n) {
    switch (rng() % 4) {
      case 0: b.append(QByteArray(int(1 + rng() % 300), char(rng()))); break;
      case 1: b.append(randomBytes(rng, int(1 + rng() % 40))); break;
      default:
        // With four bytes or fewer this draw adds nothing and the loop draws again; it also keeps
        // the modulo below away from zero.
        if (b.size() > 4) {
          const int from = int(rng() % b.size());
          // mid() stops at the end of the data, so a copy from near the end is shorter than the 3
          // to 32 bytes asked for.
          b.append(b.mid(from, int(3 + rng() % 30)));
        }
    }
  }
  b.truncate(n);
  return b;
}

// Runs of ten bytes with no longer repeats: byte runs pack best.
QByteArray stepRuns() {
  // 2560 bytes: method 1 needs 5 + 256 * 2 = 517, method 2 needs 5 + 256 * 3 = 773.
  QByteArray steps;
  for (int i = 0; i < 256; ++i) steps.append(QByteArray(10, char(i)));
  return steps;
}

// Each test gets its own temporary folder. The helpers reuse fixed names in it: pack() overwrites
// src.bin and packed.zp1, unpack() overwrites in.zp1 and out.bin.
class RasterFiles : public ::testing::Test {
 protected:
  QString p(const QString& name) const { return dir.filePath(name); }
  QByteArray pack(const QByteArray& content) {
    EXPECT_TRUE(writeFile(p("src.bin"), content));
    EXPECT_GE(RasterFilePack(p("src.bin"), p("packed.zp1")), 0);
    return readFile(p("packed.zp1"));
  }
  // Unpacks bytes written as a packed file; result code and content.
  std::pair<qint64, QByteArray> unpack(const QByteArray& packed) {
    EXPECT_TRUE(writeFile(p("in.zp1"), packed));
    const qint64 r = RasterFileUnpack(p("in.zp1"), p("out.bin"));
    return {r, readFile(p("out.bin"))};
  }
  QTemporaryDir dir;
};

}  // namespace

// For 300 equal bytes method 1 needs 5 + 2 pairs (255 + 45) = 9 and method 2 needs 5 + 3 = 8.
// Method 3 counts 1 + 7 = 8 though its file has 10 bytes, because the two bytes of the block
// length are not in the figure.
TEST_F(RasterFiles, WorkedExamplesPackByteForByte) {
  // 1800 columns of 13 bytes make 23400. Method 1 cuts them into 92 pairs, 5 + 184 = 189; method 3
  // into 24 blocks of 7 bytes, 1 + 168 = 169; method 2 holds them in one triple with the count
  // 0x5B68.
  struct Case {
    const char* what;
    QByteArray content;
    qint64 sizes[4];
    QByteArray packed;
  } cases[] = {
      {"empty", {}, {5, 5, 5, 1}, bytesOf({0x03})},
      // Method 2 and 3 tie at 8: the tie goes to method 3.
      {"300 equal bytes", QByteArray(300, 0x55), {305, 9, 8, 8},
       bytesOf({0x03, 0x07, 0x00, 0x40, 0x80, 0x00, 0x00, 0x01, 0x1C, 0x55})},
      {"white 1800-column raster", QByteArray(23400, 0), {23405, 189, 8, 169},
       bytesOf({0x02, 0x51, 0xDA, 0x4B, 0x3E, 0x68, 0x5B, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(p("src.bin"), c.content));
    EXPECT_EQ(PackStored(0, p("src.bin"), {}), c.sizes[0]);
    EXPECT_EQ(PackRle8(0, p("src.bin"), {}), c.sizes[1]);
    EXPECT_EQ(PackRle16(0, p("src.bin"), {}), c.sizes[2]);
    EXPECT_EQ(PackLz(0, p("src.bin"), {}), c.sizes[3]);
    EXPECT_EQ(pack(c.content), c.packed);
    // Unpacks the literal bytes rather than the packer's output, so an error shared by packer and
    // unpacker would still show.
    const auto [n, back] = unpack(c.packed);
    EXPECT_EQ(n, c.content.size());
    EXPECT_EQ(back, c.content);
  }
}

// Control word 0x1000 has its fourth bit from the top set: three literals, then a match. 0x00 0x3F
// reads as distance 3 and length 15 + 3 = 18, and 3 + 18 = 21. The match is longer than its
// distance, so expanding it has to read bytes that the same match has just written.
TEST_F(RasterFiles, LzBlockOfRepeatedLettersUsesOneLongOverlappingMatch) {
  const QByteArray abc = QByteArray("abc").repeated(7);
  LzPositionTable table;
  std::uint8_t out[kLzBlockRoom];
  const int len = LzCompressBlock(reinterpret_cast<const std::uint8_t*>(abc.constData()), 21, out, table);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), len),
            bytesOf({0x40, 0x10, 0x00, 'a', 'b', 'c', 0x00, 0x3F}));
  std::uint8_t back[kLzBlockInput];
  ASSERT_EQ(LzExpandBlock(out, len, back), 21);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back), 21), abc);
}

// Sizes are 5 header bytes plus the tokens. Method 1 keeps a count in one byte: 5 + 2 * 2 = 9.
// Method 2 keeps it in two, lowest first, and cuts at 65000 although 65535 would fit: 65001 bytes
// become the counts 0xFDE8 and 1, 5 + 2 * 3 = 11.
TEST_F(RasterFiles, RunPackersCutRunsAtTheirLimit) {
  // 255 + 1 equal bytes: two pairs for method 1; one triple for method 2.
  const QByteArray content(256, 'A');
  ASSERT_TRUE(writeFile(p("src.bin"), content));
  EXPECT_EQ(PackRle8(kPackReal, p("src.bin"), p("m1")), 9);
  EXPECT_EQ(readFile(p("m1")), bytesOf({1}) + crcBytes(content) + bytesOf({0xFF, 'A', 0x01, 'A'}));
  EXPECT_EQ(PackRle16(kPackReal, p("src.bin"), p("m2")), 8);
  EXPECT_EQ(readFile(p("m2")), bytesOf({2}) + crcBytes(content) + bytesOf({0x00, 0x01, 'A'}));

  const QByteArray longRun(65001, 'B');
  ASSERT_TRUE(writeFile(p("src.bin"), longRun));
  EXPECT_EQ(PackRle16(kPackReal, p("src.bin"), p("m2")), 11);
  EXPECT_EQ(readFile(p("m2")), bytesOf({2}) + crcBytes(longRun) + bytesOf({0xE8, 0xFD, 'B', 0x01, 0x00, 'B'}));
}

// 5000 random bytes cost 1 + 5 * 1001 = 5006 in raw blocks against 5005 stored, so method 0 wins.
// At 4000 both come to 4005 and the tie goes to method 3.
TEST_F(RasterFiles, ChoosesTheStrictlySmallestMethod) {
  std::mt19937 rng(7);
  struct Case {
    const char* what;
    QByteArray content;
    int method;
  } cases[] = {
      // Over four raw blocks cost more than the five header bytes of method 0.
      {"5000 random bytes", randomBytes(rng, 5000), 0},
      {"4000 random bytes", randomBytes(rng, 4000), 3},  // 4005 against 4005: tie
      {"runs of ten", stepRuns(), 1},
      {"structured", structuredBytes(rng, 20000), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray packed = pack(c.content);
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_EQ(packed[0], char(c.method));
    EXPECT_EQ(unpack(packed).second, c.content);
  }
}

TEST_F(RasterFiles, EveryMethodRoundTrips) {
  // Our own files must always unpack, including blocks that do not shrink
  // (raw blocks of 1001 bytes).
  std::mt19937 rng(2024);
  using Packer = qint64 (*)(int, const QString&, const QString&);
  // The index is the method number; the check for m < 3 below relies on this order.
  const Packer packers[] = {PackStored, PackRle8, PackRle16, PackLz};
  // 999, 1000 and 1001 lie around the block size: 1001 bytes make a full block and a block of one
  // byte.
  std::vector<QByteArray> contents = {{}, QByteArray(1, 'x'), randomBytes(rng, 999), randomBytes(rng, 1000),
                                      randomBytes(rng, 1001), randomBytes(rng, 3500), QByteArray(70000, 0)};
  for (int i = 0; i < 12; ++i) contents.push_back(structuredBytes(rng, int(1 + rng() % 9000)));
  for (const QByteArray& content : contents) {
    ASSERT_TRUE(writeFile(p("src.bin"), content));
    for (int m = 0; m < 4; ++m) {
      SCOPED_TRACE(testing::Message() << "method " << m << ", " << content.size() << " bytes");
      // Mode 0 only measures and needs no target. The figure has to hold for the real run, or a
      // method picked by its size could be the wrong one.
      const qint64 dry = packers[m](0, p("src.bin"), {});
      const qint64 real = packers[m](kPackReal, p("src.bin"), p("m.zp1"));
      EXPECT_EQ(real, dry);
      const QByteArray packed = readFile(p("m.zp1"));
      // The size figure counts everything but method 3's block lengths.
      if (m < 3) EXPECT_EQ(packed.size(), real);
      ASSERT_EQ(RasterFileUnpack(p("m.zp1"), p("back.bin")), content.size());
      EXPECT_EQ(readFile(p("back.bin")), content);
    }
  }
}

TEST_F(RasterFiles, IncompressibleBlockBecomesRawBlockOf1001) {
  std::mt19937 rng(1);
  const QByteArray content = randomBytes(rng, 1000);
  ASSERT_TRUE(writeFile(p("src.bin"), content));
  // One method byte + 1001 block bytes. 0xE9 0x03 is the length 1001, and 0x80 marks the block as
  // raw.
  ASSERT_EQ(PackLz(kPackReal, p("src.bin"), p("m.zp1")), 1002);
  const QByteArray packed = readFile(p("m.zp1"));
  EXPECT_EQ(packed.left(4), bytesOf({0x03, 0xE9, 0x03, 0x80}));
  EXPECT_EQ(packed.mid(4), content);
  EXPECT_EQ(unpack(packed), std::make_pair(qint64(1000), content));
}

TEST_F(RasterFiles, UnpackFailuresReturnTheirCodeAndLeaveNoTarget) {
  const QByteArray abc("abc");
  // Eight bytes: method, four of CRC, three of content. left(5) lets a case put other content
  // under the old CRC, left(7) loses the last byte.
  const QByteArray good0 = bytesOf({0}) + crcBytes(abc) + abc;
  // -5 to -8 tell which CRC byte is missing; an unknown method shares -8, and bad data is -9. In
  // the last case 0x14 announces 20 bytes: 3 + 16 are used up when a new control word is due, and
  // one byte is left for it. The match case asks for distance 2 when a single byte has been put
  // out.
  struct Case {
    const char* what;
    QByteArray packed;
    qint64 code;
  } cases[] = {
      {"empty source", {}, -3},
      {"CRC byte 1 missing", bytesOf({0}), -5},
      {"CRC byte 2 missing", bytesOf({1, 0}), -6},
      {"CRC byte 3 missing", bytesOf({2, 0, 0}), -7},
      {"CRC byte 4 missing", bytesOf({0, 0, 0, 0}), -8},
      {"unknown method", bytesOf({4, 0, 0, 0, 0, 0}), -8},
      {"stored content changed", good0.left(5) + "abd", -9},
      {"stored content cut", good0.left(7), -9},
      {"pair cut short", bytesOf({1}) + crcBytes(abc) + bytesOf({1, 'a', 1}), -9},
      {"triple cut short", bytesOf({2}) + crcBytes("aa") + bytesOf({2, 0}), -9},
      {"block longer than 1001", bytesOf({3, 0xEA, 0x03}) + QByteArray(1002, 0), -9},
      {"1001 bytes but not raw", bytesOf({3, 0xE9, 0x03, 0x40}) + QByteArray(1000, 0), -9},
      {"block cut short", bytesOf({3, 5, 0, 0x40, 0, 0}), -9},
      {"empty block", bytesOf({3, 0, 0}), -9},
      {"match before the first byte", bytesOf({3, 6, 0, 0x40, 0x40, 0x00, 'a', 0x00, 0x20}), -9},
      {"match token cut", bytesOf({3, 5, 0, 0x40, 0x40, 0x00, 'a', 0x00}), -9},
      {"run token cut", bytesOf({3, 6, 0, 0x40, 0x80, 0x00, 0x00, 0x01, 0x1C}), -9},
      {"run past 1000 bytes", bytesOf({3, 7, 0, 0x40, 0x80, 0x00, 0x00, 0x03, 0xD9, 'x'}), -9},
      {"control word cut", bytesOf({3, 0x14, 0}) + bytesOf({0x40, 0, 0}) + QByteArray(16, 'x') + bytesOf({0}), -9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An old target is in place before each try, so the check below proves that it was removed.
    ASSERT_TRUE(writeFile(p("out.bin"), "old"));
    EXPECT_EQ(unpack(c.packed).first, c.code);
    EXPECT_FALSE(QFileInfo::exists(p("out.bin")));
  }
  // Limits that still hold: a run that fills the block exactly, and a trailing
  // single byte, which is not a block.
  EXPECT_EQ(unpack(bytesOf({3, 7, 0, 0x40, 0x80, 0x00, 0x00, 0x03, 0xD8, 'x'})).first, 1000);
  EXPECT_EQ(unpack(good0).second, abc);
  // Length 4 covers the flag, the control word and 'z'; the 0x07 after it is too short to be a
  // two-byte length.
  EXPECT_EQ(unpack(bytesOf({3, 4, 0, 0x40, 0, 0, 'z', 0x07})).second, "z");

  EXPECT_EQ(RasterFileUnpack(p("missing.zp1"), p("out.bin")), -1);
  // A good source again, so that -2 can come from the target folder alone.
  ASSERT_TRUE(writeFile(p("in.zp1"), good0));
  EXPECT_EQ(RasterFileUnpack(p("in.zp1"), p("nofolder/out.bin")), -2);
}

TEST_F(RasterFiles, GarbageNeverReadsOrWritesOutOfBounds) {
  // Printers send packed files back; garbage must end in -9 or in at most
  // 1000 bytes per block. Heap buffers of exact size let a sanitizer build
  // catch any stray access.
  std::mt19937 rng(99);
  const QByteArray valid = [&] {
    const QByteArray content = structuredBytes(rng, 1000);
    LzPositionTable table;
    std::vector<std::uint8_t> out(kLzBlockRoom);
    const int len = LzCompressBlock(reinterpret_cast<const std::uint8_t*>(content.constData()), 1000, out.data(), table);
    return QByteArray(reinterpret_cast<const char*>(out.data()), len);
  }();
  // Had the block not shrunk it would be raw, and changed copies of it would not reach the token
  // decoder.
  ASSERT_EQ(valid[0], char(kLzPackedFlag));
  for (int round = 0; round < 4000; ++round) {
    QByteArray block;
    // Odd rounds take noise of 0 to 1001 bytes, and half of them get the packed flag, which a
    // random first byte would seldom match. Even rounds change up to six bytes of a good block and
    // cut it anywhere, so that many tokens still make sense.
    if (round % 2) {
      block = randomBytes(rng, int(rng() % 1002));
      if (!block.isEmpty() && round % 4 == 1) block[0] = char(kLzPackedFlag);
    } else {
      block = valid;
      for (int k = int(1 + rng() % 6); k > 0; --k) block[int(rng() % block.size())] = char(rng());
      block.truncate(int(rng() % (block.size() + 1)));
    }
    std::vector<std::uint8_t> in(block.begin(), block.end());
    std::vector<std::uint8_t> out(kLzBlockInput);
    const int n = LzExpandBlock(in.data(), int(in.size()), out.data());
    // -1 is the refusal, 0 to 1000 a byte count.
    ASSERT_LE(n, kLzBlockInput);
    ASSERT_GE(n, -1);
  }
  for (int round = 0; round < 200; ++round) {
    QByteArray file = bytesOf({3}) + randomBytes(rng, int(rng() % 3000));
    const auto [r, out] = unpack(file);
    ASSERT_TRUE(r == -9 || r >= 0) << r;
    if (r >= 0) ASSERT_EQ(out.size(), r);
  }
}

TEST_F(RasterFiles, PackFailuresDeleteTheTarget) {
  ASSERT_TRUE(writeFile(p("target.zp1"), "old"));
  EXPECT_EQ(RasterFilePack(p("missing.bin"), p("target.zp1")), -2);
  EXPECT_FALSE(QFileInfo::exists(p("target.zp1")));

  std::mt19937 rng(3);
  // Each content makes another method win, and the code is -3 less the method number: method 0
  // gives -3, method 3, chosen for empty content, gives -6.
  struct Case {
    QByteArray content;
    qint64 code;
  } cases[] = {{randomBytes(rng, 5000), -3}, {stepRuns(), -4}, {QByteArray(23400, 0), -5}, {{}, -6}};
  for (const auto& c : cases) {
    ASSERT_TRUE(writeFile(p("src.bin"), c.content));
    EXPECT_EQ(RasterFilePack(p("src.bin"), p("nofolder/t.zp1")), c.code);
  }
  // The run packers' own codes.
  EXPECT_EQ(PackStored(kPackReal, p("missing.bin"), p("t")), -1);
  // The packers do not share one set of codes: a missing source is -2 here but -1 for PackStored
  // and PackLz.
  EXPECT_EQ(PackRle8(0, p("missing.bin"), p("t")), -2);
  EXPECT_EQ(PackRle16(kPackReal, p("src.bin"), p("nofolder/t")), -3);
  EXPECT_EQ(PackLz(0, p("missing.bin"), p("t")), -1);
  EXPECT_EQ(PackLz(kPackReal, p("src.bin"), p("nofolder/t")), -2);
}

TEST_F(RasterFiles, PackAndUnpackRunOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  // int rather than bool, because vector<bool> packs its flags into shared words and threads
  // writing neighbouring ones would race.
  std::vector<int> ok(6, 0);
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop changes it; each thread derives its own seed and
    // file names from it.
    threads.emplace_back([&, t] {
      std::mt19937 rng(t);
      const QString base = dir.filePath(QString("t%1").arg(t));
      bool good = true;
      for (int i = 0; i < 15 && good; ++i) {
        const QByteArray content = structuredBytes(rng, int(500 + rng() % 6000));
        good = writeFile(base + ".src", content) && RasterFilePack(base + ".src", base + ".zp1") >= 0 &&
               RasterFileUnpack(base + ".zp1", base + ".back") == content.size() &&
               readFile(base + ".back") == content;
      }
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, std::vector<int>(6, 1));
}

// A column takes 13 bytes for 104 dots. Row y lands in byte 12 - y / 8, bit y % 8: row 99 gives
// byte 0 and bit 3, row 51 gives byte 6 and bit 3.
TEST_F(RasterFiles, RasterColumnsHoldRowsBottomUp) {
  QImage image(4, 100, QImage::Format_RGB32);  // a 100-dot print text
  image.fill(Qt::white);
  image.setPixel(0, 0, qRgb(0, 0, 0));     // top row: byte 12, bit 0
  image.setPixel(1, 99, qRgb(0, 0, 0));    // row 99: byte 0, bit 3
  image.setPixel(2, 50, qRgb(1, 0, 0));    // near black does not print
  image.setPixel(2, 51, qRgb(0, 0, 0));    // row 51: byte 6, bit 3
  ASSERT_EQ(RasterFileWrite(image, 5, p("r.R56")), 0);  // column 4 is beyond the image
  // Five columns were asked for and the image has four, so the last 13 bytes stay 0, which is
  // white.
  QByteArray expected(5 * 13, 0);
  expected[12] = 0x01;
  expected[13] = 0x08;
  expected[26 + 6] = 0x08;
  EXPECT_EQ(readFile(p("r.R56")), expected);
  for (const auto format : {QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied, QImage::Format_Indexed8}) {
    SCOPED_TRACE(testing::Message() << "format " << int(format));
    ASSERT_EQ(RasterFileWrite(image.convertToFormat(format), 5, p("f.R56")), 0);
    EXPECT_EQ(readFile(p("f.R56")), expected);
  }

  QImage tall(2, 104, QImage::Format_RGB32);
  tall.fill(Qt::white);
  tall.setPixel(1, 103, qRgb(0, 0, 0));
  ASSERT_EQ(RasterFileWrite(tall, 2, p("t.R56")), 0);
  EXPECT_EQ(readFile(p("t.R56")), QByteArray(13, 0) + bytesOf({0x80}) + QByteArray(12, 0));

  EXPECT_EQ(RasterFileWrite(image, 1, p("nofolder/r.R56")), 1);
}

TEST_F(RasterFiles, RasterReadRestoresDotsAndReportsShortFiles) {
  std::mt19937 rng(5);
  QImage image(30, kRasterDots, QImage::Format_RGB32);
  // Pure black and white only: the file keeps one bit per dot, so other colours could not compare
  // equal after reading.
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < kRasterDots; ++y) image.setPixel(x, y, rng() % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  ASSERT_EQ(RasterFileWrite(image, 30, p("r.R56")), 0);

  QImage all(30, kRasterDots, QImage::Format_RGB32);
  // Red is neither of the colours a read sets, so a pixel still red was not touched.
  all.fill(Qt::red);
  EXPECT_EQ(RasterFileRead(p("r.R56"), all, 0), 0);
  EXPECT_EQ(all, image);

  QImage some(40, kRasterDots, QImage::Format_RGB32);
  some.fill(Qt::red);
  EXPECT_EQ(RasterFileRead(p("r.R56"), some, 10), 0);
  EXPECT_EQ(some.copy(0, 0, 10, kRasterDots), image.copy(0, 0, 10, kRasterDots));
  EXPECT_EQ(some.pixel(10, 0), QColor(Qt::red).rgb());

  // A file cut inside column 2: columns 0, 1 and the bytes of column 2 read.
  ASSERT_TRUE(writeFile(p("cut.R56"), readFile(p("r.R56")).left(2 * 13 + 5)));
  QImage cut(40, kRasterDots, QImage::Format_RGB32);
  cut.fill(Qt::red);
  // 31 bytes hold two whole columns and five bytes of the third. The result is the index of the
  // column that was cut, yet the dots of its five bytes are set.
  EXPECT_EQ(RasterFileRead(p("cut.R56"), cut, 30), 2);
  EXPECT_EQ(cut.copy(0, 0, 2, kRasterDots), image.copy(0, 0, 2, kRasterDots));
  EXPECT_EQ(cut.pixel(2, kRasterDots - 1), image.pixel(2, kRasterDots - 1));  // byte 0 of column 2
  EXPECT_EQ(cut.pixel(2, 0), QColor(Qt::red).rgb());                          // byte 12 not there
  EXPECT_EQ(RasterFileRead(p("missing.R56"), cut, 0), 1);
}

// A raster file past the bound, or no plain file at all, cannot be opened:
// nothing of it is read into the picture.
TEST_F(RasterFiles, RasterFilesPastTheBoundAndNoFilesCannotBeOpened) {
  QImage image(30, kRasterDots, QImage::Format_RGB32);
  image.fill(Qt::black);
  ASSERT_EQ(RasterFileWrite(image, 30, p("good.R56")), 0);
  const QByteArray good = readFile(p("good.R56"));
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.place(p("big.R56"), good, kMaxRasterFileBytes));
    QImage read(30, kRasterDots, QImage::Format_RGB32);
    read.fill(Qt::red);
    EXPECT_EQ(RasterFileRead(p("big.R56"), read, 0), 1);
    EXPECT_EQ(read.pixel(0, 0), QColor(Qt::red).rgb());
  }
}

// Word runs above what the packer writes, or output past the bound for one
// file, fail at once, with the right CRC too; nothing stays beside the target.
TEST_F(RasterFiles, RunOutputIsBoundedAndFailsBeforeTheCrc) {
  // The settings are shared by the whole process, so a changed limit has to be put back or later
  // tests would run under it.
  auto& settings = platform::Settings::instance();
  const QString key = platform::SettingKey::UnpackMaxFileBytes;
  // The CRC is right for the full output, so a failure can come from the limits alone. Method 1
  // takes count and value, method 2 a count of two bytes, lowest first: 65000 is E8 FD.
  auto runs = [](int method, int count, int times) {
    const QByteArray content(count * times, '\0');
    QByteArray packed = bytesOf({method}) + crcBytes(content);
    for (int i = 0; i < times; ++i) {
      packed += method == 1 ? bytesOf({count, 0}) : bytesOf({count & 0xFF, count >> 8, 0});
    }
    return packed;
  };
  // A run token stores its length less 16: 0x03D8 is 984 and gives 1000 bytes.
  const QByteArray thousandX = bytesOf({7, 0, 0x40, 0x80, 0x00, 0x00, 0x03, 0xD8, 'x'});  // one LZ block
  // 3 * 65535 fails by its count alone, as the larger total of 40 * 65000 = 2600000 passes under
  // the default limit. 40 * 255 = 10200 meets its bound exactly, which is allowed. A null limit
  // selects the default.
  struct Case {
    const char* what;
    QByteArray packed;
    const char* limit;
    qint64 code;
  } cases[] = {
      {"word run above 65000", runs(2, 65535, 3), nullptr, -9},
      {"word runs past the bound", runs(2, 65000, 40), "1000000", -9},
      {"byte runs past the bound", runs(1, 255, 50), "10000", -9},
      {"LZ blocks past the bound", bytesOf({3}) + thousandX.repeated(3), "2500", -9},
      {"word runs within the bound", runs(2, 65000, 40), nullptr, 65000 * 40},
      {"byte runs up to the bound", runs(1, 255, 40), "10200", 255 * 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings.setValue(key, c.limit ? QString::fromLatin1(c.limit) : platform::Settings::defaultValue(key));
    ASSERT_TRUE(writeFile(p("out.bin"), "old"));
    EXPECT_EQ(unpack(c.packed).first, c.code);
    EXPECT_EQ(QFileInfo::exists(p("out.bin")), c.code >= 0);
    EXPECT_EQ(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList{});
  }
  settings.setValue(key, platform::Settings::defaultValue(key));
}
