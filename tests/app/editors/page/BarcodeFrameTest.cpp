// The barcode element frame on the editor page: loading a picked element,
// re-rendering on every accepted change, and the type window's Cancel.
#include "app/editors/page/EditorPageFixture.h"
#include "app/editors/UnitBearbeitenBarcode.h"
#include "editors/Unitbarcode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the barcode frame through the running editor and compares three things: the frame's
// widgets, the element's stored parameter fields, and the element's picture or font. SetUp opens
// slot 0 and turns element 2 into a barcode, but the frame stays empty until pickBarcode clicks
// that element. From then on, a change in a frame widget goes straight into the element, so the
// tests read it back through field(). The type window is replaced by a ShowModal hook, which plays
// the user and returns the button pressed.
class BarcodeFrame : public editorpage::EditorPageTest {
 public:
  void SetUp() override {
    EditorPageTest::SetUp();
    labelledGroup(0);
    open(0);
    f = e()->Frame_BearbeitenBarcode;
    // A default EAN-13 barcode as element 2.
    d()->Deselect();
    // InitDefaults gets only the designer, so element 2 has to be made the selected one first. The
    // Deselect before and after keeps a leftover selection out of the set-up and out of the later
    // pick.
    d()->SelectedImage = d()->GetElementImage(2);
    d()->SelectedParameter = d()->GetElementParameter(2);
    Form_Barcode->InitDefaults(*d());
    d()->Deselect();
  }
  // Picks element 2 on the Bearbeiten page.
  void pickBarcode() {
    e()->SpeedButton_BearbeitenClick();
    // The order matters: the page button first, then the press that selects the element in the
    // designer, then the editor's own handler, which shows the matching frame.
    d()->_ObjektXXMouseDown(d()->GetElementImage(2), drucktext::mbLeft, 1, 1);
    e()->ElementMouseDown(drucktext::mbLeft);
  }
  // Reads the parameter afresh on every call, so a value seen here has reached the element and not
  // just the edit field.
  QString field(int index) {
    struct_BARCODE_PARAMETER p;
    d()->GetBarcodeParameter(p);
    return p.Fields[index];
  }
  TFrame_BearbeitenBarcode* f = nullptr;
};

using P = struct_BARCODE_PARAMETER;

TEST_F(BarcodeFrame, APickedElementIsLoadedIntoTheFrame) {
  pickBarcode();
  ASSERT_FALSE(f->isHidden());
  EXPECT_EQ(f->Active, 1);
  EXPECT_EQ(f->Edit_Eingabe->text(), field(P::Digits));
  EXPECT_EQ(f->Edit_Hoehe->text(), QStringLiteral("80"));
  EXPECT_EQ(f->Edit_Breite->text(), QStringLiteral("2"));
  EXPECT_EQ(f->Edit_Winkel->text(), QStringLiteral("0"));
  EXPECT_EQ(f->GroupBox_BarcodeTyp->title(), QStringLiteral("Strichcode (EAN-13)"));
  // Twelve and not thirteen, because the last digit of an EAN-13 code is a check digit calculated
  // from the twelve before it.
  EXPECT_EQ(f->Label_EingabeWertebereich->text(), QStringLiteral("[maximal 12 Zeichen (0..9)]"));
  EXPECT_TRUE(mainWindow(m).SpeedButton_Exportieren()->isEnabled());
  EXPECT_FALSE(f->CheckBox_Proportional->isEnabled());
  EXPECT_FALSE(e()->Frame_BearbeitenText->isVisibleTo(e()));

  // Any other page hides the frame again.
  e()->SpeedButton_EinfuegenClick();
  EXPECT_TRUE(f->isHidden());
  EXPECT_EQ(f->Active, 0);
  EXPECT_FALSE(mainWindow(m).SpeedButton_Exportieren()->isEnabled());
}

TEST_F(BarcodeFrame, TheAngleIsTheEscapementCutTowardZero) {
  // Escapement counts tenths of a degree. 905 is 90.5 degrees and shows 90, where rounding would
  // give 91; -905 shows -90, where rounding down would give -91.
  for (const auto& [escapement, shown] : {std::pair{905, "90"}, {-905, "-90"}, {0, "0"}}) {
    d()->GetElementImage(2)->Font.Escapement = escapement;
    pickBarcode();
    EXPECT_EQ(f->Edit_Winkel->text(), QString::fromLatin1(shown)) << escapement;
    // Closes the frame so that the next round's pick has to load the new angle.
    e()->CoverMouseDown(drucktext::mbLeft);
    EXPECT_TRUE(f->isHidden());
  }
}

