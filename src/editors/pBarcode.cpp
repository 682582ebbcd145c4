/*
 * Draws a barcode with optional text into the picture of an attached TImage and redraws it when a
 * property changes. SetBarcode checks the text, then DoChange clears the area, calls Draw and may
 * notify the owner. MakeData turns the text into a pattern; here it yields none, so bars appear
 * only where a barcode type supplies its own. Clear and Draw both take their geometry from region,
 * which keeps the erased and the painted area in step. DrawBarcode works in unturned coordinates
 * and leaves the orientation to TurnedCanvas.
 */
#include "editors/pBarcode.h"

#include <QPainter>

#include <algorithm>

#include "platform/Fonts.h"

namespace barcode {

TBarcode::TBarcode() = default;
TBarcode::~TBarcode() = default;

QFont TBarcode::CanvasFont() { return platform::fonts::MakeFont(QStringLiteral("Arial"), 8); }

void TBarcode::SetImage(TImage* image) { image_ = image; }
// Zero and negative modules are ignored and the old value stays, since every bar width derives
// from the module.
void TBarcode::SetModule(int v) {
  if (v <= 0) return;
  setValue(module_, v);
}
// Repaints at once but passes false to DoChange, so OnChange stays silent for a mere colour
// change.
void TBarcode::SetBarColor(::TColor v) {
  if (barColor_ == v) return;
  barColor_ = v;
  DoChange(false);
}
void TBarcode::SetSpaceColor(::TColor v) {
  if (spaceColor_ == v) return;
  spaceColor_ = v;
  DoChange(false);
}
void TBarcode::SetOrientation(TBarcodeOrientation v) { setValue(orientation_, v); }
void TBarcode::SetLeftMargin(int v) { setValue(leftMargin_, v); }
void TBarcode::SetTopMargin(int v) { setValue(topMargin_, v); }
void TBarcode::SetBarcodeWidth(int v) { setValue(barcodeWidth_, v); }
void TBarcode::SetBarcodeHeight(int v) { setValue(barcodeHeight_, v); }
void TBarcode::SetDisplayText(TDisplayText v) { setValue(displayText_, v); }
void TBarcode::SetTextPosition(TTextPosition v) { setValue(textPosition_, v); }
void TBarcode::SetTextAlignment(TTextAlignment v) { setValue(textAlignment_, v); }
void TBarcode::SetTextFont(const TElementFont& font) {
  if (&font == &textFont_) return;
  setValue(textFont_, font);
}
void TBarcode::SetTextVSpacing(int v) { setValue(textVSpacing_, v); }
void TBarcode::SetRatio(double v) { setValue(ratio_, v); }
void TBarcode::SetTextHSpacing(int v) { setValue(textHSpacing_, v); }
void TBarcode::SetAutoCheckDigit(bool v) { setValue(autoCheckDigit_, v, true); }

// Refused text leaves the old barcode and its picture as they were; only the matching invalid
// event is raised. The length is checked first, so text failing both checks reports just its
// length.
void TBarcode::SetBarcode(const QString& text) {
  if (text == barcode_) return;
  if (!VerifyLength(text, autoCheckDigit_)) {
    DoInvalidLength(text);
    return;
  }
  if (const int p = VerifyAllChars(text, autoCheckDigit_); p > 0) {
    DoInvalidChar(text, p);
    return;
  }
  // Runs while barcode_ still holds the old text: with a negative barcode width the cleared area
  // follows the text, and a shorter new code would otherwise leave old bars standing beside it.
  Clear();
  barcode_ = text;
  DoChange(true);
}

// OnChange comes last so that its handler finds the finished picture. Without a canvas nothing is
// painted, yet the notification still goes out.
void TBarcode::DoChange(bool notify) {
  Clear();
  Draw();
  if (notify && OnChange) OnChange(this);
}

void TBarcode::DoInvalidLength(const QString& text) {
  if (OnInvalidLength) OnInvalidLength(this, text);
}

// Positions count from 1, as VerifyAllChars returns them, hence the step back by one for the
// QString index.
void TBarcode::DoInvalidChar(const QString& text, int position) {
  if (OnInvalidChar) OnInvalidChar(this, position, text.at(position - 1));
}

void TBarcode::DoCustomDrawText(TextDrawContext& ctx, QString& text, int left, int top, int width, int height,
                                bool& cont, QPoint& leftTop, QPoint& rightBottom, QList<int>& pdx,
                                TDrawTextStep step) {
  if (OnDrawText) OnDrawText(this, ctx, text, left, top, width, height, cont, leftTop, rightBottom, pdx, step);
}

// Hook called before each pattern element is filled; its reference arguments let a barcode type
// change colour, position and size.
void TBarcode::DrawLine(int, TLineType, QColor&, int&, int&, int&, int&) {}

void TBarcode::DoAfterDrawBarcode(QPainter& painter, int left, int top, int width, int height, int zl, int zr,
                                  int angle) {
  if (OnDrawBarcode)
    OnDrawBarcode(this, painter, left, top, width, height, zl, zr, module_, textHSpacing_, textVSpacing_, angle);
}

bool TBarcode::VerifyLength(const QString&, bool) { return true; }
bool TBarcode::VerifyChar(const QString&, int, bool) { return true; }
QString TBarcode::AppendCheckDigit(const QString& text) { return text; }
QuietZones TBarcode::GetQuietZonesWidth(bool, const QFont&, const QString&, TDisplayText, TTextAlignment) {
  return {};
}

// Returns the position of the first bad character counted from 1, or 0 when all pass, which
// includes empty text.
int TBarcode::VerifyAllChars(const QString& text, bool autoCheck) {
  for (int i = 1; i <= text.size(); ++i)
    if (!VerifyChar(text, i, autoCheck)) return i;
  return 0;
}

// The result is the full text, with a check digit if asked for; the bars go into pattern. An empty
// pattern makes DrawBarcode stop without painting.
QString TBarcode::MakeData(const QString& text, bool autoCheck, QString& pattern) {
  pattern.clear();
  return autoCheck ? AppendCheckDigit(text) : text;
}

QString TBarcode::GetFullEncoded() {
  QString pattern;
  return MakeData(barcode_, autoCheckDigit_, pattern);
}

// Copies the settings straight into the fields, without the setters' checks and redraws, then
// redraws once. The attached image and the event handlers stay this object's own.
void TBarcode::Assign(const TBarcode& s) {
  if (&s == this) return;
  module_ = s.module_;
  barColor_ = s.barColor_;
  spaceColor_ = s.spaceColor_;
  orientation_ = s.orientation_;
  leftMargin_ = s.leftMargin_;
  topMargin_ = s.topMargin_;
  barcodeWidth_ = s.barcodeWidth_;
  barcodeHeight_ = s.barcodeHeight_;
  displayText_ = s.displayText_;
  textPosition_ = s.textPosition_;
  textAlignment_ = s.textAlignment_;
  textFont_ = s.textFont_;
  textVSpacing_ = s.textVSpacing_;
  barcode_ = s.barcode_;
  ratio_ = s.ratio_;
  textHSpacing_ = s.textHSpacing_;
  autoCheckDigit_ = s.autoCheckDigit_;
  DoChange(true);
}

// Gives the picture to paint on, creating it at the image's Width and Height when it is still
// empty. Null means there is no image or it has no usable size, and callers then paint nothing.
QImage* TBarcode::canvas() {
  if (!image_) return nullptr;
  if (image_->Picture.isNull() || image_->Picture.width() == 0 || image_->Picture.height() == 0) {
    if (image_->Width <= 0 || image_->Height <= 0) return nullptr;
    image_->SetPictureSize(image_->Width, image_->Height);
  }
  return image_->Picture.isNull() ? nullptr : &image_->Picture;
}

// Unstretched width of the code: bars plus quiet zones, which have a pixel part and a part in
// modules. With module 2 and zones of 11 and 7 modules, the latter adds 36 pixels.
int TBarcode::TotalPerfectWidth(bool hasCanvas) {
  QString pattern;
  const QString full = MakeData(barcode_, autoCheckDigit_, pattern);
  int w = PatternWidth(pattern, GetWidths(module_, ratio_));
  const QuietZones z = GetQuietZonesWidth(hasCanvas, CanvasFont(), full, displayText_, textAlignment_);
  w += z.LeftPixels + z.RightPixels + module_ * (z.LeftModules + z.RightModules);
  return w;
}

int TBarcode::DefaultDisplayWidth() { return TotalPerfectWidth(image_ != nullptr && canvas() != nullptr); }

// Height and display width are measured along the code's own axes, so a vertical code swaps the
// image sides. For a 200 x 100 image with margins 10 and 5 and both sizes 0, a horizontal code
// gets height 95 and width 190, a vertical one height 190 and width 95. A negative barcodeWidth_
// means natural width, zero fills the space and a positive value is taken as is.
void TBarcode::region(int& naturalWidth, int& angle, int& height, int& displayWidth) {
  angle = OrientationAngle(orientation_);
  naturalWidth = TotalPerfectWidth(true);
  const bool vertical = IsVertical(orientation_);
  const int acrossW = image_ ? image_->Width - leftMargin_ : 0;
  const int acrossH = image_ ? image_->Height - topMargin_ : 0;
  height = barcodeHeight_ != 0 ? barcodeHeight_ : (vertical ? acrossW : acrossH);
  if (barcodeWidth_ < 0) displayWidth = naturalWidth;
  else if (barcodeWidth_ == 0) displayWidth = vertical ? acrossH : acrossW;
  else displayWidth = barcodeWidth_;
}

void TBarcode::Clear() {
  QImage* pic = canvas();
  if (!pic) return;
  int natural, angle, height, display;
  region(natural, angle, height, display);
  QPainter painter(pic);
  if (barcodeWidth_ < 0) {
    const QPoint origin = TranslateQuad2D(QPoint(leftMargin_, topMargin_), natural, height, angle);
    TurnedCanvas c(painter, origin, angle);
    c.FillRect(0, 0, natural, height, drucktext::ToQColor(spaceColor_));
  } else {
    const bool vertical = IsVertical(orientation_);
    const int w = vertical ? height : display, h = vertical ? display : height;
    if (w > 0 && h > 0) painter.fillRect(leftMargin_, topMargin_, w, h, drucktext::ToQColor(spaceColor_));
  }
}

// A negative barcode width paints straight into the picture at natural size. Otherwise the code is
// drawn at natural size into a temporary picture and stretched to the display size, so bars may no
// longer be whole modules wide.
void TBarcode::Draw() {
  QImage* pic = canvas();
  if (!pic) return;
  int natural, angle, height, display;
  region(natural, angle, height, display);
  if (barcodeWidth_ < 0) {
    DrawBarcode(*pic, leftMargin_, topMargin_, height, angle);
    return;
  }
  const bool vertical = IsVertical(orientation_);
  const int tw = vertical ? height : natural, th = vertical ? natural : height;
  if (tw <= 0 || th <= 0) return;
  QImage temp(tw, th, QImage::Format_RGB32);
  temp.fill(drucktext::ToQColor(spaceColor_));
  DrawBarcode(temp, 0, 0, height, angle);
  const int dw = vertical ? height : display, dh = vertical ? display : height;
  if (dw <= 0 || dh <= 0) return;
  QPainter painter(pic);
  painter.drawImage(QRect(leftMargin_, topMargin_, dw, dh), temp);
}

// Returns -1 for a wrong length, the position from 1 of the first bad character, or 0 when drawn
// or when the pattern is empty. Draw ignores the result, so after a failure only the cleared
// background remains.
int TBarcode::DrawBarcode(QImage& picture, int left, int top, int h, int angle) {
  if (!VerifyLength(barcode_, autoCheckDigit_)) return -1;
  if (const int p = VerifyAllChars(barcode_, autoCheckDigit_); p > 0) return p;
  QString pattern;
  const QString full = MakeData(barcode_, autoCheckDigit_, pattern);
  if (pattern.isEmpty()) return 0;
  const ElementWidths widths = GetWidths(module_, ratio_);
  const QFont canvasFont = CanvasFont();
  const QuietZones z = GetQuietZonesWidth(true, canvasFont, full, displayText_, textAlignment_);
  const int zl = z.LeftPixels + module_ * z.LeftModules;
  const int zr = z.RightPixels + module_ * z.RightModules;

  QString shown;
  if (displayText_ == dtBarcode) shown = barcode_;
  else if (displayText_ == dtFullEncoded) shown = full;
  // Custom alignment spreads the full text, even if only the plain barcode was asked for.
  if (textAlignment_ == taCustom && displayText_ != dtNone) shown = full;

  const QFont font = textFont_.ToQFont();
  const int th = shown.isEmpty() ? 0 : platform::fonts::TextExtent(font, shown).height();
  const int tw = shown.isEmpty() ? 0 : platform::fonts::TextWidth(font, shown);
  const bool top_ = textPosition_ == tpTopIn || textPosition_ == tpTopOut;

  int barTop = 0, barHeight = h;
  // Multi-state bars carry meaning in their height, so they make room for the text instead of
  // being covered by it. With h 50, text height 12 and spacing 2, the bars get 35 rows and the
  // text strip the other 15. Other codes keep full-height bars and have the strip cleared out of
  // them later.
  if (IsMultiState() && !shown.isEmpty()) {
    barHeight -= th + textVSpacing_ + 1;
    if (top_) barTop = th + textVSpacing_ + 1;
  }

  const int W = zl + PatternWidth(pattern, widths) + zr;
  const QPoint origin = TranslateQuad2D(QPoint(left, top), W, h, angle);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, false);
  TurnedCanvas canvas(painter, origin, angle);

