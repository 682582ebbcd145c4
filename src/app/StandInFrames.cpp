/*
 * Builds the editor, printer and PC pages from plain Qt widgets and lets them drive the main
 * window through the global Form_Main. The pages work without a main window: code that needs it
 * tests the pointer first and otherwise skips the step or returns a fallback. An action on the
 * editor or printer page follows a lock and unlock pattern, where one method disables the
 * navigation buttons and a later one must enable them again. The printer page keeps the chosen
 * action in mode_, which the start button then carries out. The PC page also fills the shared
 * environment of the connection settings dialog and writes those settings to a file.
 */
#include "app/StandInFrames.h"

#include "app/StandIns.h"
#include "app/UnitMain.h"
#include "app/ClickLabel.h"
#include "app/UnitMessage.h"
#include "platform/DataRoot.h"
#include "printers/PrinterLink.h"
#include "platform/MessageService.h"
#include "platform/ShellFiles.h"
#include "platform/TextList.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The parent owns the label, but the caller still has to add it to a layout. Names go through
// fromLatin1, so they must stay within Latin-1.
QWidget* addPanel(QWidget* parent, const char* name, const QString& caption = QString()) {
  auto* panel = new QLabel(caption, parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAlignment(Qt::AlignCenter);
  panel->setMinimumHeight(32);
  return panel;
}

// The layout installs itself on the page. A widget takes one layout only, so a page calls this
// once and puts everything into the result.
QVBoxLayout* pageLayout(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// The caption strip of the pages other than the group page.
void showCaptionStrip(const QString& caption) {
  if (!Form_Main) return;
  Form_Main->Label_ObenElse->setText(caption);
  Form_Main->Panel_ObenElse->raise();
}

// Counterpart of showCaptionStrip. Raising changes the stacking order only, so the caption text
// set there stays in its label.
void showDefaultTopPanel() {
  if (Form_Main) Form_Main->Panel_ObenTop->raise();
}

}  // namespace

// --------------------------------------------------------------- editor page

TFrame_Bearbeiten::TFrame_Bearbeiten(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Bearbeiten"));
  auto* layout = pageLayout(this);
  Panel1 = addPanel(this, "Panel1");
  BottomPanel = addPanel(this, "BottomPanel");
  layout->addWidget(Panel1);
  layout->addStretch();
  layout->addWidget(BottomPanel);
  Frame_DrucktextBearbeiten = new DrucktextStandIn;
  Frame_BearbeitenDatum = new TFrame_BearbeitenDatum;
  // The loop variable is a reference so that the new frames land in the array; the destructor
  // deletes them from there.
  for (auto& f : PartnerFrames) f = new TFrame_Drucktext;

  // The parameter tab with its three boxes and their rows.
  TabSheet_Parameter = new QWidget(this);
  TabSheet_Parameter->setObjectName(QStringLiteral("TabSheet_Parameter"));
  // The tab is in no layout and stays hidden. Its widgets are plain QWidgets that can be told
  // apart by object name alone.
  TabSheet_Parameter->hide();
  struct Box {
    const char* name;
    std::initializer_list<const char*> rows;
  };
  // Each row name gives four widgets: Vorlauf becomes Label_Vorlauf, Edit_Vorlauf, UpDown_Vorlauf
  // and Label_VorlaufEinheit. The 8, 5 and 4 rows make 68 widgets in all. The endings 2 and Z keep
  // the names different between the boxes, so a search by name from the tab finds one widget.
  const Box boxes[] = {{"GroupBox_Parameter",
                        {"Vorlauf", "DrucktextLaenge", "Abstand", "Anzahl", "Nachlauf", "Lage",
                         "WartepositionLinks", "WartepositionRechts"}},
                       {"GroupBox_Parameter2", {"Vorlauf2", "DrucktextLaenge2", "Abstand2", "Anzahl2", "Nachlauf2"}},
                       {"GroupBox_ParameterZ", {"VorlaufZ", "AbstandZ", "AnzahlZ", "NachlaufZ"}}};
  for (const Box& b : boxes) {
    auto* box = new QWidget(TabSheet_Parameter);
    box->setObjectName(QString::fromLatin1(b.name));
    for (const char* row : b.rows) {
      for (const char* prefix : {"Label_", "Edit_", "UpDown_"}) {
        auto* w = new QWidget(box);
        w->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(row));
      }
      auto* unit = new QWidget(box);
      unit->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(row) + QStringLiteral("Einheit"));
    }
  }
}

