/*
 * Runs the mode dialog and carries the chosen access level out to the other windows. The OK
 * handler turns a list position into a level through kLevels once passwordMatches accepts the
 * entry; ApplyAccessLevel then switches controls by object name, stores the level in
 * accesslevel::Current and records the position in the combo box's Tag property. FormShow reads
 * that Tag at each showing, so a selection abandoned with Cancel does not stick. The list position
 * is the shared key: kLevels, ModeNames and the cases of passwordMatches must keep the same order.
 */
#include "app/service/UnitServiceModus.h"

#include "app/service/AccessLevel.h"

#include "app/firmware/UnitFirmwareInstaller.h"
#include "app/service/Unitserviceaufstarten.h"
#include "app/service/Unitservicebedienteil.h"
#include "app/service/Unitservicebedienung.h"
#include "app/service/Unitservicedatum.h"
#include "app/service/Unitservicedruckqualitaethorizontal.h"
#include "app/service/Unitserviceduesenwahl.h"
#include "app/service/Unitserviceeiererkennung.h"
#include "app/service/Unitserviceeinlauf.h"
#include "app/service/Unitservicegeraet.h"
#include "app/service/Unitservicegeschwindigkeit.h"
#include "app/service/Unitserviceinterface.h"
#include "app/service/Unitservicekommunikation.h"
#include "app/service/Unitserviceposition.h"
#include "app/service/Unitserviceprogramme.h"
#include "app/service/Unitservicerichtung.h"
#include "app/service/Unitservicezeit.h"
#include "app/service/Unitservicezuordnung.h"
#include "printers/Unitservicecomport.h"
#include "app/main/MainServices.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// "on" means enabled for buttons and visible for every other control.
enum class Switch { Enabled, Visible };

// Controls are found by name, so a window that is not built yet (or lacks the
// control) is simply left out.
void setControl(QObject* window, const char* name, Switch how, bool on) {
  if (!window) return;
  const QString n = QString::fromLatin1(name);
  // findChildren looks only below the window, so the window itself has to be tested separately for
  // the name.
  if (window->objectName() == n) {
    if (auto* w = qobject_cast<QWidget*>(window)) {
      how == Switch::Enabled ? w->setEnabled(on) : w->setVisible(on);
      return;
    }
  }
  // Menu entries are QActions, not widgets, and need their own search. Every match is switched,
  // not just the first.
  for (QAction* a : window->findChildren<QAction*>(n)) how == Switch::Enabled ? a->setEnabled(on) : a->setVisible(on);
  for (QWidget* w : window->findChildren<QWidget*>(n)) {
    if (how == Switch::Enabled) {
      w->setEnabled(on);
      continue;
    }
    // A tab page is shown or hidden as a tab of its tab control.
    QTabWidget* tabs = nullptr;
    // A page's direct parent is the tab control's internal stack, so the walk goes up until it
    // meets a QTabWidget. For a control that merely sits somewhere on a page, indexOf gives -1 and
    // the control itself is shown or hidden.
    for (QWidget* p = w->parentWidget(); p && !tabs; p = p->parentWidget()) tabs = qobject_cast<QTabWidget*>(p);
    const int index = tabs ? tabs->indexOf(w) : -1;
    if (index >= 0) tabs->setTabVisible(index, on);
    else w->setVisible(on);
  }
}

// Built anew on each call, so the pointers are current at every mode change; setControl skips a
// null entry.
QList<QWidget*> settingDialogs() {
  return {FormServiceGeraet,         FormServiceAufstarten, FormServiceZuordnung,
          FormServiceGeschwindigkeit, FormServiceEinlauf,    FormServiceInterface,
          FormServiceDruckqualitaetHorizontal, FormServiceBedienteil, FormServiceBedienung,
          FormServiceDuesenwahl,     FormServiceProgramme,  FormServiceKommunikation,
          FormServiceZeit,           FormServiceDatum,      FormServicePosition,
          FormServiceRichtung,       FormServiceEiererkennung};
}

// Index is the list position: entry 3 names the mode whose level is kLevels[3], which is 20.
QStringList defaultModeNames() {
  return {QStringLiteral("Benutzer Modus"), QStringLiteral("Master Modus"), QStringLiteral("Administrator Modus"),
          QStringLiteral("Service Modus"), QStringLiteral("Entwicklungs Modus")};
}

}  // namespace

// Exact match only: 20 gives 3, while 15 lies between two levels and gives -1.
int TFormServiceModusRivezu50::PositionOfLevel(int level) {
  for (int i = 0; i < 5; ++i)
    if (kLevels[i] == level) return i;
  return -1;
}

