/*
 * Turns pattern characters into pixel widths and line types, and places rectangles and text at the
 * symbol's angle. GetWidths fixes the four element sizes once, and PatternElement and PatternWidth
 * both read from them, so measured and drawn widths agree. TranslateQuad2D yields an origin for a
 * TurnedCanvas, whose Map turns each symbol point first and moves it afterwards. SetCharsSpacing
 * works out the advances that WriteText then follows character by character.
 */
#include "editors/pCore.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "platform/Fonts.h"

namespace barcode {

// nearbyint follows the current floating-point rounding mode; in the default mode 2.5 gives 2 and
// 3.5 gives 4.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

int OrientationAngle(TBarcodeOrientation o) {
  switch (o) {
    case boRightLeft: return 180;
    case boTopBottom: return 270;
    case boBottomTop: return 90;
    default: return 0;
  }
}

// With y pointing down, a positive angle turns counterclockwise on screen: (10, 0) at 90 degrees
// becomes (0, -10).
QPoint Rotate2D(QPoint p, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return QPoint(RoundHalfEven(p.x() * c + p.y() * s), RoundHalfEven(-p.x() * s + p.y() * c));
}

QPoint Translate2D(QPoint p, QPoint q) { return p + q; }

// The signs of sine and cosine tell which corner of the turned rectangle lies farthest left and
// which farthest up; the offset pushes those edges back to the origin.
QPoint TranslateQuad2D(QPoint origin, int w, int h, double degrees) {
  const double a = degrees * kPi / 180.0;
  const double s = std::sin(a), c = std::cos(a);
  QPoint off;
  if (s >= 0 && c >= 0) off = QPoint(0, RoundHalfEven(w * s));
  else if (s >= 0) off = QPoint(-RoundHalfEven(w * c), RoundHalfEven(w * s - h * c));
  else if (c >= 0) off = QPoint(-RoundHalfEven(h * s), 0);
  else off = QPoint(-RoundHalfEven(w * c) - RoundHalfEven(h * s), -RoundHalfEven(h * c));
  QPoint r = origin + off;
  // Pixels run from 0 to w - 1, so a turned edge would land one pixel too far. For w = 100 at 90
  // degrees the offset is (0, 100), corrected to (0, 99), and x = 99 then falls on row 0.
  const int d = RoundHalfEven(degrees) % 360;
  if (d >= 45 && d <= 135) r += QPoint(0, -1);
  else if (d >= 136 && d <= 225) r += QPoint(-1, -1);
  else if (d >= 226 && d <= 315) r += QPoint(-1, 0);
  return r;
}

ElementWidths GetWidths(int module, double ratio) {
  // Kept as full integers: a narrow 8-bit store would wrap large modules
  // into negative widths and garble the symbol.
  ElementWidths w;
  w.narrow = module;
  // The two larger sizes derive from the rounded wide width, not from the ratio. Module 3 at ratio
  // 2.5 gives 7.5, so wide is 8 and the others are 12 and 16. At ratio 2 the four sizes are
  // exactly 1, 2, 3 and 4 modules.
  const int wide = RoundHalfEven(module * ratio);
  w.wide = wide;
  w.oneAndHalf = 3 * wide / 2;
  w.twice = 2 * wide;
  return w;
}

bool PatternElement(QChar ch, const ElementWidths& w, int& width, TLineType& type) {
  const int sizes[4] = {w.narrow, w.wide, w.oneAndHalf, w.twice};
  const char c = ch.toLatin1();
  if (c >= '0' && c <= '3') { width = sizes[c - '0']; type = ltWhite; return true; }
  if (c >= '5' && c <= '8') { width = sizes[c - '5']; type = ltBlack; return true; }
  if (c >= 'A' && c <= 'D') { width = sizes[c - 'A']; type = ltBlackHalf; return true; }
  // The remaining characters are one narrow element wide and differ in line type alone. An unknown
  // one gets width 0 and leaves type untouched.
  width = w.narrow;
  switch (c) {
    case '4': type = ltUpper; return true;
    case '9': type = ltLower; return true;
    case 'H': type = ltTracker; return true;
    case 'I': type = ltBlack; return true;
    case 'L': type = ltDescender; return true;
    case 'T': type = ltAscender; return true;
    default: width = 0; return false;
  }
}

int PatternWidth(const QString& pattern, const ElementWidths& widths) {
  int total = 0;
  for (QChar c : pattern) {
    int w = 0;
    TLineType t;
    if (PatternElement(c, widths, w, t)) total += w;
  }
  return total;
}

void SetCharsSpacing(const QFont& font, const QString& text, int x0, QList<int>& advances, int& x,
                     TJustifyOffsetMode mode, int width) {
  const int n = static_cast<int>(text.size());
  advances = QList<int>(n, 0);
  const int tw = platform::fonts::TextWidth(font, text);
  // A lone character has no gap to widen, so it is centred; this also keeps n - 1 from being a
  // zero divisor below.
  if (n < 2) {
    x = x0 + (width - 1 - tw) / 2;
    return;
  }
  // The spare pixels are shared among the n - 1 gaps. Width 50, text width 30 and 6 characters
  // leave g = 19, so s is 4 for jomInsert and 3 otherwise. Text wider than the space makes g
  // negative and draws the characters closer together.
  const int g = width - 1 - tw;
  int s = 0;
  if (mode == jomInsert) s = RoundHalfEven(static_cast<double>(g) / (n - 1));
  else s = g / (n - 1);
  for (int i = 0; i < n - 1; ++i) advances[i] = platform::fonts::TextWidth(font, text.mid(i, 1)) + s;
  switch (mode) {
    case jomInsert: {
      // Rounding leaves at most half as many pixels as there are gaps, so one pass uses them up:
      // 19 - 5 * 4 = -1 shortens the first advance by one.
      int rest = g - (n - 1) * s;
      const int step = rest < 0 ? -1 : 1;
      for (int i = 0; i < n - 1 && rest != 0; ++i, rest -= step) advances[i] += step;
      x = x0;
      break;
    }
    case jomAround: x = x0 + (width - tw - (n - 1) * s) / 2; break;
    // The undivided remainder goes in front, so the text ends at the right edge despite the mode's
    // name; jomRight starts at x0 and leaves it behind.
    case jomLeft: x = x0 + g - (n - 1) * s; break;
    case jomRight: x = x0; break;
  }
}

TurnedCanvas::TurnedCanvas(QPainter& painter, QPoint origin, double degrees)
    : painter_(painter), origin_(origin), degrees_(degrees), radians_(degrees * kPi / 180.0) {}

QPoint TurnedCanvas::Map(int x, int y) const { return Translate2D(Rotate2D(QPoint(x, y), radians_), origin_); }

void TurnedCanvas::FillRect(int x, int y, int w, int h, const QColor& colour) {
  if (w <= 0 || h <= 0) return;
  const QPoint corners[4] = {Map(x, y), Map(x, y + h - 1), Map(x + w - 1, y + h - 1), Map(x + w - 1, y)};
  const int quarter = RoundHalfEven(degrees_);
  if (quarter % 90 == 0) {
    // Right angles map the rectangle onto whole pixels: fill its box exactly.
    int l = corners[0].x(), r = l, t = corners[0].y(), b = t;
    for (const QPoint& p : corners) {
      l = std::min(l, p.x()); r = std::max(r, p.x());
      t = std::min(t, p.y()); b = std::max(b, p.y());
    }
    painter_.fillRect(l, t, r - l + 1, b - t + 1, colour);
    return;
  }
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setPen(QPen(colour, 1));
  painter_.setBrush(colour);
  painter_.drawPolygon(corners, 4);
  if (h == 1) painter_.drawPoint(corners[0]);
  painter_.restore();
}

void TurnedCanvas::WriteText(int x, int y, const QString& text, const QList<int>& advances, const QFont& font,
                             const QColor& colour) {
  if (text.isEmpty()) return;
  const QPoint at = Map(x, y);
  painter_.save();
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setFont(font);
  painter_.setPen(colour);
  painter_.translate(at);
  // QPainter turns clockwise for positive angles, Rotate2D the other way, so the sign is flipped
  // to keep text in line with the bars.
  painter_.rotate(-degrees_);
  // drawText places the baseline, while callers give the top edge.
  const int ascent = platform::fonts::Ascent(font);
  const bool spaced = std::any_of(advances.begin(), advances.end(), [](int a) { return a != 0; });
  if (!spaced) {
    painter_.drawText(QPoint(0, ascent), text);
  } else {
    int dx = 0;
    for (int i = 0; i < text.size(); ++i) {
      painter_.drawText(QPoint(dx, ascent), text.mid(i, 1));
      dx += advances.value(i);
    }
  }
  painter_.restore();
}

}  // namespace barcode
