#pragma once
// Sets the printer's date with its weekday; years 2000..2099.
#include "app/service/ServiceClockDialog.h"

class TFormServiceDatum : public ServiceClockDialog {
  Q_OBJECT
 public:
  TFormServiceDatum();
  void NumbersChanged() override;
  bool InputComplete() const override { return valid_; }

  // Days of a month by the Gregorian calendar.
  static int DaysInMonth(int month, int year);
  // "Mo".."So" for a date, "" when it is no date.
  static QString WeekdayText(int day, int month, int year);

  QLineEdit* Edit_Tag = nullptr;
  QLineEdit* Edit_Monat = nullptr;
  QLineEdit* Edit_Jahr = nullptr;
  TUpDown* UpDown_Tag = nullptr;
  TUpDown* UpDown_Monat = nullptr;
  TUpDown* UpDown_Jahr = nullptr;
  QLineEdit* Edit_WochenTag = nullptr;
  QCheckBox* CheckBox_DatumVonPC = nullptr;
  QTimer* Timer_DatumVonPC = nullptr;

 protected:
  std::array<int, 3> Fields(const QDateTime& now) const override;
};

extern TFormServiceDatum* FormServiceDatum;
