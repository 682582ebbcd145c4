// The barcode window's rendering: default element, turning, storing.
#include <gtest/gtest.h>

#include "editors/BarcodeRenderer.h"
#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"

using editors::TBarcodeRenderer;

namespace {

// Stops at the first pixel of another colour. An image without pixels passes too, so a caller that
// needs a picture checks its size as well.
bool onlyBlackAndWhite(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // Without the alpha byte, which would make opaque black differ from 0.
      const QRgb p = img.pixel(x, y) & 0xFFFFFF;
      if (p != 0 && p != 0xFFFFFF) return false;
    }
  return true;
}

}  // namespace

// Goes the whole way from a mouse press on the label to the stored parameters: the press makes a
// barcode element, the editor link's callback lets the renderer write its defaults into it, and
// they are read back from the element. The renderer's pictures are checked last, as they come from
// the same call.
TEST(BarcodeWindow, DefaultElementIsThirteenZerosAtModuleTwo) {
  TBarcodeRenderer r;
  TFrame_Drucktext f;
  TImage* im = f.GetElementImage(1);
  f.SetRaster(1, 1, 1, 1);
  f.SetMode(20);
  f.SetInsertKind(40);
  // Inserting a barcode element stores the window's default into it.
  TDesignerEditorLink link;
  // The callback refers to the renderer and the frame keeps a pointer to the link, so both have to
  // be there when the mouse press comes.
  link.InitBarcodeDefaults = [&r](TFrame_Drucktext& t) { r.InitDefaults(t); };
  f.EditorLink = &link;
  f.Panel_HintergrundMouseDown(drucktext::mbLeft, 600, 100);
  ASSERT_EQ(im->Tag, 40);
  struct_BARCODE_PARAMETER p;
  ASSERT_EQ(f.GetBarcodeParameter(p), 0);
  // The stored input has 12 digits; the check digit is added only in encoding, which is why
  // GetFullEncoded below gives 13.
  const QStringList expected = {"EAN-13", "0", "80", "2", "2", "1", "000000000000", "2", "4", "2", "0", "0"};
  for (int i = 0; i < struct_BARCODE_PARAMETER::Count; ++i) EXPECT_EQ(p.Fields[i], expected[i]) << i;
  int esc = -1;
  EXPECT_EQ(f.GetElementEscapement(esc), 0);
  EXPECT_EQ(esc, 0);

  // The extra width beside the bars depends on the font, so it is measured here instead of written
  // as a number. The bars themselves take 95 modules * 2 = 190 pixels.
  const int zl = platform::fonts::TextWidth(barcode::TBarcode::CanvasFont(), QStringLiteral("0")) + 1 + 2;
  const QImage& pic = r.Image_Bearbeiten.Picture;
  EXPECT_EQ(pic.size(), QSize(190 + zl, 80));
  EXPECT_EQ(r.Image_Bearbeiten1.Picture, pic);  // angle 0: an exact copy
  EXPECT_TRUE(onlyBlackAndWhite(pic));
  EXPECT_EQ(r.Barcode_EAN13.GetFullEncoded(), QStringLiteral("0000000000000"));
}

TEST(BarcodeWindow, TypesTakeTheirDefaultsAndRefusedDigitsKeepThePreviousOnes) {
  TBarcodeRenderer r;
  struct Case {
    const char* type;
    const char* defaultInput;
    int length, width, modules;
  };
  // The last number is the picture's width in modules: EAN-8 at module width 3 must come out 67 *
  // 3 = 201 pixels wide. EAN-13 has -1 and skips that check, since its width also depends on the
  // font.
  const Case cases[] = {{"EAN-2", "00", 2, 20, 20},
                        {"EAN-5", "00000", 5, 41, 47},
                        {"EAN-8", "0000000", 7, 55, 67},
                        {"EAN-13", "000000000000", 12, 90, -1}};
  for (const Case& c : cases) {
    const QString t = QString::fromLatin1(c.type);
    EXPECT_EQ(r.SetDefaultInput(t), QString::fromLatin1(c.defaultInput)) << c.type;
    int length = 0, width = 0;
    r.InputLimits(t, length, width);
    EXPECT_EQ(length, c.length) << c.type;
    EXPECT_EQ(width, c.width) << c.type;
    r.ApplySettings(t, {QString::fromLatin1(c.defaultInput), 50, 3, 0});
    // The letter makes the input invalid; the digits set just before must still be there, and the
    // rendering below uses them.
    r.ApplySettings(t, {QStringLiteral("12x"), 50, 3, 0});  // refused
    EXPECT_EQ(r.Component(t)->Barcode(), QString::fromLatin1(c.defaultInput)) << c.type;
    r.RenderBarcode(t, 1);
    if (c.modules > 0) EXPECT_EQ(r.Image_Bearbeiten.Picture.width(), c.modules * 3) << c.type;
    EXPECT_EQ(r.Image_Bearbeiten.Picture.height(), 50) << c.type;
  }
  EXPECT_EQ(r.SetDefaultInput(QStringLiteral("")), QString());
  int length = 0, width = 0;
  // A type the renderer does not know gets the same limits as EAN-2.
  r.InputLimits(QStringLiteral("Code39"), length, width);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(width, 20);
  // The loop left an EAN-13 picture behind, so a null picture here shows that an unknown type
  // clears the old one.
  r.RenderBarcode(QStringLiteral("x"), 1);
  EXPECT_TRUE(r.Image_Bearbeiten.Picture.isNull());
}

