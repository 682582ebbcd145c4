/*
 * Runs the modal dialog that gives the group a machine type, either by starting a new group or by
 * converting the open one. The caller sets Group, StartNewGroup and NewGroupMode before Execute;
 * FormShow then prepares title, list and TypeChanged for that mode. OK turns the chosen text back
 * into a group type and drives the group panel, and any failure there ends in a beep. Both ways
 * out reset NewGroupMode, so it has to be set again for each new group.
 */
#include "app/group/UnitGruppeKonvertieren.h"

#include "app/group/UnitAuswahl.h"
#include "app/main/MainServices.h"
#include "platform/KeyPreview.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// TypeNames and GroupTypes are read by the same position, so both need the same order: position 3
// pairs with type 30. TypeOfText compares the whole text, and the list is filled from these very
// strings.
const char* const TFormGruppeKonvertieren::TypeNames[TypeCount] = {
    "Rivezu50", "Rivezu50 VOR1-50 Daravevi", "Vizoza50 1S1K", "Vizoza50 1S2K", "Vizoza50 2S2K", "Devovuza50 1S2K"};
const int TFormGruppeKonvertieren::GroupTypes[TypeCount] = {0, 10, 20, 30, 40, 50};

namespace {

// Thrown inside OK for a step that fails; the dialog then only beeps.
struct ConversionFailed {};

// Restores the cursor in its destructor, so an exception inside OK cannot leave the wait cursor
// behind.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Type 20 gives 2, while 25 gives -1.
int TFormGruppeKonvertieren::PositionOfType(int groupType) {
  for (int i = 0; i < TypeCount; ++i)
    if (GroupTypes[i] == groupType) return i;
  return -1;
}

int TFormGruppeKonvertieren::TypeOfText(const QString& text) {
  for (int i = 0; i < TypeCount; ++i)
    if (text == QString::fromLatin1(TypeNames[i])) return GroupTypes[i];
  return -1;
}

TFormGruppeKonvertieren::TFormGruppeKonvertieren() : QDialog(nullptr) {
  setObjectName(QStringLiteral("FormGruppeKonvertieren"));
  setWindowTitle(QStringLiteral("Konvertieren"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(339, 216);
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(11);
  setFont(f);

  GroupBox_Geraet = new QGroupBox(this);
  GroupBox_Geraet->setObjectName(QStringLiteral("GroupBox_Geraet"));
  GroupBox_Geraet->setGeometry(10, 10, 319, 140);
  Label_GeraetTyp = new QLabel(QStringLiteral("Typ:"), GroupBox_Geraet);
  Label_GeraetTyp->setObjectName(QStringLiteral("Label_GeraetTyp"));
  Label_GeraetTyp->setGeometry(16, 58, 40, 21);
  ComboBox_Typ = new QComboBox(GroupBox_Geraet);
  ComboBox_Typ->setObjectName(QStringLiteral("ComboBox_Typ"));
  ComboBox_Typ->setEditable(false);
  ComboBox_Typ->setGeometry(60, 56, 243, 24);
  QPalette pal = ComboBox_Typ->palette();
  pal.setColor(QPalette::Base, platform::colourFromBgr(0xF0CAA6));
  pal.setColor(QPalette::Button, platform::colourFromBgr(0xF0CAA6));
  ComboBox_Typ->setPalette(pal);
  for (const char* name : TypeNames) ComboBox_Typ->addItem(QString::fromLatin1(name));
  ComboBox_Typ->setCurrentIndex(0);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setAutoFillBackground(true);
  BottomPanel->setGeometry(0, 216 - 56, 339, 56);
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_OK->setGeometry(339 - 2 * 102 - 20, 7, 102, 42);
  BitBtn_OK->setDefault(true);
  BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), BottomPanel);
  BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
  BitBtn_Cancel->setGeometry(339 - 102 - 10, 7, 102, 42);
  BitBtn_Cancel->setAutoDefault(false);

  // Connected only after the list is filled and preset, so building the dialog does not run
  // ComboBox_TypChange. FormShow sets TypeChanged later.
  connect(ComboBox_Typ, &QComboBox::currentIndexChanged, this, [this] { ComboBox_TypChange(); });
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });

  mainwindow::installDialogKeys(this);
}

// exec shows the dialog, and showEvent then calls FormShow. A RunModal replacement need not show
// anything, so the preparation is called directly.
int TFormGruppeKonvertieren::Execute() {
  if (!RunModal) return exec();
  FormShow();
  return RunModal();
}

