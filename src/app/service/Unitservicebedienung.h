#pragma once
// The menu variant of the printer's operator unit. The printer numbers
// some variants differently per machine type; the dialog maps both ways
// and enables only the choices the machine type offers.
#include "app/service/ServiceDialog.h"

#include <array>

class QRadioButton;

class TFormServiceBedienung : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServiceBedienung();

  // The nine choices, top to bottom, and the variant each stands for.
  static constexpr std::array<int, 9> kChoiceModes = {0, 1, 2, 3, 7, 4, 9, 10, 8};
  // The choice (0..8) that shows a variant read from the printer, -1 for none.
  static int ChoiceOfVariant(int variant);
  // The variant sent for a choice on a machine type (3/4 become 5/6 on the
  // types 7, 8 and 9).
  static int VariantOfChoice(int choice, int machineType);
  // Whether a choice (0..8) can be picked on a machine type.
  static bool ChoiceEnabled(int choice, int machineType);

  // One choice must be checked.
  bool InputComplete() const override;

  // The variant computed by OK; the engine reads it as "ChosenMode".
  int MenuVariant = 0;

  QGroupBox* GroupBox_Druckqualitaet = nullptr;
  QLabel* Label_Auswahl = nullptr;
  std::array<QRadioButton*, 9> Choices{};  // in kChoiceModes order
  QRadioButton* RadioButton(int mode) const;

 protected:
  void Preset() override;
  bool Confirm() override;
  void AddToSnapshot(QHash<QString, QString>& values) const override;
};

extern TFormServiceBedienung* FormServiceBedienung;
