/*
 * Converts images to and from one-bit print columns, and packs or unpacks files by one of four
 * methods. A packed file starts with its method byte; methods 0 to 2 follow it with a CRC of the
 * unpacked bytes, method 3 with length-prefixed LZ blocks and no CRC. Packing asks all four
 * packers for a size, then runs the chosen one with kPackReal. Unpacking reads the header, lets
 * the matching unpacker fill a working file beside the target, and renames that file once it is
 * complete. ByteReader and ByteWriter buffer the traffic and remember a failure.
 */
#include "model/RasterFile.h"

#include "model/ProgramCrc.h"
#include "platform/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include "platform/WholeFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kRle8Limit = 255;
// The count is stored in two bytes, so a limit above 65535 would not fit. unpackRuns refuses
// counts above this value, so both directions depend on it.
constexpr int kRle16Limit = 65000;
// The LZ limits follow from the token layout. A run is stored as its length minus 16 in 12 bits
// (4095 becomes 4079); a match has 12 bits of distance, hence the window of 4096, and 4 bits of
// length minus 3, hence 3 to 18.
constexpr int kLzMaxRun = 4095;
constexpr int kLzMinRun = 16;
constexpr int kLzMinMatch = 3;
constexpr int kLzMaxMatch = 18;
constexpr int kLzWindow = 4096;
// Marks an unused table slot, so no position in a block may reach this value.
constexpr std::uint16_t kLzEmpty = 0xFFFF;
constexpr int kIoChunk = 64 * 1024;

// Buffered byte source over a device; remembers a read error so that a
// failing disk is not mistaken for the end of the file.
class ByteReader {
 public:
  explicit ByteReader(QIODevice& dev) : dev_(dev) {}
  // 1 byte read, 0 end of data, -1 read error.
  int get(std::uint8_t& b) {
    if (pos_ == len_ && !refill()) return failed_ ? -1 : 0;
    b = buf_[pos_++];
    return 1;
  }
  // Up to n bytes; fewer only at the end of data. -1 on a read error.
  qint64 read(std::uint8_t* out, qint64 n) {
    qint64 got = 0;
    while (got < n) {
      // An error gives -1 even when some bytes were already copied, so a caller never takes a
      // damaged piece for the last one.
      if (pos_ == len_ && !refill()) return failed_ ? -1 : got;
      const qint64 take = std::min<qint64>(n - got, len_ - pos_);
      std::memcpy(out + got, buf_ + pos_, static_cast<size_t>(take));
      pos_ += take;
      got += take;
    }
    return got;
  }
  bool failed() const { return failed_; }

 private:
  // Called only when the buffered bytes are used up, so overwriting them loses nothing. At the end
  // of data the positions stay equal and the buffer keeps counting as empty.
  bool refill() {
    if (failed_) return false;
    const qint64 n = dev_.read(reinterpret_cast<char*>(buf_), kIoChunk);
    if (n < 0) failed_ = true;
    if (n <= 0) return false;
    pos_ = 0;
    len_ = n;
    return true;
  }
  QIODevice& dev_;
  std::uint8_t buf_[kIoChunk];
  qint64 pos_ = 0;
  qint64 len_ = 0;
  bool failed_ = false;
};

// Buffered byte sink; any short write marks it failed.
class ByteWriter {
 public:
  explicit ByteWriter(QIODevice& dev) : dev_(dev) {}
  // Writes to the device, so the writer must be destroyed before it; the packers declare the file
  // first for that reason. The result is lost here, so success has to be checked with an explicit
  // flush() beforehand.
  ~ByteWriter() { flush(); }
  void put(std::uint8_t b) {
    if (len_ == kIoChunk) flush();
    buf_[len_++] = b;
  }
  void write(const std::uint8_t* p, qint64 n) {
    while (n > 0) {
      if (len_ == kIoChunk) flush();
      const qint64 take = std::min<qint64>(n, kIoChunk - len_);
      std::memcpy(buf_ + len_, p, static_cast<size_t>(take));
      len_ += take;
      p += take;
      n -= take;
    }
  }
  // False when anything failed so far.
  bool flush() {
    if (len_ > 0 && !failed_) {
      if (dev_.write(reinterpret_cast<const char*>(buf_), len_) != len_) failed_ = true;
    }
    // The buffer is emptied after a failure too. Otherwise put() would write past its end when it
    // carries on after a failed flush.
    len_ = 0;
    return !failed_;
  }

