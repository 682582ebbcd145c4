#pragma once
// Live values of one head unit (the page sets the head in the tag): input
// X4, three voltages and the flash card. One window serves all heads.
#include "app/service/ServiceUnitWindow.h"

class TFormServiceRedeRada50 : public ServiceUnitWindow {
  Q_OBJECT
 public:
  TFormServiceRedeRada50();

 protected:
  void Preset() override;
};

extern TFormServiceRedeRada50* FormServiceRedeRada50;
