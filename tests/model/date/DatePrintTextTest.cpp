// Date elements inside a whole print text: the engine's dates, display texts
// and usage flags as the print text's update leaves them.
#include "model/DateEngine.h"
#include "DateCodes.h"
#include "model/DrucktextUnit.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using datecodes::codes;

// Sets the clock for one test and always puts the real one back.
struct FixedToday {
  explicit FixedToday(const QDate& d) { dates::SetTodayOverride(d); }
  ~FixedToday() { dates::SetTodayOverride(QDate()); }
};

void select(TFrame_Drucktext& f, int n) {
  f.Deselect();
  f.SelectedImage = f.GetElementImage(n);
  f.SelectedParameter = f.GetElementParameter(n);
}

void putDate(TFrame_Drucktext& f, int n, const struct_DATUM_PARAMETER& p, int left) {
  select(f, n);
  TImage* im = f.GetElementImage(n);
  im->Left = left;
  im->Top = 10;
  im->Font.Name = QStringLiteral("Arial");
  f.SetDateElement(-1, 26, p);
  f.Deselect();
}

QString dateTextOf(TFrame_Drucktext& f, int n) {
  select(f, n);
  const QString t = f.GetDateText();
  f.Deselect();
  return t;
}

struct_DATUM_PARAMETER named(const QString& format, const QString& c) {
  struct_DATUM_PARAMETER p = dates::NewDateElementParameter();
  p.Format = format;
  p.Codes = c;
  const char* wd[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (int i = 0; i < 7; ++i) p.WeekdayNames[i] = QString::fromLatin1(wd[i]);
  return p;
}

// Four elements: best before relative to the print text's offset, a packing
// day on the Mon/Thu rule, the laying week a week back, and the plus-50 codes
// with the rule "nie".
void fillFour(TFrame_Drucktext& f) {
  auto best = dates::NewDateElementParameter();
  best.OffsetDays = 28;
  best.RelativeFlag = 1;
  auto packed = named(QStringLiteral("ww dd.mm."), codes({0xB1, ' ', 0xA2, '.', 0xC2, '.'}));
  packed.Change = 10;
  auto week = named(QStringLiteral("KW ww/yyyy"), codes({'K', 'W', 0xE2, '/', 0xD3}));
  week.OffsetDays = -7;
  auto plus50 = named(QStringLiteral("+50"), codes({0xA6, 0xC4, 0xD4}));
  plus50.Change = 90;
  plus50.OffsetDays = 2;
  putDate(f, 1, best, 10);
  putDate(f, 2, packed, 300);
  putDate(f, 3, week, 600);
  putDate(f, 4, plus50, 900);
}

}  // namespace

TEST(DatePrintText, FourDateElementsForAFixedToday) {
  FixedToday today(QDate(2026, 12, 30));  // a Wednesday
  TFrame_Drucktext f;
  fillFour(f);
  f.SetDateOffset(2);  // updates

  EXPECT_EQ(f.DateCount, 4);
  EXPECT_EQ(dateTextOf(f, 1), QStringLiteral("29.01.2027"));
  EXPECT_EQ(dateTextOf(f, 2), QStringLiteral("Mo 28.12."));
  EXPECT_EQ(dateTextOf(f, 3), QStringLiteral("KW52/2026"));
  EXPECT_EQ(dateTextOf(f, 4), QStringLiteral("515177"));

  const char* formats[] = {"dd.mm.yyyy", "ww dd.mm.", "KW ww/yyyy", "+50"};
  const char* rules[] = {"täglich", "Montag/Donnerstag", "täglich", "nie"};
  const char* offsets[] = {"(30.12.2026 + 2) + 28", "30.12.2026 + 0", "30.12.2026 - 7", "30.12.2026 + 2"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(f.DisplayTexts[20 + k], QString::fromUtf8(formats[k]));
    EXPECT_EQ(f.DisplayTexts[24 + k], QString::fromUtf8(rules[k]));
    EXPECT_EQ(f.DisplayTexts[28 + k], QString::fromUtf8(offsets[k]));
  }
  EXPECT_EQ(f.GetDateUsageFlag1(), 1);
  EXPECT_EQ(f.GetDateUsageFlag2(), 1);
}

// The reserved width comes from the widest value of every field, so a date
// element keeps its size from one day to the next.
TEST(DatePrintText, ElementWidthDoesNotChangeWithTheDate) {
  TFrame_Drucktext f;
  int widths[4] = {};
  {
    FixedToday today(QDate(2026, 1, 1));
    fillFour(f);
    f.Update();
    for (int n = 1; n <= 4; ++n) widths[n - 1] = f.GetElementImage(n)->Width;
  }
  for (const QDate d : {QDate(2026, 12, 30), QDate(2049, 11, 28), QDate(2050, 6, 15)}) {
    FixedToday today(d);
    f.Update();
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(f.GetElementImage(n)->Width, widths[n - 1]) << n << " " << d.toString(Qt::ISODate).toStdString();
      EXPECT_GT(widths[n - 1], 0);
    }
  }
  // The three-digit value of 0xD4 from 2050 on is printed whole.
  FixedToday today(QDate(2050, 6, 15));
  f.Update();
  EXPECT_EQ(dateTextOf(f, 4), QStringLiteral("6756100"));
}

TEST(DatePrintText, TodayFollowsTheClockAtTheNextUpdate) {
  TFrame_Drucktext f;
  FixedToday before(QDate(2026, 3, 9));
  putDate(f, 1, dates::NewDateElementParameter(), 10);
  f.Update();
  EXPECT_EQ(dateTextOf(f, 1), QStringLiteral("09.03.2026"));
  dates::SetTodayOverride(QDate(2026, 3, 10));  // midnight passed
  f.Update();
  EXPECT_EQ(dateTextOf(f, 1), QStringLiteral("10.03.2026"));
  EXPECT_EQ(f.DisplayTexts[28], QStringLiteral("10.03.2026 + 0"));
}
