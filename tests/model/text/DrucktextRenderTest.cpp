// Pixels of a print text: text elements, rotation, the missing-font mark,
// composition upright and turned, the static image and the designer canvas.
#include <gtest/gtest.h>

#include <QSet>

#include "TextFixtures.h"
#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"

using namespace textfixtures;
using drucktext::TextLayout;

namespace {

QSet<QRgb> colours(const QImage& img) {
  QSet<QRgb> s;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) s.insert(img.pixel(x, y) & 0xFFFFFFu);
  return s;
}

TEST(DrucktextRender, RotatedSizeAndStartPoint) {
  // Upright extent 100 x 30. The short pi leaves cos slightly positive at
  // 90 degrees; the truncation absorbs it.
  struct Case {
    int a;
    TextLayout expect;
  } cases[] = {
      {0, {100, 30, 0, 0}},   {900, {30, 100, 0, 99}},  {-900, {30, 100, 29, 0}},
      {1800, {100, 30, 99, 30}}, {450, {91, 91, 0, 70}}, {-1800, {100, 30, 100, 29}},
  };
  for (const Case& c : cases) {
    const TextLayout l = drucktext::ComputeTextLayout(100, 30, c.a);
    EXPECT_EQ(l, c.expect) << "escapement " << c.a << ": " << l.W << "x" << l.H << " at " << l.X << "," << l.Y;
  }
}

