/*
 * Runs a modal dialog for entering a counter's target and mode, keeping the number field and Value
 * in step. FormShow writes Value into the field; from then on each text change passes through
 * Edit_AnzahlSollChange, which limits the number, stores it in Value and corrects the text. The
 * arrow buttons and the Up and Down keys only propose a new text and use the same path. Value
 * therefore changes during editing, before OK is pressed.
 */
#include "app/counters/UnitZaehlerSoll.h"
#include "app/widgets/WindowColours.h"

#include "app/main/MainServices.h"
#include "platform/KeyPreview.h"
#include "platform/WindowHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TFormZaehlerSoll::TFormZaehlerSoll(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormZaehlerSoll"));
  setWindowTitle(QStringLiteral("Zähler"));
  // With CustomizeWindowHint only the hints named here apply, so the title bar has no close
  // button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  QFont f(QStringLiteral("Verdana"));
  f.setPointSize(8);
  setFont(f);
  auto* layout = new QVBoxLayout(this);

  GroupBox_AnzahlSoll = new QGroupBox(this);
  GroupBox_AnzahlSoll->setObjectName(QStringLiteral("GroupBox_AnzahlSoll"));
  auto* grid = new QGridLayout(GroupBox_AnzahlSoll);
  Label_AnzahlSoll = new QLabel(QStringLiteral("Total Anzahl (Soll):"), GroupBox_AnzahlSoll);
  Label_AnzahlSoll->setObjectName(QStringLiteral("Label_AnzahlSoll"));
  Edit_AnzahlSoll = new QLineEdit(QStringLiteral("0"), GroupBox_AnzahlSoll);
  Edit_AnzahlSoll->setObjectName(QStringLiteral("Edit_AnzahlSoll"));
  Edit_AnzahlSoll->setContextMenuPolicy(Qt::NoContextMenu);
  wincolour::setFieldColour(Edit_AnzahlSoll, wincolour::kCounterPage);

  UpDown_AnzahlSoll = new QWidget(GroupBox_AnzahlSoll);
  UpDown_AnzahlSoll->setObjectName(QStringLiteral("UpDown_AnzahlSoll"));
  auto* ud = new QVBoxLayout(UpDown_AnzahlSoll);
  ud->setContentsMargins(0, 0, 0, 0);
  ud->setSpacing(0);
  UpDown_AnzahlSollUp = new QToolButton(UpDown_AnzahlSoll);
  UpDown_AnzahlSollUp->setObjectName(QStringLiteral("UpDown_AnzahlSollUp"));
  UpDown_AnzahlSollUp->setArrowType(Qt::UpArrow);
  UpDown_AnzahlSollDown = new QToolButton(UpDown_AnzahlSoll);
  UpDown_AnzahlSollDown->setObjectName(QStringLiteral("UpDown_AnzahlSollDown"));
  UpDown_AnzahlSollDown->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {UpDown_AnzahlSollUp, UpDown_AnzahlSollDown}) {
    // Clicking an arrow must not take the keyboard focus from the number field.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(17, 11);
    ud->addWidget(b);
  }

  Label_AnzahlSollModus = new QLabel(QStringLiteral("Modus:"), GroupBox_AnzahlSoll);
  Label_AnzahlSollModus->setObjectName(QStringLiteral("Label_AnzahlSollModus"));
  ComboBox_AnzahlSollModus = new QComboBox(GroupBox_AnzahlSoll);
  ComboBox_AnzahlSollModus->setObjectName(QStringLiteral("ComboBox_AnzahlSollModus"));
  // The order matters: the item index matches the CounterMode numbers, 0 and 1.
  ComboBox_AnzahlSollModus->addItems({QStringLiteral("Schnell"), QStringLiteral("Genau")});
  ComboBox_AnzahlSollModus->setMaxVisibleItems(13);
  ComboBox_AnzahlSollModus->setEditable(false);
  grid->addWidget(Label_AnzahlSoll, 0, 0);
  grid->addWidget(Edit_AnzahlSoll, 0, 1);
  grid->addWidget(UpDown_AnzahlSoll, 0, 2);
  grid->addWidget(Label_AnzahlSollModus, 1, 0);
  grid->addWidget(ComboBox_AnzahlSollModus, 1, 1, 1, 2);
  layout->addWidget(GroupBox_AnzahlSoll);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setAutoFillBackground(true);
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->addStretch();
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_OK->setDefault(true);
  BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), BottomPanel);
  BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
  bottom->addWidget(BitBtn_OK);
  bottom->addWidget(BitBtn_Cancel);
  layout->addWidget(BottomPanel);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Connected after the field got its initial "0", so building the dialog does not run the change
  // handler.
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });
  connect(Edit_AnzahlSoll, &QLineEdit::textChanged, this, [this] { Edit_AnzahlSollChange(); });
  connect(UpDown_AnzahlSollUp, &QToolButton::clicked, this, [this] { UpDown_AnzahlSollClick(true); });
  connect(UpDown_AnzahlSollDown, &QToolButton::clicked, this, [this] { UpDown_AnzahlSollClick(false); });
  new platform::KeyPreview(this, [this](int key, Qt::KeyboardModifiers m) { FormKeyDown(key, m); });
  mainwindow::installDialogKeys(this);
}

