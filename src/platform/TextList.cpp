/*
 * Converts between Unicode text and Windows-1252 bytes, and loads and saves lists of lines on top
 * of that. Loading reads the bytes within a bound, decodes them, then splits them; saving encodes
 * and joins the lines and hands writeWholeFile one block. Both conversions use kHigh, so any byte
 * decoded and encoded again comes back unchanged.
 */
#include "platform/TextList.h"

#include <QFile>
#include "platform/WholeFile.h"

namespace platform {
namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned codes, which map
// through to the C1 control of the same value like the Windows converter does.
const char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString decodeWindows1252(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Where char is signed, 0x80 would be negative and miss the range test below.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
      out.append(QChar(kHigh[b - 0x80]));
    else
      out.append(QChar(b));
  }
  return out;
}

QByteArray encodeWindows1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  // Goes by UTF-16 unit, so a character outside the BMP becomes two '?'.
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out.append(static_cast<char>(u));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (kHigh[i] != 0 && kHigh[i] == u) {
        mapped = static_cast<char>(0x80 + i);
        break;
      }
      // U+0081 goes back to byte 0x81, but U+0080 stays '?', since byte 0x80 belongs to U+20AC.
      if (kHigh[i] == 0 && u == 0x80 + i) {
        mapped = static_cast<char>(u);
        break;
      }
    }
    out.append(mapped);
  }
  return out;
}

QStringList splitTextLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines.append(text.mid(start, i - start));
      // Skips the LF of a CR LF pair, which would otherwise add an empty line: "a\r\nb" gives two
      // lines, "a\n\rb" three.
      if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

// Can scan undecoded bytes because only 0x0D and 0x0A decode to CR and LF. Keep its rule in step
// with splitTextLines.
int countTextLines(const QByteArray& bytes) {
  int count = 0;
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  qsizetype start = 0;
  while (i < n) {
    const char c = bytes.at(i);
    if (c == '\r' || c == '\n') {
      ++count;
      if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) ++count;
  return count;
}

bool loadTextList(const QString& path, QStringList& lines, qint64 maxBytes) {
  lines.clear();
  QByteArray bytes;
  if (readWholeFile(path, maxBytes, bytes) != ReadResult::Ok) return false;
  lines = splitTextLines(decodeWindows1252(bytes));
  return true;
}

// An empty list gives no bytes, one empty line gives CR LF. A break inside a line is written as it
// is and splits that line on loading.
QByteArray textListBytes(const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines) {
    out.append(encodeWindows1252(line));
    out.append("\r\n", 2);
  }
  return out;
}

bool saveTextList(const QString& path, const QStringList& lines, FileAccess access, int* error) {
  return writeWholeFile(path, textListBytes(lines), access, error);
}

}  // namespace platform
