/*
 * Offers six combinations of print direction and angle in one list and lets OK through once one is
 * selected.
 */
#include "app/service/Unitservicerichtung.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TFormServiceRichtung::TFormServiceRichtung()
    : ServiceHeadDialog("FormServiceRichtung", QStringLiteral("Ausrichtung"), Texts::Both, "GroupBox_Druckrichtung") {
  Label_Druckrichtung = NewLabel(QStringLiteral("Label_Druckrichtung"), QStringLiteral("Druckrichtung:"), GroupBox);
  // The index stands for the direction and the angle together: index 3 is "<--180°". Reordering
  // the entries changes what an index means.
  ComboBox_Druckrichtung = NewList(QStringLiteral("ComboBox_Druckrichtung"),
                                   {QStringLiteral("--> 0°"), QStringLiteral("-->180°"), QStringLiteral("<-- 0°"),
                                    QStringLiteral("<--180°"), QStringLiteral("<-> 0°"), QStringLiteral("<->180°")},
                                   GroupBox);
  Grid()->addWidget(Label_Druckrichtung, 0, 0);
  Grid()->addWidget(ComboBox_Druckrichtung, 0, 1);
  connect(ComboBox_Druckrichtung, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
}

// An index of -1 means that nothing is selected.
bool TFormServiceRichtung::InputComplete() const { return ComboBox_Druckrichtung->currentIndex() >= 0; }
