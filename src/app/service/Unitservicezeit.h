/*
 * Declares the time variant of the clock dialog, which keeps the result of its last check for
 * InputComplete.
 */
#pragma once
// Sets the printer's time of day.
#include "app/service/ServiceClockDialog.h"

class TFormServiceZeit : public ServiceClockDialog {
  Q_OBJECT
 public:
  TFormServiceZeit();
  void NumbersChanged() override;
  // Returns what NumbersChanged last found, so that must run after a change of the numbers.
  bool InputComplete() const override { return valid_; }

  QLineEdit* Edit_Stunden = nullptr;
  QLineEdit* Edit_Minuten = nullptr;
  QLineEdit* Edit_Sekunden = nullptr;
  TUpDown* UpDown_Stunden = nullptr;
  TUpDown* UpDown_Minuten = nullptr;
  TUpDown* UpDown_Sekunden = nullptr;
  QCheckBox* CheckBox_ZeitVonPC = nullptr;
  QTimer* Timer_ZeitVonPC = nullptr;

 protected:
  std::array<int, 3> Fields(const QDateTime& now) const override;
};

extern TFormServiceZeit* FormServiceZeit;
