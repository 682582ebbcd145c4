#pragma once
// The printer's nine automatic print programs: per program a mode and the
// numbers start, end, speed and pause. The printer's values are kept in
// the controls' tags and copied in at show; which numbers a program uses
// depends on its mode and the machine type.
#include "app/service/ServiceDialog.h"

#include <array>

class TFormServiceProgramme : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServiceProgramme();

  enum Column { Anfang, Ende, Speed, Delay };
  struct ColumnSpec {
    const char* name;
    int min, max;
    const char* fallback;  // written into an empty edit at OK
  };
  static const std::array<ColumnSpec, 4> kColumns;

  // Enables a row's numbers by its mode and the machine type.
  void ComboBox_Change(int row);
  void Edit_Change(QLineEdit* edit);
  // Which of start/end, speed and pause a mode uses on a machine type.
  struct RowUse {
    bool range, speed, pause, fixedSpeed;
  };
  static RowUse UseOf(int mode, int machineType);

  // At least one program with a mode, and every number the operator changed
  // in a program with a mode empty (filled at OK) or within its range. What
  // the printer reported is confirmed as it stands, in range or not.
  bool InputComplete() const override;

  QGroupBox* GroupBox_Programme = nullptr;
  std::array<QComboBox*, 9> ComboBox_ProgrammeModus{};
  std::array<std::array<QLineEdit*, 4>, 9> Edits{};      // [row][column]
  std::array<std::array<TUpDown*, 4>, 9> UpDowns{};

 protected:
  void Preset() override;
  bool Confirm() override;

 private:
  bool filling_ = false;
  // Edits changed since the window was shown (not filled from the printer).
  std::array<std::array<bool, 4>, 9> changed_{};
};

extern TFormServiceProgramme* FormServiceProgramme;
