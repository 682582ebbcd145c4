// How the pixels of a print text come about: element pictures, composition
// and the designer canvas behind the elements.
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "model/DrucktextFile.h"
#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"

namespace drucktext {

// A TColor keeps red in its lowest byte and blue in its third, the reverse of a QRgb: 0x0000FF
// becomes qRgb(255, 0, 0). qRgb makes the result opaque.
QRgb ToRgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The inverse of ToRgb. The alpha byte is dropped, so colours that differ only in alpha give the
// same TColor.
TColor FromRgb(QRgb rgb) {
  return static_cast<TColor>(qRed(rgb)) | (static_cast<TColor>(qGreen(rgb)) << 8) |
         (static_cast<TColor>(qBlue(rgb)) << 16);
}

// Finds the box around a w by h text cell turned by a tenths of a degree, and in X and Y the point
// of that box where the cell's top-left corner lands. For w = 100, h = 20 and a = 900 the box is
// 20 by 100 and the corner is at (0, 99): w * s is just under 100 and is cut, while the height
// gains a little from h * c and stays 100.
TextLayout ComputeTextLayout(int w, int h, int a) {
  // The angle keeps the short value of pi that print texts were always laid
  // out with; the truncations below depend on it.
  // Wide: the escapement comes from files and may be any int.
  std::int64_t t;
  // Folds the angle into 0..900 within its quarter turn, so that sine and cosine are not negative
  // for escapements from -1800 to 1800: both 1350 and -1350 give 450. Anything beyond that range
  // also ends in the last branch, where sizes can turn negative.
  if (a >= 0 && a <= 900) t = a;
  else if (a >= 901 && a <= 1800) t = std::int64_t(a) - 900;
  else if (a >= -900 && a <= -1) t = -std::int64_t(a);
  else t = -(std::int64_t(a) + 900);
  const double th = double(t) * 0.1 * 3.141 / 180.0;
  const double s = std::sin(th), c = std::cos(th);
  TextLayout l;
  // Sizes stay within w + h, whatever the angle.
  auto tr = [](double v) { return static_cast<int>(v); };
  // Up to a quarter turn counter-clockwise the start corner stays on the left edge and moves down
  // by w * s as the text climbs.
  if (a >= 0 && a <= 900) {
    l.W = tr(h * s + w * c), l.H = tr(h * c + w * s), l.X = 0, l.Y = tr(w * s);
  } else if (a >= 901 && a <= 1800) {
    // Past a quarter turn the text runs to the left, so the start corner moves to the lower right.
    // At 1800 with a 100 by 20 cell it is (99, 20) in a box of 100 by 20.
    l.W = tr(w * s + h * c), l.H = tr(w * c + h * s), l.X = tr(w * s), l.Y = tr(w * c + h * s);
  } else if (a >= -900 && a <= -1) {
    // Turned clockwise, the text falls away from the top edge, and its start corner moves right by
    // h * s.
    l.W = tr(h * s + w * c), l.H = tr(h * c + w * s), l.X = tr(h * s), l.Y = 0;
  } else {
    l.W = tr(h * c + w * s), l.H = tr(h * s + w * c), l.X = tr(h * c + w * s), l.Y = tr(h * s);
  }
  return l;
}

// Only pure white stays white; even 0xFEFEFE turns black. A second run changes nothing, which
// matters because RedrawElement applies this to the stored picture on every update.
void ReduceToMonochrome(QImage& picture) {
  if (picture.isNull()) return;
  // The loop below reads each pixel as a 32-bit QRgb, so any other format has to be converted
  // first.
  if (picture.format() != QImage::Format_RGB32) picture = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  for (int y = 0; y < picture.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) line[x] = (line[x] & 0xFFFFFFu) == 0xFFFFFFu ? white : black;
  }
}

// Clamps each side on its own, then, if the area is still too large, keeps the width and cuts the
// height to what the pixel limit leaves. A width of 0 gives a height of 0 and avoids the division.
QSize ClipToElementLimit(int width, int height) {
  int w = std::clamp(width, 0, kMaxPictureSide), h = std::clamp(height, 0, kMaxPictureSide);
  if (!ElementPictureFits(w, h)) h = w > 0 ? kMaxPicturePixels / w : 0;
  return QSize(w, h);
}

