// The parameter and settings pages and the move page of the editor: what
// typed text, arrows and keys store into the edited print text.
#include "app/editors/page/EditorPageFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QButtonGroup>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using editorpage::EditorPageTest;

// Starts every test with the editor already open on slot 0 of a type 0 group, which holds a single
// text. Tests therefore change the print text through d() and then go to a page, which fills
// itself from it.
class Pages : public EditorPageTest {
 public:
  void SetUp() override {
    EditorPageTest::SetUp();
    labelledGroup(0);
    open(0);
  }
  // Sends only the press, without a release. sendEvent delivers synchronously, so the handler has
  // run by the time this returns and the caller can check the result on its next line; the event
  // may live on the stack for the same reason.
  void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(w, &press);
  }
};

TEST_F(Pages, TypedParametersAreReadClampedAndRewritten) {
  struct Case {
    const char* row;
    int countBefore;  // the print text's count, for a count row
    const char* typed;
    const char* shown;
    bool red;
    // A pointer to member, so that one table can check a different field of the print text in each
    // row.
    int TFrame_Drucktext::*field;
    // Lengths are stored in tenths of a millimetre, so 12.5 becomes 125; counts are stored as
    // typed.
    int stored;
  };
  using F = TFrame_Drucktext;
  // Three outcomes are covered. A readable value inside the limits is stored and its text stays,
  // with further digits cut only in the store: 12.34 stays on show and gives 123. A value outside
  // is clamped and the text rewritten: 600 becomes 150.0 and 1500. An unreadable length or an
  // empty field turns red and stores nothing. Letters in a count row differ: the text goes back to
  // the count the field had, here 3, and stays uncoloured.
  const Case cases[] = {
      {"Vorlauf", 1, "12.5", "12.5", false, &F::LeadIn, 125},
      {"Vorlauf", 1, "12,5", "12,5", true, &F::LeadIn, 0},
      {"Vorlauf", 1, "", "", true, &F::LeadIn, 0},
      {"Vorlauf", 1, "2.3", "2.3", false, &F::LeadIn, 23},
      {"Vorlauf", 1, "12.34", "12.34", false, &F::LeadIn, 123},
      {"Vorlauf", 1, "nan", "nan", true, &F::LeadIn, 0},
      {"DrucktextLaenge", 1, "600", "150.0", false, &F::PrintLength, 1500},
      {"DrucktextLaenge", 1, "0.5", "1.0", false, &F::PrintLength, 10},
      {"WartepositionRechts", 1, "9999", "200.0", false, &F::WaitRight, 2000},
      {"NachlaufZ", 1, "-3", "0.0", false, &F::LeadOutY, 0},
      {"Anzahl", 3, "abc", "3", false, &F::PrintCount, 3},
      {"Anzahl", 3, "0", "1", false, &F::PrintCount, 1},
      {"Anzahl", 3, "007", "7", false, &F::PrintCount, 7},
      {"Anzahl2", 3, "99", "50", false, &F::PrintCount2, 50},
      {"AnzahlZ", 3, "", "", true, &F::PrintCountY, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " <- " + c.typed);
    // All rows share one print text, so the fields are set back each time. Otherwise the 125 from
    // the first row could still be in LeadIn when the refused "12,5" is expected to leave 0.
    d()->LeadIn = 0, d()->PrintLength = 400, d()->WaitRight = 0, d()->LeadOutY = 0;
    d()->PrintCount = d()->PrintCount2 = c.countBefore;
    d()->PrintCountY = 1;
    e()->SpeedButton_ParameterClick();
    // From the second row on the parameter page is already the current one, so the show handler is
    // called directly to fill the edits from the values just set.
    e()->TabSheet_ParameterShow();
    edit(c.row)->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(edit(c.row)->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(elementui::FieldColour(edit(c.row)), c.red ? elementui::kInvalidColour : elementui::kFieldColour);
    EXPECT_EQ(d()->*c.field, c.stored);
  }
}

// The field accepts only the two ends of its range: 90 lies between them and is refused in red,
// while 200 lies beyond and is clamped to 180.
TEST_F(Pages, OrientationIsZeroOr180) {
  e()->SpeedButton_ParameterClick();
  edit("Lage")->setText(QStringLiteral("90"));
  EXPECT_EQ(elementui::FieldColour(edit("Lage")), elementui::kInvalidColour);
  EXPECT_EQ(d()->Orientation, 0);
  edit("Lage")->setText(QStringLiteral("200"));
  EXPECT_EQ(edit("Lage")->text(), QStringLiteral("180"));
  // 180 degrees are stored as 10 and 0 degrees as 0, so this field does not follow the tenths used
  // for lengths.
  EXPECT_EQ(d()->Orientation, 10);
  // The second orientation field shows the same value, although only the first one was typed into.
  EXPECT_EQ(edit("Lage2")->text(), QStringLiteral("180"));
  // The arrows of the orientation toggle between the two.
  e()->ParameterUpDown(QStringLiteral("Lage"))->Click(true);
  EXPECT_EQ(edit("Lage")->text(), QStringLiteral("0"));
  EXPECT_EQ(d()->Orientation, 0);
}

// A plain step is 1.0 mm, or 10 in the store, and a step with Ctrl is 0.1 mm, or 1. From 0 the
// steps give 10, 11 and 21.
TEST_F(Pages, ArrowKeysAndUpDownsStepTheLength) {
  e()->SpeedButton_ParameterClick();
  QLineEdit* spacing = edit("Abstand");
  // Stepping down at the lower limit stays at 0.0 and does not go negative.
  key(spacing, Qt::Key_Down);
  EXPECT_EQ(spacing->text(), QStringLiteral("0.0"));
  key(spacing, Qt::Key_Up);
  EXPECT_EQ(spacing->text(), QStringLiteral("1.0"));
  EXPECT_EQ(d()->Spacing, 10);
  key(spacing, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(spacing->text(), QStringLiteral("1.1"));
  EXPECT_EQ(d()->Spacing, 11);
  e()->ParameterUpDown(QStringLiteral("Abstand"))->Click(true);
  EXPECT_EQ(spacing->text(), QStringLiteral("2.1"));
  EXPECT_EQ(d()->Spacing, 21);
}

TEST_F(Pages, TheCaptionsCarryTheTotalsAndFillingStoresNothing) {
  // X adds up as lead-in 50, two prints of 400, one gap of 100 and lead-out 20, which is 970 or
  // 97.0 mm. Y is lead-in 30 and two gaps of 50 between three prints, 130 or 13.0 mm, with no
  // print height in the sum.
  d()->PrintCount = 2, d()->PrintLength = 400, d()->LeadIn = 50, d()->Spacing = 100, d()->LeadOut = 20;
  d()->LeadInY = 30, d()->SpacingY = 50, d()->PrintCountY = 3, d()->LeadOutY = 0;
  d()->LeadIn2 = 6000;  // outside the field's limits
  e()->SpeedButton_ParameterClick();
  EXPECT_EQ(e()->GroupBox_Parameter->title(), QStringLiteral("Parameter X (Gesamtlänge 97.0 mm)"));
  EXPECT_EQ(e()->GroupBox_ParameterZ->title(), QStringLiteral("Parameter Y (Gesamtlänge 13.0 mm)"));
  // The field shows its limit, 500.0, while the print text keeps 6000. Filling must not write the
  // clamped value back, or merely opening the page would alter the text.
  EXPECT_EQ(edit("Vorlauf2")->text(), QStringLiteral("500.0"));
  EXPECT_EQ(d()->LeadIn2, 6000);
  EXPECT_EQ(edit("Anzahl")->text(), QStringLiteral("2"));
  // A third print adds one length of 400 and one gap of 100, so the total grows from 970 to 1470.
  edit("Anzahl")->setText(QStringLiteral("3"));
  EXPECT_EQ(e()->GroupBox_Parameter->title(), QStringLiteral("Parameter X (Gesamtlänge 147.0 mm)"));
}

TEST_F(Pages, TheBaseDateOffsetFollowsTheFieldAndThePicker) {
  const QDate today(2026, 12, 12);
  // The page takes the current day from this hook; a fixed date keeps the expected texts
  // independent of the day the test runs.
  e()->Today = [today] { return today; };
  e()->SpeedButton_EinstellungenClick();
  EXPECT_EQ(e()->Edit_Heute->text(), QStringLiteral("12.12.2026"));
  QLineEdit* offset = e()->Edit_Basisdatum;
  // A lone minus is the beginning of a number such as -5, but not yet one: the field turns red and
  // the stored offset stays 0.
  offset->setText(QStringLiteral("-"));
  EXPECT_EQ(elementui::FieldColour(offset), elementui::kInvalidColour);
  EXPECT_EQ(d()->GetDateOffset(), 0);
  offset->setText(QStringLiteral("-5"));
  EXPECT_EQ(elementui::FieldColour(offset), elementui::kFieldColour);
  EXPECT_EQ(e()->DateTimePicker_Basisdatum->date(), today.addDays(-5));
  EXPECT_EQ(d()->GetDateOffset(), -5);
  offset->setText(QStringLiteral("40000"));
  EXPECT_EQ(offset->text(), QStringLiteral("32000"));
  EXPECT_EQ(d()->GetDateOffset(), 32000);
  // The other direction: a date picked one day after today writes 1 into the field and into the
  // print text.
  e()->DateTimePicker_Basisdatum->setDate(today.addDays(1));
  EXPECT_EQ(offset->text(), QStringLiteral("1"));
  EXPECT_EQ(d()->GetDateOffset(), 1);
  // Far beyond the field: stored as picked, shown at the limit.
  e()->DateTimePicker_Basisdatum->setDate(today.addDays(40000));
  EXPECT_EQ(d()->GetDateOffset(), 40000);
  EXPECT_EQ(offset->text(), QStringLiteral("32000"));
  // The step starts from the 32000 on show and not from the stored 40000, so one step down gives
  // 31999.
  e()->UpDown_Basisdatum->Click(false);
  EXPECT_EQ(d()->GetDateOffset(), 31999);

  // Opening the page again shows what the print text holds.
  d()->SetDateOffset(7);
  d()->SetDateOffsetFlag(1);
  // Leaving for another page and coming back makes the settings page fill itself again, now from
  // the values set behind its back.
  e()->SpeedButton_EinfuegenClick();
  e()->SpeedButton_EinstellungenClick();
  EXPECT_EQ(offset->text(), QStringLiteral("7"));
  EXPECT_TRUE(e()->CheckBox_FastEdit->isChecked());
  EXPECT_EQ(e()->ForceSave, 0) << "filling the page changes nothing";
}

// ------------------------------------------------------------ placing

class Placing : public Pages {
 public:
  // Element 1 picked in the "Ausrichten" mode, 30 x 20 at 100, 40.
  TImage* pick() {
    // The order matters: the page and its "Ausrichten" mode come first, then the press goes to the
    // print text, which selects the element, and then to the editor, which enables the move
    // buttons.
    e()->SpeedButton_VerschiebenClick();
    e()->RadioButton_VerschiebenModus1->click();
    EXPECT_EQ(d()->GetMode(), 30);
    TImage* im = d()->GetElementImage(1);
    d()->_ObjektXXMouseDown(im, drucktext::mbLeft, 1, 1);
    e()->ElementMouseDown(drucktext::mbLeft);
    // Set after the pick, so that every case starts from the same place whatever the case before
    // did to the element.
    im->Left = 100, im->Top = 40, im->Width = 30, im->Height = 20;
    return im;
  }
};

TEST_F(Placing, MoveAndAlignButtonsAndKeysStopAtTheEdges) {
  struct Case {
    const char* what;
    // Items 1, 2 and 3 stand for steps of 3, 6 and 12 pixels.
    int step;  // menu item 0..3
    std::function<void(Placing&)> act;
    int left, top;
  };
  // The area is 104 pixels high and the element 20, so its bottom position is 84 and its centred
  // one 42. Across the 480 pixels of print length a width of 30 gives 450 at the right and 225 in
  // the middle. Moving, unlike aligning, may push the element past the edge as long as 5 pixels
  // remain inside: Left may fall to -25.
  const Case cases[] = {
      {"step 12, right-down three times", 3,
       [](Placing& t) {
         for (int i = 0; i < 3; ++i) t.e()->SpeedButton_MoveRightDown->click();
       },
       136, 76},
      {"step 3, left-up", 1, [](Placing& t) { t.e()->SpeedButton_MoveLeftUp->click(); }, 97, 37},
      {"step 6, Ctrl+Left moves one pixel", 2,
       [](Placing& t) { t.key(t.e()->Edit_StepSize, Qt::Key_Left, Qt::ControlModifier); }, 99, 40},
      {"step 6, Shift+Left does nothing", 2,
       [](Placing& t) { t.key(t.e()->Edit_StepSize, Qt::Key_Left, Qt::ShiftModifier); }, 100, 40},
      {"step 6, Down key", 2, [](Placing& t) { t.key(t.e()->Edit_StepSize, Qt::Key_Down); }, 100, 46},
      {"far left keeps 5 pixels inside", 3,
       [](Placing& t) {
         // Twenty steps of 12 would end at -140; the move has to stop at -25 on the way.
         for (int i = 0; i < 20; ++i) t.e()->SpeedButton_MoveLeft->click();
       },
       5 - 30, 40},
      {"far right stops at 1795", 0, [](Placing& t) { t.e()->MoveSelected(5000, 0); }, 1795, 40},
      {"far down stops 5 above the bottom", 0, [](Placing& t) { t.e()->MoveSelected(0, 5000); }, 100, 104 - 5},
      {"centre vertically", 0, [](Placing& t) { t.e()->SpeedButton_AusrichtenMitteV->click(); }, 100, 42},
      {"top", 0, [](Placing& t) { t.e()->SpeedButton_AusrichtenOben->click(); }, 100, 0},
      {"bottom", 0, [](Placing& t) { t.e()->SpeedButton_AusrichtenUnten->click(); }, 100, 84},
      {"left", 0, [](Placing& t) { t.e()->SpeedButton_AusrichtenLinks->click(); }, 0, 40},
      // Print length 40.0 mm: 480 pixels.
      {"centre horizontally", 0, [](Placing& t) { t.e()->SpeedButton_AusrichtenMitteH->click(); }, 225, 40},
      {"right", 0, [](Placing& t) { t.e()->SpeedButton_AusrichtenRechts->click(); }, 450, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TImage* im = pick();
    // click() on a disabled button does nothing, so without this check a failed pick would look
    // like a wrong move.
    ASSERT_TRUE(e()->SpeedButton_MoveLeft->isEnabled());
    e()->SteppSizeClick(c.step);
    c.act(*this);
    EXPECT_EQ(im->Left, c.left);
    EXPECT_EQ(im->Top, c.top);
  }
}

TEST_F(Placing, StepSizeMenuAndMoveControlStates) {
  QMenu* shown = nullptr;
  // Takes the place of opening the menu and only notes which one was asked for, so the test does
  // not depend on a popup on the screen.
  e()->PopupAt = [&](QMenu* menu, const QPoint&) { shown = menu; };
  e()->Panel_StepSizeClick();
  EXPECT_EQ(shown, e()->PopupMenu_SteppSize);
  e()->SteppSize[3]->trigger();
  EXPECT_EQ(e()->StepSize, 12);
  EXPECT_EQ(e()->Panel_StepSize->text(), QStringLiteral("12"));
  EXPECT_EQ(e()->Panel_StepSize->toolTip(), QStringLiteral("12 pix   (1 mm)"));
  EXPECT_TRUE(e()->SteppSize[3]->isChecked());
  EXPECT_FALSE(e()->SteppSize[2]->isChecked());

  // Ausrichten without a picked element: shown but disabled; picked:
  // enabled; a click into the empty area: disabled again.
  e()->SpeedButton_VerschiebenClick();
  e()->RadioButton_VerschiebenModus1->click();
  EXPECT_FALSE(e()->GroupBox_Tasten->isHidden());
  EXPECT_FALSE(e()->SpeedButton_MoveUp->isEnabled());
  pick();
  EXPECT_TRUE(e()->SpeedButton_MoveUp->isEnabled());
  e()->CoverMouseDown(drucktext::mbLeft);
  EXPECT_FALSE(e()->GroupBox_Tasten->isHidden());
  EXPECT_FALSE(e()->SpeedButton_MoveUp->isEnabled());
  // Maus hides them at once and drags instead.
  e()->RadioButton_VerschiebenModus0->click();
  EXPECT_TRUE(e()->GroupBox_Tasten->isHidden());
  EXPECT_EQ(d()->GetMode(), 40);

  // The step and the mode survive the next edit.
  e()->SpeedButton_AbbrechenClick(e());
  open(0);
  EXPECT_EQ(e()->StepSize, 12);
  EXPECT_TRUE(e()->RadioButton_VerschiebenModus0->isChecked());
}

TEST_F(Pages, PickingShowsTheFrameOfTheElementsKindOnlyOnTheBearbeitenPage) {
  // Element 1 is the text; a date and a bitmap are added as elements 2 and 3.
  e()->SpeedButton_EinfuegenClick();
  // Button 1 inserts a date and button 2 a bitmap, at different x so that they do not land on each
  // other. The press on the background adds the element and leaves it hanging on the mouse; the
  // press on the cover sets it down.
  for (auto [item, x] : {std::pair{1, 300}, {2, 420}}) {
    e()->RadioGroup_EinfuegenItems->button(item)->click();
    d()->Panel_HintergrundMouseDown(drucktext::mbLeft, x, 60);
    d()->Image_AbdeckungMouseDown(drucktext::mbLeft, 0, 0);
  }
  // The last two digits of Tag hold the kind. The cases below address elements by number, so the
  // test stops here if the numbering is not as expected.
  ASSERT_EQ(d()->GetElementImage(2)->Tag % 100, TFrame_Drucktext::KindDate);
  ASSERT_EQ(d()->GetElementImage(3)->Tag % 100, TFrame_Drucktext::KindBitmap);

  using E = TFrame_Bearbeiten;
  struct Case {
    const char* what;
    void (E::*page)();
    int element;
    QWidget* (*frame)(E&);  // none: no frame shows
  };
  // The deleting row has to stay last, because its click removes element 3, which the bitmap row
  // still needs.
  const Case cases[] = {
      {"text", &E::SpeedButton_BearbeitenClick, 1, [](E& x) -> QWidget* { return x.Frame_BearbeitenText; }},
      {"date", &E::SpeedButton_BearbeitenClick, 2, [](E& x) -> QWidget* { return x.Frame_BearbeitenDatum; }},
      {"bitmap", &E::SpeedButton_BearbeitenClick, 3, [](E& x) -> QWidget* { return x.Frame_BearbeitenBild; }},
      {"mouse moving", &E::SpeedButton_VerschiebenClick, 1, nullptr},
      {"inserting", &E::SpeedButton_EinfuegenClick, 1, nullptr},
      {"deleting nothing shown", &E::SpeedButton_EntfernenClick, 3, nullptr},
  };
  // Asks isHidden() and not isVisible(), since the latter is also false whenever a parent window
  // is not shown.
  auto shown = [this] {
    QStringList names;
    for (QWidget* f : {static_cast<QWidget*>(e()->Frame_BearbeitenText), static_cast<QWidget*>(e()->Frame_BearbeitenDatum),
                       static_cast<QWidget*>(e()->Frame_BearbeitenBild),
                       static_cast<QWidget*>(e()->Frame_BearbeitenBarcode)})
      if (!f->isHidden()) names << f->objectName();
    return names;
  };
  // Puts the move page into its mouse mode beforehand, so that the "mouse moving" row does not run
  // in the align mode.
  e()->RadioButton_VerschiebenModus0->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (e()->*c.page)();
    EXPECT_TRUE(shown().isEmpty()) << "a page starts empty";
    d()->_ObjektXXMouseDown(d()->GetElementImage(c.element), drucktext::mbLeft, 1, 1);
    e()->ElementMouseDown(drucktext::mbLeft);
    const QStringList expected = c.frame ? QStringList{c.frame(*e())->objectName()} : QStringList{};
    EXPECT_EQ(shown(), expected);
    // The export button is enabled exactly in the rows where an element's frame shows, and goes
    // off again with the click into the empty area below.
    EXPECT_EQ(mainWindow(m).SpeedButton_Exportieren()->isEnabled(), c.frame != nullptr);
    e()->CoverMouseDown(drucktext::mbLeft);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(mainWindow(m).SpeedButton_Exportieren()->isEnabled());
  }
  // Deleting took element 3 away.
  EXPECT_FALSE(d()->GetElementImage(3)->Visible);
}

TEST_F(Pages, ModeButtonsSetTheDesignerModeAndMarkTheirShape) {
  struct Case {
    QToolButton* TFrame_Bearbeiten::*button;
    int page, mode;
  };
  using E = TFrame_Bearbeiten;
  // The parameter and settings pages share mode 70, so the page index is what tells them apart.
  const Case cases[] = {{&E::SpeedButton_Einfuegen, 0, 20},  {&E::SpeedButton_Verschieben, 1, 40},
                        {&E::SpeedButton_Bearbeiten, 2, 50}, {&E::SpeedButton_Entfernen, 3, 60},
                        {&E::SpeedButton_Parameter, 4, 70},  {&E::SpeedButton_Einstellungen, 5, 70}};
  for (const Case& c : cases) {
    (e()->*c.button)->click();
    EXPECT_EQ(e()->PageControl_Bearbeiten->currentIndex(), c.page);
    EXPECT_EQ(d()->GetMode(), c.mode) << c.page;
    EXPECT_TRUE((e()->*c.button)->parentWidget()->property("Active").toBool()) << c.page;
  }
  // The parameter page writes only once it is filled.
  EXPECT_TRUE(e()->TabSheet_Parameter->isEnabled());
  // A new edit disables the parameter page again until it has been filled, so that fields still
  // holding the last text's values cannot write into the new one.
  e()->SpeedButton_AbbrechenClick(e());
  open(0);
  EXPECT_FALSE(e()->TabSheet_Parameter->isEnabled());
}

}  // namespace