// The second argument of RenderBarcode is the number of colours of the text. The same grey bars
// are rendered with 3 and then with 1, so the difference can come only from that argument.
TEST(BarcodeWindow, ThreeColourTextsKeepGreyOneColourTextsDoNot) {
  TBarcodeRenderer r;
  const QString t = QStringLiteral("EAN-13");
  r.ApplySettings(t, {QStringLiteral("590123412345"), 60, 1, 0});
  r.RenderBarcode(t, 1);
  EXPECT_TRUE(onlyBlackAndWhite(r.Image_Bearbeiten.Picture));
  // Grey drawn into the picture survives only in three-colour mode.
  r.Barcode_EAN13.SetBarColor(0x00808080);
  r.RenderBarcode(t, 3);
  EXPECT_FALSE(onlyBlackAndWhite(r.Image_Bearbeiten.Picture));
  r.RenderBarcode(t, 1);
  EXPECT_TRUE(onlyBlackAndWhite(r.Image_Bearbeiten.Picture));
}

TEST(BarcodeWindow, TurningByTheElementAngle) {
  QImage src(200, 80, QImage::Format_RGB32);
  src.fill(Qt::white);
  // Two single pixels, off the centre and not mirror images of each other, tell a left turn from a
  // right turn or a flip.
  src.setPixel(10, 10, qRgb(0, 0, 0));    // near the top-left
  src.setPixel(150, 40, qRgb(0, 0, 0));   // right of the middle
  const QImage same = editors::TurnPicture(src, 0);
  EXPECT_EQ(same, src);
  const QImage q = editors::TurnPicture(src, 90);
  ASSERT_EQ(q.size(), QSize(80, 200));
  // Counter-clockwise: the left end goes to the bottom, the top to the left,
  // each pixel exactly where a quarter turn puts it.
  EXPECT_EQ(q.pixel(10, 189) & 0xFFFFFF, 0u);
  // A quarter turn takes (x, y) to (y, 199 - x) in a picture 200 wide: (10, 10) lands on (10, 189)
  // and (150, 40) on (40, 49).
  EXPECT_EQ(q.pixel(40, 49) & 0xFFFFFF, 0u);
  int black = 0;
  for (int y = 0; y < q.height(); ++y)
    for (int x = 0; x < q.width(); ++x) black += (q.pixel(x, y) & 0xFFFFFF) == 0;
  // Exactly the two pixels set above: none lost, doubled or smeared by the turning.
  EXPECT_EQ(black, 2);
  // 181 - 360 = -179. Only the sizes are compared. An angle of 600 is refused with a null image.
  const QImage h = editors::TurnPicture(src, 181);  // taken as -179
  EXPECT_EQ(h.size(), editors::TurnPicture(src, -179).size());
  EXPECT_TRUE(editors::TurnPicture(src, 600).isNull());

  TBarcodeRenderer r;
  // The settings are digits, bar height, module width and angle. The angle acts only in
  // RotateImage, which needs the picture that RenderBarcode has made.
  r.ApplySettings(QStringLiteral("EAN-8"), {QStringLiteral("1234567"), 40, 2, 90});
  r.RenderBarcode(QStringLiteral("EAN-8"), 1);
  r.RotateImage(QStringLiteral("EAN-8"));
  // Unturned, the picture is 67 modules * 2 = 134 wide and 40 high; the quarter turn swaps the
  // two.
  EXPECT_EQ(r.Image_Bearbeiten1.Picture.size(), QSize(40, 134));
}