void TFormZaehlerSoll::showEvent(QShowEvent* event) {
  // Runs on each show, so a dialog that is used again starts from the current Value.
  QDialog::showEvent(event);
  FormShow();
}

void TFormZaehlerSoll::FormShow() {
  // Without main services the dialog still works, but is neither centred nor given the form
  // colour.
  if (mainServices()) {
    mainwindow::centre(this);
    platform::setBackgroundColour(BottomPanel, mainServices()->FormColour());
  }
  wincolour::setFieldColour(Edit_AnzahlSoll, wincolour::kCounterPage);
  UpDownPosition = 0;
  // The dialog already counts as visible during its show event, so a changed text is validated
  // here and Value is brought inside the limits.
  Edit_AnzahlSoll->setText(QString::number(Value));
  // The field does not have the focus at first, so FormKeyDown ignores the Up and Down keys until
  // the operator enters it.
  BitBtn_Cancel->setFocus();
}

// Depends on setFieldColour keeping the colour in the field's "Colour" property.
bool TFormZaehlerSoll::FieldIsRed() const { return Edit_AnzahlSoll->property("Colour").toUInt() == wincolour::kRed; }

// Correcting the text calls this method again through textChanged. If MaxValue is 500, typing 700
// stores 500 and sets "500"; the inner call finds the text already right and ends the chain.
void TFormZaehlerSoll::Edit_AnzahlSollChange() {
  // While the dialog is hidden only the colour is reset; Value is left alone.
  if (!isVisible()) return wincolour::setFieldColour(Edit_AnzahlSoll, wincolour::kCounterPage);
  const QString text = Edit_AnzahlSoll->text().trimmed();
  // Both occur while a number is being typed, so the text stays and is marked red. Value keeps the
  // last number.
  if (text.isEmpty() || text == QLatin1String("-")) return wincolour::setFieldColour(Edit_AnzahlSoll, wincolour::kRed);
  wincolour::setFieldColour(Edit_AnzahlSoll, wincolour::kCounterPage);
  // Text that is not a decimal number falls back to the last Value: after 12, typing "12a"
  // restores "12".
  qint64 v = Value;
  // The pattern tells a number with too many digits from text that is no number, which toLongLong
  // alone reports alike.
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+\\z"));
  if (decimal.match(text).hasMatch()) {
    bool ok = false;
    v = text.toLongLong(&ok);
    // Too many digits for any number: beyond the limits on its side.
    if (!ok) v = text.startsWith(QLatin1Char('-')) ? qint64(MinValue) : qint64(MaxValue);
  }
  v = std::clamp<qint64>(v, MinValue, MaxValue);
  Value = static_cast<std::int32_t>(v);
  const QString shown = QString::number(v);
  // Also normalises the spelling, so "007" becomes "7" and "+5" becomes "5".
  if (shown != text) Edit_AnzahlSoll->setText(shown);
}

void TFormZaehlerSoll::UpDown_AnzahlSollClick(bool up) {
  // Computed in 64 bits so that a step from the largest 32-bit value cannot overflow before it is
  // clamped. It starts from Value, not the text: an emptied field with Value 12 steps up to 13.
  const qint64 v = qint64(Value) + (up ? 1 : -1);
  Edit_AnzahlSoll->setText(QString::number(v));
  // An unchanged text runs no validation; a step past a limit must still
  // come back inside it.
  Edit_AnzahlSollChange();
  Edit_AnzahlSoll->setFocus();
}

void TFormZaehlerSoll::BitBtn_OKClick() {
  // An emptied field gets the last number back. A lone "-" is left in the text, but Value still
  // holds a number.
  if (Edit_AnzahlSoll->text().isEmpty()) Edit_AnzahlSoll->setText(QString::number(Value));
  done(QDialog::Accepted);
}

// Value is not put back to what it was at the start, so it counts only when the result is
// Accepted.
void TFormZaehlerSoll::BitBtn_CancelClick() { done(QDialog::Rejected); }

void TFormZaehlerSoll::FormKeyDown(int key, Qt::KeyboardModifiers) {
  // Elsewhere, as in the mode box, the arrow keys must not change the number.
  if (!Edit_AnzahlSoll->hasFocus()) return;
  if (key == Qt::Key_Up) UpDown_AnzahlSollClick(true);
  else if (key == Qt::Key_Down) UpDown_AnzahlSollClick(false);
}
