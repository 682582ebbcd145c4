/*
 * Takes a position in millimetres for the head whose number is kept in the tag. PresetFromPage
 * stores the head and fills or empties the edit; Preset then lets the base class do its part and
 * sets the colour. Later changes go through Edit_PositionChange, and InputComplete has the last
 * word on the range.
 */
#include "app/service/Unitserviceposition.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TFormServicePosition::TFormServicePosition()
    : ServiceHeadDialog("FormServicePosition", QStringLiteral("Position"), Texts::TransferFailed, "GroupBox_Zeit") {
  Label_Position = NewLabel(QStringLiteral("Label_Position"), QStringLiteral("Position:"), GroupBox);
  Grid()->addWidget(Label_Position, 0, 0);
  Edit_Position = AddNumericEdit(Grid(), 0, 1, QStringLiteral("Edit_Position"), QStringLiteral("UpDown_Position"), -1000,
                                 1000, 0, false, &UpDown_Position);
  Label_PositionEinheit = NewLabel(QStringLiteral("Label_PositionEinheit"), QStringLiteral("mm"), GroupBox);
  Grid()->addWidget(Label_PositionEinheit, 0, 2);
  connect(Edit_Position, &QLineEdit::textChanged, this, [this] { Edit_PositionChange(); });
}

void TFormServicePosition::Edit_PositionChange() {
  const QString t = Edit_Position->text().trimmed();
  // A lone "-" is a negative number being typed.
  if (t == QLatin1String("-")) SetColour(Edit_Position, kRed);
  else if (!isVisible()) SetColour(Edit_Position, t.isEmpty() ? kRed : kValueColour);
  else NumericEditRule(Edit_Position, UpDown_Position);
  UpdateOkButton();
}

void TFormServicePosition::PresetFromPage(int head, bool known, int millimetres) {
  SetTag(head);
  // Positions of -1000 to 1000 fit a qint16; a value outside -32768 to 32767 would not survive the
  // cast.
  if (known) UpDown_Position->SetPosition(static_cast<qint16>(millimetres));
  else Edit_Position->clear();
}

bool TFormServicePosition::InputComplete() const { return ParseNumber(Edit_Position->text(), -1000, 1000); }

void TFormServicePosition::Preset() {
  ServiceHeadDialog::Preset();
  SetColour(Edit_Position, Edit_Position->text().trimmed().isEmpty() ? kRed : kValueColour);
}
