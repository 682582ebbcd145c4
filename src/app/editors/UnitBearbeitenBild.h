#pragma once
// Property frame of a bitmap element on the editor page: load a picture file
// (made black and white), scale it to 1..1200 pixels each way, optionally in
// proportion, turn it by whole degrees, and hand it to the paint editor.
// Every change is written into the selected element at once.
#include "app/editors/ElementFrame.h"
#include "app/editors/FrameFields.h"
#include "model/DrucktextUnit.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrame_BearbeitenBild : public TElementFrame {
  Q_OBJECT
 public:
  explicit TFrame_BearbeitenBild(QWidget* owner);
  void ShowElement() override;
  double SizeRatio = 1.0;
  // The three work pictures: as loaded or taken from the element, scaled,
  // and turned (what the element shows). Tag: the angle the base and scaled
  // pictures already stand at.
  TImage Image_Bearbeiten;
  TImage Image_Bearbeiten1;
  TImage Image_Bearbeiten2;

  // Handlers.
  void SpeedButton_LadenClick();
  void SpeedButton_PaintClick();
  void Edit_HoeheChange();
  void Edit_BreiteChange();
  void Edit_GrafikWinkelChange();
  void CheckBox_ProportionalClick();

  QGroupBox* GroupBox_Grafik = nullptr;
  QPushButton* SpeedButton_Paint = nullptr;
  QGroupBox* GroupBox_Oeffnen = nullptr;
  QPushButton* SpeedButton_Laden = nullptr;
  QLabel* Label_Hoehe = nullptr;
  QLineEdit* Edit_Hoehe = nullptr;
  TUpDown* UpDown_Hoehe = nullptr;
  QLabel* Label_Breite = nullptr;
  QLineEdit* Edit_Breite = nullptr;
  TUpDown* UpDown_Breite = nullptr;
  QLabel* Label_GrafikWinkel = nullptr;
  QLineEdit* Edit_GrafikWinkel = nullptr;
  TUpDown* UpDown_GrafikWinkel = nullptr;
  QCheckBox* CheckBox_Proportional = nullptr;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  // The three work pictures become the picture, standing at angle 0, and
  // the element takes it; the fields follow.
  void takeNewPicture(const QImage& picture);
  void emptyPictures();
  void setFields(int width, int height, int angle);
  void scale(int width, int height);
  // Turns the scaled picture to the angle field and stores it: 1 stored;
  // 0 nothing to store (inactive, no element, angle field empty); -1 refused
  // by the element (the picture would exceed the element limit).
  int turnAndStore();
  // A height or width change with its proportional partner, undone in the
  // frame when the element refuses it.
  void sizeChange(QLineEdit* edit, TUpDown* upDown, TUpDown* partner, bool isHeight);
};
