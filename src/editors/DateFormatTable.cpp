/*
 * Parses a run of framed text records into a fixed array of date formats and writes such entries
 * back in the same layout. Loading passes the bytes through a scanner with a single read position,
 * and a record is gathered in locals and stored only once its closing separator has been read. The
 * first step that fails ends the load with its own code. Filled entries therefore lie contiguously
 * from index 0, which counting and searching rely on. Writing checks each entry and builds the
 * whole content in memory before the file is touched.
 */
#include "editors/DateFormatTable.h"

#include <new>

#include "platform/TextList.h"
#include "platform/WholeFile.h"

namespace editors {

namespace {

// The reader compares a whole word with this and the writer emits it, so changing it makes
// existing files unreadable.
const QByteArray kSeparator(40, '-');

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads file content the way the formatted reads of a C stream in text mode
// do: words, numbers and lines with a byte budget, white space skipped only
// where a conversion skips it.
class Scanner {
 public:
  explicit Scanner(QByteArray content) : s_(std::move(content)) {}

  bool atEnd() const { return p_ >= s_.size(); }

  void skipSpace() {
    while (!atEnd() && isSpace(s_[p_])) ++p_;
  }

  // The next word after white space; false at the end of the file.
  bool word(QByteArray& out) {
    skipSpace();
    if (atEnd()) return false;
    const qsizetype start = p_;
    while (!atEnd() && !isSpace(s_[p_])) ++p_;
    out = s_.mid(start, p_ - start);
    return true;
  }

  // A decimal number after white space; false when none stands there.
  bool number(qint64& out) {
    skipSpace();
    qsizetype q = p_;
    bool negative = false;
    if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) negative = s_[q++] == '-';
    const qsizetype digitsFrom = q;
    qint64 v = 0;
    while (q < s_.size() && s_[q] >= '0' && s_[q] <= '9') {
      // Accumulating stops once v has reached ten digits, so a long run of digits cannot overflow,
      // yet the remaining digits are still consumed. "123456789012" gives 1234567890, which is
      // still far above the limits the caller checks.
      if (v < 1000000000) v = v * 10 + (s_[q] - '0');
      ++q;
    }
    // Without a digit the position stays before a lone sign; only the white space has been passed.
    if (q == digitsFrom) return false;
    p_ = q;
    out = negative ? -v : v;
    return true;
  }

  // A byte as at most two hexadecimal digits after white space.
  bool hexByte(quint8& out) {
    skipSpace();
    int v = 0, n = 0;
    // Two digits end a byte even without a space after it: "4A41" gives 4A and then 41, while "7 "
    // gives 7.
    while (n < 2 && !atEnd()) {
      const char c = s_[p_];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) break;
      v = v * 16 + d;
      ++n;
      ++p_;
    }
    if (n == 0) return false;
    out = static_cast<quint8>(v);
    return true;
  }

  void skipOne() {
    if (!atEnd()) ++p_;
  }

  // At most limit bytes, stopping after a line end; false when the file
  // has ended before the first byte.
  bool line(qsizetype limit, QByteArray& out) {
    out.clear();
    // A limit of zero succeeds with an empty result even at the end of the file, so a name of
    // length 0 is valid.
    if (limit <= 0) return true;
    if (atEnd()) return false;
    // The rest of a line longer than limit stays unread and becomes the start of the next read.
    while (!atEnd() && out.size() < limit) {
      const char c = s_[p_++];
      out.append(c);
      if (c == '\n') break;
    }
    return true;
  }

 private:
  QByteArray s_;
  qsizetype p_ = 0;
};

QString nameFromLine(QByteArray line) {
  if (line.endsWith('\n')) line.chop(1);
  return platform::decodeWindows1252(line);
}

bool hasLineBreak(const QString& s) {
  return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// A character without a Windows-1252 byte does not survive the round trip, so comparing with the
// original finds it.
bool encodable(const QString& s) {
  return platform::decodeWindows1252(platform::encodeWindows1252(s)) == s;
}

}  // namespace

DateFormatTable::DateFormatTable() : entries_(new struct_DATUM_FORMAT[kEntries]) {}

void DateFormatTable::clear() {
  for (int i = 0; i < kEntries; ++i) entries_[i] = struct_DATUM_FORMAT();
  items_.clear();
}

int DateFormatTable::LoadFile(const QString& path) {
  QByteArray content;
  try {
    if (platform::readWholeFile(path, kMaxFileBytes, content) != platform::ReadResult::Ok) {
      clear();
      return DateFormatsCannotOpen;
    }
  } catch (const std::bad_alloc&) {
    clear();
    return DateFormatsNoMemory;
  }
  return LoadBytes(content);
}