// One label every 12 pixels, which is one millimetre. Multiples of 120 get the larger centimetre
// label, the others the last digit of their millimetre: p = 36 gives "3 " at x = 38, p = 132 gives
// "1 ", p = 120 gives "1cm" at x = 122.
QList<RulerLabel> RulerLabels(int printWidth) {
  QList<RulerLabel> out;
  for (int p = 0; p < printWidth; p += 12) {
    if (p % 120 != 0) out.append({QString::number((p / 12) % 10) + QLatin1Char(' '), p + 2, 0, 5});
    else out.append({QString::number(p / 120) + QStringLiteral("cm"), p + 2, 2, 7});
  }
  return out;
}

}  // namespace drucktext

// The escapement is not part of the QFont. RenderTextElement turns the painter instead, and
// TextExtent measures the unturned text.
QFont TElementFont::ToQFont() const { return platform::fonts::MakeFont(Name, Size, Style, Width); }

namespace drucktext {

// Glyphs come out without anti-aliasing; a pixel that a rasteriser still left
// between the two colours is settled to the nearer one, so that an element
// only ever holds its background and its font colour.
void SettleTwoColours(QImage& img, QRgb background, QRgb ink) {
  // The squared distance is enough for comparing, and its largest value, 3 * 255 * 255 = 195075,
  // fits an int.
  const auto dist = [](QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
  };
  for (int y = 0; y < img.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // Background and ink must be passed with full alpha, since pixels are made opaque before
      // they are compared with them.
      const QRgb p = line[x] | 0xFF000000u;
      if (p == background || p == ink) {
        line[x] = p;
        continue;
      }
      // A tie goes to the background. Between white and black, a grey of 128 becomes white and 127
      // becomes black.
      line[x] = dist(p, background) <= dist(p, ink) ? background : ink;
    }
  }
}

}  // namespace drucktext

// A text or date whose font is missing shows on yellow, which never prints,
// and is counted so the editor can warn about it.
TColor TFrame_Drucktext::ElementBackground(const TElementFont& font) {
  if (platform::fonts::IsInstalled(font.Name)) return drucktext::clWhite;
  // Update sets this counter to 0 before it redraws the slots. A render outside Update adds to it
  // again, so the count is per render, not per element, until the next Update.
  ++MissingFontCount;
  return drucktext::clYellow;
}

// Uses the same measuring and layout as RenderTextElement but neither clips nor draws, so a setter
// can refuse an oversized picture before it changes the element.
QSize TFrame_Drucktext::TextElementSize(const TElementFont& font, const QString& text) {
  const QSize ext = platform::fonts::TextExtent(font.ToQFont(), text);
  const drucktext::TextLayout l = drucktext::ComputeTextLayout(ext.width(), ext.height(), font.Escapement);
  // An escapement outside -1800..1800 can give a negative size: no picture then.
  return QSize(std::max(l.W, 0), std::max(l.H, 0));
}