TEST(DrucktextRender, TextElementPicture) {
  TFrame_Drucktext f;
  const QString text = QStringLiteral("Eier 0815");
  const QSize ext = platform::fonts::TextExtent(platform::fonts::MakeFont("Arial", 20), text);
  const TImage upright = *putText(f, 1, text, 0, 0, 20, 0);
  EXPECT_EQ(QSize(upright.Width, upright.Height), ext);
  EXPECT_EQ(upright.Picture.size(), ext);
  EXPECT_EQ(colours(upright.Picture), (QSet<QRgb>{0xFFFFFF, 0x000000}));
  const int ink = countNonWhite(upright.Picture);
  ASSERT_GT(ink, 100);
  // Turned by any of the table's angles the whole text stays inside its
  // picture: hinting may move a few pixels, a clipped glyph moves many.
  for (int a : {900, -900, 1800, 450}) {
    const TImage& im = *putText(f, 2, text, 0, 0, 20, a);
    const TextLayout l = drucktext::ComputeTextLayout(ext.width(), ext.height(), a);
    EXPECT_EQ(QSize(im.Width, im.Height), QSize(l.W, l.H)) << a;
    EXPECT_NEAR(countNonWhite(im.Picture), ink, ink / 8) << a;
    EXPECT_EQ(im.Left, 0);
  }
  // The escapement turns the glyphs: at 900 the text runs upwards, so the
  // picture is tall and its ink spans most of the height.
  const TImage& up = *putText(f, 3, text, 0, 0, 20, 900);
  int top = up.Height, bottom = -1;
  for (int y = 0; y < up.Height; ++y)
    for (int x = 0; x < up.Width; ++x)
      if ((up.Picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_GT(bottom - top, up.Height * 3 / 4);
}

TEST(DrucktextRender, MissingFontShowsYellowButNeverPrints) {
  TFrame_Drucktext f;
  putText(f, 1, "Fehlt", 0, 0, 20, 0, "No Such Font 4711");
  putText(f, 2, "Fehlt auch", 0, 40, 20, 0, "arial");  // names compare case-sensitively
  putText(f, 3, "Da", 200, 0, 20, 0, "Arial");
  f.Update();
  EXPECT_EQ(f.MissingFontCount, 2);
  f.Update();
  EXPECT_EQ(f.MissingFontCount, 2);  // counts the last update, not a total
  const QImage& pic = f.GetElementImage(1)->Picture;
  EXPECT_EQ(pic.pixel(0, 0) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(colours(pic), (QSet<QRgb>{0xFFFF00, 0x000000}));
  EXPECT_EQ(f.GetElementImage(3)->Picture.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  const QImage composed = f.RenderToImage(0);
  EXPECT_EQ(colours(composed), (QSet<QRgb>{0xFFFFFF, 0x000000}));
  // Only glyph pixels arrive: as many as the element holds black.
  const QImage one = [] {
    TFrame_Drucktext g;
    putText(g, 1, "Fehlt", 0, 0, 20, 0, "No Such Font 4711");
    return g.RenderToImage(0);
  }();
  int black = 0;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) black += (pic.pixel(x, y) & 0xFFFFFF) == 0;
  EXPECT_EQ(countNonWhite(one), black);
}

TEST(DrucktextRender, ColourModeDecidesTheInk) {
  for (int mode : {1, 3}) {
    TFrame_Drucktext f;
    f.SetPrintHeight(1800, mode == 3 ? 100 : 104, mode);
    selectSlot(f, 1);
    f.GetElementImage(1)->Font.Color = 0x000000FF;  // red
    f.SetTextElement("Rot", 0, -1, 30);
    f.Deselect();
    const QImage img = f.RenderToImage(0);
    EXPECT_EQ(img.size(), QSize(480, mode == 3 ? 100 : 104));
    const QRgb ink = mode == 3 ? 0xFF0000 : 0x000000;
    EXPECT_EQ(colours(img), (QSet<QRgb>{0xFFFFFF, ink})) << mode;
  }
}

TEST(DrucktextRender, CompositionClipsAndTurns) {
  TFrame_Drucktext f;  // PW 480, H 104
  QImage block(5, 2, QImage::Format_RGB32);
  block.fill(Qt::black);
  putBitmap(f, 1, block, -3, 0);
  QImage dot(1, 1, QImage::Format_RGB32);
  dot.fill(Qt::black);
  putBitmap(f, 2, dot, 0, 50);
  QImage out = f.RenderToImage(0);
  EXPECT_EQ(countNonWhite(out), 2 * 2 + 1);
  EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(out.pixel(1, 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(out.pixel(2, 0) & 0xFFFFFF, 0xFFFFFFu);

  TFrame_Drucktext g;
  putBitmap(g, 1, dot, 0, 0);
  putBitmap(g, 2, dot, 479, 103);
  putBitmap(g, 3, dot, 480, 0);  // right of the print width: dropped upright, lands at -1 turned
  out = g.RenderToImage(1);
  EXPECT_EQ(out.pixel(479, 103) & 0xFFFFFF, 0u);
  EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(countNonWhite(out), 2);
}

TEST(DrucktextRender, StaticImageLeavesDatesOut) {
  TFrame_Drucktext f;
  selectSlot(f, 4);
  f.SetDateElement(-1, 20, dates::NewDateElementParameter());
  f.Deselect();
  TImage st;
  f.RenderStaticImage(st, 0);
  EXPECT_EQ(st.Picture.size(), QSize(1800, 104));
  EXPECT_EQ(QSize(st.Width, st.Height), QSize(480, 104));
  EXPECT_EQ(countNonWhite(st.Picture), 0);
  EXPECT_GT(countNonWhite(f.RenderToImage(0)), 50);

  // Turned static pixels mirror within the print width, not the 1800 picture.
  QImage dot(1, 1, QImage::Format_RGB32);
  dot.fill(Qt::black);
  putBitmap(f, 1, dot, 0, 0);
  f.RenderStaticImage(st, 1);
  EXPECT_EQ(countNonWhite(st.Picture), 1);
  EXPECT_EQ(st.Picture.pixel(479, 103) & 0xFFFFFF, 0u);
}

QList<QPoint> guidePixels(TFrame_Drucktext& f) {
  f.PrepareCanvas();
  QList<QPoint> out;
  const QImage& p = f.Image_Raster.Picture;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      if ((p.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) out.append({x, y});
  return out;
}

TEST(DrucktextRender, DotRaster) {
  TFrame_Drucktext f;
  EXPECT_TRUE(guidePixels(f).isEmpty());
  f.SetRaster(12, 12, 12, 12);
  const QList<QPoint> dots = guidePixels(f);
  EXPECT_EQ(dots.size(), 40 * 9);  // x 0..468, y 0..96
  for (const QPoint& p : dots) {
    EXPECT_EQ(p.x() % 12, 0);
    EXPECT_EQ(p.y() % 12, 0);
    EXPECT_LT(p.x(), 480);
  }
  EXPECT_EQ(f.Image_Raster.Picture.pixel(12, 12) & 0xFFFFFF, 0xC0C0C0u);
  f.SetRaster(1, 1, 1, 12);  // both spacings must exceed 1
  EXPECT_TRUE(guidePixels(f).isEmpty());
}

TEST(DrucktextRender, CanvasPicturesWaitUntilPrepared) {
  // A frame that is never shown (a working frame, the download's) keeps no
  // canvas-sized pictures; its layout is current all the same.
  TFrame_Drucktext f;
  f.SetCrosshairVisible(1, 1);
  f.SetRaster(12, 12, 12, 12);
  for (const TImage* im : {&f.Image_Raster, &f.Image_Abdeckung, &f.Image_Schutz})
    EXPECT_TRUE(im->Picture.isNull()) << im->Name.toStdString();
  EXPECT_EQ(f.Image_Raster.Width, 1800);
  EXPECT_EQ(f.Height, 104 + 8);
  f.PrepareCanvas();
  for (const TImage* im : {&f.Image_Raster, &f.Image_Abdeckung, &f.Image_Schutz})
    EXPECT_EQ(im->Picture.size(), QSize(1800, 104)) << im->Name.toStdString();
  EXPECT_EQ(f.Image_Raster.Picture.pixel(12, 12) & 0xFFFFFF, 0xC0C0C0u);
  // An update after it draws again on the next preparation, at the new height.
  f.SetPrintHeight(1800, 100, 3);
  f.SetRaster(1, 1, 1, 1);
  f.SetCrosshairVisible(0, 0);
  EXPECT_EQ(f.Image_Raster.Picture.pixel(12, 12) & 0xFFFFFF, 0xC0C0C0u) << "kept until prepared";
  f.PrepareCanvas();
  EXPECT_EQ(f.Image_Raster.Picture.size(), QSize(1800, 100));
  EXPECT_EQ(f.Image_Raster.Picture.pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(DrucktextRender, GuidesAndRulers) {
  const QList<drucktext::RulerLabel> labels = drucktext::RulerLabels(480);
  ASSERT_EQ(labels.size(), 40);
  EXPECT_EQ(labels[0], (drucktext::RulerLabel{"0cm", 2, 2, 7}));
  for (int d = 1; d <= 9; ++d) EXPECT_EQ(labels[d], (drucktext::RulerLabel{QString::number(d) + " ", 2 + 12 * d, 0, 5}));
  EXPECT_EQ(labels[10], (drucktext::RulerLabel{"1cm", 122, 2, 7}));
  EXPECT_EQ(labels[20], (drucktext::RulerLabel{"2cm", 242, 2, 7}));
  EXPECT_EQ(labels[30], (drucktext::RulerLabel{"3cm", 362, 2, 7}));

  TFrame_Drucktext f;
  f.SetCrosshairVisible(1, 1);
  f.PrepareCanvas();
  const QImage& p = f.Image_Raster.Picture;
  const auto on = [&p](int x, int y) { return (p.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; };
  for (int y = 0; y < 104; ++y) {
    EXPECT_TRUE(on(160, y)) << y;
    EXPECT_TRUE(on(320, y)) << y;
  }
  EXPECT_TRUE(on(479, 52));
  EXPECT_FALSE(on(480, 52));
  EXPECT_FALSE(on(600, 52));
  EXPECT_TRUE(on(120, 9));   // centimetre tick
  EXPECT_TRUE(on(60, 5));   // millimetre tick
  EXPECT_FALSE(on(60, 7));  // dotted below the tick: odd rows stay white
  EXPECT_TRUE(on(60, 8));
  // The labels put ink right of each tick, nothing lands beyond the print width.
  int labelInk = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 123; x < 131; ++x) labelInk += on(x, y);
  EXPECT_GT(labelInk, 3);
  for (const QPoint& q : guidePixels(f)) EXPECT_LT(q.x(), 480 + 12);
  f.SetCrosshairVisible(0, 0);
  EXPECT_TRUE(guidePixels(f).isEmpty());
}

}  // namespace
