// Commands that lead out of the program's own work: the operating mode and
// the language, the user manual, remote support, the maker's mail and shop
// pages and the info window. Outside programs and pages are handed to the
// desktop as single arguments, never through a shell.
#include "app/online/UnitBrowser.h"
#include "app/online/UnitUpdate.h"
#include "app/service/UnitServiceModus.h"
#include "app/online/UnitInfo.h"
#include "app/main/MainServices.h"
#include "app/main/UnitMain.h"
#include "app/main/UnitMessage.h"
#include "platform/DataRoot.h"
#include "platform/DesktopOpen.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QUrl>

// The operating modes switch controls of this window and its pages by name.
void TForm_Main::wireOperatingModes() {
  TFormServiceModusRivezu50::Switched = {this, FrameDrucker, FrameZaehler, FrameService};
}

void TForm_Main::WireInfoWindow(TFormInfo& info) {
  QPointer<TFrame_Service> service = FrameService;
  QPointer<TFrame_Drucker> printers = FrameDrucker;
  info.LanguageCaption = [service] { return service ? service->LanguageLabel() : QString(); };
  info.PcIdentity = [printers]() -> std::uint32_t { return printers ? printers->PcIdentity : 0; };
  connect(&info, &TFormInfo::mailPageWanted, this, [this] { PopupMenu_Hilfe_EmailClick(this); });
  connect(&info, &TFormInfo::shopPageWanted, this, [this] { SpeedButton_KaufenClick(this); });
}

void TForm_Main::WireUpdateWindow(TForm_Update& update) {
  connect(&update, &TForm_Update::versionColourChanged, FrameService, &TFrame_Service::SetVersionColour);
  connect(&update, &TForm_Update::updateButtonEnabled, FrameService, &TFrame_Service::EnableUpdateButton);
  // Nothing is ready to install before the update window's first report.
  FrameService->EnableUpdateButton(false);
}

void TForm_Main::BedienungsmodusClick(QObject*) { ShowWindowModal(FormServiceModusRivezu50); }

void TForm_Main::SpracheClick(QObject*) { FrameService->SpeedButton_SpracheClick(this); }

void TForm_Main::PopupMenu_Hilfe_HilfeClick(QObject*) {
  // Disabled while a report prints: the chooser would open over it.
  if (!isEnabled()) return;
  const QString help = PathTable.value(platform::PathIndex::PathHelp);
  // With an empty first caption the Home and Browse menus show nothing; the
  // HELP folder is also the root above which the user cannot go.
  FileDialogRequest request;
  request.Title = UiTexts.value(34);
  request.Places = {{QString(), help}};
  request.DefaultExtension = QStringLiteral("pdf");
  request.Buttons = kFileDialogNavigation;
  request.ClipboardFolder = PathTable.value(platform::PathIndex::PathTmp) + QStringLiteral("HELP");
  try {
    const FileDialogResult chosen = mainwindow::showFileDialog(request);
    if (chosen.startFailed()) platform::ErrorBeep();
    if (!chosen.chosen()) return;
    if (chosen.Path.isEmpty() || !platform::OpenUrl(QUrl::fromLocalFile(chosen.Path))) platform::ErrorBeep();
  } catch (...) {
    platform::ErrorBeep();
  }
}

void TForm_Main::PopupMenu_Hilfe_SupportClick(QObject*) {
  if (!IsInternetReachable()) {
    ShowNoInternetMessage();
    return;
  }
  const QString program =
      PathTable.value(platform::PathIndex::PathTeamViewer) + QStringLiteral("TeamViewerQS.exe");
  bool ok = false;
  if (QFileInfo(program).isFile()) {
    ok = platform::StartProgram(program, QDir::rootPath());
  } else {
    const QUrl page(platform::Settings::instance().value(platform::SettingKey::SupportUrl), QUrl::StrictMode);
    ok = platform::OpenUrl(page);
  }
  if (!ok) platform::ErrorBeep();
}

QString TForm_Main::LanguageQueryPart(const QString& languageLabel) {
  const QString label = languageLabel.trimmed();
  if (label.isEmpty() || label.left(7) == QStringLiteral("Deutsch")) return QStringLiteral("&Sprache=DE");
  if (label.left(7) == QStringLiteral("English")) return QStringLiteral("&Sprache=EN");
  if (label.left(8) == QStringLiteral("Français")) return QStringLiteral("&Sprache=FR");
  return QStringLiteral("&Sprache=EN");
}

QString TForm_Main::MakerPageQuery() const {
  const std::uint32_t id = FrameDrucker ? FrameDrucker->PcIdentity : 0;
  const QString language =
      LanguageQueryPart(FrameService && FrameService->Label_Sprache ? FrameService->Label_Sprache->text() : QString());
  const QColor c = FormColour;
  return QString::asprintf("?ID=%08X", unsigned(id)) + QStringLiteral("&System=Rivezu50") + language +
         QString::asprintf("&FarbeHintergrund=%02X%02X%02X", c.red(), c.green(), c.blue());
}

void TForm_Main::openMakerPage(const QString& caption, bool shop) {
  TForm_Browser* b = Form_Browser;
  if (!b) return;
  // One browser window: a second click only brings it to the front.
  if (b->isVisible()) {
    b->raise();
    b->activateWindow();
    return;
  }
  const QString query = MakerPageQuery();
  if (b->WaitForUrls() != 0) return;
  b->OpenPage(caption, shop ? b->ShopBaseUrl : b->MailBaseUrl, query);
  b->show();
}

void TForm_Main::PopupMenu_Hilfe_EmailClick(QObject*) { openMakerPage(QStringLiteral("Rediviz - Redad AG"), false); }

void TForm_Main::SpeedButton_KaufenClick(QObject*) {
  SpeedButton_Kaufen->repaint();
  openMakerPage(QStringLiteral("Rudizaz - Redad AG"), true);
}

void TForm_Main::PopupMenu_Hilfe_InfoClick(QObject*) {
  try {
    ShowWindowModal(FormInfo);
  } catch (...) {
  }
}
