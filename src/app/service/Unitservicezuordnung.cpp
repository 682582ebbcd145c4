/*
 * Sets up the shared choice dialog with two entries, same data at index 0 and different data at
 * index 1, and gives its controls names of their own.
 */
#include "app/service/Unitservicezuordnung.h"


#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TFormServiceZuordnung::TFormServiceZuordnung()
    : ServiceChoiceDialog("FormServiceZuordnung", QStringLiteral("Zuordnung"), Texts::Both,
                          {"GroupBox_Modus", "Label_Modus", QStringLiteral("Modus:"), "ComboBox_Modus"},
                          {QStringLiteral("Gleich Daten"), QStringLiteral("Unterschiedliche Daten")}, true) {
  GroupBox_Modus = GroupBox;
  Label_Modus = Label;
  ComboBox_Modus = List;
}