  int x = zl;
  for (int i = 0; i < pattern.size(); ++i) {
    int w = 0;
    TLineType type = ltBlack;
    // An unrecognised pattern character is skipped without moving x.
    if (!PatternElement(pattern[i], widths, w, type)) continue;
    int y = barTop, hh = barHeight;
    QColor c = drucktext::ToQColor(barColor_);
    // y is moved before hh shrinks because both use the full height. Lower bars subtract the same
    // rounded part that y gained, so they end exactly at the bottom: with hh 31, ltLower starts 15
    // down and is 16 high.
    switch (type) {
      case ltWhite: c = drucktext::ToQColor(spaceColor_); break;
      case ltBlackHalf: y += 3 * hh / 5; hh -= 3 * hh / 5; break;
      case ltAscender: hh = 2 * hh / 3; break;
      case ltTracker: y += hh / 3; hh = hh / 3; break;
      case ltDescender: y += hh / 3; hh -= hh / 3; break;
      case ltUpper: hh = hh / 2; break;
      case ltLower: y += hh / 2; hh -= hh / 2; break;
      default: break;
    }
    // A copy, so a shift by DrawLine moves this element alone; a changed w also shifts all that
    // follow.
    int bx = x;
    DrawLine(i, type, c, bx, y, w, hh);
    canvas.FillRect(bx, y, w, hh, c);
    x += w;
  }