 private:
  QIODevice& dev_;
  std::uint8_t buf_[kIoChunk];
  qint64 len_ = 0;
  bool failed_ = false;
};

void removeFile(const QString& path) { QFile::remove(path); }

// Creates the target as a new file. Truncating an old one and writing it
// again makes ext4 flush it on close, which costs milliseconds per file on a
// download of many small files.
bool createFresh(QFile& file) {
  // When the removal fails, Truncate still empties the old file.
  QFile::remove(file.fileName());
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void putCrc(ByteWriter& w, std::uint32_t crc) {
  for (int i = 0; i < 4; ++i) w.put(static_cast<std::uint8_t>(crc >> (8 * i)));
}

// Methods 1 and 2 share everything but the run limit and the count width.
qint64 packRuns(int mode, const QString& source, const QString& target, int method, int limit) {
  const int pairSize = method == 1 ? 2 : 3;
  std::uint32_t crc = 0;
  // The CRC stands before the data in the packed file, so a real run reads the source once for it
  // and a second time for the runs.
  if (mode == kPackReal && Crc32File(source, crc) < 0) return -1;
  QFile src(source);
  if (!src.open(QIODevice::ReadOnly)) return -2;
  QFile dst(target);
  std::unique_ptr<ByteWriter> out;
  if (mode == kPackReal) {
    if (!createFresh(dst)) return -3;
    out = std::make_unique<ByteWriter>(dst);
    out->put(static_cast<std::uint8_t>(method));
    putCrc(*out, crc);
  }
  // Without kPackReal there is no writer: runs are only counted and no target is created. With
  // method 2, a count of 300 goes out as 44, 1 (low byte first) and then the value.
  auto writeRun = [&](int count, std::uint8_t value) {
    if (!out) return;
    out->put(static_cast<std::uint8_t>(count & 0xFF));
    if (method == 2) out->put(static_cast<std::uint8_t>(count >> 8));
    out->put(value);
  };
  auto in = std::make_unique<ByteReader>(src);
  qint64 runs = 0;
  int count = 0;
  std::uint8_t value = 0;
  std::uint8_t b;
  int r;
  while ((r = in->get(b)) == 1) {
    // A run ends at a different byte or at the limit. 300 equal bytes make two pairs (255 and 45)
    // in method 1 and one triple in method 2. The test for count > 0 keeps the first byte from
    // closing a run that never began.
    if (count > 0 && (b != value || count == limit)) {
      writeRun(count, value);
      ++runs;
      count = 0;
    }
    value = b;
    ++count;
  }
  if (r < 0) return -2;
  // The loop writes a run only when the next byte arrives, so the last one is still pending here;
  // an empty source has none.
  if (count > 0) {
    writeRun(count, value);
    ++runs;
  }
  if (out && !out->flush()) return -3;
  // Method byte, four CRC bytes and the runs: "AAAB" packed by method 1 gives 5 + 2 * 2 = 9.
  return 1 + 4 + pairSize * runs;
}

// Fills up to one LZ block of input; the number of bytes, -1 on a read error.
int readBlock(ByteReader& in, std::uint8_t* block) {
  return static_cast<int>(in.read(block, kLzBlockInput));
}

// Buffers for one block, shared by both directions: packing goes from in to out, while UnpackLz
// loads the packed block into out and expands it into in.
struct LzWork {
  LzPositionTable table;
  std::uint8_t in[kLzBlockInput];
  std::uint8_t out[kLzBlockRoom + 1];  // +1: the length of a raw block of 1001
};

}  // namespace

// ---------------------------------------------------------------- raster ----

