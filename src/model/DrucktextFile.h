#pragma once
// Reading side of the print-text file: a cursor over the file's bytes that
// takes numbers the way formatted input does (line breaks and blank lines
// between numbers do not matter) and counted strings that follow their length
// line directly. Everything read is outside input, so every value is checked
// and nothing is sized from the file before it has been checked.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace drucktext {

// Results of LoadFromFile beyond the codes 1 to 10 of the file's readers.
enum PrintTextLoadCode {
  LoadOk = 0,
  LoadNoMemory = 1,
  LoadCannotOpen = 2,
  LoadVersionUnreadable = 3,
  LoadVersionOutdated = 4,
  LoadIdentUnreadable = 5,
  LoadVersionUnsupported = 6,
  LoadHeightUnreadable = 7,
  LoadDateUnreadable = 8,
  LoadParametersUnreadable = 9,
  LoadSlotMissing = 10,
  // An element record that ends early or holds something that is not a
  // value: the load fails so that a later save cannot overwrite a good file
  // with a damaged text.
  LoadElementIncomplete = 11,
  // An element record with a negative or absurd length or picture size.
  LoadElementOutOfRange = 12,
};

// Limits of what a file may ask for.
inline constexpr int kMaxFileString = 999;          // font names and parameter strings
inline constexpr int kMaxPictureSide = 12000;       // a rotated text may stand taller than the canvas
// Room for a 1200 x 1200 picture turned by 45 degrees (1698 x 1698) and for
// a text strip 12000 long; it bounds what a file can make the reader allocate.
inline constexpr int kMaxPicturePixels = 1700 * 1700;

// The one limit of an element picture. The element editor refuses to make a
// picture beyond it and the reader refuses a file that asks for one, so that
// every file the program writes reads back.
inline constexpr bool ElementPictureFits(long long width, long long height) {
  return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}
// The most a print-text file is read from. The largest the writer makes has
// 30 element records, each a picture of at most kMaxPicturePixels pixels of
// one character, a line end after each of its rows and a few KiB of values:
// under 84 MiB. A larger file is refused from its size, before anything of
// it is read.
inline constexpr qint64 kMaxFileBytes = 128 * 1024 * 1024;
inline constexpr int kMaxPrintLength = 1500;        // tenths of a mm: 1800 columns
inline constexpr int kMaxPrintHeight = 104;
// Far outside any canvas, yet every sum with a picture size or a canvas
// position stays well inside an int.
inline constexpr int kMaxElementOffset = 1000000;

class FileScanner {
 public:
  explicit FileScanner(QByteArray bytes) : data_(std::move(bytes)) {}

  // 0 read; -1 the file ended before the value; 1 something else stands there.
  int readInt(std::int32_t& out);
  int readUnsigned(std::uint32_t& out);               // decimal, 0 .. 2^32 - 1
  int readHex(std::uint32_t& out, int maxDigits = 8);  // at most maxDigits digits
  // After a length line: exactly one line break (CR LF, LF or CR), then n
  // bytes. 0 read; -1 the file ended; 1 no line break there.
  int readCounted(int n, QByteArray& out);
  // One hexadecimal digit, blanks and line breaks before it skipped.
  int readHexDigit(int& out);

  bool atEnd() const { return pos_ >= data_.size(); }

 private:
  // Skips blanks and line breaks; false at the end of the data.
  bool skipSpace();
  QByteArray data_;
  qsizetype pos_ = 0;
};

// The main window's texts for the two version refusals (entries 18 and 19 of
// its window-text table). The main window installs its table, so that a
// language file reaches these boxes too; without it the German texts stand.
using WindowTextSource = QString (*)(int index);
void SetWindowTextSource(WindowTextSource source);
QString WindowText(int index);

}  // namespace drucktext
