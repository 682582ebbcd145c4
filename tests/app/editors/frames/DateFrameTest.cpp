// The date element frame: finding the element's format in the table, the
// change rule, the base flag, the offset field and an empty table.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>

#include "FrameHelpers.h"
#include "app/editors/UnitBearbeitenDatum.h"
#include "platform/MessageService.h"

namespace {

// Builds a valid entry with names that carry their index, D0 to D6 and M0 to M11, so a test can
// tell whether the names were copied and in the right order.
struct_DATUM_FORMAT format(const QString& name, const QString& codes) {
  struct_DATUM_FORMAT f;
  f.Valid = 1;
  f.Format = name;
  f.Codes = codes;
  for (int i = 0; i < 7; ++i) f.WeekdayNames[i] = QStringLiteral("D%1").arg(i);
  for (int i = 0; i < 12; ++i) f.MonthNames[i] = QStringLiteral("M%1").arg(i);
  return f;
}

// dd.mm.yyyy and, under the same name, dd.mm.yy.
const QString kDay = QString(QChar(0xA0)), kMonth = QString(QChar(0xB0));
// Built from kDay and kMonth, which therefore have to be defined above; constants in one file are
// initialised from top to bottom. The two codes differ only in their last character.
const QString kLong = kDay + QLatin1Char('.') + kMonth + QLatin1Char('.') + QString(QChar(0xC0));
const QString kShort = kDay + QLatin1Char('.') + kMonth + QLatin1Char('.') + QString(QChar(0xC1));

struct DateFrame : ::testing::Test {
  // Declared first, so it is in place before the frame exists and catches its message boxes for
  // the whole test.
  platform::ScopedMessageRecorder recorder;
  TFrame_Drucktext text;
  TFrame_BearbeitenDatum frame{nullptr};
  int changes = 0;

  void SetUp() override {
    frame.Text = &text;
    frame.OnChanged = [this] { ++changes; };
    frame.TodayCaption = [] { return QStringLiteral("Heute:"); };
    frame.BaseDateCaption = [] { return QStringLiteral("Basisdatum:"); };
  }
  // Goes through the table's own byte form instead of setting entries directly. The list box is
  // filled separately from the table, so FillFormatList() has to follow the load.
  void loadTable(const QList<struct_DATUM_FORMAT>& entries) {
    int r = 0;
    ASSERT_EQ(frame.DateFormats.LoadBytes(editors::DateFormatTable::Serialise(entries, &r)), 3);
    frame.FillFormatList();
  }
  // A date element of the format in slot 1, selected.
  struct_DATUM_PARAMETER placeDate(const struct_DATUM_FORMAT& f, int change = 0, int offset = 0, int flag = 0) {
    struct_DATUM_PARAMETER p;
    p.Format = f.Format;
    p.Codes = f.Codes;
    p.Change = quint8(change);
    p.OffsetDays = offset;
    p.RelativeFlag = flag;
    for (int i = 0; i < 7; ++i) p.WeekdayNames[i] = f.WeekdayNames[i];
    for (int i = 0; i < 12; ++i) p.MonthNames[i] = f.MonthNames[i];
    frametest::place(text, 1, TFrame_Drucktext::KindDate, QString());
    text.SetDateElement(-1, 12, p);
    return p;
  }
  // Reads the parameters back from the text, so the tests see what was really written and not what
  // the frame displays.
  struct_DATUM_PARAMETER stored() {
    struct_DATUM_PARAMETER p;
    text.GetDateParameter(p);
    return p;
  }
};

}  // namespace

TEST_F(DateFrame, FormatIsFoundByNameAndCode) {
  // Both entries share one name, so a search by name alone would stop at index 0; the element with
  // kShort must select index 1.
  loadTable({format(QStringLiteral("Tag.Monat.Jahr"), kLong), format(QStringLiteral("Tag.Monat.Jahr"), kShort)});
  ASSERT_EQ(frame.ComboBox_Format->count(), 2);

  placeDate(format(QStringLiteral("Tag.Monat.Jahr"), kShort));
  frame.ShowElement();
  EXPECT_EQ(frame.ComboBox_Format->currentIndex(), 1);
  EXPECT_TRUE(frame.ComboBox_Format->isEnabled());
  EXPECT_TRUE(recorder.boxes().empty());

  // The same name with a code the table does not have: not installed.
  placeDate(format(QStringLiteral("Tag.Monat.Jahr"), kDay));
  frame.ShowElement();
  EXPECT_EQ(frame.ComboBox_Format->currentIndex(), -1);
  EXPECT_FALSE(frame.ComboBox_Format->isEnabled());
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, QStringLiteral("Dieses Format ist auf dem PC nicht installiert."));

  // Picking a format copies the whole entry into the element.
  placeDate(format(QStringLiteral("Tag.Monat.Jahr"), kShort));
  frame.ShowElement();
  // The element holds kShort; choosing index 0 must replace the code with kLong and bring the
  // entry's names along.
  frame.ComboBox_Format->setCurrentIndex(0);
  EXPECT_EQ(stored().Codes, kLong);
  EXPECT_EQ(stored().MonthNames[11], QStringLiteral("M11"));
}

