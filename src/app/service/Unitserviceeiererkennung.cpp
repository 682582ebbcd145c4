/*
 * Adds a mode list to the per-head settings window and makes OK depend on it. The entries come
 * from the default texts stored under the list's full name.
 */
#include "app/service/Unitserviceeiererkennung.h"

#include "service/ServiceUi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TFormServiceEiererkennung::TFormServiceEiererkennung()
    : ServiceHeadDialog("FormServiceEiererkennung", QStringLiteral("Eiererkennung"), Texts::TransferFailed,
                        "GroupBox_Eiererkennung") {
  Label_Modus = NewLabel(QStringLiteral("Label_Modus"), QStringLiteral("Modus:"), GroupBox);
  ComboBox_Modus = NewList(QStringLiteral("ComboBox_Modus"),
                           service::DefaultItems(QStringLiteral("FormServiceEiererkennung.ComboBox_Modus")), GroupBox);
  Grid()->addWidget(Label_Modus, 0, 0);
  Grid()->addWidget(ComboBox_Modus, 0, 1);
  connect(ComboBox_Modus, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
}

// A list without a selection has index -1, so the first entry, index 0, counts as a choice.
bool TFormServiceEiererkennung::InputComplete() const { return ComboBox_Modus->currentIndex() >= 0; }
