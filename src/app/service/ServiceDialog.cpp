/*
 * Gives the service dialogs their common frame, their rules for OK and Cancel, and helpers that
 * build the controls. A derived class fills the body through NewGroupBox and the other helpers; at
 * each show its Preset sets the values, and UpdateOkButton then decides on OK from the access
 * level and InputComplete. A confirmed setting is copied into a snapshot before the dialog ends,
 * while cancelling leaves the earlier snapshot as it was. An information window has a single
 * button and takes no snapshot.
 */
#include "app/service/ServiceDialog.h"

#include "app/main/MainServices.h"
#include "app/service/AccessLevel.h"
#include "platform/KeyPreview.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"
#include "service/ServiceUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// ------------------------------------------------------------------ frame

ServiceDialog::ServiceDialog(const char* globalName, const QString& caption, Kind kind, Texts texts)
    : QDialog(nullptr), kind_(kind) {
  setObjectName(QString::fromLatin1(globalName));
  setWindowTitle(caption);
  // Fixed border, no system menu or close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(11);
  setFont(f);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The window takes the size its contents ask for and cannot be resized by the user.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  Panel_Mitte = new QWidget(this);
  Panel_Mitte->setObjectName(QStringLiteral("Panel_Mitte"));
  outer->addWidget(Panel_Mitte);
  auto* mitte = new QVBoxLayout(Panel_Mitte);
  mitte->setContentsMargins(0, 0, 0, 0);
  mitte->setSpacing(0);
  auto* bodyHolder = new QWidget(Panel_Mitte);
  body_ = new QVBoxLayout(bodyHolder);
  body_->setContentsMargins(8, 8, 8, 8);
  mitte->addWidget(bodyHolder);

  BottomPanel = new QWidget(Panel_Mitte);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(56);
  BottomPanel->setAutoFillBackground(true);
  mitte->addWidget(BottomPanel);
  auto* buttons = new QHBoxLayout(BottomPanel);
  buttons->addStretch();
  // In an information window this one button closes the window and is labelled "Abbrechen", yet it
  // still ends with kResultOk.
  BitBtn_OK = new QPushButton(kind == Kind::Setting ? QStringLiteral("OK") : QStringLiteral("Abbrechen"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_OK->setProperty("Tag", 10);
  BitBtn_OK->setFixedSize(102, 42);
  BitBtn_OK->setDefault(true);
  buttons->addWidget(BitBtn_OK);
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  if (kind == Kind::Setting) {
    BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), BottomPanel);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    BitBtn_Cancel->setProperty("Tag", 11);
    BitBtn_Cancel->setFixedSize(102, 42);
    buttons->addWidget(BitBtn_Cancel);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });
  }
  buttons->addStretch();

  // Needs the object name set above, since the refusal text is chosen by it. Texts::Both fills
  // both texts, Texts::None neither, and the remaining choice just the transfer text.
  if (texts == Texts::Both) UnsupportedText = service::DefaultRefusalText(objectName());
  if (texts != Texts::None) TransferFailedText = service::DefaultTransferFailedText();

  mainwindow::installDialogKeys(this);
  if (kind == Kind::Information) {
    // Enter and Escape close an information window wherever the focus is.
    new platform::KeyPreview(this, [this](int key, Qt::KeyboardModifiers m) {
      if (!isVisible() || !platform::modifiersAre(m, Qt::NoModifier)) return;
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) CloseByKey();
    });
  }
}

int ServiceDialog::Tag() const { return platform::tagOf(this); }
void ServiceDialog::SetTag(int tag) { platform::setTag(this, tag); }

void ServiceDialog::UpdateOkButton() {
  if (kind_ != Kind::Setting) return;
  // Both conditions can change while the dialog is open, so a derived class calls this again after
  // a change of its input.
  BitBtn_OK->setEnabled(accesslevel::Current >= 10 && InputComplete());
}

void ServiceDialog::BitBtn_OKClick() {
  // A key that closed the window may still reach the button afterwards.
  if (!isVisible()) return;
  if (kind_ == Kind::Information) {
    done(kResultOk);
    return;
  }
  // The order matters: Confirm is not asked while OK is disabled, and InputComplete is checked
  // once more because the input may have changed while Confirm ran.
  if (!BitBtn_OK->isEnabled() || !Confirm() || !InputComplete()) return;
  // Taken before done(), which hides the dialog and signals its end, so whoever reacts to that
  // already finds the new values.
  takeSnapshot();
  done(kResultOk);
}

void ServiceDialog::BitBtn_CancelClick() { done(kResultCancel); }

// Escape and the window's close give "cancelled", never Qt's 0.
void ServiceDialog::reject() { done(kResultCancel); }

