#pragma once
// The barcode component: the properties of a one-dimensional symbol and its
// drawing onto the picture of an image. Symbol classes (EAN and the like)
// supply the checks, the full text, the element pattern, the quiet zones and
// their own digit layout through the virtual hooks.
//
// Every property change erases the old symbol and draws the new one on the
// image's picture, so the picture always shows the current settings. A text
// the symbol refuses is not stored; only the events report it.
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

#include "editors/pCore.h"
#include "model/DrucktextUnit.h"

class QPainter;

namespace barcode {

class TBarcode;

// What the text hooks see of the symbol being drawn.
struct TextDrawContext {
  QPainter* Painter = nullptr;
  TurnedCanvas* Canvas = nullptr;
  int Width = 0;   // total width W, quiet zones included
  int Height = 0;  // H
  int Module = 0;
  int LeftZone = 0, RightZone = 0;  // ZL, ZR in pixels
  int TextHSpacing = 0, TextVSpacing = 0;
  int TextHeight = 0;  // th of the shown text in TextFont
  QFont Font;          // TextFont, upright
  QColor TextColour;
  QColor BackColour;
  QFont CanvasFont;    // the canvas's font before TextFont is selected
};

using TOnInvalidChar = std::function<void(TBarcode* sender, int index, QChar barcodeChar)>;
using TOnInvalidLength = std::function<void(TBarcode* sender, const QString& barcode)>;
using TOnDrawText = std::function<void(TBarcode* sender, TextDrawContext& canvas, QString& barcode, int left,
                                       int top, int width, int height, bool& cont, QPoint& leftTop,
                                       QPoint& rightBottom, QList<int>& pdx, TDrawTextStep step)>;
using TOnDrawBarcode = std::function<void(TBarcode* sender, QPainter& canvas, int left, int top, int width,
                                          int height, int leftQuietZone, int rightQuietZone, int module,
                                          int textHSpacing, int textVSpacing, int angle)>;

struct QuietZones {
  int LeftPixels = 0, RightPixels = 0, LeftModules = 0, RightModules = 0;
};

class TBarcode {
 public:
  TBarcode();
  virtual ~TBarcode();
  TBarcode(const TBarcode&) = delete;
  TBarcode& operator=(const TBarcode&) = delete;

  // --- Properties -----------------------------------------------------------
  TImage* Image() const { return image_; }
  void SetImage(TImage* image);
  int Module() const { return module_; }
  void SetModule(int v);
  ::TColor BarColor() const { return barColor_; }
  virtual void SetBarColor(::TColor v);
  ::TColor SpaceColor() const { return spaceColor_; }
  void SetSpaceColor(::TColor v);
  TBarcodeOrientation Orientation() const { return orientation_; }
  void SetOrientation(TBarcodeOrientation v);
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int v);
  int TopMargin() const { return topMargin_; }
  void SetTopMargin(int v);
  int BarcodeWidth() const { return barcodeWidth_; }
  void SetBarcodeWidth(int v);
  int BarcodeHeight() const { return barcodeHeight_; }
  void SetBarcodeHeight(int v);
  TDisplayText DisplayText() const { return displayText_; }
  void SetDisplayText(TDisplayText v);
  TTextPosition TextPosition() const { return textPosition_; }
  void SetTextPosition(TTextPosition v);
  TTextAlignment TextAlignment() const { return textAlignment_; }
  void SetTextAlignment(TTextAlignment v);
  const TElementFont& TextFont() const { return textFont_; }
  void SetTextFont(const TElementFont& font);
  int TextVSpacing() const { return textVSpacing_; }
  void SetTextVSpacing(int v);
  QString Barcode() const { return barcode_; }
  void SetBarcode(const QString& text);
  double Ratio() const { return ratio_; }
  virtual void SetRatio(double v);
  int TextHSpacing() const { return textHSpacing_; }
  void SetTextHSpacing(int v);
  bool AutoCheckDigit() const { return autoCheckDigit_; }
  virtual void SetAutoCheckDigit(bool v);
  // Free for the owner: the barcode window keeps the element's angle here.
  int Tag = 0;

