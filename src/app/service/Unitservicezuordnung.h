#pragma once
// Whether the heads print the same data or data of their own.
#include "app/service/ServiceChoiceDialog.h"

class TFormServiceZuordnung : public ServiceChoiceDialog {
  Q_OBJECT
 public:
  TFormServiceZuordnung();
  QGroupBox* GroupBox_Modus = nullptr;
  QLabel* Label_Modus = nullptr;
  QComboBox* ComboBox_Modus = nullptr;
};

extern TFormServiceZuordnung* FormServiceZuordnung;