TFormServiceModusRivezu50::TFormServiceModusRivezu50() : QDialog(nullptr) {
  setObjectName(QStringLiteral("FormServiceModusRivezu50"));
  setWindowTitle(QStringLiteral("Bedienungsmodus"));
  // CustomizeWindowHint with just the title hint leaves the title bar without a system menu or
  // close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(QFont(QStringLiteral("Verdana"), 8));
  setFixedSize(339, 236);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  Panel_Mitte = new QWidget(this);
  Panel_Mitte->setObjectName(QStringLiteral("Panel_Mitte"));
  auto* middle = new QVBoxLayout(Panel_Mitte);
  GroupBox_ModusRivezu50 = new QGroupBox(Panel_Mitte);
  GroupBox_ModusRivezu50->setObjectName(QStringLiteral("GroupBox_ModusRivezu50"));
  auto* box = new QVBoxLayout(GroupBox_ModusRivezu50);
  Label_Modus = new QLabel(QStringLiteral("Modus:"), GroupBox_ModusRivezu50);
  Label_Modus->setObjectName(QStringLiteral("Label_Modus"));
  ComboBox_Modus = new QComboBox(GroupBox_ModusRivezu50);
  ComboBox_Modus->setObjectName(QStringLiteral("ComboBox_Modus"));
  ComboBox_Modus->setEditable(false);
  Label_Passwort = new QLabel(QStringLiteral("Passwort:"), GroupBox_ModusRivezu50);
  Label_Passwort->setObjectName(QStringLiteral("Label_Passwort"));
  Edit_Passwort = new QLineEdit(GroupBox_ModusRivezu50);
  Edit_Passwort->setObjectName(QStringLiteral("Edit_Passwort"));
  Edit_Passwort->setEchoMode(QLineEdit::Password);
  const QString skyBlue = QStringLiteral("background-color: rgb(166, 202, 240);");
  ComboBox_Modus->setStyleSheet(skyBlue);
  Edit_Passwort->setStyleSheet(skyBlue);
  for (QWidget* w : std::initializer_list<QWidget*>{Label_Modus, ComboBox_Modus, Label_Passwort, Edit_Passwort})
    box->addWidget(w);
  middle->addWidget(GroupBox_ModusRivezu50);
  // Stretch 1 gives the middle panel all the height the fixed bottom panel leaves: 236 - 56 = 180
  // pixels.
  outer->addWidget(Panel_Mitte, 1);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(56);
  BottomPanel->setAutoFillBackground(true);
  auto* bottom = new QHBoxLayout(BottomPanel);
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), BottomPanel);
  BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
  for (QPushButton* b : {BitBtn_OK, BitBtn_Cancel}) {
    b->setFixedSize(102, 42);
    bottom->addWidget(b);
  }
  BitBtn_OK->setDefault(true);
  outer->addWidget(BottomPanel);

  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });
  // activated fires for a choice by the user, not for setCurrentIndex, so code that sets the index
  // calls ComboBox_ModusChange itself.
  connect(ComboBox_Modus, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox_ModusChange(); });
  mainwindow::installDialogKeys(this);

  // The names must be set before fillList, and the list filled before ApplyAccessLevel, which
  // selects an entry in it and shows its name in the service window.
  ModeNames = defaultModeNames();
  PasswordUnknownText = QStringLiteral("Passwort ist nicht bekannt.");
  fillList();
  ApplyAccessLevel(0);
  ComboBox_ModusChange();
}

void TFormServiceModusRivezu50::fillList() {
  ComboBox_Modus->clear();
  // value() yields an empty string past the end, so the list has five entries, one per level, even
  // if ModeNames is shorter.
  for (int i = 0; i < 5; ++i) ComboBox_Modus->addItem(ModeNames.value(i));
}

