/*
 * Offers nine menu variants as radio buttons and turns the checked one into the number kept in
 * MenuVariant. Preset maps the variant held in the Tag property to a button and enables those that
 * fit the machine type; Confirm maps the checked button back, and AddToSnapshot passes the result
 * on. Buttons are handled by their position 0 to 8, which links kCaptions, kChoiceModes, Choices
 * and the tables in ChoiceEnabled, so a new order must be made in each of them.
 */
#include "app/service/Unitservicebedienung.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

TFormServiceBedienung::TFormServiceBedienung()
    : ServiceDialog("FormServiceBedienung", QStringLiteral("Bedienung"), Kind::Setting, Texts::Both) {
  static const char* const kCaptions[9] = {"Aus",
                                           "Startverzögerung(t)",
                                           "Ausrichter(t)",
                                           "Band(v), Nichtdruck(v), Druck(v)",
                                           "Nichtdruck(v), Druck(v)",
                                           "Nichtdruck(v), Druck(v), Startverzögerung(t)",
                                           "Band(v), Druck(v)",
                                           "Druck(v)",
                                           "Druck(v), Startverzögerung(t)"};
  GroupBox_Druckqualitaet = NewGroupBox(QStringLiteral("GroupBox_Druckqualitaet"));
  auto* grid = new QGridLayout(GroupBox_Druckqualitaet);
  Label_Auswahl = NewLabel(QStringLiteral("Label_Auswahl"), QStringLiteral("Auswahl:"), GroupBox_Druckqualitaet);
  grid->addWidget(Label_Auswahl, 0, 0, Qt::AlignTop);
  for (int i = 0; i < 9; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(kCaptions[i]), GroupBox_Druckqualitaet);
    // The object name carries the variant, not the position: the button at position 4 is
    // RadioButton_Modus7.
    b->setObjectName(QStringLiteral("RadioButton_Modus%1").arg(kChoiceModes[i]));
    SetColour(b, kValueColour);
    grid->addWidget(b, i, 1);
    Choices[i] = b;
    connect(b, &QRadioButton::toggled, this, [this] { UpdateOkButton(); });
  }
  setProperty("ChosenMode", 0);
}

QRadioButton* TFormServiceBedienung::RadioButton(int mode) const {
  for (int i = 0; i < 9; ++i)
    if (kChoiceModes[i] == mode) return Choices[i];
  return nullptr;
}

int TFormServiceBedienung::ChoiceOfVariant(int variant) {
  // Variants 5 and 6 share the buttons of 3 and 4, so 6 becomes 4 and gives position 5. An unknown
  // variant such as 11 gives -1.
  if (variant == 5) variant = 3;
  if (variant == 6) variant = 4;
  for (int i = 0; i < 9; ++i)
    if (kChoiceModes[i] == variant) return i;
  return -1;
}

int TFormServiceBedienung::VariantOfChoice(int choice, int machineType) {
  if (choice < 0 || choice > 8) return -1;
  const int mode = kChoiceModes[choice];
  // The types 7 to 9 get 5 and 6 in place of 3 and 4: choice 5 holds variant 4, which is sent as 6
  // for type 8 and as 4 for type 0.
  const bool vizoza = machineType >= 7 && machineType <= 9;
  if (vizoza && mode == 3) return 5;
  if (vizoza && mode == 4) return 6;
  return mode;
}

bool TFormServiceBedienung::ChoiceEnabled(int choice, int t) {
  // Columns in choice order: Modus0, 1, 2, 3, 7, 4, 9, 10, 8.
  static const bool kFull[9] = {false, false, false, true, true, true, true, true, true};
  static const bool kT1[9] = {false, false, false, false, true, false, false, true, false};
  static const bool kT2[9] = {false, false, false, true, true, false, true, true, false};
  static const bool kT4[9] = {true, false, false, false, false, false, false, false, false};
  static const bool kT3[9] = {true, true, false, false, false, false, false, false, false};
  if (choice < 0 || choice > 8) return false;
  switch (t) {
    case 0: case 7: case 8: case 9: return kFull[choice];
    case 1: return kT1[choice];
    case 2: return kT2[choice];
    case 4: return kT4[choice];
    case 3: case 5: case 6: case 10: return kT3[choice];
    // An index outside 0 to 10, such as -1, leaves just choice 0 to pick.
    default: return kT4[choice];
  }
}

void TFormServiceBedienung::Preset() {
  const int t = CurrentMachineTypeIndex();
  const QVariant tag = property("Tag");
  // Without a Tag or with an unknown machine type the choice is -1, which equals no i, so the loop
  // leaves every button unchecked.
  const int choice = tag.isValid() && t >= 0 && t <= 10 ? ChoiceOfVariant(tag.toInt()) : -1;
  for (int i = 0; i < 9; ++i) {
    // Exclusive buttons cannot all be unchecked one by one.
    Choices[i]->setAutoExclusive(false);
    Choices[i]->setChecked(i == choice);
    Choices[i]->setAutoExclusive(true);
    Choices[i]->setEnabled(ChoiceEnabled(i, t));
  }
}

bool TFormServiceBedienung::InputComplete() const {
  for (QRadioButton* b : Choices)
    if (b->isChecked()) return true;
  return false;
}

bool TFormServiceBedienung::Confirm() {
  const int t = CurrentMachineTypeIndex();
  for (int i = 0; i < 9; ++i) {
    if (Choices[i]->isChecked()) {
      // The number depends on the machine type, so it is worked out on OK and not stored with the
      // button.
      MenuVariant = VariantOfChoice(i, t);
      setProperty("ChosenMode", MenuVariant);
      return true;
    }
  }
  return false;
}

void TFormServiceBedienung::AddToSnapshot(QHash<QString, QString>& values) const {
  values.insert(QStringLiteral("ChosenMode"), QString::number(MenuVariant));
}
