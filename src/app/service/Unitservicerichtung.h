#pragma once
// The print direction and orientation of one head (or all heads).
#include "app/service/ServiceHeadDialog.h"

class TFormServiceRichtung : public ServiceHeadDialog {
  Q_OBJECT
 public:
  TFormServiceRichtung();
  bool InputComplete() const override;
  QLabel* Label_Druckrichtung = nullptr;
  QComboBox* ComboBox_Druckrichtung = nullptr;
};

extern TFormServiceRichtung* FormServiceRichtung;
