#pragma once
// The common part of the EAN/UPC symbols: digits only, filling up with
// zeros, the GS1 check digit, quiet zones that hold the digits standing
// outside the bars, and the digit layout under the bars with the guard bars
// reaching lower than the digit bars.
#include "editors/pBarcode.h"

namespace barcode {

// The text layout of a symbol.
struct TCustomAlignmentDefine {
  QString LeftText, Group1Text, Group2Text, RightText;
  quint8 Mode = 0;  // 0 add-on layout, 1 main-symbol layout
  int LeftGuard = 0, Group1Modules = 0, CenterGuard = 0, Group2Modules = 0, RightGuard = 0;
};

// Element widths of the digits in the number sets A, B and C, as pattern
// characters (spaces "0".."3", bars "5".."8" for 1 to 4 modules).
QString EanDigitA(int d);
QString EanDigitB(int d);
QString EanDigitC(int d);

class TBarcode_UPC : public TBarcode {
 public:
  TBarcode_UPC();

  bool ShowQuietZoneMark() const { return showQuietZoneMark_; }
  void SetShowQuietZoneMark(bool v) { setValue(showQuietZoneMark_, v); }
  int LeftQuietZoneSpacing() const { return leftQuietZoneSpacing_; }
  void SetLeftQuietZoneSpacing(int v) { setValue(leftQuietZoneSpacing_, v); }
  int RightQuietZoneSpacing() const { return rightQuietZoneSpacing_; }
  void SetRightQuietZoneSpacing(int v) { setValue(rightQuietZoneSpacing_, v); }

  void Assign(const TBarcode& source) override;

  // Fills the layout; true when the text is shown in the symbol's own layout.
  virtual bool GetCustomAlignmentDefine(const QString& fullText, TDisplayText display, TTextAlignment alignment,
                                        TCustomAlignmentDefine& layout) = 0;
  // Characters of the full text (add-ons: one more than their digits).
  virtual int NumberChars() const = 0;

  bool VerifyLength(const QString& text, bool autoCheck) override;
  bool VerifyChar(const QString& text, int position, bool autoCheck) override;
  QString AppendCheckDigit(const QString& text) override;
  QuietZones GetQuietZonesWidth(bool hasCanvas, const QFont& canvasFont, const QString& fullText,
                                TDisplayText display, TTextAlignment alignment) override;
  // The full text alone; the symbol classes add their pattern.
  QString MakeData(const QString& text, bool autoCheck, QString& pattern) override;

 protected:
  void DoCustomDrawText(TextDrawContext& ctx, QString& text, int left, int top, int width, int height, bool& cont,
                        QPoint& leftTop, QPoint& rightBottom, QList<int>& pdx, TDrawTextStep step) override;

 private:
  bool showQuietZoneMark_ = false;
  int leftQuietZoneSpacing_ = 1;
  int rightQuietZoneSpacing_ = 1;
};

class TBarcode_EAN13 : public TBarcode_UPC {
 public:
  int NumberChars() const override { return 13; }
  QString MakeData(const QString& text, bool autoCheck, QString& pattern) override;
  bool GetCustomAlignmentDefine(const QString& fullText, TDisplayText display, TTextAlignment alignment,
                                TCustomAlignmentDefine& layout) override;
};

class TBarcode_EAN8 : public TBarcode_UPC {
 public:
  int NumberChars() const override { return 8; }
  QString MakeData(const QString& text, bool autoCheck, QString& pattern) override;
  bool GetCustomAlignmentDefine(const QString& fullText, TDisplayText display, TTextAlignment alignment,
                                TCustomAlignmentDefine& layout) override;
};

class TBarcode_EAN5 : public TBarcode_UPC {
 public:
  int NumberChars() const override { return 6; }
  QString MakeData(const QString& text, bool autoCheck, QString& pattern) override;
  bool GetCustomAlignmentDefine(const QString& fullText, TDisplayText display, TTextAlignment alignment,
                                TCustomAlignmentDefine& layout) override;
};

class TBarcode_EAN2 : public TBarcode_UPC {
 public:
  int NumberChars() const override { return 3; }
  QString MakeData(const QString& text, bool autoCheck, QString& pattern) override;
  bool GetCustomAlignmentDefine(const QString& fullText, TDisplayText display, TTextAlignment alignment,
                                TCustomAlignmentDefine& layout) override;
};

}  // namespace barcode