// Without a main window or a configuration folder this reports DateFormatsCannotOpen and leaves
// DateFormats as it was. The file name is appended directly, so the folder entry must end with its
// own separator.
int TFrame_BearbeitenDatum::LoadDateFormats() {
  const QString folder = Form_Main ? Form_Main->PathTable.value(platform::PathIndex::PathConfig) : QString();
  if (folder.isEmpty()) return editors::DateFormatsCannotOpen;
  return DateFormats.LoadFile(folder + QLatin1String(editors::DateFormatTable::kFileName));
}

// These frames were created without a parent, so Qt's clean-up of child widgets would not reach
// them.
TFrame_Bearbeiten::~TFrame_Bearbeiten() {
  delete Frame_DrucktextBearbeiten;
  delete Frame_BearbeitenDatum;
  for (auto& f : PartnerFrames) delete f;
}

// Enters editing: locks the navigation, brings the editing panels forward and shows this page.
// SpeedButton_AbbrechenClick is the way back. The counter goes up even when there is no main
// window and nothing else happens.
void TFrame_Bearbeiten::BeginEdit() {
  ++BeginEditCount;
  TForm_Main* m = Form_Main;
  if (!m) return;
  // Whatever is disabled here must also be in the list of SpeedButton_AbbrechenClick, or it stays
  // dead after editing.
  for (QWidget* w : std::initializer_list<QWidget*>{m->SpeedButton_Gruppen, m->SpeedButton_Drucker,
                                                    m->SpeedButton_Zaehler, m->SpeedButton_Service, m->Panel_Unten1,
                                                    m->Panel_Unten2, m->Panel_Unten3, m->Panel_Unten4,
                                                    m->Panel_Unten5})
    w->setEnabled(false);
  m->Panel_ObenElse->raise();
  m->Panel_Bearbeiten1->raise();
  m->Panel_Bearbeiten2->raise();
  m->SpeedButton_Exportieren->setEnabled(false);
  // Runs the click handler of the raster button that is already checked, without changing the
  // choice. The first match wins, and with none checked no raster handler runs.
  if (m->SpeedButton_Raster1->isChecked()) m->SpeedButton_Raster1Click(this);
  else if (m->SpeedButton_Raster2->isChecked()) m->SpeedButton_Raster2Click(this);
  else if (m->SpeedButton_Raster3->isChecked()) m->SpeedButton_Raster3Click(this);
  m->SpeedButton_FadenkreuzClick(this);
  // Only stored here. The value reaches Frame_DrucktextBearbeiten through SetMode at the next
  // PageControl_BearbeitenChange.
  ActiveTabMode = 20;
  m->FrameAuswahl->HideFrame();
  show();
}

// Passes on ActiveTabMode as it stands, so whoever switches the tab has to set that field before
// calling this.
void TFrame_Bearbeiten::PageControl_BearbeitenChange(QObject*) {
  ++TabChangeCount;
  if (Form_Main) Form_Main->SpeedButton_Exportieren->setEnabled(false);
  Frame_DrucktextBearbeiten->SetMode(ActiveTabMode);
}

