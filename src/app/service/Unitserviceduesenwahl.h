/*
 * Declares a choice window whose members give the base's group, label and list names of its own.
 */
#pragma once
// The nozzle selection mode.
#include "app/service/ServiceChoiceDialog.h"

class TFormServiceDuesenwahl : public ServiceChoiceDialog {
  Q_OBJECT
 public:
  TFormServiceDuesenwahl();
  QGroupBox* GroupBox_Druckqualitaet = nullptr;
  QLabel* Label_Modus = nullptr;
  QComboBox* ComboBox_Modus = nullptr;
};

extern TFormServiceDuesenwahl* FormServiceDuesenwahl;
