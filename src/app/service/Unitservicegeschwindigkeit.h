#pragma once
// Where the print clock comes from and, for the internal clock, the nominal
// print speed in mm/s.
#include "app/service/ServiceDialog.h"

class TFormServiceGeschwindigkeit : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServiceGeschwindigkeit();

  // The speed controls show only for the internal clock.
  void ComboBox_TaktquelleChange();
  void Edit_DruckgeschwindigkeitSollChange();
  // The page's presetting: the source (-1 unknown) and the nominal speed.
  void PresetFromPage(int source, int nominalSpeed);
  // A source, and for the internal clock a speed 1..1000.
  bool InputComplete() const override;

  QGroupBox* GroupBox_Geschwindigkeit = nullptr;
  QLabel* Label_Taktquelle = nullptr;
  QComboBox* ComboBox_Taktquelle = nullptr;
  QLabel* Label_DruckgeschwindigkeitSoll = nullptr;
  QLineEdit* Edit_DruckgeschwindigkeitSoll = nullptr;
  TUpDown* UpDown_DruckgeschwindigkeitSoll = nullptr;
  QLabel* Label_DruckgeschwindigkeitSollEinheit = nullptr;

 protected:
  void Preset() override;
  bool Confirm() override;
};

extern TFormServiceGeschwindigkeit* FormServiceGeschwindigkeit;