// Draws the selected element from its font and parameter text into a new picture. The setters
// check the size beforehand; Update does not, so an oversized text is clipped here. The result is
// 0 in every case, even when nothing could be drawn.
int TFrame_Drucktext::RenderTextElement() {
  if (!SelectedImage || !SelectedParameter) return 0;
  TImage& im = *SelectedImage;
  TElementFont& f = im.Font;
  const TColor background = ElementBackground(f);
  f.Quality = 3;
  const QFont font = f.ToQFont();
  const QString& text = *SelectedParameter;
  const QSize ext = platform::fonts::TextExtent(font, text);
  const drucktext::TextLayout l = drucktext::ComputeTextLayout(ext.width(), ext.height(), f.Escapement);
  const QSize size = drucktext::ClipToElementLimit(l.W, l.H);
  im.Width = size.width();
  im.Height = size.height();
  im.Picture = QImage(im.Width, im.Height, QImage::Format_RGB32);
  // The new picture carries no focus mark. With the flag left set, the next Deselect would invert
  // border pixels that were never marked.
  markDrawn_ = false;
  // A side of 0 gives a null image, which can be neither filled nor painted.
  if (im.Picture.isNull()) return 0;
  const QRgb bg = drucktext::ToRgb(background) | 0xFF000000u, ink = drucktext::ToRgb(f.Color) | 0xFF000000u;
  im.Picture.fill(bg);
  {
    // The painter lives in its own block so that it has finished with the picture before
    // SettleTwoColours writes to the pixels directly.
    QPainter painter(&im.Picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(ink));
    // The origin has to move to the start corner before the rotation, so that the text turns
    // around that corner. Qt turns clockwise for positive angles, hence the minus: an escapement
    // of 900 is rotate(-90).
    painter.translate(l.X, l.Y);
    if (f.Escapement != 0) painter.rotate(-f.Escapement / 10.0);
    // The start point is the top-left corner of the text cell; Qt draws from the baseline.
    painter.drawText(QPointF(0, platform::fonts::Ascent(font)), text);
  }
  drucktext::SettleTwoColours(im.Picture, bg, ink);
  return 0;
}

// Copies the printing pixels of one element into the target at the element's position. With
// rotated set, each position is turned by 180 degrees within the target's print area.
void TFrame_Drucktext::ComposeElement(TImage& target, const TImage& element, int rotated) const {
  QImage& dst = target.Picture;
  if (dst.isNull() || element.Picture.isNull()) return;
  if (dst.format() != QImage::Format_RGB32) dst = dst.convertToFormat(QImage::Format_RGB32);
  const QImage src = element.Picture.format() == QImage::Format_RGB32
                         ? element.Picture
                         : element.Picture.convertToFormat(QImage::Format_RGB32);
  // White and the yellow of a missing font count as see-through, so they leave what lower elements
  // have drawn. This goes by colour alone and thus holds for bitmaps too.
  const QRgb white = drucktext::ToRgb(drucktext::clWhite) & 0xFFFFFFu, yellow = drucktext::ToRgb(drucktext::clYellow) & 0xFFFFFFu;
  const int dw = dst.width(), dh = dst.height();
  // The turn uses the target's Width and Height, not the picture's size: RenderStaticImage makes a
  // picture as wide as the canvas but sets Width to the print width. With 480 by 104, (10, 4) goes
  // to (469, 99).
  const int tw = target.Width, th = target.Height;
  // The size fields and the picture are stored separately and can differ, so the smaller of the
  // two bounds the reads.
  const int w = std::min(element.Width, src.width()), h = std::min(element.Height, src.height());
  for (int r = 0; r < h; ++r) {
    const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(r));
    for (int c = 0; c < w; ++c) {
      const QRgb p = line[c] & 0xFFFFFFu;
      if (p == white || p == yellow) continue;
      int x = c + element.Left, y = r + element.Top;
      if (rotated) x = tw - 1 - x, y = th - 1 - y;
      // Elements may lie partly outside the print area. The test comes after the turn because it
      // guards the write into the target picture.
      if (x < 0 || y < 0 || x >= dw || y >= dh) continue;
      reinterpret_cast<QRgb*>(dst.scanLine(y))[x] = p | 0xFF000000u;
    }
  }
}

// Deselect takes the focus mark out of the pixels and Update redraws the elements, so the
// selection is gone afterwards.
void TFrame_Drucktext::RenderToImage(TImage& image, int rotated) {
  Deselect();
  Update();
  ComposeImage(image, rotated);
}

// Puts together the element pictures as they stand, without deselecting or redrawing. A focus mark
// still drawn would end up in the result, so a caller that wants printable pixels uses
// RenderToImage.
void TFrame_Drucktext::ComposeImage(TImage& image, int rotated) {
  const int pw = PrintWidth(), h = PrintHeight;
  image.Width = pw;
  image.Height = h;
  image.SetPictureSize(pw, h);
  // Slots are drawn in ascending order, so where elements overlap the higher slot covers the lower
  // one.
  for (int n = 1; n <= MaxElements; ++n)
    if (Image_Objekt[n - 1].Visible) ComposeElement(image, Image_Objekt[n - 1], rotated);
}

