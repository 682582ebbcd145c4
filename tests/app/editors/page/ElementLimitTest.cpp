// The largest inputs of every element frame, taken through OK: what the
// frames make, the print-text reader takes back; what would make an element
// picture larger than a file may hold is refused at the field (red) and never
// reaches the element or the file.
#include "app/editors/page/EditorPageFixture.h"
#include "app/editors/FrameFields.h"
#include "app/editors/UnitBearbeitenBarcode.h"
#include "app/editors/UnitBearbeitenBild.h"
#include "app/editors/UnitBearbeitenDatum.h"
#include "app/editors/UnitBearbeitenText.h"
#include "editors/Unitbarcode.h"
#include "model/DateEngine.h"
#include "model/DrucktextFile.h"

#include <QCheckBox>
#include <QComboBox>

#include <functional>

#include <gtest/gtest.h>

namespace {

class ElementLimit : public editorpage::EditorPageTest {
 public:
  // Element 2 of the edited text becomes what `make` sets into it.
  void makeElement(const std::function<void(TFrame_Drucktext&)>& make) {
    d()->Deselect();
    d()->SelectedImage = d()->GetElementImage(2);
    d()->SelectedParameter = d()->GetElementParameter(2);
    make(*d());
    d()->Deselect();
  }
  // Picks element 2 on the Bearbeiten page, which shows its frame.
  void pick() {
    e()->SpeedButton_BearbeitenClick();
    d()->_ObjektXXMouseDown(d()->GetElementImage(2), drucktext::mbLeft, 1, 1);
    e()->ElementMouseDown(drucktext::mbLeft);
  }
  QSize elementSize() const { return {d()->GetElementImage(2)->Width, d()->GetElementImage(2)->Height}; }

