#pragma once
// The logic of one head's egg detection (or all heads').
#include "app/service/ServiceHeadDialog.h"

class TFormServiceEiererkennung : public ServiceHeadDialog {
  Q_OBJECT
 public:
  TFormServiceEiererkennung();
  bool InputComplete() const override;
  QLabel* Label_Modus = nullptr;
  QComboBox* ComboBox_Modus = nullptr;
};

extern TFormServiceEiererkennung* FormServiceEiererkennung;
