/*
 * Turns barcode settings into a picture and stores both in a print text's element. The settings go
 * into the component of the type, RenderBarcode draws that component on the first surface,
 * RotateImage turns the result onto the second, and StoreToElement reads the second surface and
 * the component. The steps pass their results on through these members, so they must run in that
 * order and for the same type. The angle travels in the component's Tag.
 */
#include "editors/BarcodeRenderer.h"

#include "editors/ImageTurn.h"

#include <cmath>

namespace editors {

namespace {
// The renderer lent through SetShared, not owned here. Its lender must replace it or set null
// before destroying it.
TBarcodeRenderer* gShared = nullptr;

void blankSurface(TImage& im) {
  im.Width = 100;
  im.Height = 50;
  im.SetPictureSize(100, 50);
  im.Picture.fill(Qt::white);
  im.Transparent = false;
  im.TransparentColor = drucktext::clWhite;
}
}  // namespace

TBarcodeRenderer::TBarcodeRenderer() {
  blankSurface(Image_Bearbeiten);
  blankSurface(Image_Bearbeiten1);
  DigitsFont.Name = QStringLiteral("Arial");
  DigitsFont.Size = 8;
  // All four components draw on this object's own Image_Bearbeiten, so drawing one type replaces
  // the picture of another.
  for (barcode::TBarcode_UPC* c : {static_cast<barcode::TBarcode_UPC*>(&Barcode_EAN2),
                                   static_cast<barcode::TBarcode_UPC*>(&Barcode_EAN5),
                                   static_cast<barcode::TBarcode_UPC*>(&Barcode_EAN8),
                                   static_cast<barcode::TBarcode_UPC*>(&Barcode_EAN13)}) {
    c->SetImage(&Image_Bearbeiten);
    c->SetBarcodeWidth(-1);
    c->SetDisplayText(barcode::dtFullEncoded);
    c->SetTextPosition(barcode::tpBottomOut);
    c->SetTextAlignment(barcode::taCustom);
    c->SetTextFont(DigitsFont);
    c->SetRatio(2.0);
  }
  Barcode_EAN13.SetBarcode(QStringLiteral("0"));
}

// A lent renderer comes first; the fallback is created only when first needed and then lives until
// the program ends. Ask again for each use, since a kept reference does not follow a later
// SetShared.
TBarcodeRenderer& TBarcodeRenderer::Shared() {
  if (gShared) return *gShared;
  static TBarcodeRenderer own;
  return own;
}

void TBarcodeRenderer::SetShared(TBarcodeRenderer* renderer) { gShared = renderer; }

int TBarcodeRenderer::TypeIndex(const QString& t) {
  if (t == QLatin1String("EAN-2")) return 0;
  if (t == QLatin1String("EAN-5")) return 1;
  if (t == QLatin1String("EAN-8")) return 2;
  if (t == QLatin1String("EAN-13")) return 3;
  return -1;
}

// The null for an unknown name is what the other methods test before they use a component.
barcode::TBarcode_UPC* TBarcodeRenderer::Component(const QString& t) {
  switch (TypeIndex(t)) {
    case 0: return &Barcode_EAN2;
    case 1: return &Barcode_EAN5;
    case 2: return &Barcode_EAN8;
    case 3: return &Barcode_EAN13;
    default: return nullptr;
  }
}

void TBarcodeRenderer::InitDefaults(TFrame_Drucktext& target) {
  barcode::TBarcode_EAN13& c = Barcode_EAN13;
  c.SetAutoCheckDigit(true);
  // Twelve digits, because the thirteenth is the check digit, which is 0 for all zeros.
  c.SetBarcode(QStringLiteral("000000000000"));
  c.SetBarcodeHeight(80);
  c.SetBarcodeWidth(-1);
  c.SetBarColor(drucktext::clBlack);
  c.SetDisplayText(barcode::dtFullEncoded);
  c.SetLeftMargin(0);
  c.SetModule(2);
  c.SetOrientation(barcode::boLeftRight);
  c.SetRatio(2.0);
  c.SetRightQuietZoneSpacing(1);
  c.SetShowQuietZoneMark(false);
  c.SetSpaceColor(drucktext::clWhite);
  c.Tag = 0;
  c.SetTextAlignment(barcode::taCustom);
  TElementFont f;
  f.Charset = 1;
  f.Color = drucktext::clBlack;
  f.Name = QStringLiteral("Arial");
  f.Pitch = 0;
  f.Size = 8;
  f.Style = 0;
  // This font goes to the component only; StoreToElement gives the element a copy of DigitsFont.
  c.SetTextFont(f);
  c.SetTextHSpacing(0);
  c.SetTextPosition(barcode::tpBottomIn);
  c.SetTextVSpacing(0);
  c.SetTopMargin(0);
  const QString t = QStringLiteral("EAN-13");
  // Each call needs the one before it: the turn reads the drawn surface, and the store reads the
  // turned one.
  RenderBarcode(t, target.ColourMode);
  RotateImage(t);
  StoreToElement(t, target);
}

void TBarcodeRenderer::ApplySettings(const QString& t, const BarcodeInputs& in) {
  barcode::TBarcode_UPC* c = Component(t);
  if (!c) return;
  // Only these two types get an automatic check digit; for the two add-on types StoreToElement
  // writes "0" in its place.
  if (c == &Barcode_EAN8 || c == &Barcode_EAN13) c->SetAutoCheckDigit(true);
  c->SetBarcode(in.Input);
  c->SetBarcodeHeight(in.Height);
  c->SetBarcodeWidth(-1);
  c->SetBarColor(drucktext::clBlack);
  c->SetDisplayText(barcode::dtFullEncoded);
  c->SetLeftMargin(0);
  c->SetModule(in.Module);
  c->SetOrientation(barcode::boLeftRight);
  c->SetRatio(2.0);
  c->SetRightQuietZoneSpacing(1);
  c->SetShowQuietZoneMark(false);
  c->SetSpaceColor(drucktext::clWhite);
  // Whole degrees, read later by RotateImage for the turn and by StoreToElement for the
  // escapement.
  c->Tag = in.Angle;
  c->SetTextAlignment(barcode::taCustom);
  c->SetTextFont(DigitsFont);
  c->SetTextHSpacing(0);
  c->SetTextPosition(barcode::tpBottomIn);
  c->SetTextVSpacing(0);
  c->SetTopMargin(0);
}

QString TBarcodeRenderer::SetDefaultInput(const QString& t) {
  barcode::TBarcode_UPC* c = Component(t);
  if (!c) return QString();
  int length = 0, width = 0;
  // The number of zeros follows the check digit setting: EAN-8 gets 7 when the component adds the
  // digit itself, else 8.
  InputLimits(t, length, width);
  const QString input(length, QLatin1Char('0'));
  c->SetBarcode(input);
  return input;
}

void TBarcodeRenderer::InputLimits(const QString& t, int& maxLength, int& width) {
  // When the component adds the check digit, one digit less is typed and the field is 7 pixels
  // narrower: EAN-13 takes 12 digits in 90 pixels instead of 13 in 97. EAN-2 has no case of its
  // own and shares the default with unknown names.
  const bool check = Component(t) ? Component(t)->AutoCheckDigit() : true;
  switch (TypeIndex(t)) {
    case 1: maxLength = 5; width = 41; break;
    case 2: maxLength = check ? 7 : 8; width = check ? 55 : 62; break;
    case 3: maxLength = check ? 12 : 13; width = check ? 90 : 97; break;
    default: maxLength = 2; width = 20; break;
  }
}

void TBarcodeRenderer::RenderBarcode(const QString& t, int colourMode) {
  // Emptied before the name is looked up, so an unknown name leaves the surface without a picture.
  Image_Bearbeiten.Picture = QImage();
  barcode::TBarcode_UPC* c = Component(t);
  if (!c) return;
  // The surface takes the symbol's size before drawing, so the type, digits, height and module
  // must already be set.
  const int w = c->DefaultDisplayWidth();
  const int h = c->BarcodeHeight();
  Image_Bearbeiten.Width = w;
  Image_Bearbeiten.Height = h;
  Image_Bearbeiten.SetPictureSize(w, h);
  c->Clear();
  c->Draw();
  Image_Bearbeiten.TransparentColor = drucktext::clWhite;
  if (colourMode == 3) return;
  QImage& pic = Image_Bearbeiten.Picture;
  // The mask ignores alpha and compares the colour alone: 0xFEFEFE turns black, 0xFFFFFF stays.
  // This leaves no grey or coloured pixels in the picture.
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x)
      if ((pic.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) pic.setPixel(x, y, qRgb(0, 0, 0));
}

void TBarcodeRenderer::RotateImage(const QString& t) {
  barcode::TBarcode_UPC* c = Component(t);
  if (!c) return;
  // The folded angle only decides whether to turn; TurnPicture gets the Tag as it is. A Tag of 270
  // folds to -90 and is turned, while 600 folds to 240 and leaves Image_Bearbeiten1 with its
  // earlier picture.
  int a = c->Tag;
  if (a > 180) a -= 360;
  else if (a < -180) a += 360;
  if (a < -180 || a > 180) return;  // beyond one turn: left as it was
  const QImage turned = TurnPicture(Image_Bearbeiten.Picture, c->Tag);
  Image_Bearbeiten1.Picture = turned;
  Image_Bearbeiten1.Width = turned.width();
  Image_Bearbeiten1.Height = turned.height();
}

// Takes whatever picture the second surface holds, so RotateImage must have run for this type
// first.
void TBarcodeRenderer::StoreToElement(const QString& t, TFrame_Drucktext& target) {
  barcode::TBarcode_UPC* c = Component(t);
  if (!c) return;
  const bool addOn = c == &Barcode_EAN2 || c == &Barcode_EAN5;
  // Tenths of a degree, the unit of a font's escapement: 90 degrees become 900.
  const int escapement = c->Tag * 10;
  // The parameters go out as text, enumerations as their numbers, and a ratio of 2.0 as "2".
  target.SetBarcodeElement(Image_Bearbeiten1.Picture, escapement, t, QString::number(int(c->Orientation())),
                           QString::number(c->BarcodeHeight()), QString::number(c->Module()),
                           QString::number(c->Ratio(), 'g'),
                           addOn ? QStringLiteral("0") : (c->AutoCheckDigit() ? QStringLiteral("1") : QStringLiteral("0")),
                           c->Barcode(), QString::number(int(c->DisplayText())),
                           QString::number(int(c->TextAlignment())), QString::number(int(c->TextPosition())),
                           QString::number(c->TextVSpacing()), QString::number(c->TextHSpacing()));
  // A copy takes the angle, so the shared DigitsFont stays unturned for the next element.
  TElementFont f = DigitsFont;
  f.Escapement = escapement;
  f.Orientation = escapement;
  target.SetElementFont(f);
}

}  // namespace editors
