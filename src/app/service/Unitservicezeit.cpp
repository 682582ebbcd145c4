/*
 * Configures the shared clock dialog for hours, minutes and seconds, and supplies the two parts
 * that depend on them: splitting a time into three numbers and checking their ranges.
 */
#include "app/service/Unitservicezeit.h"

#include <QLineEdit>

TFormServiceZeit::TFormServiceZeit()
    : ServiceClockDialog("FormServiceZeit", QStringLiteral("Zeit"),
                         {"GroupBox_Zeit",
                          {"Edit_Stunden", "Edit_Minuten", "Edit_Sekunden"},
                          {"UpDown_Stunden", "UpDown_Minuten", "UpDown_Sekunden"},
                          {"Label_Stunden", "Label_Minuten", "Label_Sekunden"},
                          {"Stunden:", "Minuten:", "Sekunden:"},
                          {0, 0, 0},
                          {23, 59, 59},
                          ":",
                          "CheckBox_ZeitVonPC",
                          "Zeit von PC übernehmen.",
                          "Timer_ZeitVonPC"}) {
  // Second names for the base class's controls, in the order of the lists above.
  Edit_Stunden = Edits[0];
  Edit_Minuten = Edits[1];
  Edit_Sekunden = Edits[2];
  UpDown_Stunden = UpDowns[0];
  UpDown_Minuten = UpDowns[1];
  UpDown_Sekunden = UpDowns[2];
  CheckBox_ZeitVonPC = CheckBox_VonPC;
  Timer_ZeitVonPC = Timer_VonPC;
  // Has to follow the assignments, because it reads the edits through these names. While the base
  // constructor runs, a call could not reach this override.
  NumbersChanged();
}

// The order must be that of the edits: 14:05:09 gives {14, 5, 9}.
std::array<int, 3> TFormServiceZeit::Fields(const QDateTime& now) const {
  const QTime t = now.time();
  return {t.hour(), t.minute(), t.second()};
}

void TFormServiceZeit::NumbersChanged() {
  valid_ = ParseNumber(Edit_Stunden->text(), 0, 23) && ParseNumber(Edit_Minuten->text(), 0, 59) &&
           ParseNumber(Edit_Sekunden->text(), 0, 59);
  UpdateOkButton();
}
