// The print-text file (".w56" one colour, ".w57" three colours): a
// line-oriented 8-bit text file with CR LF line ends. The writer produces
// version 17; the reader takes versions 5 to 17 and fills what older ones lack.
#include "model/DrucktextFile.h"

#include <atomic>
#include <limits>
#include <memory>

#include "model/DrucktextLines.h"
#include "model/DrucktextUnit.h"
#include "model/UnitZipUnzip.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"
#include "platform/WholeFile.h"

namespace drucktext {

namespace {
// Holds null until a source is installed. The atomic lets one thread install it while another asks
// for a text, and WindowText loads it once, so the pointer it tests is the one it calls.
std::atomic<WindowTextSource> g_windowTexts{nullptr};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void SetWindowTextSource(WindowTextSource source) { g_windowTexts.store(source); }

// An installed source is asked first. An empty answer counts as no answer and falls through to the
// built-in text, so a table that lacks entry 18 or 19 still gives a readable message. Other
// indexes have no built-in text and return an empty string.
QString WindowText(int index) {
  if (WindowTextSource source = g_windowTexts.load()) {
    const QString text = source(index);
    if (!text.isEmpty()) return text;
  }
  switch (index) {
    case 18: return QStringLiteral("Version des Drucktextes ist veraltet und wird nicht unterstützt.");
    case 19: return QStringLiteral("Version des Drucktextes wird nicht unterstützt.");
    default: return QString();
  }
}

// The cursor moves even when the read that follows fails, so after a failure it stands on the
// character that did not fit.
bool FileScanner::skipSpace() {
  while (pos_ < data_.size() && isSpace(data_.at(pos_))) ++pos_;
  return pos_ < data_.size();
}

// Works on a copy of the cursor and sets out and pos_ only at the very end, so a failed read
// changes neither the caller's value nor the place, apart from the blanks already skipped.
int FileScanner::readInt(std::int32_t& out) {
  if (!skipSpace()) return -1;
  qsizetype p = pos_;
  bool negative = false;
  if (data_.at(p) == '-' || data_.at(p) == '+') negative = data_.at(p++) == '-';
  std::int64_t value = 0;
  const qsizetype digitsStart = p;
  while (p < data_.size() && data_.at(p) >= '0' && data_.at(p) <= '9') {
    value = value * 10 + (data_.at(p) - '0');
    // Tested after each digit, so a very long run of digits cannot overflow the 64-bit sum. The
    // limit is one above the largest int because the sign is applied later: "-2147483648" must get
    // through here, while "2147483648" is refused by the range check below.
    if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return 1;
    ++p;
  }
  // A sign at the very end of the data counts as a cut-off file (-1), whereas a sign or nothing
  // before some other character, as in "-x", is a wrong value (1).
  if (p == digitsStart) return p >= data_.size() ? -1 : 1;
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) return 1;
  out = static_cast<std::int32_t>(value);
  pos_ = p;
  return 0;
}

// Takes no sign: "-5" stops at the minus with no digit read and gives 1.
int FileScanner::readUnsigned(std::uint32_t& out) {
  if (!skipSpace()) return -1;
  qsizetype p = pos_;
  std::uint64_t value = 0;
  while (p < data_.size() && data_.at(p) >= '0' && data_.at(p) <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(data_.at(p) - '0');
    if (value > 0xFFFFFFFFull) return 1;
    ++p;
  }
  if (p == pos_) return 1;
  out = static_cast<std::uint32_t>(value);
  pos_ = p;
  return 0;
}

// Stops after maxDigits even if more digits follow: with 8, "1234567890" yields 0x12345678 and
// leaves "90" for the next read. There is no prefix handling, so "0x1F" reads as 0 and leaves the
// cursor on the x.
int FileScanner::readHex(std::uint32_t& out, int maxDigits) {
  if (!skipSpace()) return -1;
  qsizetype p = pos_;
  std::uint32_t value = 0;
  int digits = 0;
  while (digits < maxDigits && p < data_.size()) {
    const int v = hexValue(data_.at(p));
    if (v < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(v);
    ++p, ++digits;
  }
  if (digits == 0) return 1;
  out = value;
  pos_ = p;
  return 0;
}

// Lets pixel rows be read without separators: "0110" takes four calls. Because line breaks are
// skipped like blanks, the caller has to know the row width; the end of a row is not reported.
int FileScanner::readHexDigit(int& out) {
  if (!skipSpace()) return -1;
  const int v = hexValue(data_.at(pos_));
  if (v < 0) return 1;
  out = v;
  ++pos_;
  return 0;
}

// Must be called right after the length was read, with the cursor just behind its last digit.
// Blanks are deliberately not skipped, since they may belong to the string: "3", a line break and
// "  A" has to give both blanks back. A blank between the length and the line break gives 1.
int FileScanner::readCounted(int n, QByteArray& out) {
  if (pos_ >= data_.size()) return -1;
  if (data_.at(pos_) == '\r') {
    ++pos_;
    if (pos_ < data_.size() && data_.at(pos_) == '\n') ++pos_;
  } else if (data_.at(pos_) == '\n') {
    ++pos_;
  } else {
    return 1;
  }
  if (n < 0) return 1;
  // Compares with the bytes left instead of adding n to the position, so a large n cannot
  // overflow. A length of 0 passes and gives an empty string.
  if (data_.size() - pos_ < n) return -1;
  out = data_.mid(pos_, n);
  pos_ += n;
  return 0;
}

}  // namespace drucktext

// ---------------------------------------------------------------------------
// Writing

using drucktext::lines::hexLine;
using drucktext::lines::line;

namespace {

bool isPixelKind(int tag) { return tag % 100 == TFrame_Drucktext::KindBitmap || tag % 100 == TFrame_Drucktext::KindBarcode; }

// A counted string: its length in bytes, one line break, the bytes. Longer
// strings than the reader takes are cut so that the file stays readable.
void countedLine(QByteArray& out, const QString& s) {
  // Encoded before it is measured, because the reader counts bytes in the file, not characters of
  // the QString. Each character takes one byte in this encoding, so cutting cannot split one.
  QByteArray bytes = platform::encodeWindows1252(s);
  if (bytes.size() > drucktext::kMaxFileString) bytes.truncate(drucktext::kMaxFileString);
  line(out, bytes.size());
  line(out, bytes);
}

}  // namespace

// The version is written in hexadecimal, as ReadVersionBlock expects: version 17 stands in the
// file as 11. The blank line closing each block is only for the eye, since the scanner skips it.
void TFrame_Drucktext::WriteVersionBlock(QByteArray& out) {
  hexLine(out, static_cast<std::uint32_t>(FileVersion));
  line(out, QByteArray());
}

// Decimal here, unlike WriteIdentFile, which writes the same words as eight hexadecimal digits.
// ReadIdentBlock depends on the decimal form.
void TFrame_Drucktext::WriteIdentBlock(QByteArray& out) {
  for (std::uint32_t w : IdentWords) line(out, QByteArray::number(w));
  line(out, QByteArray());
}

// The canvas width keeps its place in the layout, but ReadHeightBlock reads and drops it; height
// and colour mode are what come back.
void TFrame_Drucktext::WriteHeightBlock(QByteArray& out) {
  line(out, drucktext::CanvasWidth);
  line(out, PrintHeight);
  line(out, ColourMode);
  line(out, QByteArray());
}

void TFrame_Drucktext::WriteDateBlock(QByteArray& out) {
  line(out, FastEdit);
  line(out, DateOffset);
  line(out, QByteArray());
}

void TFrame_Drucktext::WriteParameterBlock(QByteArray& out) {
  const long long values[] = {LeadIn / 10, PrintLength / 10, Spacing / 10, LeadOut / 10, PrintCount, Orientation,
                              LeadIn,      PrintLength,      Spacing,      LeadOut,      PrintCount, Orientation,
                              LeadInY,     SpacingY,         LeadOutY,     PrintCountY,  WaitLeft,   WaitRight,
                              LeadIn2,     PrintLength2,     Spacing2,     LeadOut2,     PrintCount2};
  for (long long v : values) line(out, v);
  line(out, QByteArray());
}

// The order of the lines must match ReadElementRecord exactly, as the values carry no names.
// Besides writing, it sets the element's Transparent flag. Both pointers must be valid;
// PrintTextBytes checks them.
void TFrame_Drucktext::WriteElementRecord(QByteArray& out, TImage* image, QString* parameter) {
  TImage& im = *image;
  im.Transparent = true;
  const TElementFont& f = im.Font;
  line(out, im.Tag);
  line(out, im.Left);
  line(out, im.Top);
  line(out, im.Width);
  line(out, im.Height);
  // These two lines are the visible and transparent flags. They can be constant because
  // PrintTextBytes passes only visible elements and transparency has just been set.
  line(out, 1);
  line(out, 1);
  line(out, f.Charset);
  hexLine(out, f.Color);
  line(out, f.Pitch);
  line(out, f.Size);
  line(out, f.Style);
  countedLine(out, f.Name);
  line(out, f.Escapement);
  line(out, f.Width);
  countedLine(out, *parameter);
  if (isPixelKind(im.Tag)) {
    const QImage& p = im.Picture;
    QByteArray row;
    for (int y = 0; y < im.Height; ++y) {
      // The row starts as all zeros, so a picture smaller than the element is padded with white.
      // The record thus always holds Height rows of Width digits, the number the reader will ask
      // for.
      row.fill('0', std::max(im.Width, 0));
      if (y < p.height()) {
        const QRgb* px = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        const int w = std::min(im.Width, p.width());
        // Anything that is not pure white becomes 1, whatever its colour; the top byte (alpha) is
        // masked out of the comparison. A coloured pixel therefore comes back black after loading.
        for (int x = 0; x < w; ++x)
          if ((px[x] & 0xFFFFFFu) != 0xFFFFFFu) row[x] = '1';
      }
      line(out, row);
    }
  }
  line(out, QByteArray());
}

// The order matters: selection and pending changes are settled before anything is written, and the
// version is raised to the current one first, since a text loaded from an older file still carries
// that file's number while the blocks below have the newest layout.
QByteArray TFrame_Drucktext::PrintTextBytes() {
  Deselect();
  Update();
  SetCurrentFileVersion();
  QByteArray out;
  WriteVersionBlock(out);
  WriteIdentBlock(out);
  WriteHeightBlock(out);
  WriteDateBlock(out);
  WriteParameterBlock(out);
  // Hidden or missing slots leave no gap in the file. If slots 1 and 3 are visible, they load
  // again as slots 1 and 2.
  for (int n = 1; n <= MaxElements; ++n) {
    TImage* im = GetElementImage(n);
    QString* par = GetElementParameter(n);
    if (im && par && im->Visible) WriteElementRecord(out, im, par);
  }
  return out;
}

int TFrame_Drucktext::WritePrintTextFile(const QString& path, int* error) {
  if (error) *error = 0;
  // Without a path nothing is written and the result is 2, yet the text is still deselected and
  // updated, as it is on the normal way through PrintTextBytes. The error value stays 0.
  if (path.isEmpty()) {
    Deselect();
    Update();
    return 2;
  }
  const QByteArray out = PrintTextBytes();
  // Written beside the target and renamed over it: a full disk or a failed
  // write leaves the previous file as it was, and is reported.
  return platform::writeWholeFile(path, out, platform::FileAccess::Usual, error) ? 0 : 2;
}

int TFrame_Drucktext::SaveToFile(const QString& path, int* error) {
  const int result = WritePrintTextFile(path, error);
  // The text takes the new path only after a successful write, so a failed save leaves it tied to
  // its former file.
  if (result == 0) SetFilePath(path);
  return result;
}

// ---------------------------------------------------------------------------
// Reading

int TFrame_Drucktext::ReadVersionBlock(drucktext::FileScanner& in) {
  std::uint32_t v = 0;
  const int r = in.readHex(v, 8);
  if (r != 0) {
    // The version is set to 0 so that no number from an earlier text remains to steer the other
    // read methods.
    FileVersion = 0;
    return r;
  }
  // A version that does not fit an int is as unsupported as any above 17.
  FileVersion = v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(v);
  return 0;
}

// Files up to version 6 hold six words, later ones ten. Reading goes into a zeroed local array, so
// the four words an old file lacks become 0 and a failure halfway leaves IdentWords untouched.
int TFrame_Drucktext::ReadIdentBlock(drucktext::FileScanner& in) {
  const int count = FileVersion <= 6 ? 6 : 10;
  std::uint32_t words[10] = {};
  for (int i = 0; i < count; ++i)
    if (const int r = in.readUnsigned(words[i]); r != 0) return r;
  for (int i = 0; i < 10; ++i) IdentWords[i] = words[i];
  return 0;
}

int TFrame_Drucktext::ReadHeightBlock(drucktext::FileScanner& in) {
  std::int32_t width = 0, height = 0, mode = 0;
  for (std::int32_t* v : {&width, &height, &mode})
    if (const int r = in.readInt(*v); r != 0) return r;
  // The height sizes every picture of the text: anything the heads cannot
  // have is refused before it is used.
  if (height < 1 || height > drucktext::kMaxPrintHeight) return 1;
  PrintHeight = height;
  ColourMode = static_cast<std::uint8_t>(mode);
  return 0;
}

int TFrame_Drucktext::ReadDateBlock(drucktext::FileScanner& in) {
  // Before version 13 the file has no date block; nothing may be read here, or the first print
  // parameters would be taken for it.
  if (FileVersion < 13) {
    FastEdit = 0;
    DateOffset = 0;
    return 0;
  }
  std::int32_t fast = 0, offset = 0;
  if (const int r = in.readInt(fast); r != 0) return r;
  if (const int r = in.readInt(offset); r != 0) return r;
  FastEdit = fast != 0 ? 1 : 0;
  DateOffset = offset;
  return 0;
}

int TFrame_Drucktext::ReadParameterBlock(drucktext::FileScanner& in) {
  const int v = FileVersion;
  // Values per version: 6 in version 5, 7 in 6 to 8, 10 in 9, 16 in 10, 18 in 11 to 16 and 23 in
  // 17. A wrong count would shift every element record that follows.
  const int count = v == 5 ? 6 : v <= 8 ? 7 : v == 9 ? 10 : v == 10 ? 16 : v <= 16 ? 18 : 23;
  std::int32_t n[23] = {};
  for (int i = 0; i < count; ++i)
    if (const int r = in.readInt(n[i]); r != 0) return r;

  bool ok = true;
  // Old files give whole millimetres, the fields hold tenths: 12 becomes 120. The product is
  // formed in 64 bits, and one that does not fit an int clears ok, which is tested once before any
  // field is set.
  const auto fromMm = [&ok](std::int32_t mm) {
    const std::int64_t t = std::int64_t(mm) * 10;
    if (t > std::numeric_limits<std::int32_t>::max() || t < std::numeric_limits<std::int32_t>::min()) ok = false;
    return static_cast<std::int32_t>(t);
  };
  std::int32_t leadIn, printLength, spacing, leadOut, printCount;
  std::int8_t orientation;
  // What a version does not supply keeps these values: one print in Y and no offsets or wait
  // positions.
  std::int32_t leadInY = 0, spacingY = 0, leadOutY = 0, printCountY = 1, waitLeft = 0, waitRight = 0;
  if (v <= 9) {
    leadIn = fromMm(n[0]), printLength = fromMm(n[1]), spacing = fromMm(n[2]), leadOut = fromMm(n[3]);
    printCount = n[4];
    orientation = static_cast<std::int8_t>(n[5]);
    if (v >= 6) leadInY = fromMm(n[6]);
    if (v == 9) spacingY = fromMm(n[7]), leadOutY = fromMm(n[8]), printCountY = n[9];
  } else {
    // Lines 1 to 6 repeat the first values in mm; the tenths that follow hold.
    leadIn = n[6], printLength = n[7], spacing = n[8], leadOut = n[9], printCount = n[10];
    orientation = static_cast<std::int8_t>(n[11]);
    leadInY = n[12], spacingY = n[13], leadOutY = n[14], printCountY = n[15];
    if (v >= 11) waitLeft = n[16], waitRight = n[17];
  }
  // The print length sets the width of every composed picture.
  if (!ok || printLength < 0 || printLength > drucktext::kMaxPrintLength) return 1;

  // Fields are assigned only from here on, after the checks, so a refused block leaves the earlier
  // parameters whole.
  LeadIn = leadIn, PrintLength = printLength, Spacing = spacing, LeadOut = leadOut, PrintCount = printCount;
  Orientation = orientation;
  LeadInY = leadInY, SpacingY = spacingY, LeadOutY = leadOutY, PrintCountY = printCountY;
  WaitLeft = waitLeft, WaitRight = waitRight;
  if (v >= 17) {
    LeadIn2 = n[18], PrintLength2 = n[19], Spacing2 = n[20], LeadOut2 = n[21], PrintCount2 = n[22];
  } else {
    // Older files have a single set of values, so the second set starts as a copy of the first,
    // already converted to tenths.
    LeadIn2 = LeadIn, PrintLength2 = PrintLength, Spacing2 = Spacing, LeadOut2 = LeadOut, PrintCount2 = PrintCount;
  }
  return 0;
}

int TFrame_Drucktext::ReadElementRecord(drucktext::FileScanner& in, TImage* image, QString* parameter) {
  TImage& im = *image;
  // Any value missing from here on means the record was cut short.
  const auto incomplete = [](int r) { return r == 0 ? 0 : int(drucktext::LoadElementIncomplete); };
  std::int32_t tag = 0;
  // Only here is the end of the data a normal end, reported as -1. Once a tag has been read, the
  // same condition means a damaged record.
  if (const int r = in.readInt(tag); r == -1) return -1;  // no further record
  else if (r != 0) return drucktext::LoadElementIncomplete;
  im.Tag = tag;

  std::int32_t left = 0, top = 0, width = 0, height = 0;
  for (std::int32_t* v : {&left, &top, &width, &height})
    if (const int r = incomplete(in.readInt(*v))) return r;
  // Must come before SetPictureSize, which would otherwise size a picture from an unchecked file
  // value. Zero sides pass; 12000 by 240 fits, 12000 by 241 does not.
  if (!drucktext::ElementPictureFits(width, height)) return drucktext::LoadElementOutOfRange;
  if (left < -drucktext::kMaxElementOffset || left > drucktext::kMaxElementOffset || top < -drucktext::kMaxElementOffset || top > drucktext::kMaxElementOffset)
    return drucktext::LoadElementOutOfRange;
  im.Left = left, im.Top = top, im.Width = width, im.Height = height;
  im.SetPictureSize(width, height);

  std::int32_t visible = 0, transparent = 0;
  if (const int r = incomplete(in.readInt(visible))) return r;
  im.Visible = visible != 0;
  if (const int r = incomplete(in.readInt(transparent))) return r;
  // The flag from the file is read only to move the cursor past it; elements are transparent
  // regardless.
  im.Transparent = true;

  TElementFont& f = im.Font;
  std::int32_t charset = 0, pitch = 0, size = 0, style = 0;
  std::uint32_t colour = 0;
  if (const int r = incomplete(in.readInt(charset))) return r;
  f.Charset = static_cast<std::uint8_t>(charset);
  if (const int r = incomplete(in.readHex(colour, 8))) return r;
  f.Color = colour;
  if (const int r = incomplete(in.readInt(pitch))) return r;
  f.Pitch = static_cast<std::int8_t>(pitch);
  if (const int r = incomplete(in.readInt(size))) return r;
  f.Size = size;
  if (const int r = incomplete(in.readInt(style))) return r;
  f.Style = static_cast<std::uint8_t>(style);

  const auto readString = [&in, &incomplete](QString& target) -> int {
    std::int32_t length = 0;
    if (const int r = incomplete(in.readInt(length))) return r;
    if (length < 0 || length > drucktext::kMaxFileString) return drucktext::LoadElementOutOfRange;
    QByteArray bytes;
    if (in.readCounted(length, bytes) != 0) return drucktext::LoadElementIncomplete;
    target = platform::decodeWindows1252(bytes);
    return 0;
  };
  QString name;
  if (const int r = readString(name)) return r;
  f.Name = name;

  std::int32_t escapement = 0, charWidth = 0;
  if (const int r = incomplete(in.readInt(escapement))) return r;
  // Files before version 8 have no character width line. Reading one would swallow the length of
  // the parameter string; charWidth stays 0 instead.
  if (FileVersion >= 8)
    if (const int r = incomplete(in.readInt(charWidth))) return r;
  f.Quality = 3;
  f.Escapement = f.Orientation = escapement;
  f.Width = charWidth;

  if (const int r = readString(*parameter)) return r;

  im.TransparentColor = drucktext::clWhite;

  // An element without columns has no pixel digits in the file, and its picture may have no rows
  // to point into.
  if (isPixelKind(tag) && width > 0) {
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    for (int y = 0; y < height; ++y) {
      QRgb* px = reinterpret_cast<QRgb*>(im.Picture.scanLine(y));
      for (int x = 0; x < width; ++x) {
        // From version 14 a pixel is one digit without separators, so "0110" is white, black,
        // black, white. Earlier versions hold a full colour number per pixel, converted to Qt's
        // channel order and made opaque.
        if (FileVersion >= 14) {
          int digit = 0;
          if (const int r = incomplete(in.readHexDigit(digit))) return r;
          px[x] = digit == 0 ? white : black;
        } else {
          std::uint32_t c = 0;
          if (const int r = incomplete(in.readHex(c, 8))) return r;
          px[x] = drucktext::ToRgb(c) | 0xFF000000u;
        }
      }
    }
  }
  return 0;
}

// The bound adds, per element, one byte per pixel, two for the line end of up to 12000 rows and 4
// KiB for the values: 30 times 2918096 is 87542880 bytes, below the limit of 134217728. Raising a
// picture limit or MaxElements may break this.
static_assert(drucktext::kMaxFileBytes >
              TFrame_Drucktext::MaxElements * (qint64(drucktext::kMaxPicturePixels) + 2 * drucktext::kMaxPictureSide +
                                                4 * 1024),
              "every print text the writer makes must read back");

// The current text is cleared before the file is opened, so any failure, even a missing file,
// leaves an empty text and not the former one.
int TFrame_Drucktext::ReadPrintTextFile(const QString& path) {
  Deselect();
  // Updated once the file is read (or cleared again when it cannot be).
  clearPrintText(false);
  QByteArray bytes;
  if (platform::readWholeFile(path, drucktext::kMaxFileBytes, bytes) != platform::ReadResult::Ok) {
    Update();
    return drucktext::LoadCannotOpen;
  }
  drucktext::FileScanner in(std::move(bytes));

  // The steps sit in a lambda so that every early return passes the one cleanup below. Their order
  // is the file's order, and the version must come first because the later blocks choose their
  // layout by it.
  const int result = [&]() -> int {
    if (ReadVersionBlock(in) != 0) return drucktext::LoadVersionUnreadable;
    if (FileVersion >= 1 && FileVersion <= 4) {
      platform::ShowMessage(platform::MessageKind::Error, drucktext::WindowText(18));
      return drucktext::LoadVersionOutdated;
    }
    if (FileVersion == 0 || FileVersion > 17) {
      platform::ShowMessage(platform::MessageKind::Error, drucktext::WindowText(19));
      return drucktext::LoadVersionUnsupported;
    }
    if (ReadIdentBlock(in) != 0) return drucktext::LoadIdentUnreadable;
    if (ReadHeightBlock(in) != 0) return drucktext::LoadHeightUnreadable;
    if (ReadDateBlock(in) != 0) return drucktext::LoadDateUnreadable;
    if (ReadParameterBlock(in) != 0) return drucktext::LoadParametersUnreadable;
    // Records fill the slots from 1 upwards. Reading ends at MaxElements even if more data
    // follows.
    for (int n = 1; n <= MaxElements; ++n) {
      TImage* im = GetElementImage(n);
      QString* par = GetElementParameter(n);
      if (!im || !par) return drucktext::LoadSlotMissing;
      const int r = ReadElementRecord(in, im, par);
      if (r == -1) break;  // the file holds no more elements: the rest stay free
      if (r != 0) return r;
    }
    return drucktext::LoadOk;
  }();

  if (result != drucktext::LoadOk) {
    // Removes whatever blocks and elements were already taken over, so a half-loaded text never
    // remains.
    ClearPrintText();
    return result;
  }
  Update();
  return drucktext::LoadOk;
}

int TFrame_Drucktext::LoadFromFile(const QString& path) {
  const int result = ReadPrintTextFile(path);
  if (result == 0) SetFilePath(path);
  else ClearPrintText();
  return result;
}

// ---------------------------------------------------------------------------
// Zipped for the printer

int TFrame_Drucktext::SaveZipped(const QString& archivePath) {
  // What gets zipped is the file at FilePath, not the text in memory: changes since the last save
  // are not in the archive, and a text never saved or loaded gives -2.
  if (archivePath.isEmpty()) return -1;
  if (FilePath.isEmpty()) return -2;
  // The program's one zip service; a caller without the process entry (a
  // tool, a test) gets a service of its own.
  std::unique_ptr<TForm_ZipUnzip> own;
  // The own service is declared before the lock, so it is destroyed after the lock is released.
  TForm_ZipUnzip* zip = Form_ZipUnzip;
  if (!zip) {
    own = std::make_unique<TForm_ZipUnzip>();
    zip = own.get();
  }
  // Held across both calls, so that no other thread moves the temporary folder in between.
  const auto lock = zip->Lock();
  const QString tmp = platform::dataRoot() + QLatin1Char('/') +
                      platform::pathTableFolderName(platform::PathIndex::PathTmp) +
                      QStringLiteral("/DrucktextZipUnzip");
  // The folder has to be set before Zip is called; if that fails, no archive is attempted.
  if (zip->SetTempFolder(tmp) != 0) return -3;
  return zip->Zip(FilePath, archivePath, QString(), QString(), 0) == 0 ? 0 : -4;
}
