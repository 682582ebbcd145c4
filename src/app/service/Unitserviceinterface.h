#pragma once
// How an external select signal picks the print text: the signal's mode and,
// per signal code 0..15, the print-text number 0..999 it selects. The
// printer's values are kept in the controls' tags and copied in at show.
#include "app/service/ServiceDialog.h"

#include <array>

class TFormServiceInterface : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServiceInterface();

  // Shows the rows the mode uses (none, 0..7 or 0..15).
  void ComboBox_ModusChange();
  void Edit_Change(QLineEdit* edit);
  // A mode, and every code a number 0..999: a code is never sent empty.
  bool InputComplete() const override;
  // The number of rows the mode uses.
  static int RowsOfMode(int mode);

  QGroupBox* GroupBox_Interface = nullptr;
  QLabel* Label_Modus = nullptr;
  QComboBox* ComboBox_Modus = nullptr;
  QLabel* Label_Code = nullptr;
  QLabel* Label_Drucktext = nullptr;
  std::array<QLabel*, 16> Label_Code_{};
  std::array<QLineEdit*, 16> Edit_Code{};
  std::array<TUpDown*, 16> UpDown_Code{};

 protected:
  void Preset() override;

 private:
  bool filling_ = false;
  // The printer did not report the code (its tag is -1).
  static bool unread(const QLineEdit* edit);
};

extern TFormServiceInterface* FormServiceInterface;