int RasterFileWrite(const QImage& image, int columns, const QString& path) {
  // Starts with every dot white, so a narrower or lower image is padded, and a larger one is cut
  // to the columns and dots that fit.
  QByteArray bytes(static_cast<qsizetype>(std::max(columns, 0)) * kRasterColumnBytes, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
  // 32-bit pixels are read in place; any other format is converted once.
  // Premultiplying never turns a colour into black or black into a colour,
  // so the test below holds for every one of these formats.
  const QImage::Format format = image.format();
  const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
  const QImage pixels = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
  const int width = std::min(pixels.width(), std::max(columns, 0));
  const int height = std::min(pixels.height(), kRasterDots);
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    // Columns are stored from the bottom dot upwards. Row 90 is 13 dots from the bottom, so it
    // lands in byte 1 under mask 0x80 >> 5 = 0x04.
    const int fromBottom = kRasterDots - 1 - y;  // row 103 -> bit 7 of byte 0
    const int byte = fromBottom / 8;
    const auto bit = static_cast<std::uint8_t>(0x80u >> (fromBottom % 8));
    for (int x = 0; x < width; ++x) {
      // Only exactly black prints; alpha plays no part in a print text.
      if ((line[x] & 0xFFFFFFu) == 0) p[static_cast<qsizetype>(x) * kRasterColumnBytes + byte] |= bit;
    }
  }
  return platform::writeWholeFile(path, bytes) ? 0 : 1;
}

