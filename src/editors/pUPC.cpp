/*
 * Provides what the EAN symbols share: digit patterns, filling and checking of the text, quiet
 * zones and the printing of digits in groups. A symbol's MakeData takes the full text from the
 * base version here and builds its own pattern from the EanDigit functions.
 * GetCustomAlignmentDefine describes the layout to both GetQuietZonesWidth and DoCustomDrawText,
 * so the space reserved and the text printed follow one definition. Drawing comes in steps:
 * dtsClear makes room among the bars, dtsPrint writes the groups.
 */
#include "editors/pUPC.h"

#include "editors/pCheck.h"
#include "platform/Fonts.h"

namespace barcode {

namespace {
// Number set A as module counts space, bar, space, bar.
const char* const kSetA[10] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};

// Module counts alternating from a space (or from a bar) into pattern
// characters: spaces width - 1, bars width + 4.
QString toPattern(const QString& counts, bool barFirst) {
  QString p;
  for (int i = 0; i < counts.size(); ++i) {
    const int w = counts[i].unicode() - '0';
    // Bars and spaces alternate by index. Digit 0, counts 3211 from a space, becomes 2605; the
    // characters match these module counts at ratio 2.
    const bool bar = (i % 2 == 0) == barFirst;
    p += QChar('0' + (bar ? w + 4 : w - 1));
  }
  return p;
}
}  // namespace

QString EanDigitA(int d) { return toPattern(QString::fromLatin1(kSetA[d]), false); }
// Set B is set A read backwards, still starting with a space: digit 0 gives 0517. Set C keeps the
// order but starts with a bar, giving 7150. The table index is unchecked, so d must be 0 to 9.
QString EanDigitB(int d) {
  QString c = QString::fromLatin1(kSetA[d]);
  std::reverse(c.begin(), c.end());
  return toPattern(c, false);
}
QString EanDigitC(int d) { return toPattern(QString::fromLatin1(kSetA[d]), true); }

TBarcode_UPC::TBarcode_UPC() = default;

void TBarcode_UPC::Assign(const TBarcode& source) {
  // The own fields are copied before the base call because that call redraws and needs the new
  // zones. A source of another symbol class leaves them as they are.
  if (auto* u = dynamic_cast<const TBarcode_UPC*>(&source)) {
    showQuietZoneMark_ = u->showQuietZoneMark_;
    leftQuietZoneSpacing_ = u->leftQuietZoneSpacing_;
    rightQuietZoneSpacing_ = u->rightQuietZoneSpacing_;
  }
  TBarcode::Assign(source);
}

bool TBarcode_UPC::VerifyLength(const QString& text, bool autoCheck) {
  // Shorter text passes because MakeData fills it with zeros; with autoCheck one place stays free
  // for the check digit.
  return text.size() <= (autoCheck ? NumberChars() - 1 : NumberChars());
}

// Positions count from 1, so position must lie within 1 and the text's length.
bool TBarcode_UPC::VerifyChar(const QString& text, int position, bool) { return IsDigit(text.at(position - 1)); }

// For 400638133393 the weighted sum is 89, so 1 is appended.
QString TBarcode_UPC::AppendCheckDigit(const QString& text) { return text + Mod10RightOdd3WeightCom_Check(text); }

QString TBarcode_UPC::MakeData(const QString& text, bool autoCheck, QString& pattern) {
  pattern.clear();
  // Filling comes before the check digit, so the digit lands in the last place. Without autoCheck
  // the last digit is taken as given.
  if (autoCheck) return AppendCheckDigit(SetBarcodeLength(NumberChars() - 1, text, QLatin1Char('0')));
  return SetBarcodeLength(NumberChars(), text, QLatin1Char('0'));
}

QuietZones TBarcode_UPC::GetQuietZonesWidth(bool hasCanvas, const QFont& canvasFont, const QString& fullText,
                                             TDisplayText display, TTextAlignment alignment) {
  QuietZones z;
  TCustomAlignmentDefine d;
  // Without a picture, or when the digit layout is not in use, all zones stay 0.
  if (!hasCanvas || !GetCustomAlignmentDefine(fullText, display, alignment, d)) return z;
  if (d.Mode == 1 && !d.LeftText.isEmpty()) {
    z.LeftPixels = platform::fonts::TextWidth(canvasFont, d.LeftText) + 1;
    z.LeftModules = leftQuietZoneSpacing_;
  }
  if (!d.RightText.isEmpty()) {
    z.RightPixels = platform::fonts::TextWidth(canvasFont, d.RightText) + 1;
    z.RightModules = rightQuietZoneSpacing_;
  }
  return z;
}