// Stores the values as text under the object names of their controls: a list as its index (-1
// without a choice), an edit trimmed, a check box or radio button as "1" or "0". Names must be
// unique within a dialog, since a later insert replaces an earlier one of the same name.
void ServiceDialog::takeSnapshot() {
  QHash<QString, QString> values;
  for (QComboBox* c : findChildren<QComboBox*>())
    if (!c->objectName().isEmpty()) values.insert(c->objectName(), QString::number(c->currentIndex()));
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (!e->objectName().isEmpty()) values.insert(e->objectName(), e->text().trimmed());
  for (QCheckBox* b : findChildren<QCheckBox*>())
    if (!b->objectName().isEmpty()) values.insert(b->objectName(), b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  for (QRadioButton* b : findChildren<QRadioButton*>())
    if (!b->objectName().isEmpty()) values.insert(b->objectName(), b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  values.insert(QStringLiteral("Tag"), QString::number(Tag()));
  // Runs last, so a derived class can add values or replace those collected above.
  AddToSnapshot(values);
  snapshot_ = values;
}

void ServiceDialog::showEvent(QShowEvent* event) {
  if (mainServices()) {
    // The size has to be final before centring, or the window would sit off centre.
    adjustSize();
    mainwindow::centre(this);
    platform::setBackgroundColour(BottomPanel, mainServices()->FormColour());
  }
  // Preset comes before UpdateOkButton because the state of OK depends on the values it sets.
  Preset();
  UpdateOkButton();
  // Starting on Cancel means that an Enter pressed right after the show does not confirm the
  // setting.
  if (BitBtn_Cancel) BitBtn_Cancel->setFocus();
  else BitBtn_OK->setFocus();
  QDialog::showEvent(event);
  emit visibilityChanged(true);
}

void ServiceDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  emit visibilityChanged(false);
}

void ServiceDialog::keyPressEvent(QKeyEvent* event) {
  // Enter on a value control confirms only through an enabled OK.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && kind_ == Kind::Setting &&
      !BitBtn_OK->isEnabled() && !(BitBtn_Cancel && BitBtn_Cancel->hasFocus())) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ------------------------------------------------------------------ helpers

void ServiceDialog::SetColour(QWidget* control, quint32 bgr) {
  if (!control) return;
  // The palette takes a converted colour; the property keeps the number as given, so ColourOf
  // returns exactly what was set.
  control->setProperty("Colour", bgr);
  QPalette p = control->palette();
  const QColor c = platform::colourFromBgr(bgr);
  // Base colours the field of an edit, Button that of a drop-down list, so one call serves both
  // kinds of control.
  p.setColor(QPalette::Base, c);
  p.setColor(QPalette::Button, c);
  control->setPalette(p);
}

quint32 ServiceDialog::ColourOf(const QWidget* control) {
  // 0 stands for no control and for a control never coloured, as well as for a colour of 0.
  return control ? control->property("Colour").toUInt() : 0;
}

bool ServiceDialog::ParseNumber(const QString& text, int low, int high, int* value) {
  const QString t = text.trimmed();
  // toInt would accept "+5", so a leading plus is refused here. With bounds 1 and 31, "31" and
  // "07" pass, "32" and "+5" do not.
  if (t.isEmpty() || t.startsWith(QLatin1Char('+'))) return false;
  bool ok = false;
  const int v = t.toInt(&ok);
  if (!ok || v < low || v > high) return false;
  // Written on success only; after a refusal the caller's variable is unchanged.
  if (value) *value = v;
  return true;
}

void ServiceDialog::NumericEditRule(QLineEdit* edit, TUpDown* upDown) {
  if (!edit || !upDown) return;
  const QString t = edit->text().trimmed();
  if (t.isEmpty()) {
    // An empty edit is marked but not filled, so the user can clear it and type a new number; the
    // arrows keep their position.
    SetColour(edit, kRed);
    return;
  }
  SetColour(edit, kValueColour);
  bool ok = false;
  int v = t.toInt(&ok);
  // Text that is no number, or one too large for an int, falls back to the arrows' present
  // position.
  if (!ok) v = upDown->Position();
  v = std::clamp(v, upDown->Min, upDown->Max);
  // With bounds 1 and 99, "150" becomes 99 and "05" becomes 5; both differ from the text and go
  // through SetPosition. "42" already matches and goes through TakePosition.
  if (QString::number(v) != t) upDown->SetPosition(v);
  else upDown->TakePosition(v);
}

int ServiceDialog::CurrentMachineTypeIndex() {
  // -1 when no source for the machine type has been set.
  return MachineTypeIndex ? MachineTypeIndex() : -1;
}

QLineEdit* ServiceDialog::AddNumericEdit(QGridLayout* grid, int row, int column, const QString& editName,
                                         const QString& upDownName, int min, int max, int position, bool wrap,
                                         TUpDown** upDown) {
  // The grid must already be installed on a widget, because the edit and its arrows get that
  // widget as parent and are deleted with it.
  QWidget* parent = grid->parentWidget();
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(editName);
  edit->setFixedWidth(80);
  SetColour(edit, kValueColour);
  // No standard edit menu on a value.
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  // The name's bytes are a temporary that lasts only until this constructor call has ended.
  auto* arrows = new TUpDown(parent, edit, upDownName.toLatin1().constData(), min, max, position, wrap);
  auto* cell = new QHBoxLayout;
  cell->setSpacing(0);
  cell->addWidget(edit);
  cell->addWidget(arrows);
  cell->addStretch();
  grid->addLayout(cell, row, column);
  if (upDown) *upDown = arrows;
  return edit;
}

QComboBox* ServiceDialog::NewList(const QString& name, const QStringList& items, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->addItems(items);
  list->setMaxVisibleItems(13);
  // A combo box selects its first entry when entries are added to an empty list; this undoes it,
  // so a new list starts without a choice.
  list->setCurrentIndex(-1);
  list->setContextMenuPolicy(Qt::NoContextMenu);
  SetColour(list, kValueColour);
  return list;
}

QLabel* ServiceDialog::NewLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Set before the text, so that characters such as "<" are shown as they are and not read as
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QGroupBox* ServiceDialog::NewGroupBox(const QString& name, const QString& title) {
  auto* box = new QGroupBox(title, this);
  box->setObjectName(name);
  // The layout moves the box into the body above the buttons; several boxes stack in the order of
  // the calls.
  body_->addWidget(box);
  return box;
}
