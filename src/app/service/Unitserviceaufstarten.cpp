/*
 * Sets up a choice dialog with the two modes Stop and Drucken and gives the widgets made by the
 * base class their own names here.
 */
#include "app/service/Unitserviceaufstarten.h"


#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TFormServiceAufstarten::TFormServiceAufstarten()
    : ServiceChoiceDialog("FormServiceAufstarten", QStringLiteral("Aufstarten"), Texts::Both,
                          {"GroupBox_Modus", "Label_Modus", QStringLiteral("Modus:"), "ComboBox_Modus"},
                          {QStringLiteral("Stop"), QStringLiteral("Drucken")}, true) {
  GroupBox_Modus = GroupBox;
  Label_Modus = Label;
  ComboBox_Modus = List;
}
