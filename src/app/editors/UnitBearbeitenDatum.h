#pragma once
// Property frame of a date element on the editor page: format, change rule,
// base date and offset, font, size and character width. It owns the
// date-format table read at start. Every change is written into the
// selected element at once.
#include "app/editors/ElementFrame.h"
#include "app/editors/FrameFields.h"
#include "editors/DateFormatTable.h"

#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm_Font;

class TFrame_BearbeitenDatum : public TElementFrame {
  Q_OBJECT
 public:
  explicit TFrame_BearbeitenDatum(QWidget* owner);
  void ShowElement() override;
  // Reads "Format50.dat" from the configuration folder into DateFormats and
  // the format list; the result code names the step at which reading ended.
  int LoadDateFormats();
  // One item of ComboBox_Format per entry of DateFormats, nothing selected.
  void FillFormatList();
  editors::DateFormatTable DateFormats;
  double SizeRatio = 1.0;
  QStringList FontTexts = framefields::DefaultFontTexts();
  QString ElementTitle = QStringLiteral("Datum Objekt");
  QString FormatMissingText = QStringLiteral("Dieses Format ist auf dem PC nicht installiert.");
  QString DateObjectsTitle = QStringLiteral("Datum Objekte");
  QString DateTitle = QStringLiteral("Datum");
  TForm_Font* FontChooser = nullptr;
  // The editor page's names of the two base dates (its labels Label_Heute
  // and Label_Basisdatum, in the user's language). Unset: those labels are
  // looked up in this frame's window.
  std::function<QString()> TodayCaption;
  std::function<QString()> BaseDateCaption;

  // The stored change value of a list item and back.
  static int ChangeValueOfItem(int item);
  static int ItemOfChangeValue(int value);

  // Handlers.
  void ComboBox_FormatChange();
  void ComboBox_WechselChange() { ComboBox_FormatChange(); }
  void Edit_OffsetChange() { ComboBox_FormatChange(); }
  void Edit_BasisdatumClick();
  void SpeedButton_SchriftartClick();
  void Edit_DatumHoeheChange();
  void Edit_DatumWeiteChange();
  void CheckBox_ProportionalClick();

  QGroupBox* GroupBox_Datum = nullptr;
  QLabel* Label_Format = nullptr;
  QComboBox* ComboBox_Format = nullptr;
  QLabel* Label_Wechsel = nullptr;
  QComboBox* ComboBox_Wechsel = nullptr;
  QLabel* Label_Basisdatum = nullptr;
  QLineEdit* Edit_Basisdatum = nullptr;
  int Edit_BasisdatumTag = 0;
  QLabel* Label_BasisdatumPlus = nullptr;
  QLabel* Label_Offset = nullptr;
  QLineEdit* Edit_Offset = nullptr;
  TUpDown* UpDown_Offset = nullptr;
  QGroupBox* GroupBox_Schriftart = nullptr;
  QPushButton* SpeedButton_Schriftart = nullptr;
  QLabel* Label_Hoehe = nullptr;
  QLineEdit* Edit_DatumHoehe = nullptr;
  TUpDown* UpDown_DatumHoehe = nullptr;
  QLabel* Label_Breite = nullptr;
  QLineEdit* Edit_DatumWeite = nullptr;
  TUpDown* UpDown_DatumWeite = nullptr;
  QLabel* Label_DatumWinkel = nullptr;
  QLineEdit* Edit_DatumWinkel = nullptr;
  TUpDown* UpDown_DatumWinkel = nullptr;
  QCheckBox* CheckBox_Proportional = nullptr;

 protected:
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm_Font* chooser() const;
  QString editorCaption(bool baseDate) const;
  // Shows the base flag's label and date.
  void showBase(bool relative);
  void sizeChange(QLineEdit* edit, TUpDown* upDown, TUpDown* partner, bool isSize);
  // The write-back: 1 written; 0 nothing to write (inactive, offset field
  // empty); -1 refused by the element (its picture would exceed the element
  // limit), nothing written.
  int store();
};
