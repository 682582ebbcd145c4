/*
 * Builds the editor page and the PC page of the main window and carries out their changes of
 * state. BeginEdit locks the main window's page buttons and status fields, brings the editing
 * panels to the front and shows the editor; SpeedButton_AbbrechenClick takes this back. The PC
 * page gives the connection settings dialog its callbacks into the main window, and
 * SaveSettingsFile merges that dialog's values into the program settings file. Both pages reach
 * the main window through the global Form_Main and test it for null before using it.
 */
#include "app/main/StandInFrames.h"

#include "app/main/StandIns.h"
#include "app/main/UnitMain.h"
#include "app/main/ClickLabel.h"
#include "app/main/UnitMessage.h"
#include "platform/DataRoot.h"
#include "printers/PrinterLink.h"
#include "platform/MessageService.h"
#include "platform/ShellFiles.h"
#include "platform/TextList.h"

#include <QShortcut>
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

QWidget* addPanel(QWidget* parent, const char* name, const QString& caption = QString()) {
  auto* panel = new QLabel(caption, parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAlignment(Qt::AlignCenter);
  panel->setMinimumHeight(32);
  return panel;
}

// A layout constructed with the page as parent installs itself there, so callers only add their
// widgets to the result.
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
  // Made without a parent, like the PartnerFrames below, so the destructor deletes them by hand.
  Frame_DrucktextBearbeiten = new DrucktextStandIn;
  Frame_BearbeitenDatum = new TFrame_BearbeitenDatum(this);
  Frame_BearbeitenDatum->hide();
  // Until the editor with its OK and Abbrechen is here, Esc leaves the page
  // (the shortcut lives only while the page is shown).
  auto* leave = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { SpeedButton_AbbrechenClick(this); });
  leave->setObjectName(QStringLiteral("Shortcut_Abbrechen"));
  // With the window as context, Esc works wherever the focus is in the main window, not only
  // inside this page.
  leave->setContext(Qt::WindowShortcut);
  for (auto& f : PartnerFrames) f = new TFrame_Drucktext;

  // The parameter tab with its three boxes and their rows.
  TabSheet_Parameter = new QWidget(this);
  TabSheet_Parameter->setObjectName(QStringLiteral("TabSheet_Parameter"));
  TabSheet_Parameter->hide();
  struct Box {
    const char* name;
    std::initializer_list<const char*> rows;
  };
  const Box boxes[] = {{"GroupBox_Parameter",
                        {"Vorlauf", "DrucktextLaenge", "Abstand", "Anzahl", "Nachlauf", "Lage",
                         "WartepositionLinks", "WartepositionRechts"}},
                       {"GroupBox_Parameter2", {"Vorlauf2", "DrucktextLaenge2", "Abstand2", "Anzahl2", "Nachlauf2"}},
                       {"GroupBox_ParameterZ", {"VorlaufZ", "AbstandZ", "AnzahlZ", "NachlaufZ"}}};
  // Each row gives four widgets in its box: the row Vorlauf becomes Label_Vorlauf, Edit_Vorlauf,
  // UpDown_Vorlauf and Label_VorlaufEinheit. The 8, 5 and 4 rows make 68 widgets. They are told
  // apart by object name alone, so changing a row's spelling changes four names.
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

TFrame_Bearbeiten::~TFrame_Bearbeiten() {
  delete Frame_DrucktextBearbeiten;
  for (auto& f : PartnerFrames) delete f;
}

// The help and shop buttons stay usable while editing. Without a main window only the count goes
// up and the page stays hidden.
void TFrame_Bearbeiten::BeginEdit() {
  ++BeginEditCount;
  TForm_Main* m = Form_Main;
  if (!m) return;
  for (QWidget* w : std::initializer_list<QWidget*>{m->SpeedButton_Gruppen, m->SpeedButton_Drucker,
                                                    m->SpeedButton_Zaehler, m->SpeedButton_Service, m->Panel_Unten1,
                                                    m->Panel_Unten2, m->Panel_Unten3, m->Panel_Unten4,
                                                    m->Panel_Unten5})
    w->setEnabled(false);
  m->Panel_ObenElse->raise();
  m->Panel_Bearbeiten1->raise();
  m->Panel_Bearbeiten2->raise();
  m->SpeedButton_Exportieren->setEnabled(false);
  // Runs the handler of the grid button that is down; with no grid chosen none runs. The chain
  // relies on at most one of the three being checked.
  if (m->SpeedButton_Raster1->isChecked()) m->SpeedButton_Raster1Click(this);
  else if (m->SpeedButton_Raster2->isChecked()) m->SpeedButton_Raster2Click(this);
  else if (m->SpeedButton_Raster3->isChecked()) m->SpeedButton_Raster3Click(this);
  m->SpeedButton_FadenkreuzClick(this);
  // Set before the page is shown; PageControl_BearbeitenChange passes this value on to SetMode.
  ActiveTabMode = 20;
  // The group page and the editor share one grid cell of the main window, so the one goes before
  // the other is shown.
  m->FrameAuswahl->HideFrame();
  show();
}