void TBarcode_UPC::DoCustomDrawText(TextDrawContext& ctx, QString& text, int left, int top, int width, int height,
                                    bool& cont, QPoint& leftTop, QPoint& rightBottom, QList<int>& pdx,
                                    TDrawTextStep step) {
  TBarcode::DoCustomDrawText(ctx, text, left, top, width, height, cont, leftTop, rightBottom, pdx, step);
  // Tested after the base call, so a cont cleared there also stops this layout.
  if (!cont || TextAlignment() != taCustom) return;
  TCustomAlignmentDefine d;
  if (!GetCustomAlignmentDefine(text, DisplayText(), TextAlignment(), d)) return;
  const int W = ctx.Width, H = ctx.Height, M = ctx.Module, ZL = ctx.LeftZone, ZR = ctx.RightZone;
  const int HS = ctx.TextHSpacing, VS = ctx.TextVSpacing, th = ctx.TextHeight;
  TurnedCanvas& canvas = *ctx.Canvas;

  if (step == dtsClear) {
    if (d.Mode != 1) return;
    // Clearing below the digit bars leaves the guard bars longer. With H = 100, th = 12 and VS =
    // 2, rows 85 to 99 are cleared here, and the area handed back spans rows 91 to 99.
    const int y1 = H - 1 - th - VS;
    const int x1 = ZL + M * d.LeftGuard;
    canvas.FillRect(x1, y1, M * d.Group1Modules, H - y1, ctx.BackColour);
    if (d.Group2Modules > 0)
      canvas.FillRect(ZL + M * (d.LeftGuard + d.Group1Modules + d.CenterGuard), y1, M * d.Group2Modules, H - y1,
                      ctx.BackColour);
    // The guard bars keep half the text height below the digit bars.
    leftTop.setY(H - 1 - th / 2 - VS);
    rightBottom.setY(H - 1);
    return;
  }
  if (step != dtsPrint) return;

  QList<int> advances;
  int x = 0;
  int y = 0;
  if (d.Mode == 1) {
    y = H - 1 - th;
    canvas.WriteText(0, y, d.LeftText, {}, ctx.Font, ctx.TextColour);
    // The text starts one pixel inside the group and, with the width below, ends at the group's
    // last pixel, less HS on either side. At M = 2 and HS = 0, 43 modules run from ZL + 6 to ZL +
    // 91 and the text from ZL + 7 to ZL + 91.
    const int x0 = ZL + M * d.LeftGuard + HS + 1;
    SetCharsSpacing(ctx.Font, d.Group1Text, x0, advances, x, jomAround, M * d.Group1Modules - 2 * HS - 1);
    canvas.WriteText(x, y, d.Group1Text, advances, ctx.Font, ctx.TextColour);
    const int x2 = ZL + M * (d.LeftGuard + d.Group1Modules + d.CenterGuard) + HS + 1;
    SetCharsSpacing(ctx.Font, d.Group2Text, x2, advances, x, jomAround, M * d.Group2Modules - 2 * HS - 1);
    canvas.WriteText(x, y, d.Group2Text, advances, ctx.Font, ctx.TextColour);
  } else {
    y = leftTop.y();
    const int x0 = ZL + M * d.LeftGuard + 1;
    // jomLeft puts spare pixels in front, so the last digit sits against the right end of the
    // bars.
    SetCharsSpacing(ctx.Font, d.Group1Text, x0, advances, x, jomLeft, W - ZR - M * d.LeftGuard);
    canvas.WriteText(x, y, d.Group1Text, advances, ctx.Font, ctx.TextColour);
  }
  // The right zone begins at W - ZR; the mark follows after the spacing modules and one pixel.
  // WriteText ignores an empty mark, so no test is needed.
  canvas.WriteText(W + M * RightQuietZoneSpacing() - ZR + 1, y, d.RightText, {}, ctx.Font, ctx.TextColour);
  cont = false;
}

}  // namespace barcode
