#pragma once
// The drawing engine of the barcode component: element patterns into filled
// rectangles, text spread over a width, and turning of points and rectangles
// by the symbol's angle. Integer pixel geometry throughout; every rounding is
// to the nearest with halves to even, divisions truncate toward zero.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>

class QPainter;

namespace barcode {

enum TBarcodeOrientation { boLeftRight, boRightLeft, boTopBottom, boBottomTop };
enum TDisplayText { dtNone, dtBarcode, dtFullEncoded };
enum TTextPosition { tpTopIn, tpTopOut, tpBottomIn, tpBottomOut };
enum TTextAlignment { taLeft, taCenter, taRight, taJustify, taCustom };
enum TDrawTextStep { dtsPrepare, dtsClear, dtsPrint };
enum TLineType { ltWhite, ltBlack, ltBlackHalf, ltAscender, ltTracker, ltDescender, ltUpper, ltLower };
enum TJustifyOffsetMode { jomInsert, jomAround, jomLeft, jomRight };

inline constexpr double kPi = 3.1415926535897932385;

// Nearest integer, halves to even.
int RoundHalfEven(double v);

// Drawing angle of an orientation in degrees: 0, 180, 270, 90.
int OrientationAngle(TBarcodeOrientation o);
inline bool IsVertical(TBarcodeOrientation o) { return o == boTopBottom || o == boBottomTop; }

QPoint Rotate2D(QPoint p, double radians);
QPoint Translate2D(QPoint p, QPoint q);
// The origin moved so that the bounding box of a w x h rectangle turned by
// the angle (degrees) starts at the given origin.
QPoint TranslateQuad2D(QPoint origin, int w, int h, double degrees);

// Pixel widths of the four element sizes for a module and a wide-to-narrow
// ratio.
struct ElementWidths {
  int narrow = 1, wide = 2, oneAndHalf = 3, twice = 4;
};
ElementWidths GetWidths(int module, double ratio);
// Width and line type of one pattern character; false for a character that
// no pattern holds.
bool PatternElement(QChar c, const ElementWidths& widths, int& width, TLineType& type);
// Sum of the element widths of a pattern.
int PatternWidth(const QString& pattern, const ElementWidths& widths);

// Spreads text over width pixels from x0: per-character advances (the last
// stays 0) and the start x.
void SetCharsSpacing(const QFont& font, const QString& text, int x0, QList<int>& advances, int& x,
                     TJustifyOffsetMode mode, int width);

// Drawing helpers in symbol coordinates: each point is turned by the angle
// and moved to origin.
class TurnedCanvas {
 public:
  TurnedCanvas(QPainter& painter, QPoint origin, double degrees);
  // Fills the rectangle (x, y) .. (x + w - 1, y + h - 1).
  void FillRect(int x, int y, int w, int h, const QColor& colour);
  // Writes text with its top-left corner at (x, y), turned with the symbol;
  // advances (when not all 0) place each character.
  void WriteText(int x, int y, const QString& text, const QList<int>& advances, const QFont& font,
                 const QColor& colour);
  QPoint Map(int x, int y) const;

 private:
  QPainter& painter_;
  QPoint origin_;
  double degrees_;
  double radians_;
};

}  // namespace barcode