TEST_F(BarcodeFrame, EditsAreClampedRewrittenAndRendered) {
  pickBarcode();
  struct Case {
    QLineEdit* TFrame_BearbeitenBarcode::*edit;
    const char* typed;
    const char* shown;
    bool red;
    int field;
    const char* stored;
  };
  using B = TFrame_BearbeitenBarcode;
  // The rows run in order on one element and build on each other. The empty width turns red and
  // leaves the stored 2, "3" is taken, and "x" then falls back to that 3. The final "-180" becomes
  // 180, which the check after the loop expects as 1800 tenths. A field of -1 marks the angle,
  // which is checked in the font and not in a parameter field.
  const Case cases[] = {
      {&B::Edit_Hoehe, "1500", "1000", false, P::BarHeight, "1000"},
      {&B::Edit_Hoehe, "007", "7", false, P::BarHeight, "7"},
      {&B::Edit_Breite, "", "", true, P::Module, "2"},
      {&B::Edit_Breite, "3", "3", false, P::Module, "3"},
      {&B::Edit_Breite, "x", "3", false, P::Module, "3"},
      {&B::Edit_Winkel, "-", "-", true, -1, nullptr},
      {&B::Edit_Winkel, "-45", "-45", false, -1, nullptr},
      {&B::Edit_Winkel, "-180", "180", false, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* edit = f->*c.edit;
    edit->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(elementui::FieldColour(edit), c.red ? elementui::kInvalidColour : elementui::kFieldColour);
    if (c.field >= 0) EXPECT_EQ(field(c.field), QString::fromLatin1(c.stored));
    if (c.field == P::BarHeight && field(P::BarHeight) == QLatin1String("1000"))
      EXPECT_GE(d()->GetElementImage(2)->Height, 1000) << "rendered anew";
  }
  // The angle reaches the element's font in tenths.
  EXPECT_EQ(d()->GetElementImage(2)->Font.Escapement, 1800);

  // Digits the user types are stored.
  f->Edit_Eingabe->selectAll();
  QTest::keyClicks(f->Edit_Eingabe, QStringLiteral("123456789012"));
  EXPECT_TRUE(field(P::Digits).startsWith(QStringLiteral("123456789012"))) << field(P::Digits).toStdString();
}

TEST_F(BarcodeFrame, ChangingTheTypeThenCancelRestoresTypeAndDigits) {
  pickBarcode();
  const QString digits = field(P::Digits);
  bool changedInside = false;
  f->ShowModal = [&](TForm_Barcode* w) {
    w->ComboBox_BarcodeTyp->setCurrentIndex(0);
    w->ComboBox_BarcodeTypChange();
    // The new type is already in the element while the window is still open, so Cancel has to put
    // back the old type and digits, not merely drop a choice.
    changedInside = field(P::Type) == QLatin1String("EAN-2") &&
                    f->Label_EingabeWertebereich->text() == QLatin1String("[maximal 2 Zeichen (0..9)]") &&
                    f->Edit_Eingabe->text() == QLatin1String("00");
    return 2;
  };
  f->SpeedButton_BarcodeTyp->click();
  EXPECT_TRUE(changedInside);
  EXPECT_EQ(field(P::Type), QStringLiteral("EAN-13"));
  EXPECT_EQ(field(P::Digits), digits);
  EXPECT_EQ(f->Edit_Eingabe->text(), digits);
  EXPECT_EQ(f->Label_EingabeWertebereich->text(), QStringLiteral("[maximal 12 Zeichen (0..9)]"));
  EXPECT_EQ(f->GroupBox_BarcodeTyp->title(), QStringLiteral("Strichcode (EAN-13)"));

  // OK keeps the new type.
  f->ShowModal = [&](TForm_Barcode* w) {
    // Index 2 is EAN-8, and the return value 1 stands for OK where the 2 above stood for Cancel.
    w->ComboBox_BarcodeTyp->setCurrentIndex(2);
    w->ComboBox_BarcodeTypChange();
    return 1;
  };
  f->SpeedButton_BarcodeTyp->click();
  EXPECT_EQ(field(P::Type), QStringLiteral("EAN-8"));
}

TEST_F(BarcodeFrame, AHeightOrModuleThatIsNoNumberGivesABeepAndNoFrame) {
  for (int index : {int(P::BarHeight), int(P::Module)}) {
    e()->SpeedButton_EinfuegenClick();
    d()->SelectedImage = d()->GetElementImage(2);
    d()->SelectedParameter = d()->GetElementParameter(2);
    // Writes fresh defaults, so the field spoiled in the first round is whole again and only one
    // field is bad in the second.
    Form_Barcode->InitDefaults(*d());
    d()->Deselect();
    QString& par = *d()->GetElementParameter(2);
    ASSERT_EQ(par.size(), 750);
    // The parameter is one string of 15 fields with 50 characters each, so field n starts at n *
    // 50. Padding "8x" to 50 keeps the length at 750 and the other fields in place.
    par.replace(index * 50, 50, QStringLiteral("8x").leftJustified(50, QLatin1Char(' ')));
    recorder.clear();
    pickBarcode();
    EXPECT_TRUE(f->isHidden()) << index;
    EXPECT_EQ(errorBeeps(), 1) << index;
    EXPECT_FALSE(mainWindow(m).SpeedButton_Exportieren()->isEnabled());
  }
}

}  // namespace
