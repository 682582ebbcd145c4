#include "model/DateEngine.h"

#include "platform/TextList.h"

#include <QChar>

#include <atomic>
#include <limits>

namespace dates {
namespace {

// "No override" for the clock. Julian day numbers this small do not occur.
constexpr qint64 kNoOverride = std::numeric_limits<qint64>::min();
std::atomic<qint64> g_todayOverride{kNoOverride};

// Blanks as the original reader trimmed them: every character up to and
// including the space. QString::trimmed() would also take U+00A0, which is
// the code byte 0xA0 (day of the month) and must survive at a field's start.
QString trimBlanks(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

// A decimal number with an optional sign that fits 32 bits. Anything else
// (empty, hex, text, out of range) is refused.
bool parseDecimal(const QString& s, qint32& out) {
  if (s.isEmpty()) return false;
  qsizetype i = 0;
  bool negative = false;
  if (s.at(0) == QLatin1Char('+') || s.at(0) == QLatin1Char('-')) {
    negative = s.at(0) == QLatin1Char('-');
    i = 1;
  }
  if (i == s.size()) return false;
  qint64 v = 0;
  for (; i < s.size(); ++i) {
    const char16_t u = s.at(i).unicode();
    if (u < '0' || u > '9') return false;
    v = v * 10 + (u - '0');
    if (v > qint64(std::numeric_limits<qint32>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) return false;
  out = static_cast<qint32>(v);
  return true;
}

QString fmt(const char* format, qint64 v) { return QString::asprintf(format, static_cast<long long>(v)); }

QStringList rangeTexts(const char* format, int from, int to) {
  QStringList list;
  list.reserve(to - from + 1);
  for (int v = from; v <= to; ++v) list.append(fmt(format, v));
  return list;
}

// Year modulo 100 as a value 0..99 also for years before 1, so a year field
// never prints a minus sign the character list does not hold.
int yearMod100(int year) { return ((year % 100) + 100) % 100; }

// Format and widest-value range of each numeric code.
struct NumericCode {
  int code;
  const char* format;
  int from, to;
  bool plus50;
};
constexpr NumericCode kNumeric[] = {
    {kDay, "%lld", 1, 31, false},          {kDay2, "%2lld", 1, 31, false},
    {kDay02, "%02lld", 1, 31, false},      {kDayOfYear, "%lld", 1, 366, false},
    {kDayOfYear3, "%3lld", 1, 366, false}, {kDayOfYear03, "%03lld", 1, 366, false},
    {kDayPlus50, "%2lld", 51, 81, true},   {kWeekdayNumber, "%lld", 1, 7, false},
    {kMonth, "%lld", 1, 12, false},        {kMonth2, "%2lld", 1, 12, false},
    {kMonth02, "%02lld", 1, 12, false},    {kMonthPlus50, "%2lld", 51, 62, true},
    {kYear, "%lld", 0, 99, false},         {kYear2, "%2lld", 0, 99, false},
    {kYear02, "%02lld", 0, 99, false},     {kYear4, "%04lld", 2000, 2099, false},
    {kYearPlus50, "%2lld", 50, 149, true}, {kWeek, "%lld", 1, 53, false},
    {kWeek2, "%2lld", 1, 53, false},       {kWeek02, "%02lld", 1, 53, false},
};

const NumericCode* numericCode(int code) {
  for (const auto& n : kNumeric)
    if (n.code == code) return &n;
  return nullptr;
}

// The candidate lists never change: built once, shared by every thread.
const QStringList& candidatesOf(const NumericCode& n) {
  static const auto all = [] {
    QList<QStringList> lists;
    for (const auto& c : kNumeric) lists.append(rangeTexts(c.format, c.from, c.to));
    return lists;
  }();
  return all.at(&n - kNumeric);
}

qint64 numericValue(int code, const QDate& d) {
  switch (code) {
    case kDay: case kDay2: case kDay02: return d.day();
    case kDayPlus50: return d.day() + 50;
    case kDayOfYear: case kDayOfYear3: case kDayOfYear03: return d.dayOfYear();
    case kWeekdayNumber: return d.dayOfWeek();
    case kMonth: case kMonth2: case kMonth02: return d.month();
    case kMonthPlus50: return d.month() + 50;
    case kYear: case kYear2: case kYear02: return yearMod100(d.year());
    case kYear4: return d.year();
    case kYearPlus50: return yearMod100(d.year()) + 50;
    case kWeek: case kWeek2: case kWeek02: return IsoWeek(d);
    default: return 0;
  }
}

// The examined code characters: at most 20, up to a zero byte.
QString examinedCodes(const QString& codes) {
  QString out;
  for (qsizetype i = 0; i < codes.size() && i < kMaxCodes; ++i) {
    if (codes.at(i).unicode() == 0) break;
    out.append(codes.at(i));
  }
  return out;
}

}  // namespace

QDate Today() {
  const qint64 jd = g_todayOverride.load();
  if (jd != kNoOverride) return QDate::fromJulianDay(jd);
  return QDate::currentDate();
}

void SetTodayOverride(const QDate& d) { g_todayOverride.store(d.isValid() ? d.toJulianDay() : kNoOverride); }

int CodeByte(QChar c) {
  const char16_t u = c.unicode();
  if (u <= 0xFF && !(u >= 0x80 && u <= 0x9F)) return u;
  const QByteArray b = platform::encodeWindows1252(QString(c));
  const int byte = static_cast<unsigned char>(b.at(0));
  // The encoder gives '?' for what it cannot hold; only '?' itself is '?'.
  if (byte == '?') return -1;
  return byte;
}

QChar CodeChar(int byte) {
  const QString s = platform::decodeWindows1252(QByteArray(1, static_cast<char>(byte & 0xFF)));
  return s.at(0);
}

QString CodesFromBytes(const QByteArray& bytes) { return platform::decodeWindows1252(bytes); }

QByteArray CodesToBytes(const QString& codes) { return platform::encodeWindows1252(codes); }

struct_DATUM_PARAMETER DefaultDateParameter() {
  struct_DATUM_PARAMETER p;
  p.Format = QStringLiteral("?");
  p.Codes = QStringLiteral("0");
  for (int i = 0; i < 7; ++i) p.WeekdayNames[i] = QString::number(i + 1);
  for (int i = 0; i < 12; ++i) p.MonthNames[i] = fmt("%02lld", i + 1);
  return p;
}

struct_DATUM_PARAMETER NewDateElementParameter() {
  struct_DATUM_PARAMETER p = DefaultDateParameter();
  p.Format = QStringLiteral("dd.mm.yyyy");
  p.Codes = QString() + CodeChar(kDay02) + QLatin1Char('.') + CodeChar(kMonth02) + QLatin1Char('.') +
            CodeChar(kYear4);
  return p;
}

int ParseDateParameter(const QString& parameter, struct_DATUM_PARAMETER& out) {
  const qsizetype n = parameter.size();
  if (n != kParameterLength && n != kParameterLengthWithoutFlag) {
    out = DefaultDateParameter();
    return 1;
  }
  auto field = [&](int start, int width) { return trimBlanks(parameter.mid(start, width)); };
  struct_DATUM_PARAMETER p;
  p.Format = field(0, kFormatWidth);
  p.Codes = field(100, kFieldWidth);
  qint32 change = 0, offset = 0, flag = 0;
  // A number field that is not a number makes the whole string unreadable:
  // the element is then treated like one of the wrong length, never a crash.
  if (!parseDecimal(field(120, kFieldWidth), change) || !parseDecimal(field(140, kFieldWidth), offset) ||
      (n == kParameterLength && !parseDecimal(field(540, kFieldWidth), flag))) {
    out = DefaultDateParameter();
    return 1;
  }
  p.Change = static_cast<quint8>(change);  // the record keeps 8 bits of it
  p.OffsetDays = offset;
  p.RelativeFlag = flag;
  for (int i = 0; i < 7; ++i) p.WeekdayNames[i] = field(160 + i * kFieldWidth, kFieldWidth);
  for (int i = 0; i < 12; ++i) p.MonthNames[i] = field(300 + i * kFieldWidth, kFieldWidth);
  out = p;
  return 0;
}

QString BuildDateParameterString(const struct_DATUM_PARAMETER& p) {
  // Pads but never cuts: an overlong value makes the string unreadable
  // rather than silently changing what the element prints.
  auto pad = [](const QString& s) { return s.leftJustified(kFieldWidth, QLatin1Char(' ')); };
  QString s;
  s.reserve(kParameterLength);
  s += p.Format.leftJustified(kFormatWidth, QLatin1Char(' '));
  s += pad(p.Codes);
  s += pad(QString::number(p.Change));
  s += pad(QString::number(p.OffsetDays));
  for (const auto& name : p.WeekdayNames) s += pad(name);
  for (const auto& name : p.MonthNames) s += pad(name);
  s += pad(QString::number(p.RelativeFlag));
  return s;
}

int ChangeShift(int change, int weekday) {
  static constexpr int kShift[3][7] = {
      {0, -1, -2, 0, -1, -2, -3},  // 10: Monday/Thursday
      {-3, 0, -1, -2, 0, -1, -2},  // 20: Tuesday/Friday
      {-2, -3, 0, -1, -2, 0, -1},  // 30: Wednesday/Saturday
  };
  if (weekday < 1 || weekday > 7) return 0;
  switch (change) {
    case 10: return kShift[0][weekday - 1];
    case 20: return kShift[1][weekday - 1];
    case 30: return kShift[2][weekday - 1];
    default: return 0;
  }
}

QDate ComputeDate(const struct_DATUM_PARAMETER& p, const QDate& today, int textDateOffset) {
  if (!today.isValid()) return {};
  // 64 bits: both offsets come from files and may be anywhere in 32 bits.
  qint64 days = p.OffsetDays;
  if (p.RelativeFlag == 1) days += textDateOffset;
  const QDate d = today.addDays(days);
  if (!d.isValid()) return {};
  // The weekday of the date itself, so any offset gives the right change day.
  return d.addDays(ChangeShift(p.Change, d.dayOfWeek()));
}

int IsoWeek(const QDate& date) {
  if (!date.isValid()) return 0;
  // A week belongs to the year of its Thursday.
  const QDate thursday = date.addDays(4 - date.dayOfWeek());
  return (thursday.dayOfYear() - 1) / 7 + 1;
}

QList<DateField> DateFields(const struct_DATUM_PARAMETER& p, const QDate& date) {
  QList<DateField> fields;
  const QString codes = examinedCodes(p.Codes);
  for (QChar c : codes) {
    DateField f;
    const int code = CodeByte(c);
    if (code == kWeekdayName || code == kMonthName) {
      const bool weekday = code == kWeekdayName;
      const QString* names = weekday ? p.WeekdayNames : p.MonthNames;
      const int count = weekday ? 7 : 12;
      for (int i = 0; i < count; ++i) f.candidates.append(names[i]);
      if (date.isValid()) f.text = names[(weekday ? date.dayOfWeek() : date.month()) - 1];
    } else if (const NumericCode* n = numericCode(code)) {
      f.candidates = candidatesOf(*n);
      f.plus50 = n->plus50;
      if (date.isValid()) f.text = fmt(n->format, numericValue(code, date));
    } else {
      f.text = QString(c);
      f.candidates = QStringList{f.text};
    }
    fields.append(f);
  }
  return fields;
}

QString DateText(const struct_DATUM_PARAMETER& p, const QDate& date) {
  QString s;
  for (const auto& f : DateFields(p, date)) s += f.text;
  return s;
}

bool UsesPlus50(const struct_DATUM_PARAMETER& p) {
  for (QChar c : examinedCodes(p.Codes)) {
    const int code = CodeByte(c);
    if (code == kDayPlus50 || code == kMonthPlus50 || code == kYearPlus50) return true;
  }
  return false;
}

QString ChangeRuleText(int change) {
  static const QStringList entries{QStringLiteral("täglich"), QStringLiteral("Montag/Donnerstag"),
                                   QStringLiteral("Dienstag/Freitag"), QStringLiteral("Mittwoch/Samstag"),
                                   QStringLiteral("nie")};
  return ChangeRuleText(change, entries);
}

QString ChangeRuleText(int change, const QStringList& entries) {
  int index = -1;
  switch (change) {
    case 0: index = 0; break;
    case 10: index = 1; break;
    case 20: index = 2; break;
    case 30: index = 3; break;
    case 90: index = 4; break;
    default: break;
  }
  if (index < 0 || index >= entries.size()) return QStringLiteral("-");
  return entries.at(index);
}

QString OffsetText(const struct_DATUM_PARAMETER& p, const QDate& today, int textDateOffset) {
  const QString d = today.toString(QStringLiteral("dd.MM.yyyy"));
  // 64 bits so that negating the smallest 32-bit value stays exact.
  const qint64 o = p.OffsetDays;
  const qint64 P = textDateOffset;
  const QString oPart = o >= 0 ? QStringLiteral(" + %1").arg(o) : QStringLiteral(" - %1").arg(-o);
  if (p.RelativeFlag == 1) {
    const QString pPart = P >= 0 ? QStringLiteral(" + %1").arg(P) : QStringLiteral(" - %1").arg(-P);
    return QStringLiteral("(") + d + pPart + QStringLiteral(")") + oPart;
  }
  return d + oPart;
}

int AddDateCharacter(QString& list, QChar c) {
  // The whole list is searched, not only its first 200 characters: a list
  // with a character twice would give the printer two glyphs for one code.
  if (c == QLatin1Char(' ')) return 0;
  for (qsizetype i = 0; i < list.size(); i += 2)
    if (list.at(i) == c) return 0;
  list.append(c);
  list.append(QLatin1Char(' '));
  return 1;
}

void BuildDateCharacterSet(QString& result, const struct_DATUM_PARAMETER& p) {
  result.clear();
  auto addDigits = [&](char from, char to) {
    for (char d = from; d <= to; ++d) AddDateCharacter(result, QLatin1Char(d));
  };
  auto addNames = [&](const QString* names, int count) {
    for (int i = 0; i < count; ++i)
      for (QChar ch : names[i].left(kFieldWidth)) AddDateCharacter(result, ch);
  };
  for (QChar c : examinedCodes(p.Codes)) {
    const int code = CodeByte(c);
    if (code == kWeekdayNumber)
      addDigits('1', '7');
    else if (code == kWeekdayName)
      addNames(p.WeekdayNames, 7);
    else if (code == kMonthName)
      addNames(p.MonthNames, 12);
    else if (numericCode(code))
      addDigits('0', '9');
    else
      AddDateCharacter(result, c);
  }
}

int CheckDateParameter(const struct_DATUM_PARAMETER& p) {
  if (p.Format.size() > kFormatWidth) return DateFormatTooLong;
  if (p.Codes.size() > kMaxCodes) return DateCodesTooLong;
  for (const auto& n : p.WeekdayNames)
    if (n.size() > kFieldWidth) return DateNameTooLong;
  for (const auto& n : p.MonthNames)
    if (n.size() > kFieldWidth) return DateNameTooLong;
  // The reader trims: a format name or code with blanks at its ends would
  // come back different and no longer match its table entry.
  if (trimBlanks(p.Format) != p.Format || trimBlanks(p.Codes) != p.Codes) return DateTextNotTrimmed;
  for (QChar c : p.Codes) {
    const int b = CodeByte(c);
    if (b <= 0) return DateCodesNotBytes;
  }
  QString list;
  BuildDateCharacterSet(list, p);
  if (list.size() > kCharacterListLimit) return DateCharacterListTooLong;
  return DateParameterOk;
}

int ApplyDateFormat(const struct_DATUM_FORMAT& format, struct_DATUM_PARAMETER& p) {
  if (format.Valid != 1) return DateFormatNotValid;
  struct_DATUM_PARAMETER next = p;
  next.Format = format.Format;
  next.Codes = format.Codes;
  for (int i = 0; i < 7; ++i) next.WeekdayNames[i] = format.WeekdayNames[i];
  for (int i = 0; i < 12; ++i) next.MonthNames[i] = format.MonthNames[i];
  if (const int r = CheckDateParameter(next); r != DateParameterOk) return r;
  p = next;
  return DateParameterOk;
}

}  // namespace dates
