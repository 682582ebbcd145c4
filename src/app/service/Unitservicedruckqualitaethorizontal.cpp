/*
 * Builds the window for the horizontal resolution: the base class receives the names, texts and
 * three DPI entries and creates the widgets.
 */
#include "app/service/Unitservicedruckqualitaethorizontal.h"


#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TFormServiceDruckqualitaetHorizontal::TFormServiceDruckqualitaetHorizontal()
    : ServiceChoiceDialog("FormServiceDruckqualitaetHorizontal", QStringLiteral("Druckqualität"), Texts::TransferFailed,
                          {"GroupBox_HorizontalDPI", "Label_Horizontal", QStringLiteral("Horizontal:"), "ComboBox_HorizontalDPI"},
                          {QStringLiteral("300 DPI"), QStringLiteral("600 DPI"), QStringLiteral("1200 DPI")}, false) {
  // The base constructor has already run, so these are second pointers to its widgets, not new
  // ones.
  GroupBox_HorizontalDPI = GroupBox;
  Label_Horizontal = Label;
  ComboBox_HorizontalDPI = List;
}
