#pragma once
// Live values of the printer's main unit: inputs X2..X5, three supply
// voltages and the flash card.
#include "app/service/ServiceUnitWindow.h"

class TFormServiceViveZuru50 : public ServiceUnitWindow {
  Q_OBJECT
 public:
  TFormServiceViveZuru50();
};

extern TFormServiceViveZuru50* FormServiceViveZuru50;
