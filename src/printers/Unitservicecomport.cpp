/*
 * Builds and runs the dialog for the communication settings: one tab for the COM link and one for
 * each of two LAN channels, with ten printers and a TCP port per channel. The settings live in
 * ComEnabled, Lan1 and Lan2; each show copies them into the controls, and only OK copies them
 * back. The colour of a port field doubles as its validity flag, which OK consults before it takes
 * the port. The surroundings, such as the main window and the access level, come through hooks in
 * one Environment shared by all instances.
 */
#include "printers/Unitservicecomport.h"

#include "platform/KeyPreview.h"
#include "platform/WindowHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Colours are written as 0xBBGGRR, so 0xF0CAA6 has blue F0, green CA and red A6.
constexpr quint32 kSkyBlue = 0xF0CAA6;
constexpr quint32 kRed = 0x0000FF;

void setEditColour(QLineEdit* edit, quint32 bgr) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, platform::colourFromBgr(bgr));
  edit->setPalette(p);
  // The property keeps the plain value so that PortIsRed can ask for it later without reading the
  // palette.
  edit->setProperty("Colour", bgr);
}

// The edit's length limit holds for typing only: a longer name or location
// from the settings file is shown and written back whole. It may be
// shortened, and typing can never make a text longer than the limit or than
// it has been since it was shown.
class TypedLengthValidator : public QValidator {
 public:
  TypedLengthValidator(QLineEdit* edit, int maxLength) : QValidator(edit), limit_(maxLength), ceiling_(maxLength) {
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
      // The ceiling follows the text down, but not below the limit. With limit 10 and a stored
      // text of 16 characters, cutting it to 13 lowers the ceiling to 13, and cutting it to 8
      // lowers it to 10, so the 16 cannot be typed back.
      ceiling_ = std::max(limit_, std::min(ceiling_, int(text.size())));
    });
  }
  State validate(QString& input, int&) const override { return input.size() <= ceiling_ ? Acceptable : Invalid; }
  // Before the program shows a text of its own in the edit.
  void allow(const QString& text) { ceiling_ = std::max(limit_, int(text.size())); }

 private:
  int limit_;
  int ceiling_;
};

// A maxLength of 0 means no length validator; the port fields use this and are checked by
// portChanged instead.
QLineEdit* makeEdit(QWidget* parent, const QString& name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setValidator(new TypedLengthValidator(e, maxLength));
  setEditColour(e, kSkyBlue);
  return e;
}

// Shows a stored text whole, whatever the edit lets one type.
void showStored(QLineEdit* edit, const QString& text) {
  // The ceiling must be raised before setText. The textChanged handler can only lower it, so a
  // text of 16 characters with limit 10 would otherwise sit above the ceiling, and deleting a
  // single character would be refused.
  if (auto* v = const_cast<TypedLengthValidator*>(dynamic_cast<const TypedLengthValidator*>(edit->validator())))
    v->allow(text);
  edit->setText(text);
}

}  // namespace

// Text that is not a whole number, including empty text, gives the default port 54321; blanks
// around a number are ignored.
int LanPortNumber(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 54321;
}

// One instance for the whole program, created at the first call. Each hook may be unset, so the
// users here test it before calling it.
TFormServiceComPort::Environment& TFormServiceComPort::Env() {
  static Environment env;
  return env;
}

