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

// ------------------------------------------------------------------ PC page

TFrame_Service::TFrame_Service(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Service"));
  // The connection settings dialog of this page reaches the main window here.
  TFormServiceComPort::Environment& env = TFormServiceComPort::Env();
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
  MessageTexts << QStringLiteral("Bitte speichern oder schliessen Sie die geöffneten Daten")
               << QStringLiteral("um Datenverlust zu vermeiden.");
  LinkLockCreate();
}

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
    if (line.startsWith(QLatin1Char('['))) {
      skipping = false;
      for (const auto& b : blocks) skipping = skipping || line == b.first;
    }
    if (!skipping) lines << line;
  }
  for (const auto& b : blocks) lines << b.first << b.second;
  QDir().mkpath(folder);
  return platform::saveTextList(path, lines) ? 0 : -1;
}

void TFrame_Service::ShowPcPart() {
  viewMode_ = 0;
  showCaptionStrip(QStringLiteral("PC"));
  show();
}

void TFrame_Service::CloseService() {
  viewMode_ = -1;
  hide();
}