void TFormServiceModusRivezu50::ApplyAccessLevel(int level) {
  // Must come before the flags and the position are worked out: 15 would otherwise count as admin
  // and have no position. It is treated as 0 instead.
  if (PositionOfLevel(level) < 0) level = 0;
  // The rights are cumulative. Level 20 sets admin and service but not development; level 5 sets
  // none of the three, so it switches these controls just as level 0 does.
  const bool admin = level >= 10;
  const bool service = level >= 20;
  const bool development = level >= 40;
  const int position = PositionOfLevel(level);

  for (QWidget* dialog : settingDialogs()) setControl(dialog, "BitBtn_OK", Switch::Enabled, admin);
  setControl(FormServiceComPort, "BitBtn_OK", Switch::Enabled, admin);
  {
    // The QPointers turn null when their window is destroyed, and setControl then leaves that
    // window out.
    const SwitchedWindows& w = Switched;
    setControl(w.main, "OeffnenLoeschen", Switch::Visible, admin);
    setControl(w.printers, "GruppeSollLoeschen", Switch::Visible, admin);
    setControl(w.service, "SichernLoeschen", Switch::Visible, admin);
    setControl(w.service, "HerstellenLoeschen", Switch::Visible, admin);
    setControl(w.printers, "MenuItem_DruckerAnsichtLayoutEinstellen", Switch::Visible, admin);
    setControl(w.counters, "MenuItem_DruckerAnsichtLayoutEinstellen", Switch::Visible, admin);
    setControl(w.service, "SpeedButton_CLI", Switch::Enabled, service);
    setControl(w.service, "Edit_SpracheCRC", Switch::Visible, development);
    setControl(w.main, "Label_SizeXCOM", Switch::Visible, development);
    setControl(w.main, "Label_MengeXCOM", Switch::Visible, development);
    if (QWidget* page = w.service) {
      if (auto* label = page->findChild<QLabel*>(QStringLiteral("Label_Bedienungsmodus")))
        label->setText(ModeNames.value(position));
    }
  }
  for (const char* name : {"SpeedButton_Content", "SpeedButton_Add", "SpeedButton_Speichern"})
    setControl(FormFirmwareInstaller, name, Switch::Visible, development);
  // A name that belongs to a tab page takes the tab branch of setControl, which hides the tab
  // along with its content.
  for (const char* name : {"CheckBox_ForceViveZuru50", "CheckBox_ForceRedeRada50", "TabSheet_InfoEditor"})
    setControl(FormFirmwareInstaller, name, Switch::Visible, development);

  accesslevel::Current = level;
  ComboBox_Modus->setCurrentIndex(position);
  Label_Passwort->setVisible(level != 0);
  Edit_Passwort->setVisible(level != 0);
  // Remembers the applied position apart from the visible selection, which the user may change and
  // then cancel.
  ComboBox_Modus->setProperty("Tag", position);
}

void TFormServiceModusRivezu50::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormServiceModusRivezu50::FormShow() {
  if (mainServices()) {
    const QRect main = mainServices()->Window()->frameGeometry();
    // Centres the dialog on the main window's frame. With a left edge of 100 and a width of 1000,
    // x is 100 + 500 - 169 = 431, as 339 / 2 rounds down to 169.
    move(main.left() + main.width() / 2 - width() / 2, main.top() + main.height() / 2 - height() / 2);
    platform::setBackgroundColour(BottomPanel, mainServices()->PageColour());
  }
  fillList();
  // Refilling the list has lost the selection, so it is restored from the position applied last.
  ComboBox_Modus->setCurrentIndex(ComboBox_Modus->property("Tag").toInt());
  ComboBox_ModusChange();
  BitBtn_Cancel->setFocus();
}

void TFormServiceModusRivezu50::ComboBox_ModusChange() {
  // Position 0 needs no password; an empty selection, -1, hides the field as well.
  const bool password = ComboBox_Modus->currentIndex() >= 1;
  Label_Passwort->setVisible(password);
  Edit_Passwort->setVisible(password);
  // Text typed for one mode must not be carried over to another, nor to the next showing of the
  // dialog.
  Edit_Passwort->clear();
}

// Compared whole and case-sensitive, against the hashed values of the
// settings: no password is kept in the program.
bool TFormServiceModusRivezu50::passwordMatches(int position, const QString& entry) const {
  const platform::Settings& s = platform::Settings::instance();
  // Positions 1 and 4 use two different keys with similar names, ModeMasterPassword and
  // MasterPassword. Position 0 and anything out of range match nothing.
  switch (position) {
    case 1: return s.checkSecret(platform::SettingKey::ModeMasterPassword, entry);
    case 2: return s.checkSecret(platform::SettingKey::ModeAdminPassword, entry);
    case 3: return s.checkSecret(platform::SettingKey::ModeServicePassword, entry);
    case 4: return s.checkSecret(platform::SettingKey::MasterPassword, entry);
    default: return false;
  }
}

void TFormServiceModusRivezu50::BitBtn_OKClick() {
  const int position = ComboBox_Modus->currentIndex();
  if (position == 0) {
    ApplyAccessLevel(0);
    done(QDialog::Accepted);
    return;
  }
  // The range test comes first and also protects the kLevels index below. Position 2 with the
  // right password applies kLevels[2], level 10. The level is applied before done(), so it is
  // already in force when the dialog's run returns.
  if (position >= 1 && position <= 4 && passwordMatches(position, Edit_Passwort->text())) {
    ApplyAccessLevel(kLevels[position]);
    done(QDialog::Accepted);
    return;
  }
  // The box goes over the dialog, which stays open: hiding a dialog would end
  // its modal run.
  platform::ShowMessage(platform::MessageKind::Error, PasswordUnknownText);
}

// Leaves the level and the Tag untouched; FormShow brings the old selection back.
void TFormServiceModusRivezu50::BitBtn_CancelClick() { done(QDialog::Rejected); }