// Clears the text and hides the page first, so both happen without a main window too. The rest
// undoes BeginEdit.
void TFrame_Bearbeiten::SpeedButton_AbbrechenClick(QObject*) {
  Frame_DrucktextBearbeiten->ClearPrintText();
  TForm_Main* m = Form_Main;
  hide();
  if (!m) return;
  // Holds all the widgets that BeginEdit disables, and in addition the help and purchase buttons,
  // which BeginEdit leaves alone.
  for (QWidget* w : std::initializer_list<QWidget*>{m->SpeedButton_Gruppen, m->SpeedButton_Drucker,
                                                    m->SpeedButton_Zaehler, m->SpeedButton_Service,
                                                    m->SpeedButton_Hilfe, m->SpeedButton_Kaufen, m->Panel_Unten1,
                                                    m->Panel_Unten2, m->Panel_Unten3, m->Panel_Unten4,
                                                    m->Panel_Unten5})
    w->setEnabled(true);
  m->Panel_Bearbeiten1->lower();
  m->Panel_Bearbeiten2->lower();
  m->Panel_ObenTop->raise();
  m->FrameAuswahl->ShowFrame();
}

// -------------------------------------------------------------- printer page

TFrame_Drucker::TFrame_Drucker(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Drucker"));
  auto* layout = pageLayout(this);
  Panel_Top = addPanel(this, "Panel_Top", QStringLiteral("Printer"));
  Panel_Aktion = addPanel(this, "Panel_Aktion");
  layout->addWidget(Panel_Top);
  layout->addStretch();
  layout->addWidget(Panel_Aktion);
  // The button is a child of Panel_Aktion, so disabling the panel disables it as well, while its
  // own enabled flag stays separate.
  SpeedButton_Start = new QToolButton(Panel_Aktion);
  SpeedButton_Start->setObjectName(QStringLiteral("SpeedButton_Start"));
  SpeedButton_Start->setText(QStringLiteral("Starten"));
  connect(SpeedButton_Start, &QToolButton::clicked, this, [this] { SpeedButton_StartClick(SpeedButton_Start); });
  // Created stopped; StartHeartbeat sets the interval and starts it.
  Timer_Herzschlag = new QTimer(this);
  Timer_Herzschlag->setObjectName(QStringLiteral("Timer_Herzschlag"));
  PopupMenu_DruckerAnsicht = new QMenu(this);
  PopupMenu_DruckerAnsicht->setObjectName(QStringLiteral("PopupMenu_DruckerAnsicht"));
  // ViewTag reads this property back as the current view number.
  PopupMenu_DruckerAnsicht->setProperty("Tag", 0);
  // The printer search reads the connection settings of their dialog.
  ReadConnectionSettings = [] {
    // Evaluated at each call, so a dialog created later is picked up. The caller gets a copy of
    // the settings part of the dialog, or default settings while there is no dialog.
    return FormServiceComPort ? static_cast<const ConnectionSettings&>(*FormServiceComPort) : ConnectionSettings{};
  };
}

void TFrame_Drucker::ShowFrame() {
  showCaptionStrip(QStringLiteral("Printer"));
  show();
}

void TFrame_Drucker::HideFrame() {
  showDefaultTopPanel();
  hide();
}

// Ticks every 500 ms, twice a second. Calling it while the timer runs restarts the current
// interval.
void TFrame_Drucker::StartHeartbeat() {
  if (Timer_Herzschlag) Timer_Herzschlag->start(500);
}

void TFrame_Drucker::StopHeartbeat() {
  if (Timer_Herzschlag) Timer_Herzschlag->stop();
}