TFormServiceComPort::TFormServiceComPort(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormServiceComPort"));
  setWindowTitle(QStringLiteral("Kommunikation"));
  auto* layout = new QVBoxLayout(this);

  PageControl_Kommunikation = new QTabWidget(this);
  PageControl_Kommunikation->setObjectName(QStringLiteral("PageControl_Kommunikation"));
  PageControl_Kommunikation->setDocumentMode(true);
  layout->addWidget(PageControl_Kommunikation);

  TabSheet_RS232 = new QWidget();
  TabSheet_RS232->setObjectName(QStringLiteral("TabSheet_RS232"));
  auto* com = new QVBoxLayout(TabSheet_RS232);
  CheckBox_OnRS232 = new QCheckBox(QStringLiteral("COM Kommunikation aktiv."), TabSheet_RS232);
  CheckBox_OnRS232->setObjectName(QStringLiteral("CheckBox_OnRS232"));
  com->addWidget(CheckBox_OnRS232);
  // These three boxes are disabled and serve as information only; their state is neither loaded
  // nor saved.
  for (const char* info : {"RS232 + USB", "Bluetooth", "LAN + WLAN"}) {
    auto* c = new QCheckBox(QString::fromLatin1(info), TabSheet_RS232);
    c->setChecked(QLatin1String(info) == QLatin1String("RS232 + USB"));
    c->setEnabled(false);
    com->addWidget(c);
  }
  com->addStretch();
  PageControl_Kommunikation->addTab(TabSheet_RS232, QStringLiteral("COM"));
  TabSheet_LAN1 = makeLanTab(1);
  PageControl_Kommunikation->addTab(TabSheet_LAN1, QStringLiteral("LAN1"));
  TabSheet_LAN2 = makeLanTab(2);
  PageControl_Kommunikation->addTab(TabSheet_LAN2, QStringLiteral("LAN2"));

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setAutoFillBackground(true);
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->addStretch();
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), BottomPanel);
  BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
  bottom->addWidget(BitBtn_OK);
  bottom->addWidget(BitBtn_Cancel);
  layout->addWidget(BottomPanel);
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });
  // The port fields exist only after makeLanTab has run for both channels, so these connections
  // must come after the tabs are built.
  connect(Edit_PortLAN1, &QLineEdit::textChanged, this, [this] { Edit_PortLAN1Change(); });
  connect(Edit_PortLAN2, &QLineEdit::textChanged, this, [this] { Edit_PortLAN2Change(); });

  new platform::KeyPreview(this, [this](int key, Qt::KeyboardModifiers m) { FormKeyDown(key, m); });
  // Ties the dialog to the size its layout asks for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Builds one LAN page and stores its controls in the members of the given channel; 1 selects LAN1,
// any other value LAN2. The object names carry the channel and the index from 0, while the visible
// row numbers run from 1 to 10.
QWidget* TFormServiceComPort::makeLanTab(int channel) {
  const QString lan = QStringLiteral("LAN%1").arg(channel);
  auto* tab = new QWidget();
  tab->setObjectName(QStringLiteral("TabSheet_") + lan);
  auto* v = new QVBoxLayout(tab);
  auto* check = new QCheckBox(lan + QStringLiteral(" Kommunikation aktiv."), tab);
  check->setObjectName(QStringLiteral("CheckBox_On") + lan);
  v->addWidget(check);
  auto* grid = new QGridLayout();
  auto* placeTitle = new QLabel(QStringLiteral("Standort:"), tab);
  placeTitle->setObjectName(QStringLiteral("Label_DruckerStandort") + lan);
  auto* nameTitle = new QLabel(QStringLiteral("Name:"), tab);
  nameTitle->setObjectName(QStringLiteral("Label_DruckerName") + lan);
  grid->addWidget(placeTitle, 0, 1);
  grid->addWidget(nameTitle, 0, 2);
  auto& locations = channel == 1 ? Edit_DruckerStandortLAN1 : Edit_DruckerStandortLAN2;
  auto& names = channel == 1 ? Edit_DruckerNameLAN1 : Edit_DruckerNameLAN2;
  for (int i = 0; i < 10; ++i) {
    grid->addWidget(new QLabel(QString::number(i + 1), tab), i + 1, 0);
    locations[i] = makeEdit(tab, QStringLiteral("Edit_DruckerStandort%1_%2").arg(lan).arg(i), 10);
    names[i] = makeEdit(tab, QStringLiteral("Edit_DruckerName%1_%2").arg(lan).arg(i), 14);
    grid->addWidget(locations[i], i + 1, 1);
    grid->addWidget(names[i], i + 1, 2);
  }
  v->addLayout(grid);
  auto* portTitle = new QLabel(QStringLiteral("TCP Port:"), tab);
  portTitle->setObjectName(QStringLiteral("Label_Port") + lan);
  v->addWidget(portTitle);
  auto* port = makeEdit(tab, QStringLiteral("Edit_Port") + lan, 0);
  // The change handler is not connected yet at this point, so this default does not pass through
  // portChanged.
  port->setText(QStringLiteral("54321"));
  v->addWidget(port);
  if (channel == 1) {
    CheckBox_OnLAN1 = check;
    Edit_PortLAN1 = port;
  } else {
    CheckBox_OnLAN2 = check;
    Edit_PortLAN2 = port;
  }
  return tab;
}

