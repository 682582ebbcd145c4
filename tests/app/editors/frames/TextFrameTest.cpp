// The text element frame: form-field numbers, proportional sizes, the angle
// field and the write-back into the selected element.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "FrameHelpers.h"
#include "app/editors/UnitBearbeitenText.h"
#include "platform/Fonts.h"

using frametest::placeText;
using frametest::select;

namespace {

// Joins a text frame to a print text without the rest of the program. A test places elements, lets
// ShowElement load the selected one into the fields, changes a field and reads the effect from the
// element, because the fields write back at once. ShowElement has to run again after another
// element is selected or one is changed directly. The element's tag carries the form-field number,
// and the callbacks only count how often the frame reports a change or asks for a save.
struct TextFrame : ::testing::Test {
  TFrame_Drucktext text;
  // Declared after text and so destroyed before it, which keeps the frame's Text pointer valid for
  // its whole life.
  TFrame_BearbeitenText frame{nullptr};
  int changes = 0, forced = 0;
  void SetUp() override {
    frame.Text = &text;
    frame.OnChanged = [this] { ++changes; };
    frame.OnForceSave = [this] { ++forced; };
  }
  // Slots count from 1. A tag is the number times 100 plus the kind: 311 is number 3 of kind 11.
  int numberOf(int slot) const { return text.Image_Objekt[slot - 1].Tag / 100; }
  int kindOf(int slot) const { return text.Image_Objekt[slot - 1].Tag % 100; }
};

}  // namespace

TEST_F(TextFrame, TickingGivesTheNextFreeNumberAndUntickingClosesTheGap) {
  placeText(text, 1, QStringLiteral("A"), 1);
  placeText(text, 2, QStringLiteral("B"), 2);
  placeText(text, 3, QStringLiteral("C"));
  // placeText selects what it places, so the frame shows slot 3.
  frame.ShowElement();
  EXPECT_FALSE(frame.CheckBox_FastEdit->isChecked());
  EXPECT_TRUE(frame.Edit_FastEditFeldnummer->isHidden());

  frame.CheckBox_FastEdit->setChecked(true);
  EXPECT_EQ(kindOf(3), 11);
  // Numbers 1 and 2 are taken, so 3 is the next free one, and the limit of the number field rises
  // to 3 with it.
  EXPECT_EQ(numberOf(3), 3);
  EXPECT_EQ(frame.UpDown_FastEditFeldnummer->Max, 3);
  EXPECT_GT(forced, 0);

  // Unticking element 1 (number 1): the numbers above close up.
  select(text, 1);
  frame.ShowElement();
  ASSERT_TRUE(frame.CheckBox_FastEdit->isChecked());
  frame.CheckBox_FastEdit->setChecked(false);
  EXPECT_EQ(text.Image_Objekt[0].Tag, 10);
  // With number 1 gone, 2 becomes 1 and 3 becomes 2, so the numbers still run from 1 without a
  // gap.
  EXPECT_EQ(numberOf(2), 1);
  EXPECT_EQ(numberOf(3), 2);
  EXPECT_EQ(*text.GetElementParameter(1), QStringLiteral("A"));
}

TEST_F(TextFrame, ChangingANumberSwapsItWithTheElementThatHadIt) {
  placeText(text, 1, QStringLiteral("A"), 1);
  placeText(text, 2, QStringLiteral("B"), 2);
  placeText(text, 3, QStringLiteral("C"), 3);
  frame.ShowElement();
  EXPECT_EQ(frame.UpDown_FastEditFeldnummer->Position(), 3);
  // Slot 3 takes number 1 and slot 1 gets the 3 in exchange. No number is doubled or lost, and
  // slot 2 keeps its own.
  frame.UpDown_FastEditFeldnummer->SetPosition(1);
  EXPECT_EQ(numberOf(3), 1);
  EXPECT_EQ(numberOf(1), 3);
  EXPECT_EQ(numberOf(2), 2);
  EXPECT_GT(forced, 0);
}

TEST_F(TextFrame, ABoundElementWithANumberOutOfRangeIsShownAndWrittenAsPlainText) {
  // One value below and one above the accepted numbers; the tags become 11 and 3111.
  for (int number : {0, 31}) {
    TImage& im = placeText(text, 1, QStringLiteral("X"));
    im.Tag = number * 100 + 11;
    frame.ShowElement();
    EXPECT_FALSE(frame.CheckBox_FastEdit->isChecked()) << number;
    frame.Edit_BearbeitenText->setText(QStringLiteral("Y"));
    EXPECT_EQ(im.Tag, 10) << number;
  }
}

