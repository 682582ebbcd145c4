#pragma once
// Property frame of a text element (plain, or bound to a form field) on the
// editor page: its text, form-field number, font, height, character width
// and angle. Every change is written into the selected element at once.
#include "app/editors/ElementFrame.h"
#include "app/editors/FrameFields.h"

#include <QStringList>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm_Font;

class TFrame_BearbeitenText : public TElementFrame {
  Q_OBJECT
 public:
  // What the print-text file holds of a text (Windows-1252 bytes).
  static constexpr int kMaxTextLength = 999;

  explicit TFrame_BearbeitenText(QWidget* owner);
  void ShowElement() override;
  double AspectRatio = 1.0;
  // "Schrift", "Standard", "Fett", "Kursiv", "Unterstrichen", "Durchgestrichen".
  QStringList FontTexts = framefields::DefaultFontTexts();
  // The chooser to use; none: the program's Form_Font.
  TForm_Font* FontChooser = nullptr;

  // Handlers.
  void Edit_BearbeitenTextChange();
  void CheckBox_FastEditClick();
  void Edit_FastEditFeldnummerChange();
  void SpeedButton_SchriftartClick();
  void Edit_TextHoeheChange();
  void Edit_TextWeiteChange();
  void Edit_TextWinkelChange();
  void CheckBox_ProportionalClick();

  QGroupBox* GroupBox_Text = nullptr;
  QLabel* Label_Eingabe = nullptr;
  QLineEdit* Edit_BearbeitenText = nullptr;
  QLabel* Label_FastEdit = nullptr;
  QCheckBox* CheckBox_FastEdit = nullptr;
  QLineEdit* Edit_FastEditFeldnummer = nullptr;
  TUpDown* UpDown_FastEditFeldnummer = nullptr;
  QGroupBox* GroupBox_Schriftart = nullptr;
  QPushButton* SpeedButton_Schriftart = nullptr;
  QLabel* Label_Hoehe = nullptr;
  QLineEdit* Edit_TextHoehe = nullptr;
  TUpDown* UpDown_TextHoehe = nullptr;
  QLabel* Label_Breite = nullptr;
  QLineEdit* Edit_TextWeite = nullptr;
  TUpDown* UpDown_TextWeite = nullptr;
  QLabel* Label_TextWinkel = nullptr;
  QLineEdit* Edit_TextWinkel = nullptr;
  TUpDown* UpDown_TextWinkel = nullptr;
  QCheckBox* CheckBox_Proportional = nullptr;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  TForm_Font* chooser() const;
  void setNumberShown(bool shown);
  // Height or width: the shared part of their change handlers.
  bool takeSize(QLineEdit* edit, TUpDown* upDown, int& value);
  // Writes the fields into the element; false when the element refused them
  // (its picture would exceed the element limit) and nothing was written.
  bool store();
  // After a field's change was refused: the field turns red, and the
  // up-downs go back to what the element holds, so that the next change
  // starts from the element and not from the refused value.
  void refused(QLineEdit* field, int height, int width, int angle);
  // A refused text stays in its red field for correcting; until it is taken,
  // the other fields write the element's own text.
  bool textRefused_ = false;
};