// The fields are reloaded on every show, so entries dropped by a cancel do not reappear when the
// same dialog is shown again.
void TFormServiceComPort::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormServiceComPort::FormShow() {
  const Environment& env = Env();
  if (QWidget* main = env.mainWindow ? env.mainWindow() : nullptr) {
    const QRect m = main->geometry();
    // Centres the dialog on the main window: with the window at left 100 and 800 wide, and a
    // dialog 300 wide, x becomes 100 + 400 - 150 = 350.
    move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
  }
  if (env.formColour) platform::setBackgroundColour(BottomPanel, env.formColour());
  // With a print-screen tag of 1 the tab that is open stays open; otherwise the COM tab comes
  // first.
  if (!(env.printScreenTag && env.printScreenTag() == 1)) PageControl_Kommunikation->setCurrentWidget(TabSheet_RS232);
  CheckBox_OnRS232->setChecked(ComEnabled != 0);
  CheckBox_OnLAN1->setChecked(Lan1.Active != 0);
  CheckBox_OnLAN2->setChecked(Lan2.Active != 0);
  for (int i = 0; i < 10; ++i) {
    showStored(Edit_DruckerNameLAN1[i], Lan1.Names[i]);
    showStored(Edit_DruckerStandortLAN1[i], Lan1.Locations[i]);
    showStored(Edit_DruckerNameLAN2[i], Lan2.Names[i]);
    showStored(Edit_DruckerStandortLAN2[i], Lan2.Locations[i]);
  }
  Edit_PortLAN1->setText(Lan1.Port);
  Edit_PortLAN2->setText(Lan2.Port);
  // Changing the connection settings needs the administrator level.
  BitBtn_OK->setEnabled(env.accessLevel && env.accessLevel() >= 10);
  BitBtn_Cancel->setFocus();
}

// Normalises the port while it is typed: "abc" becomes 54321, "70000" becomes 65535 and "007"
// becomes "7". Empty or negative input stays as a red field, so the user can go on typing.
void TFormServiceComPort::portChanged(QLineEdit* edit) {
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) return setEditColour(edit, kRed);
  setEditColour(edit, kSkyBlue);
  bool ok = false;
  qlonglong value = text.toLongLong(&ok);
  if (!ok) value = 54321;
  if (value < 0) setEditColour(edit, kRed);
  if (value > 65535) value = 65535;
  const QString normal = QString::number(value);
  // This setText triggers textChanged and so enters portChanged again; the second pass finds the
  // text already normal and ends there. Because the comparison uses the trimmed text, blanks
  // around a normal number do not cause a rewrite.
  if (normal != text) edit->setText(normal);
}

void TFormServiceComPort::Edit_PortLAN1Change() { portChanged(Edit_PortLAN1); }
void TFormServiceComPort::Edit_PortLAN2Change() { portChanged(Edit_PortLAN2); }

bool TFormServiceComPort::PortIsRed(const QLineEdit* edit) const {
  return edit->property("Colour").toUInt() == kRed;
}

void TFormServiceComPort::BitBtn_OKClick() {
  ComEnabled = CheckBox_OnRS232->isChecked() ? 1 : 0;
  Lan1.Active = CheckBox_OnLAN1->isChecked() ? 1 : 0;
  Lan2.Active = CheckBox_OnLAN2->isChecked() ? 1 : 0;
  for (int i = 0; i < 10; ++i) {
    Lan1.Names[i] = Edit_DruckerNameLAN1[i]->text();
    Lan1.Locations[i] = Edit_DruckerStandortLAN1[i]->text();
    Lan2.Names[i] = Edit_DruckerNameLAN2[i]->text();
    Lan2.Locations[i] = Edit_DruckerStandortLAN2[i]->text();
  }
  // A red port is not taken over: the channel keeps its former port, while all other fields are
  // saved and the dialog still closes with 1.
  if (!PortIsRed(Edit_PortLAN1)) Lan1.Port = Edit_PortLAN1->text();
  if (!PortIsRed(Edit_PortLAN2)) Lan2.Port = Edit_PortLAN2->text();
  done(1);
}

// The settings stay untouched. The code 2 differs from QDialog's own Rejected, which is 0, so a
// caller should test for 1 to recognise OK.
void TFormServiceComPort::BitBtn_CancelClick() { done(2); }

// Ctrl+P only emits a signal, so the printing is up to whoever is connected. F1 counts only
// without modifiers and does nothing when no manual hook is set.
void TFormServiceComPort::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const Environment& env = Env();
  if (key == Qt::Key_P && platform::modifiersAre(modifiers, Qt::ControlModifier)) {
    emit printRequested();
  } else if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) {
    if (env.openManual) env.openManual();
  }
}