void TFormGruppeKonvertieren::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormGruppeKonvertieren::FormShow() {
  MainServices* m = mainServices();
  if (QWidget* w = m ? m->Window() : nullptr) {
    const QRect r = w->geometry();
    // Centres on the main window: left 100 and width 1000 give 100 + 500 - 169 = 431.
    move(r.left() + r.width() / 2 - width() / 2, r.top() + r.height() / 2 - height() / 2);
    platform::setBackgroundColour(BottomPanel, m->PageColour());
  }
  if (NewGroupMode == 1) {
    setWindowTitle(m ? m->UiText(39, QStringLiteral("Neu")) : QStringLiteral("Neu"));
    const int type = Group ? Group->GetGroupType() : 0;
    // Keeps the preset from triggering ComboBox_TypChange, which runs once below for both modes.
    const QSignalBlocker quiet(ComboBox_Typ);
    // Type 0 stands in when there is no group, and a type outside the list falls back to the first
    // entry.
    ComboBox_Typ->setCurrentIndex(std::max(PositionOfType(type), 0));
  } else {
    setWindowTitle(m ? m->UiText(38, QStringLiteral("Konvertieren")) : QStringLiteral("Konvertieren"));
  }
  ComboBox_TypChange();
  BitBtn_Cancel->setFocus();
}

// A new group counts as a change even with the same type, since it still has to be started. So
// does a missing group or an unlisted type, where there is no entry to compare with.
void TFormGruppeKonvertieren::ComboBox_TypChange() {
  const int type = Group ? Group->GetGroupType() : -1;
  const int position = PositionOfType(type);
  if (position < 0 || NewGroupMode == 1) TypeChanged = 1;
  else TypeChanged = ComboBox_Typ->currentText() != QString::fromLatin1(TypeNames[position]) ? 1 : 0;
}

// Fills the group up to whole pairs or sets with empty print texts after the
// last one, then lets the group panel convert the print texts to the type.
int TFormGruppeKonvertieren::convertOpenGroup(int groupType) {
  TFrame_Auswahl* g = Group;
  const int unit = TFrame_Auswahl::UnitSize(groupType);
  // If the unit is 4, 10 print texts leave a rest of 2 and get 2 empty ones, while 8 stay as they
  // are. Units of 1 or less skip the division.
  const int rest = unit > 1 ? g->GetCount() % unit : 0;
  // Filling comes before SetView, so a failure here returns before the group's type is touched.
  if (rest > 0 && g->AppendEmptyPrintTexts(unit - rest) < 0) return -1;
  g->SetView(-1, groupType, -1, -1);
  g->SetGroupPath(QString());
  return 0;
}

// The dialog closes with Accepted even after a failure, so the result says nothing about success.
// With TypeChanged at 0 only SetGroupOpen is called.
void TFormGruppeKonvertieren::BitBtn_OKClick() {
  bool failed = false;
  {
    WaitCursor hourglass;
    // Catches whatever the group's calls throw as well as ConversionFailed, so no exception
    // escapes into Qt's signal handling.
    try {
      if (!Group) throw ConversionFailed{};
      TFrame_Auswahl* g = Group;
      if (TypeChanged) {
        const int type = TypeOfText(ComboBox_Typ->currentText());
        if (type < 0) throw ConversionFailed{};
        if (NewGroupMode == 1) {
          // The old group is closed before the new type is set, and StartNewGroup runs last, when
          // type and empty path are in place.
          g->CloseGroup();
          g->SetView(-1, type, -1, -1);
          g->SetGroupPath(QString());
          if (StartNewGroup) StartNewGroup();
        } else if (convertOpenGroup(type) != 0) {
          throw ConversionFailed{};
        }
        // Reached only when the new group or the conversion went through.
        g->MarkUnsaved();
      }
      g->SetGroupOpen();
    } catch (...) {
      failed = true;
    }
  }
  if (failed) {
    // A fill that broke off has hidden the slots; the group shows again as
    // it now is.
    if (Group) Group->LayoutSlots();
    platform::Beep(platform::BeepKind::Error);
  }
  NewGroupMode = 0;
  done(QDialog::Accepted);
}

void TFormGruppeKonvertieren::BitBtn_CancelClick() { reject(); }

// BitBtn_CancelClick comes through here too, so the mode is reset in one place for every kind of
// cancelling.
void TFormGruppeKonvertieren::reject() {
  NewGroupMode = 0;
  QDialog::reject();
}
