/*
 * Sets up a choice dialog for the type of the control panel and adds a note about the restart
 * below the list.
 */
#include "app/service/Unitservicebedienteil.h"

#include "service/ServiceUi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TFormServiceBedienteil::TFormServiceBedienteil()
    : ServiceChoiceDialog("FormServiceBedienteil", QStringLiteral("Bedienteil"), Texts::Both,
                          {"GroupBox_Bedienteil", "Label_Typ", QStringLiteral("Typ:"), "ComboBox_Typ"},
                          service::DefaultItems(QStringLiteral("FormServiceBedienteil.ComboBox_Typ")), false) {
  GroupBox_Bedienteil = GroupBox;
  Label_Typ = Label;
  ComboBox_Typ = List;
  Label_Info = NewLabel(QStringLiteral("Label_Info"), QStringLiteral("Mit [OK] startet der Printer neu auf."), GroupBox);
  // The note takes row 1 across both columns; the cast relies on the base giving GroupBox a
  // QGridLayout.
  static_cast<QGridLayout*>(GroupBox->layout())->addWidget(Label_Info, 1, 0, 1, 2);
}
