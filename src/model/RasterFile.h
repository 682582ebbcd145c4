#pragma once
// Raster files (the dot columns a printer prints from) and the packed form
// they travel in over the printer link (".ZP1").
//
// Raster file: no header; 13 bytes per column of 104 dots, columns from x = 0.
// Byte k of a column holds image rows 103 - 8k (bit 7) down to 96 - 8k (bit 0);
// a bit is 1 where the pixel exists and is exactly black.
//
// Packed file: byte 0 is the method.
//   0 stored      CRC (4 bytes, LSB first), then the bytes
//   1 byte runs   CRC, then pairs (count 1..255, value)
//   2 word runs   CRC, then triples (count low, count high, value), count <= 65000
//   3 block LZ    no CRC; blocks of <= 1000 input bytes, each as a 16-bit length
//                 (LSB first) followed by one LZ block
// The printer unpacks these itself, so the bytes must come out exactly so.
//
// Every function keeps its buffers per call, so packing and unpacking may run
// on several threads at once.
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

class QIODevice;

// Result codes.
namespace RasterCode {
// RasterFilePack
constexpr int PackSourceUnreadable = -2;  // a dry run failed
constexpr int PackStoredFailed = -3;
constexpr int PackRle8Failed = -4;
constexpr int PackRle16Failed = -5;
constexpr int PackLzFailed = -6;
// RasterFileUnpack
constexpr int UnpackSourceUnreadable = -1;
constexpr int UnpackTargetNotCreated = -2;
constexpr int UnpackSourceEmpty = -3;
constexpr int UnpackCrcByte1Missing = -5;
constexpr int UnpackCrcByte2Missing = -6;
constexpr int UnpackCrcByte3Missing = -7;
constexpr int UnpackCrcByte4Missing = -8;  // also: unknown method byte
constexpr int UnpackDecodeFailed = -9;
}  // namespace RasterCode

constexpr int kRasterDots = 104;
constexpr int kRasterColumnBytes = 13;

// Writes `columns` columns of the image from x = 0. 0 done; 1 when the file
// cannot be created or written (an existing file is then left as it was).
int RasterFileWrite(const QImage& image, int columns, const QString& path);

// The most a raster file is read from: a print is at most 1800 columns
// (about 23 KiB); a printer's raw rasters are of that kind too. A larger
// file is refused from its size, before anything of it is read.
constexpr qint64 kMaxRasterFileBytes = 1024 * 1024;

// Reads a raster file into a caller-sized 32-bit image (black for 1, white
// for 0). columns = 0 reads to the end of the file. 0 done; 1 the file cannot
// be opened (also: it is no regular file, or larger than kMaxRasterFileBytes);
// 2 the file ends before `columns` columns (what was read is set, a partial
// column included).
int RasterFileRead(const QString& path, QImage& image, int columns);

// Packs any file by the cheapest of the four methods (ties go to method 3).
// A non-negative size figure, or a RasterCode::Pack* code; on failure the
// target is deleted.
qint64 RasterFilePack(const QString& source, const QString& target);

// Restores a packed file. The number of bytes written, or a
// RasterCode::Unpack* code; on failure the target is deleted. Packed files
// also come from printers, so every LZ token is checked against its block,
// a word run above 65000 (which the packer never writes) fails, and so does
// output beyond the settings' bound for one unpacked file, at the first run
// or block past it. The bytes go to a new file renamed over the target only
// once complete and, for methods 0 to 2, their CRC matched.
qint64 RasterFileUnpack(const QString& source, const QString& target);

// Method packers. Mode 1 writes the target; any other mode is a dry run that
// only opens the source and returns the size the packed file would have.
// Methods 0..2: -1 the CRC pass cannot read the source, -2 the source cannot
// be opened, -3 the target cannot be created or written.
// Method 3: -1 the source cannot be opened, -2 the target cannot be created,
// -3 a block cannot be written completely.
constexpr int kPackReal = 1;
qint64 PackStored(int mode, const QString& source, const QString& target);
qint64 PackRle8(int mode, const QString& source, const QString& target);
qint64 PackRle16(int mode, const QString& source, const QString& target);
qint64 PackLz(int mode, const QString& source, const QString& target);

// One LZ block.
constexpr int kLzBlockInput = 1000;
// The coder notices only after passing n that a block does not shrink; a
// control word and a run token may follow the last test.
constexpr int kLzBlockRoom = kLzBlockInput + 6;
constexpr int kLzRawFlag = 0x80;
constexpr int kLzPackedFlag = 0x40;
using LzPositionTable = std::array<std::uint16_t, 4096>;

// Compresses n (1..1000) input bytes into out (room for n + 6 bytes) and
// returns the block length; a block that does not shrink becomes a raw block
// of n + 1 bytes.
int LzCompressBlock(const std::uint8_t* in, int n, std::uint8_t* out, LzPositionTable& table);
// Match at position p of the block: its length (3..18) and the earlier
// position in `candidate`, or 0 for none. Enters p into the table.
int LzFindMatch(const std::uint8_t* in, int n, int p, LzPositionTable& table, int& candidate);
// Expands one block of n bytes into out (room for 1000 bytes). The number of
// bytes produced, or -1 when the block is malformed: too short, a token cut
// off, a reference before the block's first byte, or more than 1000 bytes.
int LzExpandBlock(const std::uint8_t* block, int n, std::uint8_t* out);

// Per-method unpackers over the rest of the packed source. They return the
// number of bytes written or RasterCode::UnpackDecodeFailed; methods 0..2
// fold the written bytes into crc (started by the caller).
qint64 UnpackStored(QIODevice& source, QIODevice& target, std::uint32_t& crc);
qint64 UnpackRle8(QIODevice& source, QIODevice& target, std::uint32_t& crc);
qint64 UnpackRle16(QIODevice& source, QIODevice& target, std::uint32_t& crc);
qint64 UnpackLz(QIODevice& source, QIODevice& target);
