/*
 * Connects the background update check to the window and starts the fetched installer on request.
 * The worker runs a checker pass with a new FTP client each time, and the checker's state changes
 * travel as queued calls to ShowIndicator, which turns them into signals. AskInstall only records
 * the user's consent in InstallAgreed; RunInstaller does not look at that flag, so its caller has
 * to. RunInstaller reads the release description again from the update folder instead of relying
 * on the indicator.
 */
#include "app/online/UnitUpdate.h"

#include "app/main/MainServices.h"
#include "platform/DataRoot.h"
#include "platform/DesktopOpen.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "platform/TextList.h"
#include "platform/WindowHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

TForm_Update::TForm_Update() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("Form_Update"));
  setWindowTitle(QStringLiteral("Form_Update"));
}

// The worker's job holds a pointer to Passes and uses the worker's stop flag, so it is stopped
// before the members go.
TForm_Update::~TForm_Update() { StopService(); }

QString TForm_Update::folder() const {
  return mainServices() ? mainServices()->Path(platform::PathIndex::PathUpdate)
                   : platform::dataRoot() + QStringLiteral("/UPDATE/");
}

QString TForm_Update::dataRoot() const {
  return mainServices() ? mainServices()->Path(platform::PathIndex::PathDataRoot) : platform::dataRoot();
}

void TForm_Update::StartService(std::chrono::milliseconds period) {
  worker_.Stop();
  // Options and key are read once per start; a changed setting takes effect only when the service
  // is started again.
  const online::FtpOptions options = online::FtpOptionsFromSettings();
  const QString key = platform::Settings::instance().value(platform::SettingKey::UpdatePublicKey);
  QPointer<TForm_Update> self(this);
  auto show = [self](online::UpdateIndicator state) {
    // Queued to the window's thread; dropped when the window is gone.
    if (self) QMetaObject::invokeMethod(self.data(), [self, state] {
        if (self) self->ShowIndicator(state);
      }, Qt::QueuedConnection);
  };
  // Shared with the job's closure, so the checker lives as long as the job and keeps its state
  // from one pass to the next.
  auto checker = std::make_shared<online::UpdateChecker>(folder(), dataRoot(), key, show);
  const std::atomic<bool>* stop = worker_.StopFlag();
  std::atomic<int>* passes = &Passes;
  worker_.Start(
      [checker, options, stop, passes] {
        auto ftp = online::MakeCurlFtpClient(options, stop);
        checker->RunPass(*ftp);
        // Counted after RunPass returns, so a pass that throws is not included.
        ++*passes;
      },
      period, [show] { show(online::UpdateIndicator::None); });
}

void TForm_Update::StopService() { worker_.Stop(); }

void TForm_Update::ShowIndicator(online::UpdateIndicator state) {
  Indicator = state;
  UpdateReady = state == online::UpdateIndicator::Ready;
  QColor colour = Qt::white;
  if (state == online::UpdateIndicator::Ready) colour = QColor(255, 0, 0);
  if (state == online::UpdateIndicator::Loading) colour = QColor(255, 255, 0);
  emit versionColourChanged(colour);
  emit updateButtonEnabled(UpdateReady);
}

void TForm_Update::AskInstall() {
  // A yes is kept and ends further questions; after a no, the next call asks again.
  if (InstallAgreed) return;
  const QString text = ReadyText + QStringLiteral("\n\n") + QuestionText + QStringLiteral("\n\n");
  InstallAgreed = platform::ShowMessage(platform::MessageKind::Question, text, platform::kAppCaption) ==
                  platform::MessageAnswer::Yes;
}

void TForm_Update::RunInstaller() {
  const QString dir = folder();
  QStringList lines;
  const QString infoPath = dir + online::kInfoName;
  // No readable description simply means there is nothing to install, so this ends silently; a
  // description that is there but invalid beeps.
  if (!QFileInfo(infoPath).isFile() || !platform::loadTextList(infoPath, lines)) return;
  const online::ReleaseInfo info = online::ParseReleaseInfo(lines);
  if (!info.valid) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  const QString installer = dir + info.installer;
  if (!QFileInfo(installer).isFile()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // Checked again: the file may have changed since it was found ready.
  const QString key = platform::Settings::instance().value(platform::SettingKey::UpdatePublicKey);
  if (!online::VerifySignature(installer, installer + online::kSignatureSuffix, key)) {
    platform::ShowMessage(platform::MessageKind::Error, UnverifiedText, platform::kAppCaption);
    return;
  }
  // The execute right is added only after the signature check has passed, and the existing
  // permissions are kept.
  QFile::setPermissions(installer, QFile::permissions(installer) | QFile::ExeOwner | QFile::ReadOwner);
  if (!platform::StartProgram(installer, QDir::rootPath())) platform::Beep(platform::BeepKind::Error);
}