// Draws a raster file into an image the caller has already sized; a columns value of 0 or less
// takes the whole file. Returns 1 with the image untouched when the file cannot be read, and 2
// when it is shorter than asked, after drawing what is there. The image must not be an indexed
// one, since setPixel gets colour values here. Pixels the file does not reach keep their old
// colour.
int RasterFileRead(const QString& path, QImage& image, int columns) {
  QByteArray bytes;
  if (platform::readWholeFile(path, kMaxRasterFileBytes, bytes) != platform::ReadResult::Ok) return 1;
  const qsizetype wanted = columns > 0 ? static_cast<qsizetype>(columns) * kRasterColumnBytes : bytes.size();
  const qsizetype have = std::min(wanted, bytes.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  for (qsizetype i = 0; i < have; ++i) {
    const int x = static_cast<int>(i / kRasterColumnBytes);
    const int k = static_cast<int>(i % kRasterColumnBytes);
    for (int bit = 0; bit < 8; ++bit) {
      // The reverse of the mapping in RasterFileWrite: byte 1, bit 5 gives 103 - 13 = row 90.
      const int y = kRasterDots - 1 - (8 * k + bit);
      if (!image.valid(x, y)) continue;
      image.setPixel(x, y, (p[i] & (0x80u >> bit)) ? 0xFF000000u : 0xFFFFFFFFu);
    }
  }
  return have < wanted ? 2 : 0;
}

// ---------------------------------------------------------------- packers ---

qint64 PackStored(int mode, const QString& source, const QString& target) {
  std::uint32_t crc = 0;
  if (mode == kPackReal && Crc32File(source, crc) < 0) return -1;
  QFile src(source);
  if (!src.open(QIODevice::ReadOnly)) return -2;
  // Nothing is packed, so the size follows from the source's length without reading its data.
  if (mode != kPackReal) return 1 + 4 + src.size();
  QFile dst(target);
  if (!createFresh(dst)) return -3;
  auto in = std::make_unique<ByteReader>(src);
  auto out = std::make_unique<ByteWriter>(dst);
  out->put(0);
  putCrc(*out, crc);
  std::uint8_t buf[4096];
  qint64 n, total = 0;
  while ((n = in->read(buf, sizeof buf)) > 0) {
    out->write(buf, n);
    total += n;
  }
  if (n < 0) return -2;
  if (!out->flush()) return -3;
  return 1 + 4 + total;
}

qint64 PackRle8(int mode, const QString& source, const QString& target) {
  return packRuns(mode, source, target, 1, kRle8Limit);
}

qint64 PackRle16(int mode, const QString& source, const QString& target) {
  return packRuns(mode, source, target, 2, kRle16Limit);
}

// Cuts the source into blocks of kLzBlockInput bytes and compresses each on its own. Unlike the
// other packers it reads the source once, because this format holds no CRC.
qint64 PackLz(int mode, const QString& source, const QString& target) {
  QFile src(source);
  if (!src.open(QIODevice::ReadOnly)) return -1;
  QFile dst(target);
  std::unique_ptr<ByteWriter> out;
  if (mode == kPackReal) {
    if (!createFresh(dst)) return -2;
    out = std::make_unique<ByteWriter>(dst);
    out->put(3);
  }
  auto in = std::make_unique<ByteReader>(src);
  auto work = std::make_unique<LzWork>();
  qint64 size = 1;
  int n;
  while ((n = readBlock(*in, work->in)) > 0) {
    const int len = LzCompressBlock(work->in, n, work->out, work->table);
    size += len;
    if (out) {
      // The block length goes low byte first, while control words and tokens inside the block go
      // high byte first. A raw block of 1001 bytes starts with 0xE9, 0x03.
      out->put(static_cast<std::uint8_t>(len & 0xFF));
      out->put(static_cast<std::uint8_t>(len >> 8));
      out->write(work->out, len);
    }
  }
  if (n < 0) return -1;
  if (out && !out->flush()) return -3;
  return size;
}

qint64 RasterFilePack(const QString& source, const QString& target) {
  using Packer = qint64 (*)(int, const QString&, const QString&);
  // The index is the method byte each packer writes and also selects its entry in failCodes, so
  // the order of both arrays is part of the format.
  static constexpr Packer packers[4] = {PackStored, PackRle8, PackRle16, PackLz};
  static constexpr int failCodes[4] = {RasterCode::PackStoredFailed, RasterCode::PackRle8Failed,
                                       RasterCode::PackRle16Failed, RasterCode::PackLzFailed};
  qint64 size[4];
  for (int m = 0; m < 4; ++m) {
    size[m] = packers[m](0, source, target);
    if (size[m] < 0) {
      // After a failure an older target is removed as well, so it cannot pass for the result of
      // this call.
      removeFile(target);
      return RasterCode::PackSourceUnreadable;
    }
  }
  // Method 3 stands unless another one is strictly smaller than all the rest. Sizes 100, 60, 90,
  // 80 select method 1; an empty source gives 5, 5, 5, 1 and stays with method 3.
  int method = 3;
  for (int m = 0; m < 3; ++m) {
    bool smallest = true;
    for (int o = 0; o < 4; ++o) {
      if (o != m && size[m] >= size[o]) smallest = false;
    }
    if (smallest) {
      method = m;
      break;
    }
  }
  const qint64 r = packers[method](kPackReal, source, target);
  if (r < 0) {
    removeFile(target);
    return failCodes[method];
  }
  return r;
}

// ---------------------------------------------------------------- LZ coder --

int LzFindMatch(const std::uint8_t* in, int n, int p, LzPositionTable& table, int& candidate) {
  // Bytes past the block's end hash as 0; a match is compared inside the block.
  const std::uint32_t b0 = in[p];
  const std::uint32_t b1 = p + 1 < n ? in[p + 1] : 0;
  const std::uint32_t b2 = p + 2 < n ? in[p + 2] : 0;
  // Mixes three bytes into a slot from 0 to 4095: the bytes 1, 2, 3 give 291 and then slot 95.
  // Different triples can share a slot, so the bytes themselves are compared below.
  const std::uint32_t v = ((b0 * 16) ^ b1) * 16 ^ b2;
  const std::uint32_t h = ((v * 40543u) >> 4) & 0xFFFu;
  const std::uint16_t c = table[h];
  // The slot takes the new position even when no match comes of it, so it holds the latest
  // position looked up with that hash.
  table[h] = static_cast<std::uint16_t>(p);
  if (c == kLzEmpty || p - c >= kLzWindow) return 0;
  int len = 0;
  while (len < kLzMaxMatch && p + len < n && in[c + len] == in[p + len]) ++len;
  if (len < kLzMinMatch) return 0;
  candidate = c;
  return len;
}

// Packs n bytes into a flag byte followed by groups of a control word and up to 16 tokens, and
// returns the length used. Each control bit tells a literal byte (0) from a run or match (1). The
// table is cleared first because a block is expanded without its predecessors, so no match may
// point into one.
int LzCompressBlock(const std::uint8_t* in, int n, std::uint8_t* out, LzPositionTable& table) {
  table.fill(kLzEmpty);
  out[0] = kLzPackedFlag;
  int ctrlPos = 1;
  int o = 3;
  std::uint32_t ctrl = 0;
  int bits = 0;
  int p = 0;
  // Stops as soon as the output is longer than the input, since the raw form is then used. One
  // pass adds at most a control word and a run token, 6 bytes, so out needs room for n + 6.
  while (p < n && o <= n) {
    // Room for the next control word is reserved only when another token follows; its value is
    // filled in once its tokens are known.
    if (bits == 16) {
      out[ctrlPos] = static_cast<std::uint8_t>(ctrl >> 8);
      out[ctrlPos + 1] = static_cast<std::uint8_t>(ctrl);
      ctrlPos = o;
      o += 2;
      ctrl = 0;
      bits = 0;
    }
    int run = 1;
    while (run < kLzMaxRun && p + run < n && in[p + run] == in[p]) ++run;
    // A run is tried before a match. Its token starts with a zero byte, which means distance 0,
    // and no match can have that. 1000 equal bytes become 0, 3, 0xD8 and the value, as 1000 - 16 =
    // 0x3D8.
    if (run >= kLzMinRun) {
      out[o++] = 0;
      out[o++] = static_cast<std::uint8_t>((run - kLzMinRun) >> 8);
      out[o++] = static_cast<std::uint8_t>((run - kLzMinRun) & 0xFF);
      out[o++] = in[p];
      p += run;
      ctrl = (ctrl << 1) | 1;
    } else {
      int c = 0;
      const int len = LzFindMatch(in, n, p, table, c);
      if (len > 0) {
        // The distance takes the upper 12 bits and the length minus 3 the lower four: distance 5
        // with length 7 gives 5 * 16 + 4 = 0x0054.
        const int t = (p - c) * 16 + len - kLzMinMatch;
        out[o++] = static_cast<std::uint8_t>(t >> 8);
        out[o++] = static_cast<std::uint8_t>(t & 0xFF);
        p += len;
        ctrl = (ctrl << 1) | 1;
      } else {
        out[o++] = in[p++];
        ctrl <<= 1;
      }
    }
    ++bits;
  }
  // Moves the first token's bit up to bit 15, where the expander starts. Literal, match, literal
  // is 010 and becomes 0x4000.
  ctrl <<= (16 - bits);
  out[ctrlPos] = static_cast<std::uint8_t>(ctrl >> 8);
  out[ctrlPos + 1] = static_cast<std::uint8_t>(ctrl);
  if (o > n) {
    out[0] = kLzRawFlag;
    std::memcpy(out + 1, in, static_cast<size_t>(n));
    return n + 1;
  }
  return o;
}

// Expands one block into out, which must hold kLzBlockInput bytes, and returns the count or -1 for
// a damaged block. Lengths are checked before each read and copy, so bad input ends in -1 and not
// outside the buffers. Any flag other than kLzRawFlag is taken as packed.
int LzExpandBlock(const std::uint8_t* block, int n, std::uint8_t* out) {
  if (n < 1) return -1;
  if (block[0] == kLzRawFlag) {
    if (n - 1 > kLzBlockInput) return -1;
    std::memcpy(out, block + 1, static_cast<size_t>(n - 1));
    return n - 1;
  }
  if (n < 3) return -1;
  std::uint32_t ctrl = (std::uint32_t{block[1]} << 8) | block[2];
  int bits = 0;
  int i = 3;
  int o = 0;
  while (i < n) {
    if (bits == 16) {
      if (n - i < 2) return -1;
      ctrl = (std::uint32_t{block[i]} << 8) | block[i + 1];
      i += 2;
      bits = 0;
      if (i == n) break;  // a control word with no token after it
    }
    const bool reference = (ctrl & 0x8000u) != 0;
    ctrl <<= 1;
    ++bits;
    if (!reference) {
      if (o >= kLzBlockInput) return -1;
      out[o++] = block[i++];
      continue;
    }
    if (n - i < 2) return -1;
    const int t = block[i] * 256 + block[i + 1];
    const int offset = t >> 4;
    if (offset == 0) {
      if (n - i < 4) return -1;
      // Undoes the run token: 0, 3, 0xD8 gives 3 * 256 + 216 + 16 = 1000.
      const int count = (t & 0x0F) * 256 + block[i + 2] + kLzMinRun;
      if (count > kLzBlockInput - o) return -1;
      std::memset(out + o, block[i + 3], static_cast<size_t>(count));
      o += count;
      i += 4;
    } else {
      const int len = (t & 0x0F) + kLzMinMatch;
      // A distance above o would point before the start of the block.
      if (offset > o || len > kLzBlockInput - o) return -1;
      // Byte by byte, because a match may read what it has just written: ten equal bytes are
      // packed as a literal and a match of distance 1 and length 9. memcpy would not repeat the
      // byte.
      for (int k = 0; k < len; ++k, ++o) out[o] = out[o - offset];  // may overlap
      i += 2;
    }
  }
  return o;
}

// ---------------------------------------------------------------- unpackers -

qint64 UnpackStored(QIODevice& source, QIODevice& target, std::uint32_t& crc) {
  auto in = std::make_unique<ByteReader>(source);
  auto out = std::make_unique<ByteWriter>(target);
  std::uint8_t buf[4096];
  qint64 n, total = 0;
  while ((n = in->read(buf, sizeof buf)) > 0) {
    // The CRC covers the unpacked bytes, as in the packers, and continues from the register the
    // caller prepared.
    for (qint64 i = 0; i < n; ++i) crc = Crc32Update(crc, buf[i]);
    out->write(buf, n);
    total += n;
  }
  if (n < 0 || !out->flush()) return RasterCode::UnpackDecodeFailed;
  return total;
}

namespace {

qint64 unpackRuns(QIODevice& source, QIODevice& target, std::uint32_t& crc, int tupleSize, qint64 limit) {
  auto in = std::make_unique<ByteReader>(source);
  auto out = std::make_unique<ByteWriter>(target);
  // The packer cuts word runs at 65000; a larger count is not a packed file.
  const int maxCount = tupleSize == 2 ? 255 : kRle16Limit;
  std::uint8_t t[3];
  std::uint8_t fill[4096];
  qint64 total = 0;
  for (;;) {
    const qint64 got = in->read(t, tupleSize);
    if (got == 0) break;
    if (got != tupleSize) return RasterCode::UnpackDecodeFailed;  // cut short or unreadable
    const int count = tupleSize == 2 ? t[0] : t[0] + 256 * t[1];
    // Three packed bytes can stand for 65000, so the limit is checked before anything of the run
    // is written. Comparing with what is left keeps total within the limit.
    if (count > maxCount || count > limit - total) return RasterCode::UnpackDecodeFailed;
    const std::uint8_t value = t[tupleSize - 1];
    std::memset(fill, value, sizeof fill);
    // Long runs go out in pieces of the fill buffer: 10000 bytes as 4096, 4096 and 1808.
    for (int left = count; left > 0;) {
      const int take = std::min<int>(left, sizeof fill);
      out->write(fill, take);
      left -= take;
    }
    for (int k = 0; k < count; ++k) crc = Crc32Update(crc, value);
    total += count;
  }
  if (!out->flush()) return RasterCode::UnpackDecodeFailed;
  return total;
}

qint64 unpackLimit() {
  // Bounds what the run and LZ unpackers may produce. UnpackStored does without it, as its output
  // is no longer than its input.
  return platform::Settings::instance().positiveNumber(platform::SettingKey::UnpackMaxFileBytes);
}

// A new file beside `path` for the unpacked bytes, renamed over it only once
// they are complete and their CRC matched.
bool createFileBeside(const QString& path, QFile& file) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The random part gives names such as "NAME.00001a2b.part". NewOnly makes open() fail on a
    // name already in use, and the loop then tries another.
    file.setFileName(path + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
    // Without the folder no other name can succeed, so the attempts end early.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) return false;
  }
  return false;
}

}  // namespace

