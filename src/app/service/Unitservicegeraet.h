#pragma once
// The machine type and the number of print heads, written together; the
// printer restarts after the change. Most types fix the head count.
#include "app/service/ServiceDialog.h"

class TFormServiceGeraet : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServiceGeraet();

  // The head-count rule: a fixed type selects its count and locks the list.
  void ComboBox_TypChange();
  // The head count a machine type list index fixes, 0 when the user chooses.
  static int FixedHeadCount(int typeIndex);
  // Both lists need a choice.
  bool InputComplete() const override;

  QGroupBox* GroupBox_Geraet = nullptr;
  QLabel* Label_GeraetTyp = nullptr;
  QComboBox* ComboBox_Typ = nullptr;
  QLabel* Label_DruckkopfAnzahl = nullptr;
  QComboBox* ComboBox_DruckkopfAnzahl = nullptr;
  QLabel* Label_Info = nullptr;

 protected:
  void Preset() override;
};

extern TFormServiceGeraet* FormServiceGeraet;
