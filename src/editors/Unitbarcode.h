#pragma once
// The barcode window. Shown modally it is the barcode frame's small type
// dialog; hidden it renders every barcode element through its renderer (one
// EAN component per type, the drawing surfaces and the digits' font).
#include <QDialog>
#include <QString>

#include <functional>

#include "editors/BarcodeRenderer.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// What the window needs of the barcode element frame and the edited print
// text; the frame fills it in when it is built.
struct TBarcodeFrameLink {
  std::function<editors::BarcodeInputs()> Inputs;           // input text, height, module, angle
  std::function<void(const QString&)> SetInput;              // the frame's input shows this text
  std::function<void(int maxLength, int width, const QString& type)> SetInputLimits;
  std::function<void(const QString& caption)> SetTypeCaption;
  std::function<QString()> CaptionText;                      // the frame's group caption text
  std::function<TFrame_Drucktext*()> Target;                 // the edited print text
};

class TForm_Barcode : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_Barcode(QWidget* owner = nullptr);
  ~TForm_Barcode() override;

  editors::TBarcodeRenderer Renderer;
  TBarcodeFrameLink FrameLink;
  QString SavedType;
  QString SavedInput;

  void InitDefaults(TFrame_Drucktext& target) { Renderer.InitDefaults(target); }
  void SelectType(const QString& t);
  void UpdateTypeCaption(const QString& t);
  void ApplySettings(const QString& t);
  void ApplyInputLimits(const QString& t);
  void SetDefaultInput(const QString& t);
  void RenderBarcode(const QString& t);
  void RotateImage(const QString& t) { Renderer.RotateImage(t); }
  void StoreToElement(const QString& t);

  void ComboBox_BarcodeTypChange();
  void BitBtn_OKClick() { done(1); }
  void BitBtn_CancelClick() { done(2); }

  // The user manual (F1), the window it is centred on and the colour of its
  // bottom panel: lent by the main window.
  static inline std::function<void()> ShowHelp;
  static inline std::function<QWidget*()> MainWindow;
  static inline std::function<QColor()> FormColour;

  QWidget* Panel_Mitte = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;
  QGroupBox* GroupBox_BarcodeTyp = nullptr;
  QLabel* Label_BarcodeTyp = nullptr;
  QComboBox* ComboBox_BarcodeTyp = nullptr;

 signals:
  // Ctrl+P: a picture of the window is to be printed.
  void printRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override { done(2); }
};

extern TForm_Barcode* Form_Barcode;
