#pragma once
// The start-up mode of the printer: stopped or printing.
#include "app/service/ServiceChoiceDialog.h"

class TFormServiceAufstarten : public ServiceChoiceDialog {
  Q_OBJECT
 public:
  TFormServiceAufstarten();
  QGroupBox* GroupBox_Modus = nullptr;
  QLabel* Label_Modus = nullptr;
  QComboBox* ComboBox_Modus = nullptr;
};

extern TFormServiceAufstarten* FormServiceAufstarten;
