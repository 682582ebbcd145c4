// The font chooser on its own: the width rule, a missing font, the wheel,
// the samples and the smallest size.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

#include "FrameHelpers.h"
#include "app/editors/UnitFont.h"
#include "platform/Fonts.h"
#include "platform/MessageService.h"

namespace {

// Each test places one text element in slot 1, hands its font to the chooser and calls the
// chooser's handlers directly, so no real window events are needed. The chooser works on
// Image_Vorschau.Font; the tests read the choice there and compare it with the element's own font.
// The font travels through Prepare, so open() has to run again after a test changes the element.
// Message boxes raised on the way are collected in recorder.
struct FontChooser : ::testing::Test {
  platform::ScopedMessageRecorder recorder;
  TFrame_Drucktext text;
  TForm_Font chooser;
  TImage* element = nullptr;

  void SetUp() override { element = &frametest::placeText(text, 1, QStringLiteral("Egg"), 0, 12); }
  // The 0 passed last asks for the font without a forced width, so its average character width is
  // the one an uncompressed element has.
  int natural(const TElementFont& f) const {
    return platform::fonts::AverageCharWidth(platform::fonts::MakeFont(f.Name, f.Size, f.Style, 0));
  }
  // Prepare hands over the font, the sample text and the print text before FormShow runs. A
  // missing font is already reported when this returns.
  void open() {
    chooser.Prepare(element->Font, QStringLiteral("Egg"), &text);
    chooser.FormShow();
  }
};

}  // namespace

TEST_F(FontChooser, KeepsTheElementWidthUnlessItIsTheNaturalOneOrBestQualityIsTicked) {
  // The element at the font's natural width: nothing to offer, width 0.
  open();
  // isHidden() is asked because it tells an explicit hide; isVisible() would be false for every
  // child of a window that is not shown.
  EXPECT_TRUE(chooser.CheckBox_BesteBreite->isHidden());
  chooser.BitBtn_OKClick();
  EXPECT_EQ(chooser.result(), TForm_Font::kResultOk);
  EXPECT_EQ(chooser.Image_Vorschau.Font.Width, 0);
  EXPECT_EQ(chooser.Image_Vorschau.Font.Name, element->Font.Name);

  // A compressed element: the box is offered; unticked the width stays.
  const int n = natural(element->Font);
  // Keeps n - 2 a real width: with n = 4 it is 2, while 0 would mean the natural width.
  ASSERT_GT(n, 3);
  element->Font.Width = n - 2;
  open();
  EXPECT_EQ(chooser.ElementWidth, n - 2);
  EXPECT_FALSE(chooser.CheckBox_BesteBreite->isHidden());
  // The label names the natural width, not the current one: for n = 7 the element is 5 wide and
  // the label reads "Breite 7".
  EXPECT_EQ(chooser.Label_BesteBreite->text(), QStringLiteral("Breite %1").arg(n));
  EXPECT_EQ(chooser.Image_Vorschau.Font.Width, n - 2);
  chooser.CheckBox_BesteBreite->setChecked(true);
  EXPECT_EQ(chooser.Image_Vorschau.Font.Width, 0);
  // Unticking must bring back the element's width, so ticking may not overwrite ElementWidth.
  chooser.CheckBox_BesteBreite->setChecked(false);
  EXPECT_EQ(chooser.Image_Vorschau.Font.Width, n - 2);
  // The width label shows only under the mouse, and only while the box is offered.
  chooser.Label_BesteBreiteMouseEnter();
  EXPECT_TRUE(chooser.WidthLabelShown());
  chooser.Label_BesteBreiteMouseLeave();
  EXPECT_FALSE(chooser.WidthLabelShown());
}

TEST_F(FontChooser, StylesAndNamesChangeTheChosenFont) {
  open();
  chooser.CheckBox_Bolt->setChecked(true);
  chooser.CheckBox_StrikeOut->setChecked(true);
  EXPECT_EQ(chooser.Image_Vorschau.Font.Style, platform::fonts::StyleBold | platform::fonts::StyleStrikeOut);
  const QStringList names = platform::fonts::InstalledFamilies();
  ASSERT_GE(names.size(), 2);
  chooser.ListBox_Name->setCurrentRow(1);
  // Moving the row from code is not a click, so the handler is called by hand. For the combo box
  // below, changing the text is enough.
  chooser.ListBox_NameClick();
  EXPECT_EQ(chooser.Image_Vorschau.Font.Name, names[1]);
  EXPECT_EQ(chooser.ComboBox_Name->currentIndex(), 1);
  chooser.ComboBox_Name->setEditText(names[0]);
  EXPECT_EQ(chooser.Image_Vorschau.Font.Name, names[0]);
  EXPECT_EQ(chooser.ListBox_Name->currentRow(), 0);
  // A name typed that is not installed selects nothing and keeps the font.
  chooser.ComboBox_Name->setEditText(QStringLiteral("No Such Font"));
  EXPECT_EQ(chooser.Image_Vorschau.Font.Name, names[0]);
  EXPECT_EQ(chooser.ListBox_Name->currentRow(), -1);
}