  if (!shown.isEmpty()) {
    TextDrawContext ctx;
    ctx.Painter = &painter;
    ctx.Canvas = &canvas;
    ctx.Width = W;
    ctx.Height = h;
    ctx.Module = module_;
    ctx.LeftZone = zl;
    ctx.RightZone = zr;
    ctx.TextHSpacing = textHSpacing_;
    ctx.TextVSpacing = textVSpacing_;
    ctx.TextHeight = th;
    ctx.Font = font;
    ctx.TextColour = drucktext::ToQColor(textFont_.Color);
    ctx.BackColour = drucktext::ToQColor(spaceColor_);
    ctx.CanvasFont = canvasFont;
    const int HS = textHSpacing_, VS = textVSpacing_;
    QPoint lt, rb;
    QList<int> pdx;

    bool cont = true;
    // The text takes three steps: prepare, clear and print. The handler can set cont to false to
    // replace the built-in part of a step; after replacing prepare it must supply lt and rb
    // itself, since the clearing below uses them. Text changed here is not measured again, as th
    // and tw are already fixed.
    DoCustomDrawText(ctx, shown, left, top, W, h, cont, lt, rb, pdx, dtsPrepare);
    if (cont) {
      int x1 = 0, x2 = W - 1;
      // Custom alignment keeps the full width, and the outside positions clear everything between
      // the quiet zones. Inside positions clear only a strip around the text, so the bars beside
      // it stay.
      if (textAlignment_ != taCustom) {
        if (textPosition_ == tpTopOut || textPosition_ == tpBottomOut) {
          x1 = zl;
          x2 = W - zr - 1;
        } else {
          switch (textAlignment_) {
            case taLeft: x1 = zl; x2 = zl + tw + HS; break;
            case taCenter: {
              // Centred between the quiet zones, with x2 mirroring x1. For W 200, zones of 20,
              // text width 60 and HS 2, the strip runs from 67 to 132 and the text later starts at
              // 69.
              const int cx = (W - zl - zr - tw - 2 * HS - 1) / 2 + zl;
              x1 = cx;
              x2 = W + zl - zr - cx - 1;
              break;
            }
            case taRight: x1 = W - zr - tw - HS - 1; x2 = W - zr - 1; break;
            default: x1 = zl; x2 = W - zr - 1; break;
          }
        }
      }
      // The strip is th + VS + 1 rows high, the same amount that multi-state bars give up above.
      const int y1 = top_ ? 0 : h - th - VS - 1;
      const int y2 = top_ ? th + VS : h - 1;
      lt = QPoint(x1, y1);
      rb = QPoint(x2, y2);
    }

    cont = true;
    DoCustomDrawText(ctx, shown, left, top, W, h, cont, lt, rb, pdx, dtsClear);
    // Both corners belong to the strip, hence the + 1 on each side length.
    if (cont) canvas.FillRect(lt.x(), lt.y(), rb.x() - lt.x() + 1, rb.y() - lt.y() + 1, ctx.BackColour);

    cont = true;
    DoCustomDrawText(ctx, shown, left, top, W, h, cont, lt, rb, pdx, dtsPrint);
    if (cont) {
      const int y = top_ ? 0 : h - th - 1;
      int tx = zl;
      // Drops any spacing left by the earlier steps; only custom alignment fills the list again,
      // to spread the characters between the quiet zones.
      pdx.clear();
      switch (textAlignment_) {
        case taLeft: tx = zl; break;
        case taCenter: tx = (W - zl - zr - tw - 1) / 2 + zl; break;
        case taRight: tx = W - zr - tw - 1; break;
        default: SetCharsSpacing(font, shown, zl, pdx, tx, jomInsert, W - zl - zr); break;
      }
      canvas.WriteText(tx, y, shown, pdx, font, ctx.TextColour);
    }
  }

  // Reached only after a pattern was drawn, with the text already in place, so the handler can
  // paint over both.
  DoAfterDrawBarcode(painter, left, top, W, h, zl, zr, angle);
  return 0;
}

}  // namespace barcode