qint64 UnpackRle8(QIODevice& source, QIODevice& target, std::uint32_t& crc) {
  return unpackRuns(source, target, crc, 2, unpackLimit());
}

qint64 UnpackRle16(QIODevice& source, QIODevice& target, std::uint32_t& crc) {
  return unpackRuns(source, target, crc, 3, unpackLimit());
}

qint64 UnpackLz(QIODevice& source, QIODevice& target) {
  auto in = std::make_unique<ByteReader>(source);
  auto work = std::make_unique<LzWork>();
  std::uint8_t* expanded = work->in;
  const qint64 limit = unpackLimit();
  qint64 total = 0;
  for (;;) {
    std::uint8_t lenBytes[2];
    const qint64 got = in->read(lenBytes, 2);
    if (got < 0) return RasterCode::UnpackDecodeFailed;
    if (got < 2) break;  // fewer than two bytes left: the end
    const int len = lenBytes[0] | (lenBytes[1] << 8);
    // Our packer writes a block that does not shrink as a raw block of 1001
    // bytes; it expands to 1000 and is accepted so that our own files unpack.
    if (len > kLzBlockInput + 1) return RasterCode::UnpackDecodeFailed;
    if (in->read(work->out, len) != len) return RasterCode::UnpackDecodeFailed;
    // Only the raw form reaches this length; a packed block is never longer than its input.
    if (len == kLzBlockInput + 1 && work->out[0] != kLzRawFlag) return RasterCode::UnpackDecodeFailed;
    // A block of length 0 is refused here, because it lacks even the flag byte.
    const int produced = LzExpandBlock(work->out, len, expanded);
    if (produced < 0 || produced > limit - total) return RasterCode::UnpackDecodeFailed;
    if (target.write(reinterpret_cast<const char*>(expanded), produced) != produced)
      return RasterCode::UnpackDecodeFailed;
    total += produced;
  }
  return total;
}