// Undoes LockPageForAction. The page's own controls come first so that they recover without a main
// window. The list is wider than the one that locks: it also enables help, purchase and
// Label_LinksOben.
void TFrame_Drucker::EnableAfterAction() {
  Panel_Top->setEnabled(true);
  Panel_Aktion->setEnabled(true);
  SpeedButton_Start->setEnabled(true);
  if (!Form_Main) return;
  for (QWidget* w : std::initializer_list<QWidget*>{Form_Main->SpeedButton_Gruppen, Form_Main->SpeedButton_Drucker,
                                                    Form_Main->SpeedButton_Zaehler, Form_Main->SpeedButton_Service,
                                                    Form_Main->SpeedButton_Hilfe, Form_Main->SpeedButton_Kaufen,
                                                    Form_Main->Label_LinksOben})
    if (w) w->setEnabled(true);
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The flag drops
// repeated calls: busy, busy, not busy pushes one cursor and pops one.
void TFrame_Drucker::SetBusyCursor(bool busy) {
  if (busy == busyCursor_) return;
  busyCursor_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// Also makes SpeedButton_StartClick refuse further starts, since it tests the enabled state of
// Panel_Aktion and of the button. EnableAfterAction must follow once the action ends.
void TFrame_Drucker::LockPageForAction() {
  Panel_Top->setEnabled(false);
  Panel_Aktion->setEnabled(false);
  SpeedButton_Start->setEnabled(false);
  if (!Form_Main) return;
  for (QWidget* w : std::initializer_list<QWidget*>{Form_Main->SpeedButton_Gruppen, Form_Main->SpeedButton_Drucker,
                                                    Form_Main->SpeedButton_Zaehler, Form_Main->SpeedButton_Service})
    if (w) w->setEnabled(false);
}

void TFrame_Drucker::CloseGroupForReadBack() {
  if (Form_Main) Form_Main->CloseGroup();
}

// The restored group has no file of its own: it must be saved under a new
// name, so it counts as unsaved.
int TFrame_Drucker::OpenReadBackGroup(const QString& path) {
  // Returns -1 without a main window, otherwise the result of OpenGroupFile, where 0 means
  // success.
  if (!Form_Main) return -1;
  const int result = Form_Main->OpenGroupFile(path, 0, 0);
  if (result != 0) return result;
  // Reached only after a successful open, so a failed one does not lose the path of the group. The
  // visible save button below is what SpeedButton_StartClick takes as the sign of unsaved changes.
  Form_Main->FrameAuswahl->SetGroupPath(QString());
  Form_Main->SpeedButton_DrucktextgruppeSpeichern->setVisible(true);
  Form_Main->FrameAuswahl->hide();
  // Showing and hiding at once leaves this page hidden with the default top panel in front, before
  // the group page is selected.
  ShowFrame();
  HideFrame();
  Form_Main->SpeedButton_GruppenClick(Form_Main);
  return 0;
}

void TFrame_Drucker::FatalStartFailure() {
  // The message has to come first: _Exit ends the process on the spot, without running destructors
  // or exit handlers.
  Synchronized([] { ShowOutOfMemoryMessage(); });
  std::_Exit(-1);
}

// The printer state names come from the main window's text table, which the
// language file fills at start (before any printer thread runs).
QString TFrame_Drucker::UiText(const QString& german) const {
  // Built once, at the first call. The position of the German text in this list is the index into
  // UiTexts; a text that is not found, or found at index 0, comes back unchanged, and so does one
  // whose index UiTexts does not have.
  static const QStringList defaults = TForm_Main::DefaultUiTexts();
  const int i = int(defaults.indexOf(german));
  if (i <= 0 || !Form_Main) return german;
  return Form_Main->UiTexts.value(i, german);
}

bool TFrame_Drucker::HeartbeatRunning() const { return Timer_Herzschlag && Timer_Herzschlag->isActive(); }

int TFrame_Drucker::ViewTag() const {
  return PopupMenu_DruckerAnsicht ? PopupMenu_DruckerAnsicht->property("Tag").toInt() : 0;
}

QString TFrame_Drucker::ConfigFolder() const {
  // The base class must be named in this call; without it the method would call itself forever.
  if (!Form_Main) return TFrame_DruckerCore::ConfigFolder();
  return Form_Main->PathTable.value(platform::PathIndex::PathConfig);
}

QString TFrame_Drucker::TmpFolder() const {
  if (!Form_Main) return TFrame_DruckerCore::TmpFolder();
  return Form_Main->PathTable.value(platform::PathIndex::PathTmp);
}

// The search thread waits in its synchronised step until the wizard closes.
void TFrame_Drucker::ShowSearchWizard() {
  if (Form_AssistentDruckersuchen) Form_AssistentDruckersuchen->exec();
}

// Only picks the action. The search begins when SpeedButton_StartClick runs and finds mode 3.
void TFrame_Drucker::SpeedButton_SuchenClick(QObject*) { mode_ = 3; }

void TFrame_Drucker::SpeedButton_StartClick(QObject*) {
  // A disabled button sends no clicks, so this test catches direct calls of the handler while an
  // action has the page locked.
  if (!Panel_Aktion->isEnabled() || !SpeedButton_Start->isEnabled()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // Modes 1 to 3 save, read back and search. With any other value, such as the 0 left behind by a
  // search, the button does nothing.
  if (mode_ == 1) {
    StartSave();
  } else if (mode_ == 2) {
    // The read-back closes the open group: unsaved changes are saved first.
    if (Form_Main && !Form_Main->SpeedButton_DrucktextgruppeSpeichern->isHidden()) {
      Form_Main->SpeedButton_GruppenClick(Form_Main);
      const QStringList& t = Form_Main->FrameService->MessageTexts;
      platform::ShowMessage(platform::MessageKind::Error,
                            t.value(TFrame_Service::kUnsavedText1) + QStringLiteral(" \n") +
                                t.value(TFrame_Service::kUnsavedText2) + QStringLiteral(" \n\n"));
      // The read-back is not started. The user has to save or close the group and then press start
      // again.
      return;
    }
    StartOpen();
  } else if (mode_ == 3) {
    // No printer link yet: the search finds nothing and the page goes back
    // to its overview.
    ++SearchStarts;
    // Back to no action, so a second press of start does not search again until
    // SpeedButton_SuchenClick has chosen it anew.
    mode_ = 0;
  }
}

// ------------------------------------------------------------------ PC page

TFrame_Service::TFrame_Service(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Service"));
  // The connection settings dialog of this page reaches the main window here.
  TFormServiceComPort::Environment& env = TFormServiceComPort::Env();
  // These functions capture nothing and look up Form_Main when called. They can be set before the
  // main window is ready and do not depend on the life of this page.
  env.mainWindow = []() -> QWidget* { return Form_Main; };
  env.formColour = [] { return Form_Main ? Form_Main->FormColour : QColor(); };
  env.printScreenTag = [] { return Form_Main ? TForm_Main::Tag(Form_Main->Item(QStringLiteral("PrintScreen"))) : 0; };
  env.setPrintScreenTag = [](int tag) {
    if (Form_Main) TForm_Main::SetTag(Form_Main->Item(QStringLiteral("PrintScreen")), tag);
  };
  env.printFormSnapshot = [](QWidget* w) {
    if (Form_Main) Form_Main->PrintFormSnapshot(w);
  };
  env.openManual = [] {
    if (Form_Main) Form_Main->PopupMenu_Hilfe_HilfeClick(Form_Main);
  };
  env.accessLevel = [] { return TFormServiceModusRivezu50::AccessLevel; };
  auto* layout = pageLayout(this);
  Panel_Top = addPanel(this, "Panel_Top", QStringLiteral("PC"));
  Panel_TopPC = addPanel(this, "Panel_TopPC");
  Panel_Unten = addPanel(this, "Panel_Unten");
  Label_Sprache = new QLabel(this);
  Label_Sprache->setObjectName(QStringLiteral("Label_Sprache"));
  Edit_SpracheCRC = new QLineEdit(this);
  Edit_SpracheCRC->setObjectName(QStringLiteral("Edit_SpracheCRC"));
  Edit_SpracheCRC->setReadOnly(true);
  layout->addWidget(Panel_Top);
  layout->addWidget(Panel_TopPC);
  layout->addWidget(Label_Sprache);
  Label_Kommunikation = new QLabel(QStringLiteral("-"), this);
  Label_Kommunikation->setObjectName(QStringLiteral("Label_Kommunikation"));
  layout->addWidget(Label_Kommunikation);
  layout->addWidget(Edit_SpracheCRC);
  layout->addStretch();
  layout->addWidget(Panel_Unten);
  // SpeedButton_StartClick finds the two lines through kUnsavedText1 and kUnsavedText2, so their
  // order in the list must match those constants.
  MessageTexts << QStringLiteral("Bitte speichern oder schliessen Sie die geöffneten Daten")
               << QStringLiteral("um Datenverlust zu vermeiden.");
  LinkLockCreate();
}

// Returns 0 when the file was written and -1 when the main window, the dialog, the folder or the
// write fails.
int TFrame_Service::SaveSettingsFile() {
  if (!Form_Main || !FormServiceComPort) return -1;
  const QString folder = Form_Main->PathTable.value(platform::PathIndex::PathConfig);
  if (folder.isEmpty()) return -1;
  const QString path = folder + QStringLiteral("Rivezu50.ini");
  const ConnectionSettings& c = *FormServiceComPort;
  auto flag = [](std::uint8_t on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  // A block is a header line followed by its value lines. The name and location blocks get as many
  // lines as their arrays have entries; the [10] in the header is fixed text and does not follow
  // the array size.
  QList<QPair<QString, QStringList>> blocks;
  blocks.append({QStringLiteral("[FormServiceComPort->CheckBox_OnRS232->Checked]"), {flag(c.ComEnabled)}});
  for (int n = 1; n <= 2; ++n) {
    const struct_LAN& lan = n == 1 ? c.Lan1 : c.Lan2;
    const QString k = QString::number(n);
    blocks.append({QStringLiteral("[FormServiceComPort->CheckBox_OnLAN%1->Checked]").arg(k), {flag(lan.Active)}});
    blocks.append({QStringLiteral("[FormServiceComPort->Edit_DruckerNameLAN%1[10]->Text]").arg(k),
                   QStringList(lan.Names.begin(), lan.Names.end())});
    blocks.append({QStringLiteral("[FormServiceComPort->Edit_DruckerStandortLAN%1[10]->Text]").arg(k),
                   QStringList(lan.Locations.begin(), lan.Locations.end())});
    blocks.append({QStringLiteral("[FormServiceComPort->Edit_PortLAN%1->Text]").arg(k), {lan.Port}});
  }
  // Other settings in the file stay as they are: only the blocks of the
  // connection keys are replaced.
  QStringList old;
  // The result is not tested: if old stays empty, the file is written with the connection blocks
  // alone.
  platform::loadTextList(path, old);
  QStringList lines;
  bool skipping = false;
  for (const QString& line : old) {
    // A header line ends the block before it and decides about its own. Only an exact match is
    // dropped, with all lines up to the next header, and repeated copies go as well. Lines before
    // the first header are kept.
    if (line.startsWith(QLatin1Char('['))) {
      skipping = false;
      for (const auto& b : blocks) skipping = skipping || line == b.first;
    }
    if (!skipping) lines << line;
  }
  // The new blocks go to the end, so after a save they follow the foreign settings wherever they
  // stood before.
  for (const auto& b : blocks) lines << b.first << b.second;
  QDir().mkpath(folder);
  return platform::saveTextList(path, lines) ? 0 : -1;
}

void TFrame_Service::ShowPcPart() {
  // 0 stands for the page being open and CloseService puts -1 back.
  viewMode_ = 0;
  showCaptionStrip(QStringLiteral("PC"));
  show();
}

void TFrame_Service::CloseService() {
  viewMode_ = -1;
  hide();
}