TEST_F(TextFrame, ProportionalSizesAreTruncated) {
  TImage& im = placeText(text, 1, QStringLiteral("Egg"), 0, 24);
  im.Font.Width = 12;  // an explicit width: ratio 0.5
  frame.ShowElement();
  ASSERT_EQ(frame.UpDown_TextWeite->Position(), 12);
  ASSERT_DOUBLE_EQ(frame.AspectRatio, 0.5);
  struct Case {
    const char* height;
    int width;
  };
  // 30 gives 15, 25 gives 12.5 and so 12, and 1 gives 0.5, which is raised to the smallest width
  // 1. The ratio must stay 0.5 throughout; taken anew from 1 and 1, the width 7 below would give
  // height 7 and not 14.
  for (const Case& c : {Case{"30", 15}, Case{"25", 12}, Case{"1", 1}}) {
    frame.Edit_TextHoehe->setText(QString::fromLatin1(c.height));
    EXPECT_EQ(frame.UpDown_TextWeite->Position(), c.width) << c.height;
    EXPECT_EQ(im.Font.Size, QString::fromLatin1(c.height).toInt()) << c.height;
    int w = 0;
    // The call returns 0 on success and puts the width into w.
    ASSERT_EQ(text.GetElementCharWidth(w), 0);
    EXPECT_EQ(w, c.width) << c.height;
  }
  // Width to height: divided by the ratio; beyond the limit is clamped and
  // rewritten.
  frame.Edit_TextWeite->setText(QStringLiteral("7"));
  EXPECT_EQ(frame.UpDown_TextHoehe->Position(), 14);
  frame.Edit_TextHoehe->setText(QStringLiteral("2000"));
  EXPECT_EQ(frame.Edit_TextHoehe->text(), QStringLiteral("1000"));
  // Follows from the clamped 1000, not from the 2000 typed.
  EXPECT_EQ(frame.UpDown_TextWeite->Position(), 500);
  // Unticked: the other field stays.
  frame.CheckBox_Proportional->setChecked(false);
  frame.Edit_TextHoehe->setText(QStringLiteral("40"));
  EXPECT_EQ(frame.UpDown_TextWeite->Position(), 500);
}

TEST_F(TextFrame, AngleFieldWrapsClampsAndRefusesEmptyInput) {
  TImage& im = placeText(text, 1, QStringLiteral("Egg"));
  frame.ShowElement();
  struct Case {
    const char* typed;
    const char* shown;
    int escapement;
    bool red;
  };
  // Escapement is in tenths of a degree, so 45 becomes 450. -200 is clamped to -179, while -180
  // becomes the equal angle 180. The order counts: the empty field and the lone minus must keep
  // the 1800 set just before them, and "abc" ends up showing that same 180.
  const Case cases[] = {{"45", "45", 450, false},    {"181", "180", 1800, false}, {"-200", "-179", -1790, false},
                        {"-180", "180", 1800, false}, {"", "", 1800, true},        {"-", "-", 1800, true},
                        {"abc", "180", 1800, false},  {"-90", "-90", -900, false}};
  for (const Case& c : cases) {
    frame.Edit_TextWinkel->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(frame.Edit_TextWinkel->text(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(im.Font.Escapement, c.escapement) << c.typed;
    EXPECT_EQ(framefields::IsRed(frame.Edit_TextWinkel), c.red) << c.typed;
  }
  // The up-down wraps from 180 to -179.
  frame.UpDown_TextWinkel->SetPosition(180);
  // true steps upwards, and the step reaches the element just as typing does.
  frame.UpDown_TextWinkel->Click(true);
  EXPECT_EQ(frame.Edit_TextWinkel->text(), QStringLiteral("-179"));
  EXPECT_EQ(im.Font.Escapement, -1790);
}

TEST_F(TextFrame, EmptySizeFieldsTurnRedAndWriteNothing) {
  TImage& im = placeText(text, 1, QStringLiteral("Egg"), 0, 20);
  frame.ShowElement();
  // Placing and showing may already have raised the counter, so the test compares with this value
  // and not with 0.
  const int before = changes;
  // Blanks alone count as empty.
  frame.Edit_TextHoehe->setText(QStringLiteral("  "));
  EXPECT_TRUE(framefields::IsRed(frame.Edit_TextHoehe));
  EXPECT_EQ(im.Font.Size, 20);
  EXPECT_EQ(changes, before);
  frame.Edit_TextHoehe->setText(QStringLiteral("22"));
  EXPECT_FALSE(framefields::IsRed(frame.Edit_TextHoehe));
  EXPECT_EQ(im.Font.Size, 22);
}

TEST_F(TextFrame, TextIsWrittenAtOnceAndBoundedByTheFile) {
  TImage& im = placeText(text, 1, QStringLiteral("Egg"));
  frame.ShowElement();
  EXPECT_EQ(frame.Edit_BearbeitenText->text(), QStringLiteral("Egg"));
  frame.Edit_BearbeitenText->setText(QStringLiteral("Eier"));
  EXPECT_EQ(*text.SelectedParameter, QStringLiteral("Eier"));
  EXPECT_GT(changes, 0);
  frame.Edit_BearbeitenText->clear();
  // A cleared field is stored as one blank, so the parameter is never an empty string here.
  EXPECT_EQ(*text.SelectedParameter, QStringLiteral(" "));
  frame.Edit_BearbeitenText->setText(QString(5000, QLatin1Char('x')));
  // The 5000 characters are cut to the limit before they are stored.
  EXPECT_EQ(text.SelectedParameter->size(), TFrame_BearbeitenText::kMaxTextLength);
  // A hidden frame writes nothing.
  frame.HideFrame();
  frame.Edit_BearbeitenText->setText(QStringLiteral("later"));
  EXPECT_NE(*text.SelectedParameter, QStringLiteral("later"));
  EXPECT_EQ(im.Tag, 10);
}

TEST(FontSummary, NamesTheStylesInOrder) {
  TElementFont f;
  f.Name = QStringLiteral("Arial");
  const QStringList texts = framefields::DefaultFontTexts();
  struct Case {
    std::uint8_t style;
    const char* summary;
  };
  // The style is a set of bits: 3 joins the first two, 12 the last two, and 0 gives the word for
  // no style. The words always follow in the order of the bits, separated by blanks.
  for (const Case& c : {Case{0, "Schrift (Arial, Standard)"}, Case{3, "Schrift (Arial, Fett Kursiv)"},
                        Case{12, "Schrift (Arial, Unterstrichen Durchgestrichen)"}}) {
    f.Style = c.style;
    EXPECT_EQ(framefields::FontSummary(f, texts), QString::fromUtf8(c.summary));
  }
}
