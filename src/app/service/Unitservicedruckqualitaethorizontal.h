/*
 * Declares a choice window whose own members are further names for the group, label and list that
 * its base holds.
 */
#pragma once
// The horizontal resolution.
#include "app/service/ServiceChoiceDialog.h"

class TFormServiceDruckqualitaetHorizontal : public ServiceChoiceDialog {
  Q_OBJECT
 public:
  TFormServiceDruckqualitaetHorizontal();
  QGroupBox* GroupBox_HorizontalDPI = nullptr;
  QLabel* Label_Horizontal = nullptr;
  QComboBox* ComboBox_HorizontalDPI = nullptr;
};

extern TFormServiceDruckqualitaetHorizontal* FormServiceDruckqualitaetHorizontal;
