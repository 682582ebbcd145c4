/*
 * Builds the print-start window, taking its list entries from the service layer's table of infeed
 * modes.
 */
#include "app/service/Unitserviceeinlauf.h"

#include "service/Thread_XCOM.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace {
QStringList infeedItems() {
  QStringList items;
  // Keeps the table's order, so a list index is also the position in kInfeedModes; sorting the
  // entries would break that.
  for (const service::InfeedMode& m : service::kInfeedModes) items << QString::fromUtf8(m.text);
  return items;
}
}  // namespace

TFormServiceEinlauf::TFormServiceEinlauf()
    : ServiceChoiceDialog("FormServiceEinlauf", QStringLiteral("Druckstart"), Texts::Both,
                          {"GroupBox_Einlauf", "Label_Modus", QStringLiteral("Modus:"), "ComboBox_Modus"},
                          infeedItems(), false) {
  GroupBox_Einlauf = GroupBox;
  Label_Modus = Label;
  ComboBox_Modus = List;
}
