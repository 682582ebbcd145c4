#pragma once
// The print-start trigger; the list order maps onto the printer's codes.
#include "app/service/ServiceChoiceDialog.h"

class TFormServiceEinlauf : public ServiceChoiceDialog {
  Q_OBJECT
 public:
  TFormServiceEinlauf();
  QGroupBox* GroupBox_Einlauf = nullptr;
  QLabel* Label_Modus = nullptr;
  QComboBox* ComboBox_Modus = nullptr;
};

extern TFormServiceEinlauf* FormServiceEinlauf;
