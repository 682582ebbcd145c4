/*
 * Lets the user set the machine type and the head count together, and ties the second to the
 * first. A change of type runs ComboBox_TypChange, which looks the shown name up in the machine
 * table and asks FixedHeadCount whether the count is given. Preset applies the same rule when the
 * window is prepared.
 */
#include "app/service/Unitservicegeraet.h"

#include "service/Thread_XCOM.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace {
QStringList typeItems() {
  QStringList items;
  for (const service::MachineType& t : service::kMachineTypes) items << QString::fromLatin1(t.name);
  return items;
}
}  // namespace

TFormServiceGeraet::TFormServiceGeraet()
    : ServiceDialog("FormServiceGeraet", QStringLiteral("Gerät"), Kind::Setting, Texts::Both) {
  GroupBox_Geraet = NewGroupBox(QStringLiteral("GroupBox_Geraet"));
  auto* grid = new QGridLayout(GroupBox_Geraet);
  Label_GeraetTyp = NewLabel(QStringLiteral("Label_GeraetTyp"), QStringLiteral("Typ:"), GroupBox_Geraet);
  ComboBox_Typ = NewList(QStringLiteral("ComboBox_Typ"), typeItems(), GroupBox_Geraet);
  Label_DruckkopfAnzahl =
      NewLabel(QStringLiteral("Label_DruckkopfAnzahl"), QStringLiteral("Anzahl Druckköpfe:"), GroupBox_Geraet);
  QStringList counts;
  // Entry i - 1 holds the number i, which the head-count rule relies on when it selects by index.
  for (int i = 1; i <= 8; ++i) counts << QString::number(i);
  ComboBox_DruckkopfAnzahl = NewList(QStringLiteral("ComboBox_DruckkopfAnzahl"), counts, GroupBox_Geraet);
  Label_Info = NewLabel(QStringLiteral("Label_Info"), QStringLiteral("Mit [OK] startet der Printer neu auf."),
                        GroupBox_Geraet);
  grid->addWidget(Label_GeraetTyp, 0, 0);
  grid->addWidget(ComboBox_Typ, 0, 1);
  grid->addWidget(Label_DruckkopfAnzahl, 1, 0);
  grid->addWidget(ComboBox_DruckkopfAnzahl, 1, 1);
  grid->addWidget(Label_Info, 2, 0, 1, 2);
  connect(ComboBox_Typ, &QComboBox::currentIndexChanged, this, [this] {
    ComboBox_TypChange();
    UpdateOkButton();
  });
  connect(ComboBox_DruckkopfAnzahl, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
}

// The index is the position in kMachineTypes, so reordering that table means changing these cases
// too. Positions 3, 5 and 6 and the -1 of an unknown name give 0.
int TFormServiceGeraet::FixedHeadCount(int typeIndex) {
  switch (typeIndex) {
    case 0: case 1: case 2: case 4: case 7: return 1;
    case 8: case 10: return 2;
    case 9: return 4;
    default: return 0;
  }
}

void TFormServiceGeraet::ComboBox_TypChange() {
  // The rule goes by the shown model name, which is never translated.
  const QString shown = ComboBox_Typ->currentText();
  int index = -1;
  for (size_t i = 0; i < service::kMachineTypes.size(); ++i)
    if (shown == QString::fromLatin1(service::kMachineTypes[i].name)) index = static_cast<int>(i);
  const int fixed = FixedHeadCount(index);
  // A count of 4, as for table position 9, selects index 3, the entry "4". With 0 the present
  // choice stays and the list is open to the user.
  if (fixed > 0) ComboBox_DruckkopfAnzahl->setCurrentIndex(fixed - 1);
  ComboBox_DruckkopfAnzahl->setEnabled(fixed == 0);
}

bool TFormServiceGeraet::InputComplete() const {
  return ComboBox_Typ->currentIndex() >= 0 && ComboBox_DruckkopfAnzahl->currentIndex() >= 0;
}

// Selecting the entry that is already current sends no change signal, so the rule is applied here
// explicitly.
void TFormServiceGeraet::Preset() { ComboBox_TypChange(); }