qint64 RasterFileUnpack(const QString& source, const QString& target) {
  qint64 result;
  QFile dst;
  {
    QFile src(source);
    result = [&]() -> qint64 {
      if (!src.open(QIODevice::ReadOnly)) return RasterCode::UnpackSourceUnreadable;
      if (!createFileBeside(target, dst)) return RasterCode::UnpackTargetNotCreated;
      // The header is taken from src directly and has to be read before an unpacker starts, since
      // its ByteReader reads ahead in large pieces.
      char method;
      if (!src.getChar(&method)) return RasterCode::UnpackSourceEmpty;
      if (static_cast<std::uint8_t>(method) > 3) return RasterCode::UnpackCrcByte4Missing;
      if (method == 3) return UnpackLz(src, dst);
      std::uint32_t stored = 0;
      static constexpr int missing[4] = {RasterCode::UnpackCrcByte1Missing, RasterCode::UnpackCrcByte2Missing,
                                         RasterCode::UnpackCrcByte3Missing, RasterCode::UnpackCrcByte4Missing};
      for (int i = 0; i < 4; ++i) {
        char c;
        if (!src.getChar(&c)) return missing[i];
        // Low byte first, as putCrc writes it: 78 56 34 12 gives 0x12345678.
        stored |= std::uint32_t{static_cast<std::uint8_t>(c)} << (8 * i);
      }
      std::uint32_t crc = Crc32Init(0);
      qint64 n = method == 0 ? UnpackStored(src, dst, crc)
                 : method == 1 ? UnpackRle8(src, dst, crc)
                               : UnpackRle16(src, dst, crc);
      if (n >= 0 && crc != stored) n = RasterCode::UnpackDecodeFailed;
      return n;
    }();
    // The unpacked bytes may still sit in QFile's own buffer, so a full disk can show only now.
    if (result >= 0 && !dst.flush()) result = RasterCode::UnpackDecodeFailed;
    if (dst.isOpen()) dst.close();
    // close() returns nothing; a failure in it is seen only through error().
    if (result >= 0 && dst.error() != QFileDevice::NoError) result = RasterCode::UnpackDecodeFailed;
  }
  // Only a complete file whose CRC matched takes the target's name; the old
  // target goes on any failure, as callers expect.
  if (result >= 0) {
    // QFile::rename does not replace an existing file, so the old target has to go first.
    QFile::remove(target);
    if (!dst.rename(target)) result = RasterCode::UnpackDecodeFailed;
  }
  if (result < 0) {
    // The name is still empty when the source could not be opened, as no working file had been set
    // up by then.
    if (!dst.fileName().isEmpty()) dst.remove();
    removeFile(target);
  }
  return result;
}