QImage TFrame_Drucktext::RenderToImage(int rotated) {
  TImage image;
  RenderToImage(image, rotated);
  return image.Picture;
}

QImage TFrame_Drucktext::ComposeImage(int rotated) {
  TImage image;
  ComposeImage(image, rotated);
  return image.Picture;
}

// Composes everything but the dates; UpdatePixelChecksum folds this picture, and the dates have
// ident words of their own. The picture has the full canvas width, while Width holds the print
// width for the turn in ComposeElement.
void TFrame_Drucktext::RenderStaticImage(TImage& image, int rotated) {
  Deselect();
  Update();
  image.Width = PrintWidth();
  image.Height = PrintHeight;
  image.SetPictureSize(drucktext::CanvasWidth, PrintHeight);
  for (int n = 1; n <= MaxElements; ++n) {
    const TImage& el = Image_Objekt[n - 1];
    const int kind = el.Tag % 100;
    if (el.Visible && kind != KindDate && kind != KindNumberedDate) ComposeElement(image, el, rotated);
  }
}

// Like the other setters here that end in Update, this drops the selection and redraws every
// element.
void TFrame_Drucktext::SetRaster(int gridX, int gridY, int rasterX, int rasterY) {
  GridX = gridX, GridY = gridY, RasterX = rasterX, RasterY = rasterY;
  Update();
}

void TFrame_Drucktext::SetCrosshairVisible(std::uint8_t x, std::uint8_t y) {
  CrosshairX = x, CrosshairY = y;
  Update();
}

// The crosshair shapes take these colours over only at the next ShowCrosshair or HideCrosshair.
void TFrame_Drucktext::SetCrosshairColors(TColor colourX, TColor colourY) {
  CrosshairColourX = colourX, CrosshairColourY = colourY;
  Update();
}

void TFrame_Drucktext::SetMargins(int top, int bottom, int right) {
  MarginTop = top, MarginBottom = bottom, MarginRight = right;
  Update();
}

// Needs no Update, because the colours go straight into the shapes and no element picture depends
// on them.
void TFrame_Drucktext::SetColors(TColor frameColour, TColor backgroundColour) {
  Color = frameColour;
  Shape_DruckbereichOff.BrushColor = Shape_DruckbereichOff.PenColor = frameColour;
  Panel_Hintergrund.Color = backgroundColour;
}

void TFrame_Drucktext::ShowCrosshair() {
  Shape_FadenkreuzX.PenColor = CrosshairColourX;
  Shape_FadenkreuzY.PenColor = CrosshairColourY;
  Shape_FadenkreuzX.Visible = CrosshairX == 1;
  Shape_FadenkreuzY.Visible = CrosshairY == 1;
}

void TFrame_Drucktext::HideCrosshair() {
  Shape_FadenkreuzX.PenColor = CrosshairColourX;
  Shape_FadenkreuzY.PenColor = CrosshairColourY;
  Shape_FadenkreuzX.Visible = false;
  Shape_FadenkreuzY.Visible = false;
}

