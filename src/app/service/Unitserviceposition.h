#pragma once
// The print position of one head (or all heads) in mm, -1000..1000.
#include "app/service/ServiceHeadDialog.h"

class TFormServicePosition : public ServiceHeadDialog {
  Q_OBJECT
 public:
  TFormServicePosition();
  void Edit_PositionChange();
  // The page's presetting: a position the printer did not report leaves the
  // edit empty (red), so OK waits for a typed one.
  void PresetFromPage(int head, bool known, int millimetres);
  bool InputComplete() const override;

  QLabel* Label_Position = nullptr;
  QLineEdit* Edit_Position = nullptr;
  TUpDown* UpDown_Position = nullptr;
  QLabel* Label_PositionEinheit = nullptr;

 protected:
  void Preset() override;
};

extern TFormServicePosition* FormServicePosition;
