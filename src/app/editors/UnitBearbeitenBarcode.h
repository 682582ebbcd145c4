#pragma once
// Property frame of a barcode element on the editor page: the digits, bar
// height, module width and angle. Every accepted change re-renders the
// element through the barcode window, whose button here also changes the
// type. The editor page fills the controls while the frame is inactive and
// then shows it.
#include "app/editors/ElementFrame.h"

#include <QString>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TForm_Barcode;

class TFrame_BearbeitenBarcode : public TElementFrame {
  Q_OBJECT
 public:
  explicit TFrame_BearbeitenBarcode(QWidget* owner);
  // Shows the frame as the page filled it and starts writing.
  void ShowElement() override;

  // Fills the barcode window's link to this frame; called before the window
  // renders for this frame.
  void LinkWindow(TForm_Barcode* window);
  // The barcode window this frame works through (the program's one).
  std::function<TForm_Barcode*()> Window;
  // Shows the type window modally; its result (1 OK, 2 cancel).
  std::function<int(TForm_Barcode*)> ShowModal;

  void Edit_EingabeChange();
  void Edit_HoeheChange();
  void Edit_BreiteChange();
  void Edit_WinkelChange();
  void SpeedButton_BarcodeTypClick();

  // Texts a language file may replace: the caption of the type box before
  // the type is appended, and the input range text of each type.
  QString GroupText = QStringLiteral("Strichcode");
  QString RangeTextEan2 = QStringLiteral("[maximal 2 Zeichen (0..9)]");
  QString RangeTextEan5 = QStringLiteral("[maximal 5 Zeichen (0..9)]");
  QString RangeTextEan8 = QStringLiteral("[maximal 8 Zeichen (0..9)]");
  QString RangeTextEan8Check = QStringLiteral("[maximal 7 Zeichen (0..9)]");
  QString RangeTextEan13 = QStringLiteral("[maximal 13 Zeichen (0..9)]");
  QString RangeTextEan13Check = QStringLiteral("[maximal 12 Zeichen (0..9)]");

  QGroupBox* GroupBox_Eingabe = nullptr;
  QLabel* Label_Eingabe = nullptr;
  QLineEdit* Edit_Eingabe = nullptr;
  QFrame* Shape1 = nullptr;
  QLabel* Label_EingabeWertebereich = nullptr;
  QGroupBox* GroupBox_BarcodeTyp = nullptr;
  QToolButton* SpeedButton_BarcodeTyp = nullptr;
  QLabel* Label_Hoehe = nullptr;
  QLineEdit* Edit_Hoehe = nullptr;
  TUpDown* UpDown_Hoehe = nullptr;
  QLabel* Label_Breite = nullptr;
  QLineEdit* Edit_Breite = nullptr;
  TUpDown* UpDown_Breite = nullptr;
  QLabel* Label_Winkel = nullptr;
  QLineEdit* Edit_Winkel = nullptr;
  TUpDown* UpDown_Winkel = nullptr;
  QCheckBox* CheckBox_Proportional = nullptr;

 private:
  // Renders the element anew with the window's current type and stores it.
  void storeChain();
  void numberChange(QLineEdit* edit, TUpDown* upDown, bool angle);
  TForm_Barcode* window() const;
};