TEST_F(FontChooser, AMissingFontIsReportedInTheCaptionsLanguage) {
  element->Font.Name = QStringLiteral("Zz Not Installed");
  struct Case {
    const char* caption;
    const char* text;
  };
  // The last caption is none of the three known ones and falls back to the English message.
  const Case cases[] = {
      {"Schrift", "Die Schrift 'Zz Not Installed' ist auf diesem PC nicht vorhanden!\n\n"},
      {"Font", "The font 'Zz Not Installed' is not available on this PC!\n\n"},
      {"Police", "La police 'Zz Not Installed' n'est pas disponibles sur ce PC!\n\n"},
      {"Carattere", "The font 'Zz Not Installed' is not available on this PC!\n\n"}};
  for (const Case& c : cases) {
    // The recorder keeps its boxes between rounds; without this the second round would count two.
    recorder.clear();
    // The caption picks the language, and the box appears during open(), so it has to be set
    // first.
    chooser.setWindowTitle(QString::fromLatin1(c.caption));
    open();
    ASSERT_EQ(recorder.boxes().size(), 1u) << c.caption;
    EXPECT_EQ(recorder.boxes()[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(chooser.ComboBox_Name->currentIndex(), -1);
    EXPECT_EQ(chooser.ListBox_Name->currentRow(), -1);
    // The missing name stays in the chosen font although neither list has an entry for it.
    EXPECT_EQ(chooser.Image_Vorschau.Font.Name, element->Font.Name);
  }
}

TEST_F(FontChooser, WheelStepsThroughTheNamesWithNoneBetweenLastAndFirst) {
  const QStringList names = platform::fonts::InstalledFamilies();
  element->Font.Name = names.last();
  open();
  ASSERT_EQ(chooser.ComboBox_Name->currentIndex(), names.size() - 1);
  // true steps down. From the last name this leads to no selection, and the next step down to
  // index 0; the font keeps its name in between.
  chooser.FormMouseWheel(true);
  EXPECT_EQ(chooser.ComboBox_Name->currentIndex(), -1);
  EXPECT_EQ(chooser.Image_Vorschau.Font.Name, names.last());
  chooser.FormMouseWheel(false);  // up from none: still none
  EXPECT_EQ(chooser.ComboBox_Name->currentIndex(), -1);
  chooser.FormMouseWheel(true);
  EXPECT_EQ(chooser.ComboBox_Name->currentIndex(), 0);
  EXPECT_EQ(chooser.Image_Vorschau.Font.Name, names.first());
}

TEST_F(FontChooser, TheFifthClickOnTheSampleBringsBackTheCallersText) {
  open();
  const QStringList expected = {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ ÄÖÜ ÉÈÊË"),
                                QStringLiteral("abcdefghijklmnopqrstuvwxyz äöü éèêë"), QStringLiteral("0123456789"),
                                QStringLiteral("°%&&=^~_-+€£$*/|\\.,:;#@()[]{}!?"), QStringLiteral("Egg")};
  for (int k = 0; k < expected.size(); ++k) {
    chooser.Panel_VorschauClick();
    EXPECT_EQ(chooser.Panel_Vorschau->text(), expected[k]) << k;
    // This QString constructor repeats the character, so the label shows a row of dots: two for k
    // = 0, five for k = 3, and one for k = 4, where the caller's text is back.
    EXPECT_EQ(chooser.Label_VorschauNr->text(), QString((k + 2) % 5 == 0 ? 5 : (k + 2) % 5, QLatin1Char('.')))
        << k;
  }
  // Guards the literal: the doubled ampersand counts as two characters, the escaped backslash as
  // one.
  EXPECT_EQ(expected[3].size(), 31);
}

TEST_F(FontChooser, CannotBeMadeSmallerThanItsClientMinimum) {
  // The chooser has not been opened here, so the minimum must already hold after construction.
  chooser.resize(100, 100);
  EXPECT_GE(chooser.width(), 500);
  EXPECT_GE(chooser.height(), 300);
  chooser.BitBtn_CancelClick();
  EXPECT_EQ(chooser.result(), TForm_Font::kResultCancel);
}

TEST_F(FontChooser, DoubleClickOnTheBottomStripFillsTheWorkAreaAndTheSecondGoesBack) {
  QScreen* screen = chooser.screen();
  ASSERT_NE(screen, nullptr);
  open();
  // Larger than the 500 by 300 minimum, so the size is not raised, and placed off the corner so
  // that the return must restore the position too.
  chooser.setGeometry(QRect(QPoint(10, 20), QSize(520, 330)));
  const QRect before = chooser.geometry();
  chooser.BottomPanelDblClick();
  EXPECT_EQ(chooser.geometry(), screen->availableGeometry());
  chooser.BottomPanelDblClick();
  EXPECT_EQ(chooser.geometry(), before);
}
