/*
 * Builds the nozzle selection window by passing names, texts and three modes to the base class,
 * which makes the widgets.
 */
#include "app/service/Unitserviceduesenwahl.h"


#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TFormServiceDuesenwahl::TFormServiceDuesenwahl()
    : ServiceChoiceDialog("FormServiceDuesenwahl", QStringLiteral("Düsenwahl"), Texts::Both,
                          {"GroupBox_Druckqualitaet", "Label_Modus", QStringLiteral("Modus:"), "ComboBox_Modus"},
                          {QStringLiteral("Experten"), QStringLiteral("Einfach"), QStringLiteral("Test")}, true) {
  // Further pointers to the base's widgets, valid because its constructor ran first.
  GroupBox_Druckqualitaet = GroupBox;
  Label_Modus = Label;
  ComboBox_Modus = List;
}