TEST_F(DateFrame, ChangeRulesMapToTheirStoredValues) {
  loadTable({format(QStringLiteral("F"), kLong)});
  struct Case {
    int stored, item;
  };
  // 50 belongs to no item and falls back to item 0. It stands last on purpose of the step below,
  // which needs an element still stored with 50.
  for (const Case& c : {Case{0, 0}, Case{10, 1}, Case{20, 2}, Case{30, 3}, Case{90, 4}, Case{50, 0}}) {
    placeDate(format(QStringLiteral("F"), kLong), c.stored);
    frame.ShowElement();
    EXPECT_EQ(frame.ComboBox_Wechsel->currentIndex(), c.item) << c.stored;
  }
  // The element stored with 50 is written back with 0 at its next change.
  frame.Edit_Offset->setText(QStringLiteral("3"));
  EXPECT_EQ(stored().Change, 0);
  frame.ComboBox_Wechsel->setCurrentIndex(4);
  EXPECT_EQ(stored().Change, 90);
  // -1 is what a combo box reports without a selection, and 5 lies just past the last item; both
  // give 0.
  for (int item : {-1, 5}) EXPECT_EQ(TFrame_BearbeitenDatum::ChangeValueOfItem(item), 0);
}

TEST_F(DateFrame, ClickingTheBaseDateTogglesTheFlag) {
  loadTable({format(QStringLiteral("F"), kLong)});
  // The text's own offset of 10 days is what separates the base date from today, so the two
  // captions come with different dates.
  text.SetDateOffset(10);
  placeDate(format(QStringLiteral("F"), kLong));
  frame.ShowElement();
  const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
  const QString based = QDate::currentDate().addDays(10).toString(QStringLiteral("dd.MM.yyyy"));
  EXPECT_EQ(frame.Edit_Basisdatum->text(), today);
  EXPECT_EQ(frame.Label_Basisdatum->text(), QStringLiteral("Heute:"));

  frame.Edit_BasisdatumClick();
  EXPECT_EQ(frame.Edit_BasisdatumTag, 1);
  EXPECT_EQ(stored().RelativeFlag, 1);
  EXPECT_EQ(frame.Edit_Basisdatum->text(), based);
  EXPECT_EQ(frame.Label_Basisdatum->text(), QStringLiteral("Basisdatum:"));

  // With an invalid offset the label and date still follow, nothing is written.
  frame.Edit_Offset->setText(QStringLiteral("-"));
  // The second click flips the display back to today, but the lone minus blocks the write, so the
  // stored flag keeps its 1.
  frame.Edit_BasisdatumClick();
  EXPECT_EQ(frame.Label_Basisdatum->text(), QStringLiteral("Heute:"));
  EXPECT_EQ(stored().RelativeFlag, 1);
}

TEST_F(DateFrame, OffsetFieldClampsAndRefusesALoneMinus) {
  loadTable({format(QStringLiteral("F"), kLong)});
  placeDate(format(QStringLiteral("F"), kLong), 0, 7);
  frame.ShowElement();
  EXPECT_EQ(frame.Edit_Offset->text(), QStringLiteral("7"));
  struct Case {
    const char* typed;
    const char* shown;
    int offset;
    bool red;
  };
  // The rows build on each other: "-" keeps the 7 the element was placed with, and the empty field
  // keeps the 32000 left by the clamped 40000.
  for (const Case& c : {Case{"-", "-", 7, true}, Case{"-5", "-5", -5, false}, Case{"40000", "32000", 32000, false},
                        Case{"", "", 32000, true}, Case{"-40000", "-32000", -32000, false}}) {
    frame.Edit_Offset->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(frame.Edit_Offset->text(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(stored().OffsetDays, c.offset) << c.typed;
    EXPECT_EQ(framefields::IsRed(frame.Edit_Offset), c.red) << c.typed;
  }
}

TEST_F(DateFrame, SizeZeroBecomesOneAndSetsTheProportionalWidth) {
  loadTable({format(QStringLiteral("F"), kLong)});
  placeDate(format(QStringLiteral("F"), kLong));
  text.SelectedImage->Font.Width = 0;
  frame.ShowElement();
  frame.UpDown_DatumWeite->SetPosition(6);
  // Clearing and ticking the box makes the frame take the ratio anew from width 6 and height 12,
  // which gives 0.5.
  frame.CheckBox_Proportional->setChecked(false);
  frame.CheckBox_Proportional->setChecked(true);  // ratio 6 / 12
  // The height 0 is raised to 1; the width would be 1 * 0.5 and ends up as 1, not 0.
  frame.Edit_DatumHoehe->setText(QStringLiteral("0"));
  EXPECT_EQ(frame.Edit_DatumHoehe->text(), QStringLiteral("1"));
  EXPECT_EQ(frame.UpDown_DatumWeite->Position(), 1);
  EXPECT_EQ(text.SelectedImage->Font.Size, 1);
}

TEST_F(DateFrame, AnEmptyTableLeavesTheElementItsOwnFormat) {
  // The table has not been loaded, so the list stays empty and no format can be selected.
  frame.FillFormatList();
  EXPECT_EQ(frame.ComboBox_Format->count(), 0);
  const struct_DATUM_FORMAT own = format(QStringLiteral("Eigen"), kShort);
  placeDate(own);
  frame.ShowElement();
  EXPECT_EQ(recorder.boxes().size(), 1u);
  EXPECT_FALSE(frame.ComboBox_Format->isEnabled());
  // The offset can still be edited. The write must keep the element's own name and code, as there
  // is no table entry to take them from.
  frame.Edit_Offset->setText(QStringLiteral("2"));
  EXPECT_EQ(stored().OffsetDays, 2);
  EXPECT_EQ(stored().Format, own.Format);
  EXPECT_EQ(stored().Codes, own.Codes);
  EXPECT_GT(changes, 0);
}
