/*
 * Checks how a date element is read from its parameter string, how the date to print is worked out
 * and what text comes of it. A parameter record carries code bytes, names, a change rule and an
 * offset; ComputeDate turns a given today into the date to print, and DateText then walks the
 * codes over that date. Small helpers build the records, and days are passed in as fixed ISO dates
 * so that results do not depend on the clock. The override behind Today() outlives the call that
 * sets it, so a test that uses it has to clear it again. The last test runs the whole path from
 * string to text.
 */
#include "model/DateEngine.h"
#include "DateCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace dates;

namespace {

using datecodes::codes;

// Starts from the defaults so that a test names only the codes it is about; a test that needs a
// rule or an offset sets it on the returned copy.
struct_DATUM_PARAMETER withCodes(const QString& c) {
  struct_DATUM_PARAMETER p = DefaultDateParameter();
  p.Format = QStringLiteral("test");
  p.Codes = c;
  return p;
}

// Index 0 is Monday and January. The names go through fromUtf8 because "März" is not ASCII.
struct_DATUM_PARAMETER germanNames(const QString& c) {
  struct_DATUM_PARAMETER p = withCodes(c);
  const char* wd[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  const char* mo[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                      "August", "September", "Oktober", "November", "Dezember"};
  for (int i = 0; i < 7; ++i) p.WeekdayNames[i] = QString::fromUtf8(wd[i]);
  for (int i = 0; i < 12; ++i) p.MonthNames[i] = QString::fromUtf8(mo[i]);
  return p;
}

// A string that is not an ISO date gives an invalid QDate without any error, and two invalid dates
// compare equal, so a mistyped date can hide a failure.
QDate D(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// A 560-character string laid out by hand from the field table (1-based
// character positions), independent of the writer.
QString handLaidParameter() {
  QString s(560, QLatin1Char(' '));
  // Overwrites as many characters as it puts in, so the string keeps its 560 characters and later
  // fields stay in place. Position 101 in the field table is index 100 here.
  auto put = [&](int pos1, const QString& v) { s.replace(pos1 - 1, v.size(), v); };
  put(1, QStringLiteral("KW ww/yy"));
  put(101, codes({'K', 'W', 0xE2, '/', 0xD2}));
  put(121, QStringLiteral("20"));
  put(141, QStringLiteral("-7"));
  // Names stand in fields of 20 characters: the seventh weekday starts at 161 + 6 * 20 = 281 and
  // ends at 300, right before the first month.
  for (int i = 0; i < 7; ++i) put(161 + 20 * i, QStringLiteral("W%1").arg(i + 1));
  for (int i = 0; i < 12; ++i) put(301 + 20 * i, QStringLiteral("M%1").arg(i + 1));
  put(541, QStringLiteral("1"));
  return s;
}

}  // namespace

// ---------------------------------------------------------------- clock

TEST(DateClock, OverrideAndBackToRealClock) {
  SetTodayOverride(D("2026-03-10"));
  EXPECT_EQ(Today(), D("2026-03-10"));
  // An invalid date removes the override, so this line also leaves the real clock for the tests
  // that follow.
  SetTodayOverride(QDate());
  const QDate before = QDate::currentDate();
  const QDate t = Today();
  EXPECT_TRUE(t == before || t == QDate::currentDate());  // midnight may pass in between
}

// ---------------------------------------------------------------- codes

// Every numeric code against dates whose values were taken from GNU date
// (%G %V %u %j), with the ISO week edges of 2020/21 and 2026/27.
TEST(DateCodes, TableOfDatesAgainstEveryCode) {
  // Day of the month plain, padded with a blank and padded with zero, then the day of the year in
  // the same three forms, then the day plus 50. For 2027-01-01 this gives 1, " 1", 01, 1, "  1",
  // 001 and 51.
  const QString dayCodes = codes({0xA0, '/', 0xA1, '/', 0xA2, '/', 0xA3, '/', 0xA4, '/', 0xA5, '/', 0xA6});
  // Weekday number with Monday as 1; the month in three forms and plus 50; then the two-digit year
  // in three forms, the full year and the two-digit year plus 50. The year 2050 gives 50 + 50 =
  // 100, so the last one can have three digits.
  const QString monthYearCodes =
      codes({0xB0, '/', 0xC0, '/', 0xC1, '/', 0xC2, '/', 0xC4, '/', 0xD0, '/', 0xD1, '/', 0xD2, '/', 0xD3, '/', 0xD4});
  // The ISO week in the same three forms. The year codes do not follow it: 2024-12-30 is in week 1
  // but still prints 2024, and 2021-01-03 is in week 53 but prints 2021.
  const QString weekCodes = codes({0xE0, '/', 0xE1, '/', 0xE2});
  struct Case {
    const char* date;
    const char* days;
    const char* monthYear;
    const char* week;
  } cases[] = {
      {"2026-12-27", "27/27/27/361/361/361/77", "7/12/12/12/62/26/26/26/2026/76", "52/52/52"},
      {"2026-12-28", "28/28/28/362/362/362/78", "1/12/12/12/62/26/26/26/2026/76", "53/53/53"},
      {"2026-12-31", "31/31/31/365/365/365/81", "4/12/12/12/62/26/26/26/2026/76", "53/53/53"},
      {"2027-01-01", "1/ 1/01/1/  1/001/51", "5/1/ 1/01/51/27/27/27/2027/77", "53/53/53"},
      {"2027-01-03", "3/ 3/03/3/  3/003/53", "7/1/ 1/01/51/27/27/27/2027/77", "53/53/53"},
      {"2027-01-04", "4/ 4/04/4/  4/004/54", "1/1/ 1/01/51/27/27/27/2027/77", "1/ 1/01"},
      {"2020-12-31", "31/31/31/366/366/366/81", "4/12/12/12/62/20/20/20/2020/70", "53/53/53"},
      {"2021-01-03", "3/ 3/03/3/  3/003/53", "7/1/ 1/01/51/21/21/21/2021/71", "53/53/53"},
      {"2021-01-04", "4/ 4/04/4/  4/004/54", "1/1/ 1/01/51/21/21/21/2021/71", "1/ 1/01"},
      {"2024-12-30", "30/30/30/365/365/365/80", "1/12/12/12/62/24/24/24/2024/74", "1/ 1/01"},
      {"2024-12-31", "31/31/31/366/366/366/81", "2/12/12/12/62/24/24/24/2024/74", "1/ 1/01"},
      {"2024-02-29", "29/29/29/60/ 60/060/79", "4/2/ 2/02/52/24/24/24/2024/74", "9/ 9/09"},
      {"2000-01-01", "1/ 1/01/1/  1/001/51", "6/1/ 1/01/51/0/ 0/00/2000/50", "52/52/52"},
      {"2005-03-09", "9/ 9/09/68/ 68/068/59", "3/3/ 3/03/53/5/ 5/05/2005/55", "10/10/10"},
      {"2050-06-15", "15/15/15/166/166/166/65", "3/6/ 6/06/56/50/50/50/2050/100", "24/24/24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const QDate d = D(c.date);
    // Stops at a mistyped date in the table before its texts are compared.
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(DateText(withCodes(dayCodes), d), QString::fromLatin1(c.days));
    EXPECT_EQ(DateText(withCodes(monthYearCodes), d), QString::fromLatin1(c.monthYear));
    EXPECT_EQ(DateText(withCodes(weekCodes), d), QString::fromLatin1(c.week));
  }
}

TEST(DateCodes, IsoWeekAgreesWithQtOverManyYears) {
  // Goes day by day, so every turn of the year in the range is covered. The assertion ends the
  // test at the first day that differs instead of reporting thousands.
  for (QDate d = D("1999-12-01"); d <= D("2032-01-31"); d = d.addDays(1)) {
    int isoYear = 0;
    ASSERT_EQ(IsoWeek(d), d.weekNumber(&isoYear)) << d.toString(Qt::ISODate).toStdString();
  }
}

TEST(DateCodes, NamesAndLiterals) {
  // 0x80 is a literal, not a date code; in Windows-1252 it is the euro sign, which is what ends
  // the expected texts. 0xA0 prints the day without padding, hence "7." and not "07.".
  const auto p = germanNames(codes({0xB1, ' ', 0xA0, '.', ' ', 0xC3, ' ', 0xD3, ' ', 'K', 'W', 0xE2, 0x80}));
  EXPECT_EQ(DateText(p, D("2026-03-07")), QString::fromUtf8("Sa 7. März 2026 KW10€"));
  EXPECT_EQ(DateText(p, D("2027-01-03")), QString::fromUtf8("So 3. Januar 2027 KW53€"));
}

TEST(DateCodes, ReadingStopsAtZeroByteAndAfterTwentyCodes) {
  EXPECT_EQ(DateText(withCodes(codes({0xA2, '.', 0, 0xC2})), D("2026-03-07")), QStringLiteral("07."));
  // 21 codes: the 21st is not examined.
  QString c;
  // The letters a to t are literals and print as themselves, so the text shows exactly which codes
  // were read: the Z in place 21 must be missing.
  for (int i = 0; i < 20; ++i) c.append(QLatin1Char('a' + i));
  c.append(QLatin1Char('Z'));
  EXPECT_EQ(DateText(withCodes(c), D("2026-03-07")), c.left(20));
  EXPECT_EQ(DateFields(withCodes(c), D("2026-03-07")).size(), 20);
}

// The renderer reserves the widest candidate of every field, so the element
// keeps its width from day to day.
TEST(DateCodes, CandidatesCoverTheWidestValues) {
  const auto p = germanNames(codes({0xA2, '.', 0xC3, 0xD4, 0xB1, 0xA6, 0xC4}));
  const auto fields = DateFields(p, D("2026-03-07"));
  ASSERT_EQ(fields.size(), 7);
  // Compares by number of characters, not by width in pixels. The result of max_element is
  // dereferenced at once, so the field must have at least one candidate.
  auto widest = [](const DateField& f) {
    return std::max_element(f.candidates.begin(), f.candidates.end(),
                            [](const QString& a, const QString& b) { return a.size() < b.size(); })
        ->size();
  };
  EXPECT_EQ(fields[0].candidates.size(), 31);
  EXPECT_EQ(fields[0].candidates.front(), QStringLiteral("01"));
  EXPECT_EQ(fields[1].candidates, QStringList{QStringLiteral(".")});
  EXPECT_EQ(fields[2].candidates.size(), 12);
  EXPECT_EQ(widest(fields[2]), 9);  // "September"
  // 0xD4 prints two digits in 2026, but 2050 and later take three.
  EXPECT_EQ(fields[3].text, QStringLiteral("76"));
  // The candidates are the two-digit years 0 to 99 plus 50, so they run from 50 to 149 whatever
  // date is printed.
  EXPECT_EQ(fields[3].candidates.front(), QStringLiteral("50"));
  EXPECT_EQ(fields[3].candidates.back(), QStringLiteral("149"));
  EXPECT_EQ(widest(fields[3]), 3);
  EXPECT_EQ(fields[4].candidates.size(), 7);
  EXPECT_EQ(fields[4].text, QStringLiteral("Sa"));
  EXPECT_EQ(fields[5].candidates.front(), QStringLiteral("51"));
  EXPECT_EQ(fields[5].candidates.back(), QStringLiteral("81"));
  EXPECT_EQ(fields[6].candidates.back(), QStringLiteral("62"));

  // True for 0xD4, 0xA6 and 0xC4, the codes that print a value plus 50. One such field is enough
  // for UsesPlus50 to be true of the whole parameter.
  const bool plus50[] = {false, false, false, true, false, true, true};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(fields[i].plus50, plus50[i]) << i;
  EXPECT_TRUE(UsesPlus50(p));
  EXPECT_FALSE(UsesPlus50(NewDateElementParameter()));

  // dd.mm.yyyy: the year field is sized by 2000..2099.
  const auto def = DateFields(NewDateElementParameter(), D("2026-03-07"));
  ASSERT_EQ(def.size(), 5);
  EXPECT_EQ(def[4].candidates.front(), QStringLiteral("2000"));
  EXPECT_EQ(def[4].candidates.back(), QStringLiteral("2099"));
  EXPECT_EQ(DateText(NewDateElementParameter(), D("2026-03-07")), QStringLiteral("07.03.2026"));
}

TEST(DateCodes, YearOutsideTheRangeStillPrintsItsValue) {
  const auto p = withCodes(codes({0xD3, '/', 0xD2, '/', 0xD4}));
  // The two-digit year is the remainder by 100: 2100 gives 00 and 0 + 50 = 50, while 1999 gives 99
  // and 99 + 50 = 149.
  EXPECT_EQ(DateText(p, D("2100-01-01")), QStringLiteral("2100/00/50"));
  EXPECT_EQ(DateText(p, D("1999-12-31")), QStringLiteral("1999/99/149"));
}

// ---------------------------------------------------------------- date computation

TEST(DateCompute, ChangeRulesOffsetsAndBaseFlag) {
  // Offsets come first, then the rule moves the result back to the nearest change day, never
  // forward. For 2026-12-30 with offset 3 and rule 10, the offset gives Saturday 2027-01-02 and
  // the rule goes back to Thursday 2026-12-31.
  struct Case {
    const char* today;
    int change;
    int offset;
    int relative;
    int textOffset;
    const char* expected;
  } cases[] = {
      {"2026-03-08", 10, 0, 0, 0, "2026-03-05"},   // Sunday, Mon/Thu: back to Thursday
      {"2026-03-05", 10, 0, 0, 0, "2026-03-05"},   // Thursday stays
      {"2026-03-09", 20, 0, 0, 0, "2026-03-06"},   // Monday, Tue/Fri: Friday before
      {"2026-03-10", 30, 0, 0, 0, "2026-03-07"},   // Tuesday, Wed/Sat: Saturday before
      {"2026-03-10", 10, 2, 0, 0, "2026-03-12"},   // offset lands on Thursday
      {"2026-12-01", 30, 0, 0, 0, "2026-11-28"},   // across a month end
      {"2027-01-02", 10, 0, 0, 0, "2026-12-31"},   // across a year end
      {"2027-01-03", 20, 0, 0, 0, "2027-01-01"},   // Sunday, Tue/Fri
      {"2026-12-30", 10, 3, 0, 0, "2026-12-31"},   // offset into the new year, rule back into the old
      {"2026-03-10", 90, 0, 0, 0, "2026-03-10"},   // "nie" prints like daily
      {"2026-03-08", 50, 0, 0, 0, "2026-03-08"},   // unknown rule: no shift
      {"2026-03-01", 0, -1, 0, 0, "2026-02-28"},   // negative offsets
      {"2024-03-01", 0, -1, 0, 0, "2024-02-29"},
      {"2027-01-01", 0, -1, 0, 0, "2026-12-31"},
      {"2027-01-01", 0, -365, 0, 0, "2026-01-01"},
      {"2026-03-10", 0, 3, 1, -5, "2026-03-08"},   // base flag adds the print text's offset
      {"2026-03-10", 0, 3, 2, -5, "2026-03-13"},   // only a flag of exactly 1 does
      {"2026-03-10", 0, 3, 0, -5, "2026-03-13"},
      {"2026-03-12", 10, -2, 1, -2, "2026-03-05"},  // both offsets reach Sunday 08: Thursday before
      // Far beyond -49000 days the change day is still a Monday or Thursday.
      {"2026-03-10", 10, -60000, 0, 0, "1861-11-28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " rule " + std::to_string(c.change) + " offset " + std::to_string(c.offset));
    struct_DATUM_PARAMETER p = NewDateElementParameter();
    p.Change = static_cast<quint8>(c.change);
    p.OffsetDays = c.offset;
    p.RelativeFlag = c.relative;
    // The print text's offset is passed in every case but must only count with a flag of 1: 3 - 5
    // = -2 turns March 10 into March 8, while flags 0 and 2 give March 13.
    EXPECT_EQ(ComputeDate(p, D(c.today), c.textOffset), D(c.expected));
  }
}

TEST(DateCompute, ExtremeOffsetsNeitherOverflowNorFail) {
  struct_DATUM_PARAMETER p = NewDateElementParameter();
  // Both offsets are at the lower 32-bit limit, so their sum fits only in a wider type.
  p.OffsetDays = std::numeric_limits<qint32>::min();
  p.RelativeFlag = 1;
  const QDate d = ComputeDate(p, D("2026-03-10"), std::numeric_limits<qint32>::min());
  ASSERT_TRUE(d.isValid());
  // Twice 2147483648 days is 2 to the power of 32. The difference is taken in Julian days, which
  // are 64-bit numbers.
  EXPECT_EQ(D("2026-03-10").toJulianDay() - d.toJulianDay(), qint64(1) << 32);
  EXPECT_FALSE(DateText(p, d).isEmpty());
  // Without a valid today there is nothing to count from, and the result has to stay invalid.
  EXPECT_FALSE(ComputeDate(p, QDate(), 0).isValid());
}

TEST(DateCompute, WeekdayNameFollowsTheShiftedDate) {
  auto p = germanNames(codes({0xB1}));
  p.Change = 10;
  const QDate d = ComputeDate(p, D("2026-03-08"), 0);  // Sunday -> Thursday
  // The name has to come from the date ComputeDate returned: taken from today it would be "So".
  EXPECT_EQ(DateText(p, d), QStringLiteral("Do"));
}

// ---------------------------------------------------------------- parameter strings

TEST(DateParameter, ReadsTheFieldsAtTheirPositions) {
  struct_DATUM_PARAMETER p;
  ASSERT_EQ(ParseDateParameter(handLaidParameter(), p), 0);
  EXPECT_EQ(p.Format, QStringLiteral("KW ww/yy"));
  EXPECT_EQ(p.Codes, codes({'K', 'W', 0xE2, '/', 0xD2}));
  EXPECT_EQ(p.Change, 20);
  EXPECT_EQ(p.OffsetDays, -7);
  EXPECT_EQ(p.RelativeFlag, 1);
  EXPECT_EQ(p.WeekdayNames[0], QStringLiteral("W1"));
  EXPECT_EQ(p.WeekdayNames[6], QStringLiteral("W7"));
  EXPECT_EQ(p.MonthNames[0], QStringLiteral("M1"));
  EXPECT_EQ(p.MonthNames[11], QStringLiteral("M12"));
  // The writer lays out the same string.
  EXPECT_EQ(BuildDateParameterString(p), handLaidParameter());
}

TEST(DateParameter, RoundTripKeepsCodesThatLookLikeBlanks) {
  // 0xA0 (day of the month) is a no-break space to Unicode; it must survive
  // the trimming of the field at its start and end.
  auto p = germanNames(codes({0xA0, '.', 0xC3, 0xA0}));
  p.Change = 30;
  p.OffsetDays = -32000;
  p.RelativeFlag = 1;
  const QString s = BuildDateParameterString(p);
  ASSERT_EQ(s.size(), 560);
  struct_DATUM_PARAMETER q;
  ASSERT_EQ(ParseDateParameter(s, q), 0);
  EXPECT_EQ(q.Codes, p.Codes);
  EXPECT_EQ(q.Change, 30);
  EXPECT_EQ(q.OffsetDays, -32000);
  EXPECT_EQ(q.RelativeFlag, 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(q.WeekdayNames[i], p.WeekdayNames[i]);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(q.MonthNames[i], p.MonthNames[i]);
  EXPECT_EQ(DateText(q, D("2026-03-07")), QString::fromUtf8("7.März7"));
}

TEST(DateParameter, FortyCharactersShorterReadsWithoutBaseFlag) {
  struct_DATUM_PARAMETER p;
  // 540 characters end with the last month name, right before the flag field at position 541. This
  // length is accepted, and the flag then reads as 0.
  ASSERT_EQ(ParseDateParameter(handLaidParameter().left(540), p), 0);
  EXPECT_EQ(p.RelativeFlag, 0);
  EXPECT_EQ(p.OffsetDays, -7);
  EXPECT_EQ(p.MonthNames[11], QStringLiteral("M12"));
}

// Strings from files are outside input: anything unreadable gives the
// defaults and result 1, never an exception.
TEST(DateParameter, UnreadableStringsGiveTheDefaults) {
  const QString good = handLaidParameter();
  // Replaces one whole field of 20 characters, so the length stays 560 and only the content can be
  // the reason for a refusal. v must not be longer than 20, because leftJustified does not cut it.
  auto withField = [&](int pos1, const char* v) {
    QString s = good;
    s.replace(pos1 - 1, 20, QString::fromLatin1(v).leftJustified(20, QLatin1Char(' ')));
    return s;
  };
  // The first four cases fail by length alone, since 540 and 560 are the lengths that read. In the
  // others one number field is empty, not a plain decimal number or outside 32 bits.
  const struct Case {
    const char* what;
    QString s;
  } cases[] = {
      {"empty", QString()},
      {"559", good.left(559)},
      {"561", good + QLatin1Char(' ')},
      {"541", good.left(541)},
      {"change text", withField(121, "abc")},
      {"change empty", withField(121, "")},
      {"offset fraction", withField(141, "1.5")},
      {"offset too big", withField(141, "99999999999")},
      {"offset hex", withField(141, "0x10")},
      {"offset sign only", withField(141, "-")},
      {"offset inner blank", withField(141, "1 2")},
      {"flag text", withField(541, "ja")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The record starts with other texts, so the checks below show that a failed read replaces the
    // format, the codes and the names instead of leaving them.
    struct_DATUM_PARAMETER p = germanNames(QStringLiteral("x"));
    EXPECT_EQ(ParseDateParameter(c.s, p), 1);
    EXPECT_EQ(p.Format, QStringLiteral("?"));
    EXPECT_EQ(p.Codes, QStringLiteral("0"));
    EXPECT_EQ(p.Change, 0);
    EXPECT_EQ(p.OffsetDays, 0);
    EXPECT_EQ(p.RelativeFlag, 0);
    EXPECT_EQ(p.WeekdayNames[0], QStringLiteral("1"));
    EXPECT_EQ(p.WeekdayNames[6], QStringLiteral("7"));
    EXPECT_EQ(p.MonthNames[0], QStringLiteral("01"));
    EXPECT_EQ(p.MonthNames[11], QStringLiteral("12"));
  }
  // Signed numbers and the 32-bit limits still read.
  struct_DATUM_PARAMETER p;
  EXPECT_EQ(ParseDateParameter(withField(141, "+2147483647"), p), 0);
  EXPECT_EQ(p.OffsetDays, 2147483647);
  EXPECT_EQ(ParseDateParameter(withField(141, "-2147483648"), p), 0);
  EXPECT_EQ(p.OffsetDays, std::numeric_limits<qint32>::min());
}

TEST(DateParameter, WriterPadsButNeverCuts) {
  auto p = NewDateElementParameter();
  // One character more than the name field holds. The writer lets it push the later fields along,
  // which makes 561 characters, a length the reader refuses; a cut name would have been read
  // without notice.
  p.Format = QString(101, QLatin1Char('F'));
  const QString s = BuildDateParameterString(p);
  EXPECT_EQ(s.size(), 561);
  struct_DATUM_PARAMETER q;
  EXPECT_EQ(ParseDateParameter(s, q), 1);
}

TEST(DateParameter, NewElementIsTheDefaultFormat) {
  const QString s = BuildDateParameterString(NewDateElementParameter());
  ASSERT_EQ(s.size(), 560);
  EXPECT_EQ(s.left(10), QStringLiteral("dd.mm.yyyy"));
  // Offsets in mid are 0-based, so 100 is position 101. Comparing bytes shows the stored codes
  // themselves, independent of how they look as characters.
  EXPECT_EQ(CodesToBytes(s.mid(100, 5)), QByteArray("\xA2.\xC2.\xD3"));
  EXPECT_EQ(s.mid(120, 20).trimmed(), QStringLiteral("0"));
  EXPECT_EQ(s.mid(160, 20).trimmed(), QStringLiteral("1"));
  EXPECT_EQ(s.mid(300, 20).trimmed(), QStringLiteral("01"));
  EXPECT_EQ(s.mid(520, 20).trimmed(), QStringLiteral("12"));
  EXPECT_EQ(s.mid(540, 20).trimmed(), QStringLiteral("0"));
}

TEST(DateParameter, CodeBytesMapBothWays) {
  // Starts at 1 because a zero byte ends the codes and is not a code itself.
  for (int b = 1; b < 256; ++b) {
    ASSERT_EQ(CodeByte(CodeChar(b)), b) << b;
  }
  EXPECT_EQ(CodeChar(0xA2), QChar(0xA2));
  EXPECT_EQ(CodeChar(0x80), QChar(0x20AC));
  EXPECT_EQ(CodeByte(QChar(0x4E00)), -1);
  // 0x81 has no character of its own in Windows-1252 and still has to come back as the same byte.
  // The explicit length takes exactly these four bytes.
  EXPECT_EQ(CodesToBytes(CodesFromBytes(QByteArray("\xA2\x80\x81\xFF", 4))), QByteArray("\xA2\x80\x81\xFF", 4));
}

// ---------------------------------------------------------------- display texts

TEST(DateDisplay, ChangeRuleTexts) {
  const struct {
    int change;
    const char* text;
  } cases[] = {{0, "täglich"},  {10, "Montag/Donnerstag"}, {20, "Dienstag/Freitag"},
               {30, "Mittwoch/Samstag"}, {90, "nie"}, {50, "-"}, {255, "-"}};
  for (const auto& c : cases) EXPECT_EQ(ChangeRuleText(c.change), QString::fromUtf8(c.text)) << c.change;
  const QStringList french{QStringLiteral("quotidien"), QStringLiteral("a"), QStringLiteral("b"),
                           QStringLiteral("c"), QStringLiteral("jamais")};
  // A caller can pass its own five texts; rule 90 takes the fifth, not an entry numbered 90.
  EXPECT_EQ(ChangeRuleText(90, french), QStringLiteral("jamais"));
  // The list is too short to have a fifth text, so the result is the same dash as for an unknown
  // rule.
  EXPECT_EQ(ChangeRuleText(90, QStringList{QStringLiteral("x")}), QStringLiteral("-"));
}

TEST(DateDisplay, OffsetTexts) {
  // The sign is written as an operator and the number without it, so -3 becomes "- 3". For the
  // lowest 32-bit value the number is 2147483648, which does not fit in 32 signed bits. The print
  // text's offset and the brackets appear only with a flag of exactly 1.
  const struct {
    int relative;
    int offset;
    int textOffset;
    const char* text;
  } cases[] = {
      {1, 3, -5, "(10.03.2026 - 5) + 3"},
      {1, 3, 5, "(10.03.2026 + 5) + 3"},
      {1, -3, 5, "(10.03.2026 + 5) - 3"},
      {1, -3, -5, "(10.03.2026 - 5) - 3"},
      {1, 0, 0, "(10.03.2026 + 0) + 0"},
      {0, -1, -5, "10.03.2026 - 1"},
      {0, 7, -5, "10.03.2026 + 7"},
      {2, 0, 9, "10.03.2026 + 0"},
      {1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::min(),
       "(10.03.2026 - 2147483648) - 2147483648"},
  };
  for (const auto& c : cases) {
    struct_DATUM_PARAMETER p = NewDateElementParameter();
    p.RelativeFlag = c.relative;
    p.OffsetDays = c.offset;
    // The text shows the date that is passed in, not the computed one.
    EXPECT_EQ(OffsetText(p, D("2026-03-10"), c.textOffset), QString::fromLatin1(c.text));
  }
}

// ---------------------------------------------------------------- character list

TEST(DateCharacters, ListsEachPrintableCharacterOnceInOrder) {
  // Each character is followed by a space and stands where it was first met. For 0xB0 and then
  // 0xA0, the weekday number gives 1 to 7; the day brings the digits from 0 to 9, of which only 0,
  // 8 and 9 are new, hence "7 0 8 9" at the end.
  const struct {
    const char* what;
    struct_DATUM_PARAMETER p;
    const char* list;
  } cases[] = {
      {"dd.mm.yyyy", NewDateElementParameter(), "0 1 2 3 4 5 6 7 8 9 . "},
      {"weekday names", germanNames(codes({0xB1})), "M o D i F r S a "},
      {"weekday number then day", withCodes(codes({0xB0, 0xA0})), "1 2 3 4 5 6 7 0 8 9 "},
      {"literals, no space", withCodes(codes({'K', 'W', ' ', 'K', 0xE2})), "K W 0 1 2 3 4 5 6 7 8 9 "},
      {"zero byte ends", withCodes(codes({'a', 0, 'b'})), "a "},
  };
  for (const auto& c : cases) {
    // The old content must be gone afterwards, so the function has to start a new list rather than
    // add to this one.
    QString list = QStringLiteral("stale");
    BuildDateCharacterSet(list, c.p);
    EXPECT_EQ(list, QString::fromLatin1(c.list)) << c.what;
  }
  QString months;
  BuildDateCharacterSet(months, germanNames(codes({0xC3})));
  // Letters already in the list are left out: "Februar" adds only F, e and b after "Januar", and
  // "März" adds M, ä and z.
  EXPECT_TRUE(months.startsWith(QString::fromUtf8("J a n u r F e b M ä z A p i l")));
}

TEST(DateCharacters, AddRefusesSpacesAndRepeatsAlsoBeyondTwoHundred) {
  QString list;
  EXPECT_EQ(AddDateCharacter(list, QLatin1Char(' ')), 0);
  EXPECT_EQ(AddDateCharacter(list, QLatin1Char('x')), 1);
  EXPECT_EQ(AddDateCharacter(list, QLatin1Char('x')), 0);
  EXPECT_EQ(list, QStringLiteral("x "));
  // Each addition takes two characters, the character and its space: 2 + 120 * 2 = 242.
  for (int i = 0; i < 120; ++i) AddDateCharacter(list, QChar(0x100 + i));
  ASSERT_EQ(list.size(), 242);
  // This character stands at index 2 + 110 * 2 = 222, so the search for repeats has to cover the
  // list beyond its first 200 places.
  EXPECT_EQ(AddDateCharacter(list, QChar(0x100 + 110)), 0);
  EXPECT_EQ(list.size(), 242);
}

// ---------------------------------------------------------------- formats

namespace {
// A valid entry that differs from a new element in name, last code and all names, so a field that
// was not taken over shows up.
struct_DATUM_FORMAT tableEntry() {
  struct_DATUM_FORMAT f;
  f.Valid = 1;
  f.Format = QStringLiteral("TT.MM.JJ");
  f.Codes = codes({0xA2, '.', 0xC2, '.', 0xD2});
  for (int i = 0; i < 7; ++i) f.WeekdayNames[i] = QStringLiteral("w%1").arg(i);
  for (int i = 0; i < 12; ++i) f.MonthNames[i] = QStringLiteral("m%1").arg(i);
  return f;
}
}  // namespace

TEST(DateFormat, ApplyingAnEntryKeepsRuleOffsetAndBase) {
  struct_DATUM_PARAMETER p = NewDateElementParameter();
  p.Change = 20;
  p.OffsetDays = -4;
  p.RelativeFlag = 1;
  ASSERT_EQ(ApplyDateFormat(tableEntry(), p), DateParameterOk);
  EXPECT_EQ(p.Format, QStringLiteral("TT.MM.JJ"));
  EXPECT_EQ(p.Codes, tableEntry().Codes);
  EXPECT_EQ(p.WeekdayNames[6], QStringLiteral("w6"));
  EXPECT_EQ(p.MonthNames[11], QStringLiteral("m11"));
  EXPECT_EQ(p.Change, 20);
  EXPECT_EQ(p.OffsetDays, -4);
  EXPECT_EQ(p.RelativeFlag, 1);
  // What was applied survives the parameter string unchanged.
  struct_DATUM_PARAMETER q;
  // Applying has to accept only what the string can hold, so writing and reading must give back
  // the same name and codes.
  ASSERT_EQ(ParseDateParameter(BuildDateParameterString(p), q), 0);
  EXPECT_EQ(q.Format, p.Format);
  EXPECT_EQ(q.Codes, p.Codes);
}

TEST(DateFormat, RefusesEntriesThatWouldNotSurviveOrOverflowTheCharacterList) {
  // 101 distinct characters spread over the month names: one too many.
  QString many;
  for (char16_t u = 0x21; u <= 0x7E; ++u) many.append(QChar(u));  // 94
  for (char16_t u = 0xC0; u <= 0xC6; ++u) many.append(QChar(u));   // 101
  // Cuts the characters into names of at most 20, so no name is too long and only the total can be
  // refused: 101 characters fill five months and put one in the sixth. Code 0xC3 alone brings in
  // all the month names.
  auto monthsFrom = [](struct_DATUM_FORMAT& f, const QString& chars) {
    f.Codes = codes({0xC3});
    for (int i = 0; i < 12; ++i) f.MonthNames[i] = chars.mid(i * 20, 20);
  };

  // The length limits are the field widths of the parameter string, 100 for the name and 20 for
  // codes and names; longer text would push the fields behind it out of place. Blanks at the ends
  // would be lost in trimming, and a zero would end the codes early.
  const struct Case {
    const char* what;
    std::function<void(struct_DATUM_FORMAT&)> change;
    int result;
  } cases[] = {
      {"empty entry", [](auto& f) { f.Valid = 0; }, DateFormatNotValid},
      {"name 101", [](auto& f) { f.Format = QString(101, QLatin1Char('n')); }, DateFormatTooLong},
      {"codes 21", [](auto& f) { f.Codes = QString(21, QLatin1Char('c')); }, DateCodesTooLong},
      {"weekday 21", [](auto& f) { f.WeekdayNames[3] = QString(21, QLatin1Char('w')); }, DateNameTooLong},
      {"month 21", [](auto& f) { f.MonthNames[11] = QString(21, QLatin1Char('m')); }, DateNameTooLong},
      {"name blank", [](auto& f) { f.Format = QStringLiteral(" TT"); }, DateTextNotTrimmed},
      {"codes blank", [](auto& f) { f.Codes += QLatin1Char(' '); }, DateTextNotTrimmed},
      {"codes not bytes", [](auto& f) { f.Codes += QChar(0x4E00); }, DateCodesNotBytes},
      {"codes zero", [](auto& f) { f.Codes.insert(1, QChar(0)); }, DateCodesNotBytes},
      {"101 characters", [&](auto& f) { monthsFrom(f, many); }, DateCharacterListTooLong},
      {"100 characters", [&](auto& f) { monthsFrom(f, many.left(100)); }, DateParameterOk},
      {"names 20", [](auto& f) { f.WeekdayNames[0] = QString(20, QLatin1Char('w')); }, DateParameterOk},
      {"codes 20", [](auto& f) { f.Codes = QString(20, QLatin1Char('c')); }, DateParameterOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils a new copy, so changes do not add up from case to case.
    struct_DATUM_FORMAT f = tableEntry();
    c.change(f);
    struct_DATUM_PARAMETER p = NewDateElementParameter();
    EXPECT_EQ(ApplyDateFormat(f, p), c.result);
    // A refused entry must change nothing: the checks have to come before the first field is
    // written, or p would be left half changed.
    if (c.result != DateParameterOk) {
      EXPECT_EQ(p.Format, QStringLiteral("dd.mm.yyyy"));  // left as it was
      EXPECT_EQ(p.Codes, NewDateElementParameter().Codes);
    } else {
      EXPECT_EQ(p.Codes, f.Codes);
    }
  }
}

// ---------------------------------------------------------------- a whole print text

// Four date elements of one print text, as their parameter strings stand in
// the print text, for a fixed today and a print-text date offset of 2.
TEST(DatePrintText, FourElementsForAFixedToday) {
  SetTodayOverride(D("2026-12-30"));  // a Wednesday
  const int textDateOffset = 2;

  // December 30 plus 2 plus 28 days is 29.01.2027. Without the flag the print text's 2 days would
  // be missing.
  auto best = NewDateElementParameter();  // best before: today + 28, base today + 2
  best.OffsetDays = 28;
  best.RelativeFlag = 1;
  // Wednesday goes back to Monday, December 28; the flag is not set, so the print text's offset
  // plays no part.
  auto packed = germanNames(codes({0xB1, ' ', 0xA2, '.', ' ', 0xC3}));  // packing day, rule Mon/Thu
  packed.Change = 10;
  // Seven days back is December 23, in week 52 of 2026.
  auto week = withCodes(codes({'K', 'W', 0xE2, '/', 0xD3}));  // laying week, a week back
  week.OffsetDays = -7;
  // Two days on is 2027-01-01, which prints as 1 + 50, 1 + 50 and 27 + 50 without separators:
  // "515177". Rule 90 shifts nothing.
  auto plus50 = withCodes(codes({0xA6, 0xC4, 0xD4}));  // printer-side code family
  plus50.Change = 90;
  plus50.OffsetDays = 2;

  const QString strings[] = {BuildDateParameterString(best), BuildDateParameterString(packed),
                             BuildDateParameterString(week), BuildDateParameterString(plus50)};
  const char* expected[] = {"29.01.2027", "Mo 28. Dezember", "KW52/2026", "515177"};
  const char* offsetTexts[] = {"(30.12.2026 + 2) + 28", "30.12.2026 + 0", "30.12.2026 - 7", "30.12.2026 + 2"};
  const char* ruleTexts[] = {"täglich", "Montag/Donnerstag", "täglich", "nie"};
  // Each element goes the full way: read from its string, dated from Today(), then printed. The
  // offset text gets today and not d, because it shows the sum and not its result.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    struct_DATUM_PARAMETER p;
    ASSERT_EQ(ParseDateParameter(strings[i], p), 0);
    const QDate d = ComputeDate(p, Today(), textDateOffset);
    EXPECT_EQ(DateText(p, d), QString::fromUtf8(expected[i]));
    EXPECT_EQ(OffsetText(p, Today(), textDateOffset), QString::fromLatin1(offsetTexts[i]));
    EXPECT_EQ(ChangeRuleText(p.Change), QString::fromUtf8(ruleTexts[i]));
    EXPECT_EQ(UsesPlus50(p), i == 3);
  }
  // Gives the tests that run after this one the real clock again.
  SetTodayOverride(QDate());
}