  static QImage picture(int w, int h) {
    QImage p(w, h, QImage::Format_RGB32);
    p.fill(Qt::black);
    return p;
  }
  static struct_DATUM_PARAMETER date() { return dates::NewDateElementParameter(); }
};

TEST_F(ElementLimit, EveryFrameAtItsExtremesWritesWhatReadsBack) {
  using Make = std::function<void(TFrame_Drucktext&)>;
  // Types the input into the frame; returns the field that refuses it.
  using Input = std::function<QWidget*(TFrame_Bearbeiten&)>;
  const auto textField = [](QLineEdit* TFrame_BearbeitenText::*field, QString value) -> Input {
    return [field, value](TFrame_Bearbeiten& e) -> QWidget* {
      QLineEdit* edit = e.Frame_BearbeitenText->*field;
      edit->setText(value);
      return edit;
    };
  };
  const auto text = [](QString t, int size) -> Make {
    return [t, size](TFrame_Drucktext& d) { d.SetTextElement(t, 0, -1, size); };
  };
  struct Case {
    const char* what;
    Make make;
    Input input;
    bool refused;
  };
  const Case cases[] = {
      {"ABC at size 1000", text(QStringLiteral("ABC"), 24),
       textField(&TFrame_BearbeitenText::Edit_TextHoehe, QStringLiteral("1000")), true},
      {"260 W at 72 pt", text(QStringLiteral("W"), 72),
       textField(&TFrame_BearbeitenText::Edit_BearbeitenText, QString(260, QLatin1Char('W'))), true},
      {"999 characters at 24 pt", text(QStringLiteral("x"), 24),
       textField(&TFrame_BearbeitenText::Edit_BearbeitenText, QString(999, QLatin1Char('W'))), true},
      {"width 1000", text(QStringLiteral("ABC"), 24),
       textField(&TFrame_BearbeitenText::Edit_TextWeite, QStringLiteral("1000")), true},
      {"a text at 72 pt turned by 45 degrees", text(QStringLiteral("[Text Objekt]"), 72),
       textField(&TFrame_BearbeitenText::Edit_TextWinkel, QStringLiteral("45")), false},
      {"a date at size 1000", [](TFrame_Drucktext& d) { d.SetDateElement(-1, 12, date()); },
       [](TFrame_Bearbeiten& e) -> QWidget* {
         e.Frame_BearbeitenDatum->Edit_DatumHoehe->setText(QStringLiteral("1000"));
         return e.Frame_BearbeitenDatum->Edit_DatumHoehe;
       },
       true},
      {"a date at size 100", [](TFrame_Drucktext& d) { d.SetDateElement(-1, 12, date()); },
       [](TFrame_Bearbeiten& e) -> QWidget* {
         e.Frame_BearbeitenDatum->Edit_DatumHoehe->setText(QStringLiteral("100"));
         return e.Frame_BearbeitenDatum->Edit_DatumHoehe;
       },
       false},
      {"a 1300 x 1300 picture turned by 45 degrees",
       [](TFrame_Drucktext& d) { d.SetBitmapElement(picture(1300, 1300), 0); },
       [](TFrame_Bearbeiten& e) -> QWidget* {
         e.Frame_BearbeitenBild->Edit_GrafikWinkel->setText(QStringLiteral("45"));
         return e.Frame_BearbeitenBild->Edit_GrafikWinkel;
       },
       true},
      {"a picture scaled to 1200 x 1200 and turned by 45 degrees",
       [](TFrame_Drucktext& d) { d.SetBitmapElement(picture(300, 300), 0); },
       [](TFrame_Bearbeiten& e) -> QWidget* {
         TFrame_BearbeitenBild* f = e.Frame_BearbeitenBild;
         f->Edit_Hoehe->setText(QStringLiteral("1200"));
         f->Edit_GrafikWinkel->setText(QStringLiteral("45"));
         return f->Edit_GrafikWinkel;
       },
       false},
      {"the tallest, widest barcode turned by 45 degrees", [](TFrame_Drucktext& d) { Form_Barcode->InitDefaults(d); },
       [](TFrame_Bearbeiten& e) -> QWidget* {
         TFrame_BearbeitenBarcode* f = e.Frame_BearbeitenBarcode;
         f->Edit_Hoehe->setText(QStringLiteral("1000"));
         f->Edit_Breite->setText(QStringLiteral("10"));
         f->Edit_Winkel->setText(QStringLiteral("45"));
         return nullptr;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    labelledGroup(0);
    open(0);
    makeElement(c.make);
    pick();
    const QSize before = elementSize();
    QWidget* field = c.input(*e());
    const QSize shown = elementSize();
    EXPECT_TRUE(drucktext::ElementPictureFits(shown.width(), shown.height()))
        << shown.width() << " x " << shown.height();
    if (c.refused) {
      EXPECT_TRUE(framefields::IsRed(field));
      EXPECT_EQ(shown, before);
    } else if (field) {
      EXPECT_FALSE(framefields::IsRed(field));
      EXPECT_NE(shown, before);
    }
    // A turned picture may leave the print area's columns untouched; the
    // text is written all the same.
    e()->ForceSave = 1;
    e()->SpeedButton_OKClick(e());
    ASSERT_TRUE(e()->isHidden());
    EXPECT_TRUE(saveMarked());

    TFrame_Drucktext back;
    ASSERT_EQ(back.LoadFromFile(g->GetPrintTextPath(0)), 0);
    ASSERT_TRUE(back.GetElementImage(2)->Visible);
    EXPECT_EQ(QSize(back.GetElementImage(2)->Width, back.GetElementImage(2)->Height), shown);
  }
}

// A refused size leaves the frame where the element is: the next change
// (here the angle) starts from the element's size, not the refused one.
TEST_F(ElementLimit, AfterARefusedSizeTheNextChangeStartsFromTheElement) {
  labelledGroup(0);
  open(0);
  makeElement([](TFrame_Drucktext& d) { d.SetTextElement(QStringLiteral("ABC"), 0, -1, 24); });
  pick();
  TFrame_BearbeitenText* f = e()->Frame_BearbeitenText;
  const int width = f->UpDown_TextWeite->Position();
  f->Edit_TextHoehe->setText(QStringLiteral("1000"));
  ASSERT_TRUE(framefields::IsRed(f->Edit_TextHoehe));
  EXPECT_EQ(f->UpDown_TextHoehe->Position(), 24);
  EXPECT_EQ(f->Edit_TextWeite->text(), QString::number(width));
  f->Edit_TextWinkel->setText(QStringLiteral("90"));
  EXPECT_EQ(d()->GetElementImage(2)->Font.Size, 24);
  EXPECT_EQ(d()->GetElementImage(2)->Font.Escapement, 900);

  // A text the element refused stays in its red field; a shorter one is taken.
  f->Edit_BearbeitenText->setText(QString(999, QLatin1Char('W')));
  EXPECT_TRUE(framefields::IsRed(f->Edit_BearbeitenText));
  EXPECT_EQ(*d()->GetElementParameter(2), QStringLiteral("ABC"));
  f->Edit_BearbeitenText->setText(QStringLiteral("ABCD"));
  EXPECT_FALSE(framefields::IsRed(f->Edit_BearbeitenText));
  EXPECT_EQ(*d()->GetElementParameter(2), QStringLiteral("ABCD"));
}

}  // namespace
