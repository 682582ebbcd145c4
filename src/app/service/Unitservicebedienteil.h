#pragma once
// The type of control panel; the printer restarts after the change.
#include "app/service/ServiceChoiceDialog.h"

class TFormServiceBedienteil : public ServiceChoiceDialog {
  Q_OBJECT
 public:
  TFormServiceBedienteil();
  QGroupBox* GroupBox_Bedienteil = nullptr;
  QLabel* Label_Typ = nullptr;
  QComboBox* ComboBox_Typ = nullptr;
  QLabel* Label_Info = nullptr;
};

extern TFormServiceBedienteil* FormServiceBedienteil;