void TFrame_Bearbeiten::PageControl_BearbeitenChange(QObject*) {
  ++TabChangeCount;
  if (Form_Main) Form_Main->SpeedButton_Exportieren->setEnabled(false);
  Frame_DrucktextBearbeiten->SetMode(ActiveTabMode);
}

// The print text is cleared and the page hidden even without a main window; the steps after the
// null test need one.
void TFrame_Bearbeiten::SpeedButton_AbbrechenClick(QObject*) {
  Frame_DrucktextBearbeiten->ClearPrintText();
  TForm_Main* m = Form_Main;
  hide();
  if (!m) return;
  for (QWidget* w : std::initializer_list<QWidget*>{m->SpeedButton_Gruppen, m->SpeedButton_Drucker,
                                                    m->SpeedButton_Zaehler, m->SpeedButton_Service,
                                                    m->SpeedButton_Hilfe, m->SpeedButton_Kaufen, m->Panel_Unten1,
                                                    m->Panel_Unten2, m->Panel_Unten3, m->Panel_Unten4,
                                                    m->Panel_Unten5})
    w->setEnabled(true);
  // The editing panels lie over the caption panels in the top strip; lowering them and raising
  // Panel_ObenTop brings the group caption back.
  m->Panel_Bearbeiten1->lower();
  m->Panel_Bearbeiten2->lower();
  m->Panel_ObenTop->raise();
  m->FrameAuswahl->ShowFrame();
}

// ------------------------------------------------------------------ PC page

TFrame_Service::TFrame_Service(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Service"));
  // The connection settings dialog of this page reaches the main window here.
  TFormServiceComPort::Environment& env = TFormServiceComPort::Env();
  // The callbacks look up Form_Main at each call and so keep no pointer to a window that may be
  // gone. Without a main window they return null, an invalid colour or 0, or do nothing.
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
  // kUnsavedText1 and kUnsavedText2 are positions 0 and 1 of this list; FormClose joins the two
  // lines into one message, so their order matters.
  MessageTexts << QStringLiteral("Bitte speichern oder schliessen Sie die geöffneten Daten")
               << QStringLiteral("um Datenverlust zu vermeiden.");
  LinkLockCreate();
}

// Turns each setting into a block, a key line in brackets followed by its value lines, takes the
// old blocks of the same keys out of the file and appends the new ones. The result is -1 without a
// main window, a connection dialog or a CONFIG folder, and when the write fails.
int TFrame_Service::SaveSettingsFile() {
  if (!Form_Main || !FormServiceComPort) return -1;
  const QString folder = Form_Main->PathTable.value(platform::PathIndex::PathConfig);
  if (folder.isEmpty()) return -1;
  const QString path = folder + QStringLiteral("Rivezu50.ini");
  const ConnectionSettings& c = *FormServiceComPort;
  auto flag = [](std::uint8_t on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  QList<QPair<QString, QStringList>> blocks;
  blocks.append({QStringLiteral("[FormServiceComPort->CheckBox_OnRS232->Checked]"), {flag(c.ComEnabled)}});
  for (int n = 1; n <= 2; ++n) {
    const struct_LAN& lan = n == 1 ? c.Lan1 : c.Lan2;
    const QString k = QString::number(n);
    blocks.append({QStringLiteral("[FormServiceComPort->CheckBox_OnLAN%1->Checked]").arg(k), {flag(lan.Active)}});
    // Names and locations take one line per array entry below their key, where the port and the
    // switches take a single line.
    blocks.append({QStringLiteral("[FormServiceComPort->Edit_DruckerNameLAN%1[10]->Text]").arg(k),
                   QStringList(lan.Names.begin(), lan.Names.end())});
    blocks.append({QStringLiteral("[FormServiceComPort->Edit_DruckerStandortLAN%1[10]->Text]").arg(k),
                   QStringList(lan.Locations.begin(), lan.Locations.end())});
    blocks.append({QStringLiteral("[FormServiceComPort->Edit_PortLAN%1->Text]").arg(k), {lan.Port}});
  }
  // Other settings in the file stay as they are: only the blocks of the
  // connection keys are replaced.
  QStringList old;
  platform::loadTextList(path, old);
  QStringList lines;
  bool skipping = false;
  for (const QString& line : old) {
    // A line starting with a bracket opens a block and decides for the lines after it: if it
    // equals one of the keys being written, it and its values are dropped until the next such
    // line.
    if (line.startsWith(QLatin1Char('['))) {
      skipping = false;
      for (const auto& b : blocks) skipping = skipping || line == b.first;
    }
    if (!skipping) lines << line;
  }
  // The blocks that stay keep their order, and the connection keys move to the end of the file.
  for (const auto& b : blocks) lines << b.first << b.second;
  QDir().mkpath(folder);
  return platform::saveTextList(path, lines) ? 0 : -1;
}

void TFrame_Service::ShowPcPart() {
  // The mode is 0 while the PC part is open and -1 once it is closed; the main window asks for it
  // to choose the report and to enable its menu entry.
  viewMode_ = 0;
  showCaptionStrip(QStringLiteral("PC"));
  show();
}

void TFrame_Service::CloseService() {
  viewMode_ = -1;
  hide();
}
