/*
 * Sets the clock source and, for the first source in the list, a nominal speed from 1 to 1000
 * mm/s. The page hands its values to PresetFromPage, and a change of source shows or hides the
 * speed controls. InputComplete decides whether the entries suffice, and Confirm then fills in and
 * normalises the speed text. List index 0 means the internal clock throughout, so the order of the
 * entries matters.
 */
#include "app/service/Unitservicegeschwindigkeit.h"

#include "service/ServiceUi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TFormServiceGeschwindigkeit::TFormServiceGeschwindigkeit()
    : ServiceDialog("FormServiceGeschwindigkeit", QStringLiteral("Druckgeschwindigkeit"), Kind::Setting, Texts::Both) {
  GroupBox_Geschwindigkeit = NewGroupBox(QStringLiteral("GroupBox_Geschwindigkeit"));
  auto* grid = new QGridLayout(GroupBox_Geschwindigkeit);
  Label_Taktquelle = NewLabel(QStringLiteral("Label_Taktquelle"), QStringLiteral("Taktquelle:"), GroupBox_Geschwindigkeit);
  ComboBox_Taktquelle =
      NewList(QStringLiteral("ComboBox_Taktquelle"),
              service::DefaultItems(QStringLiteral("FormServiceGeschwindigkeit.ComboBox_Taktquelle")),
              GroupBox_Geschwindigkeit);
  Label_DruckgeschwindigkeitSoll =
      NewLabel(QStringLiteral("Label_DruckgeschwindigkeitSoll"), QStringLiteral("Soll:"), GroupBox_Geschwindigkeit);
  grid->addWidget(Label_Taktquelle, 0, 0);
  grid->addWidget(ComboBox_Taktquelle, 0, 1, 1, 2);
  grid->addWidget(Label_DruckgeschwindigkeitSoll, 1, 0);
  Edit_DruckgeschwindigkeitSoll =
      AddNumericEdit(grid, 1, 1, QStringLiteral("Edit_DruckgeschwindigkeitSoll"),
                     QStringLiteral("UpDown_DruckgeschwindigkeitSoll"), 1, 1000, 1, false, &UpDown_DruckgeschwindigkeitSoll);
  Label_DruckgeschwindigkeitSollEinheit =
      NewLabel(QStringLiteral("Label_DruckgeschwindigkeitSollEinheit"), QStringLiteral("mm/s"), GroupBox_Geschwindigkeit);
  grid->addWidget(Label_DruckgeschwindigkeitSollEinheit, 1, 2);
  connect(ComboBox_Taktquelle, &QComboBox::currentIndexChanged, this, [this] {
    ComboBox_TaktquelleChange();
    UpdateOkButton();
  });
  connect(Edit_DruckgeschwindigkeitSoll, &QLineEdit::textChanged, this, [this] { Edit_DruckgeschwindigkeitSollChange(); });
}

void TFormServiceGeschwindigkeit::ComboBox_TaktquelleChange() {
  // No selection (-1) hides the speed controls as well, just like the other sources.
  const bool internal = ComboBox_Taktquelle->currentIndex() == 0;
  for (QWidget* w : std::initializer_list<QWidget*>{Label_DruckgeschwindigkeitSoll, Edit_DruckgeschwindigkeitSoll,
                                                    UpDown_DruckgeschwindigkeitSoll, Label_DruckgeschwindigkeitSollEinheit})
    w->setVisible(internal);
}

void TFormServiceGeschwindigkeit::Edit_DruckgeschwindigkeitSollChange() {
  // While the page fills the edit before showing, it is only recoloured.
  if (!isVisible()) SetColour(Edit_DruckgeschwindigkeitSoll, kValueColour);
  else NumericEditRule(Edit_DruckgeschwindigkeitSoll, UpDown_DruckgeschwindigkeitSoll);
  UpdateOkButton();
}

void TFormServiceGeschwindigkeit::PresetFromPage(int source, int nominalSpeed) {
  // A source outside the list, such as -1, leaves nothing selected, so InputComplete stays false
  // until the user chooses.
  ComboBox_Taktquelle->setCurrentIndex(source >= 0 && source < ComboBox_Taktquelle->count() ? source : -1);
  UpDown_DruckgeschwindigkeitSoll->SetPosition(static_cast<qint16>(nominalSpeed));
}

bool TFormServiceGeschwindigkeit::InputComplete() const {
  // Sources 1 to 4 are complete whatever the speed text holds. For source 0, "250" and an empty
  // text pass, while "0", "1001" and blanks do not.
  const int source = ComboBox_Taktquelle->currentIndex();
  if (source < 0 || source > 4) return false;
  // An empty speed is filled from the arrows at OK; blanks alone are not.
  return source != 0 || Edit_DruckgeschwindigkeitSoll->text().isEmpty() ||
         ParseNumber(Edit_DruckgeschwindigkeitSoll->text(), 1, 1000);
}

// The change signal stays silent when the preset source was already selected, so visibility is
// brought into line here.
void TFormServiceGeschwindigkeit::Preset() { ComboBox_TaktquelleChange(); }

// An empty speed takes the arrows' position for each source, but only source 0 has its number
// checked. The fill must come first, or an empty text would fail that check.
bool TFormServiceGeschwindigkeit::Confirm() {
  if (Edit_DruckgeschwindigkeitSoll->text().isEmpty())
    Edit_DruckgeschwindigkeitSoll->setText(QString::number(UpDown_DruckgeschwindigkeitSoll->Position()));
  if (ComboBox_Taktquelle->currentIndex() == 0) {
    // The number goes out as the printer takes it: trimmed.
    int v = 0;
    // Returns false before the text is rewritten, so a rejected entry stays as the user typed it.
    if (!ParseNumber(Edit_DruckgeschwindigkeitSoll->text(), 1, 1000, &v)) return false;
    Edit_DruckgeschwindigkeitSoll->setText(QString::number(v));
  }
  return true;
}