// Sets only positions and sizes, so it is cheap enough for every Update. The pictures themselves
// are made by PrepareCanvas, which must run before the canvas is shown.
void TFrame_Drucktext::DrawCanvas() {
  const int h = PrintHeight, pw = PrintWidth();
  Panel_Nummer.Left = 0, Panel_Nummer.Width = 35, Panel_Nummer.Height = h, Panel_Nummer.Top = MarginTop;
  Panel_Rahmen.Left = 35, Panel_Rahmen.Width = drucktext::CanvasWidth, Panel_Rahmen.Height = h, Panel_Rahmen.Top = MarginTop;
  Image_Raster.Left = Image_Raster.Top = 0;
  Image_Raster.Width = drucktext::CanvasWidth, Image_Raster.Height = h;
  Height = Panel_Rahmen.Height + MarginTop + MarginBottom;
  Width = 35 + drucktext::CanvasWidth + MarginRight;
  // Covers the canvas to the right of the print width. It reaches one pixel past the top, bottom
  // and right edges, so that only its left outline is seen: with h = 104 it spans rows -1 to 104.
  Shape_DruckbereichOff.Top = -1, Shape_DruckbereichOff.Left = pw;
  Shape_DruckbereichOff.Height = h + 2, Shape_DruckbereichOff.Width = drucktext::CanvasWidth + 1 - pw;
  Panel_Hintergrund.Left = Panel_Hintergrund.Top = 0;
  Panel_Hintergrund.Width = drucktext::CanvasWidth, Panel_Hintergrund.Height = h;
  Image_Abdeckung.Width = drucktext::CanvasWidth, Image_Abdeckung.Height = h;
  Image_Abdeckung.Transparent = true;
  Shape_FadenkreuzX.Width = drucktext::CanvasWidth;
  Shape_FadenkreuzY.Height = h;
  Image_Schutz.Width = drucktext::CanvasWidth, Image_Schutz.Height = h;
  Image_Schutz.Transparent = true;
  Image_Schutz.TransparentColor = drucktext::clWhite;
  // The pictures wait until the canvas is shown: most frames (the group's
  // working frames, the download's, the editor before its first text) are
  // never shown, and every update would otherwise fill three canvas-sized
  // pictures and draw the rulers again.
  canvasStale_ = true;
}

// Makes the canvas pictures that DrawCanvas put off; further calls return at once until the next
// Update marks them stale.
void TFrame_Drucktext::PrepareCanvas() {
  if (!canvasStale_) return;
  canvasStale_ = false;
  const int h = PrintHeight, pw = PrintWidth();
  Image_Raster.SetPictureSize(drucktext::CanvasWidth, h);
  QImage& pic = Image_Raster.Picture;
  const QRgb guide = drucktext::ToRgb(GuideColour) | 0xFF000000u;
  auto dot = [&pic, guide](int x, int y) {
    if (x >= 0 && y >= 0 && x < pic.width() && y < pic.height()) reinterpret_cast<QRgb*>(pic.scanLine(y))[x] = guide;
  };
  // A step of 1 means no grid. The test also keeps out 0 and negative steps, with which the loops
  // would not end.
  if (RasterX > 1 && RasterY > 1)
    for (int x = 0; x < pw; x += RasterX)
      for (int y = 0; y < h; y += RasterY) dot(x, y);
  if (CrosshairX == 1 || CrosshairY == 1) {
    // PrintLength is in tenths of a millimetre at 12 pixels per millimetre, so a third of it is
    // PrintLength * 12 / 30: 400 gives guide lines at columns 160 and 320.
    const int third = PrintLength * 12 / 30;
    for (int y = 0; y < h; ++y) dot(third, y), dot(2 * third, y);
    for (int x = 0; x < pw; ++x) dot(x, h / 2);
    {
      QPainter painter(&pic);
      painter.setPen(QColor::fromRgb(guide));
      const QFont small = platform::fonts::MakeFont(QStringLiteral("Arial"), 5);
      const QFont large = platform::fonts::MakeFont(QStringLiteral("Arial"), 7);
      const int ascSmall = platform::fonts::Ascent(small), ascLarge = platform::fonts::Ascent(large);
      for (const drucktext::RulerLabel& l : drucktext::RulerLabels(pw)) {
        const bool big = l.Size == 7;
        painter.setFont(big ? large : small);
        painter.drawText(QPointF(l.X, l.Y + (big ? ascLarge : ascSmall)), l.Text);
      }
    }
    // The labels may have been drawn with blended edges; this leaves only white and the guide
    // colour.
    drucktext::SettleTwoColours(pic, qRgb(255, 255, 255), guide);
    for (int q = 0; q < pw; q += 12) {
      for (int y = 0; y < h; y += 2) dot(q, y);
      // The tick is 10 pixels long at a full centimetre and 6 at the other millimetres, since the
      // loop below includes its end value.
      const int tick = q % 120 == 0 ? 9 : 5;
      for (int y = 0; y <= tick; ++y) dot(q, y);
    }
  }
  Image_Abdeckung.SetPictureSize(drucktext::CanvasWidth, h);
  Image_Schutz.SetPictureSize(drucktext::CanvasWidth, h);
}