  TOnInvalidChar OnInvalidChar;
  TOnInvalidLength OnInvalidLength;
  TOnDrawText OnDrawText;
  TOnDrawBarcode OnDrawBarcode;
  std::function<void(TBarcode*)> OnChange;

  // --- Drawing --------------------------------------------------------------
  // Erases the symbol's area in SpaceColor.
  virtual void Clear();
  // Draws the symbol at (LeftMargin, TopMargin).
  virtual void Draw();
  // Width of the symbol with its quiet zones at the current settings.
  virtual int DefaultDisplayWidth();
  // The full text: filled up and with its check digit.
  QString GetFullEncoded();
  // Copies every property of another component, then redraws.
  virtual void Assign(const TBarcode& source);

  // The symbol data: full text and element pattern.
  virtual QString MakeData(const QString& text, bool autoCheck, QString& pattern);
  virtual bool VerifyLength(const QString& text, bool autoCheck);
  // 1-based position of the first refused character, 0 when all pass.
  int VerifyAllChars(const QString& text, bool autoCheck);
  virtual bool VerifyChar(const QString& text, int position, bool autoCheck);
  virtual QString AppendCheckDigit(const QString& text);
  // The quiet zones; hasCanvas false (no picture to measure on) gives none.
  virtual QuietZones GetQuietZonesWidth(bool hasCanvas, const QFont& canvasFont, const QString& fullText,
                                        TDisplayText display, TTextAlignment alignment);
  virtual bool IsMultiState() const { return false; }

  // The font a fresh picture's canvas holds; quiet zones that carry a text
  // are measured with it.
  static QFont CanvasFont();

 protected:
  virtual void DoChange(bool notify);
  virtual void DoInvalidLength(const QString& text);
  virtual void DoInvalidChar(const QString& text, int position);
  virtual void DoCustomDrawText(TextDrawContext& ctx, QString& text, int left, int top, int width, int height,
                                bool& cont, QPoint& leftTop, QPoint& rightBottom, QList<int>& pdx,
                                TDrawTextStep step);
  virtual void DrawLine(int index, TLineType type, QColor& colour, int& x, int& y, int& w, int& h);
  virtual void DoAfterDrawBarcode(QPainter& painter, int left, int top, int width, int height, int zl, int zr,
                                  int angle);

  // Draws the symbol on picture with its top-left at (left, top), height h,
  // turned by angle degrees; -1 wrong length, a character position, or 0.
  int DrawBarcode(QImage& picture, int left, int top, int h, int angle);
  // Natural width: pattern plus quiet zones measured on the canvas.
  int TotalPerfectWidth(bool hasCanvas);

  // The setter protocol: nothing when equal, else erase, store, redraw.
  template <typename T>
  void setValue(T& field, const T& value, bool notify = false) {
    if (field == value) return;
    Clear();  // the new symbol may be smaller than the old one
    field = value;
    DoChange(notify);
  }

 private:
  QImage* canvas();
  void region(int& naturalWidth, int& angle, int& height, int& displayWidth);

  TImage* image_ = nullptr;
  int module_ = 1;
  ::TColor barColor_ = drucktext::clBlack;
  ::TColor spaceColor_ = drucktext::clWhite;
  TBarcodeOrientation orientation_ = boLeftRight;
  int leftMargin_ = 0, topMargin_ = 0;
  int barcodeWidth_ = 0, barcodeHeight_ = 0;
  TDisplayText displayText_ = dtNone;
  TTextPosition textPosition_ = tpBottomOut;
  TTextAlignment textAlignment_ = taCenter;
  TElementFont textFont_;
  int textVSpacing_ = 0;
  QString barcode_;
  double ratio_ = 2.0;
  int textHSpacing_ = 0;
  bool autoCheckDigit_ = true;
};

}  // namespace barcode
