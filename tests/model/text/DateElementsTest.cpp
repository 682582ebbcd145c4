// Date elements inside a print text: what they print for a fixed today, the
// display texts and usage flags they leave, and their constant width.
#include <gtest/gtest.h>

#include "TextFixtures.h"
#include "model/DateEngine.h"
#include "model/DrucktextUnit.h"

using namespace textfixtures;

namespace {

// Pins today to a known day, puts date elements into slots of one frame and checks what the frame
// makes of them. putDate stores a parameter set in a slot, the frame turns it into a picture and
// display texts, and dateText finds the element again by kind 20 and reads the printed text. The
// override lives outside the frame, so it is set before an element is placed and reset after each
// test. When a test changes today or a stored string directly, Update must run before counts and
// display texts are read.
class DateElements : public ::testing::Test {
 protected:
  void SetUp() override { dates::SetTodayOverride(QDate(2026, 3, 10)); }  // a Tuesday
  void TearDown() override { dates::SetTodayOverride(QDate()); }

  static struct_DATUM_PARAMETER param(const QString& format, const QByteArray& codes, int change, int offset,
                                      int relative) {
    struct_DATUM_PARAMETER p = dates::NewDateElementParameter();
    p.Format = format;
    p.Codes = dates::CodesFromBytes(codes);
    p.Change = static_cast<quint8>(change);
    p.OffsetDays = offset;
    p.RelativeFlag = relative;
    return p;
  }
  // Deselects at the end so that no selection mark stays in the picture that the tests compare or
  // measure.
  void putDate(int slot, const struct_DATUM_PARAMETER& p, int left, int top) {
    selectSlot(f, slot);
    f.GetElementImage(slot)->Left = left;
    f.GetElementImage(slot)->Top = top;
    f.SetDateElement(-1, 16, p);
    f.Deselect();
  }
  // n counts the date elements from 1 in slot order, so slots 3, 8, 12 and 20 answer to 1, 2, 3
  // and 4.
  QString dateText(int n) {
    EXPECT_EQ(f.SelectElementOfKind(20, n), 1);
    const QString t = f.GetDateText();
    f.Deselect();
    return t;
  }
  TFrame_Drucktext f;
};

TEST_F(DateElements, FourDatesForAFixedToday) {
  putDate(3, param("dd.mm.yyyy", "\xA2.\xC2.\xD3", 0, 0, 0), 0, 0);
  putDate(8, param("dd.mm.yy", "\xA2.\xC2.\xD2", 10, 3, 1), 150, 0);
  struct_DATUM_PARAMETER names = param("Wochentag", "\xB1", 90, -1, 0);
  const char* wd[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (int i = 0; i < 7; ++i) names.WeekdayNames[i] = wd[i];
  putDate(12, names, 0, 40);
  putDate(20, param("ww/jj+50", "\xE2/\xD4", 20, 0, 0), 150, 40);
  f.SetDateOffset(-5);

  EXPECT_EQ(f.DateCount, 4);
  EXPECT_EQ(dateText(1), "10.03.2026");
  // 10.03. - 5 + 3 is Sunday 08.03.; the Monday/Thursday rule goes back to Thursday.
  EXPECT_EQ(dateText(2), "05.03.26");
  EXPECT_EQ(dateText(3), "Mo");
  // 10 March 2026 lies in week 11, and 26 + 50 gives 76. The frame offset of -5 does not apply, as
  // this date has its relative flag off.
  EXPECT_EQ(dateText(4), "11/76");

  // Three groups of four, each in date order: formats in 20 to 23, change rules in 24 to 27,
  // calculations in 28 to 31. Only the second date is relative, so only its calculation shows the
  // frame offset.
  const char* expected[12] = {"dd.mm.yyyy",     "dd.mm.yy",          "Wochentag",       "ww/jj+50",
                              "täglich",        "Montag/Donnerstag", "nie",             "Dienstag/Freitag",
                              "10.03.2026 + 0", "(10.03.2026 - 5) + 3", "10.03.2026 - 1", "10.03.2026 + 0"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f.DisplayTexts[20 + i], QString::fromUtf8(expected[i])) << 20 + i;
  EXPECT_EQ(f.GetDateUsageFlag1(), 1);
  EXPECT_EQ(f.GetDateUsageFlag2(), 1);

  // Both flags come from this update only.
  f.SelectElementOfKind(20, 4);
  f.DeleteSelectedElement();
  // Date 4 had to go first: with date 3 deleted before it, only three dates would be left and a
  // lookup for number 4 would find nothing.
  f.SelectElementOfKind(20, 3);
  f.DeleteSelectedElement();
  f.Update();
  EXPECT_EQ(f.GetDateUsageFlag1(), 0);
  EXPECT_EQ(f.GetDateUsageFlag2(), 0);
  EXPECT_EQ(f.DisplayTexts[22], "-");
}

TEST_F(DateElements, WidthDoesNotFollowTheDay) {
  putDate(1, param("dd.mm.yyyy", "\xA2.\xC2.\xD3", 0, 0, 0), 0, 0);
  const int width = f.GetElementImage(1)->Width;
  EXPECT_GT(width, 40);
  for (const QDate& d : {QDate(2026, 11, 11), QDate(2026, 1, 1), QDate(2099, 12, 28)}) {
    dates::SetTodayOverride(d);
    f.Update();
    EXPECT_EQ(f.GetElementImage(1)->Width, width) << d.toString().toStdString();
  }
  EXPECT_EQ(f.GetElementImage(1)->Font.Escapement, 0);
}

TEST_F(DateElements, InvalidStringsKeepTheOldPictureAndAreNotCounted) {
  putDate(1, param("dd.mm.yyyy", "\xA2.\xC2.\xD3", 0, 0, 0), 0, 0);
  putDate(2, param("dd.mm.yyyy", "\xA2.\xC2.\xD3", 0, 0, 0), 0, 40);
  const QImage before = f.GetElementImage(1)->Picture;
  // One character short, and a change rule that is no number.
  f.ElementParameters[0].chop(1);
  f.ElementParameters[1].replace(120, 2, "xx");
  f.Update();
  EXPECT_EQ(f.DateCount, 0);
  EXPECT_EQ(f.GetElementImage(1)->Picture, before);
  EXPECT_EQ(f.DisplayTexts[20], "-");
  struct_DATUM_PARAMETER p;
  selectSlot(f, 1);
  // Result 2 means a selected element whose string cannot be read; without a selection the result
  // is 1.
  EXPECT_EQ(f.GetDateParameter(p), 2);
  EXPECT_EQ(p.Format, "?");
  EXPECT_EQ(f.GetDateText(), QString());
  // The 540-character form reads with the relative flag off.
  f.ElementParameters[0] = dates::BuildDateParameterString(param("dd.mm.yyyy", "\xA2.\xC2.\xD3", 0, 1, 1)).left(540);
  EXPECT_EQ(f.GetDateParameter(p), 0);
  EXPECT_EQ(p.RelativeFlag, 0);
  EXPECT_EQ(f.GetDateText(), "11.03.2026");
}

TEST_F(DateElements, MissingFontShowsYellow) {
  f.GetElementImage(1)->Font.Name = "No Such Font 4711";
  putDate(1, param("dd.mm.yyyy", "\xA2.\xC2.\xD3", 0, 0, 0), 0, 0);
  f.Update();
  EXPECT_EQ(f.MissingFontCount, 1);
  EXPECT_EQ(f.GetElementImage(1)->Picture.pixel(0, 0) & 0xFFFFFF, 0xFFFF00u);
  const QImage out = f.RenderToImage(0);
  EXPECT_GT(countNonWhite(out), 20);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) ASSERT_NE(out.pixel(x, y) & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(DateElements, AFifthDateIsCountedButFillsNoTexts) {
  for (int i = 0; i < 5; ++i) putDate(i + 1, param(QString("F%1").arg(i), "\xA2", 0, i, 0), 0, i * 20);
  f.Update();
  EXPECT_EQ(f.DateCount, 5);
  // The fourth date, with offset 3, still owns the last entry of each group. A fifth has no entry
  // left, as the display texts end at 31.
  EXPECT_EQ(f.DisplayTexts[23], "F3");
  EXPECT_EQ(f.DisplayTexts[31], "10.03.2026 + 3");
  EXPECT_EQ(f.DateUsageFlag1, 0);
}

}  // namespace