int DateFormatTable::LoadBytes(const QByteArray& raw) {
  clear();
  QByteArray text = raw;
  // With one byte per line end, skipOne passes a whole line end and the byte limits of line() hold
  // for both kinds of file.
  text.replace("\r\n", "\n");
  Scanner in(text);
  int i = 0;
  int result = DateFormatsEnd;
  while (i < kEntries) {
    struct_DATUM_FORMAT& e = entries_[i];
    e.Valid = 0;
    QByteArray word;
    // The end of the file is a normal end only here, between records; this also covers an empty
    // file and trailing white space.
    if (!in.word(word)) { result = DateFormatsEnd; break; }
    if (word != kSeparator) { result = DateFormatsNoSeparator; break; }

    // A length beyond what an entry holds ends the load like a missing one.
    qint64 n = 0;
    if (!in.number(n) || n < 0 || n > kMaxText) { result = DateFormatsNoNameLength; break; }
    // Only the line end after the number is passed, because the name itself may begin with spaces
    // that belong to it.
    in.skipOne();
    QByteArray name;
    if (!in.line(n, name)) { result = DateFormatsNoName; break; }

    qint64 m = 0;
    if (!in.number(m) || m < 0 || m > kMaxText) { result = DateFormatsNoCodeLength; break; }
    QByteArray code;
    bool bytesOk = true;
    for (qint64 k = 0; k < m; ++k) {
      quint8 b = 0;
      if (!in.hexByte(b)) { bytesOk = false; break; }
      code.append(static_cast<char>(b));
    }
    if (!bytesOk) { result = DateFormatsNoCodeByte; break; }
    in.skipOne();
    // Codes end at the first zero byte, even when the stated length counts further bytes;
    // CheckEntry refuses zero codes for this reason.
    const qsizetype zero = code.indexOf('\0');
    if (zero >= 0) code.truncate(zero);

    QString names[19];
    int missing = 0;
    for (int k = 0; k < 19 && !missing; ++k) {
      QByteArray line;
      // The extra byte leaves room for the line end: 19 characters and '\n' make exactly 20 bytes.
      // Indexes 0 to 6 are weekdays and 7 to 18 are months, which also decides the error code.
      if (!in.line(kMaxDayName + 1, line)) missing = k < 7 ? DateFormatsNoWeekday : DateFormatsNoMonth;
      else names[k] = nameFromLine(line);
    }
    if (missing) { result = missing; break; }

    if (!in.word(word)) { result = DateFormatsNoClosing; break; }
    if (word != kSeparator) { result = DateFormatsBadClosing; break; }

    // Nothing of the record reaches the entry before this point, and items_ grows in step with the
    // entries, so the same index fits both.
    e.Format = platform::decodeWindows1252(name);
    e.Codes = dates::CodesFromBytes(code);
    for (int k = 0; k < 7; ++k) e.WeekdayNames[k] = names[k];
    for (int k = 0; k < 12; ++k) e.MonthNames[k] = names[7 + k];
    e.Valid = 1;
    items_.append(e.Format);
    ++i;
  }
  // A full table ends the load as a normal end: there is no room for more.
  return result;
}

int DateFormatTable::Count() const {
  int n = 0;
  while (n < kEntries && entries_[n].Valid == 1) ++n;
  return n;
}

int DateFormatTable::Find(const QString& format, const QString& codes) const {
  // Name and codes must both match; with duplicates the lowest index wins.
  for (int i = 0; i < kEntries && entries_[i].Valid == 1; ++i)
    if (entries_[i].Format == format && entries_[i].Codes == codes) return i;
  return -1;
}

int DateFormatTable::CheckEntry(const struct_DATUM_FORMAT& e) {
  // Characters can stand for bytes here, since Windows-1252 uses one byte for each and the text is
  // tested for that below.
  if (e.Format.size() > kMaxText) return DateFormatsNameTooLong;
  if (e.Codes.size() > kMaxText) return DateFormatsCodesTooLong;
  if (hasLineBreak(e.Format)) return DateFormatsLineBreak;
  if (!encodable(e.Format)) return DateFormatsNotWritable;
  for (QChar c : e.Codes) {
    const int b = dates::CodeByte(c);
    if (b <= 0) return DateFormatsNotWritable;
  }
  // The casts give every return the same type, which the deduced return type of the lambda needs.
  auto checkName = [](const QString& s) {
    if (s.size() > kMaxDayName) return int(DateFormatsDayNameTooLong);
    if (hasLineBreak(s)) return int(DateFormatsLineBreak);
    if (!encodable(s)) return int(DateFormatsNotWritable);
    return int(DateFormatsWritten);
  };
  for (const QString& s : e.WeekdayNames)
    if (int r = checkName(s)) return r;
  for (const QString& s : e.MonthNames)
    if (int r = checkName(s)) return r;
  return DateFormatsWritten;
}

QByteArray DateFormatTable::Serialise(const QList<struct_DATUM_FORMAT>& entries, int* result) {
  *result = DateFormatsWritten;
  // Any refusal returns empty content along with its code, so a partly built file does not get
  // out.
  if (entries.size() > kEntries) {
    *result = DateFormatsTooMany;
    return {};
  }
  QByteArray out;
  for (const struct_DATUM_FORMAT& e : entries) {
    if (int r = CheckEntry(e)) {
      *result = r;
      return {};
    }
    const QByteArray name = platform::encodeWindows1252(e.Format);
    const QByteArray code = dates::CodesToBytes(e.Codes);
    out += kSeparator + "\r\n";
    // The length counts the encoded bytes without the line end, matching the limit the reader
    // passes to line().
    out += QByteArray::number(name.size()) + "\r\n";
    out += name + "\r\n";
    out += QByteArray::number(code.size());
    // The cast keeps bytes from 80 hex upwards positive where char is signed. Padding gives two
    // digits for each byte, so 10 is written as " 0A".
    for (char b : code) out += ' ' + QByteArray::number(static_cast<quint8>(b), 16).rightJustified(2, '0').toUpper();
    out += "\r\n";
    for (const QString& s : e.WeekdayNames) out += platform::encodeWindows1252(s) + "\r\n";
    for (const QString& s : e.MonthNames) out += platform::encodeWindows1252(s) + "\r\n";
    out += kSeparator + "\r\n";
  }
  return out;
}

int DateFormatTable::WriteFile(const QString& path, const QList<struct_DATUM_FORMAT>& entries) {
  int result = 0;
  const QByteArray content = Serialise(entries, &result);
  // A refused entry returns before the path is used, so an existing file stays as it was.
  if (result != DateFormatsWritten) return result;
  // Replaces the old file only when every byte is on disk.
  return platform::writeWholeFile(path, content) ? DateFormatsWritten : DateFormatsWriteFailed;
}

}  // namespace editors
