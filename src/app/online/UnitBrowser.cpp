#include "app/online/UnitBrowser.h"

#include "app/main/MainServices.h"
#include "app/main/UnitMessage.h"
#include "platform/DataRoot.h"
#include "platform/DesktopOpen.h"
#include "platform/HostCheck.h"
#include "platform/MessageService.h"
#include "platform/ServedWait.h"
#include "platform/Settings.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QStringList allowedHosts() {
  return platform::Settings::instance().value(platform::SettingKey::BrowserHosts).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The public host that tells "no Internet" from "no maker's server".
QString publicHost() {
  for (const QString& entry : platform::Settings::instance().internetHosts()) {
    QString host;
    quint16 port = 0;
    if (platform::SplitHostPort(entry, host, port)) return host;
  }
  return QString();
}

}  // namespace

TForm_Browser::TForm_Browser() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("Form_Browser"));
  setWindowTitle(QStringLiteral("Internet Browser - Redad AG"));
  setMinimumSize(400, 120);
  Panel_Wait = new QLabel(this);
  Panel_Wait->setObjectName(QStringLiteral("Panel_Wait"));
  Panel_Wait->setTextFormat(Qt::PlainText);
  Panel_Wait->setAlignment(Qt::AlignCenter);
  Panel_Wait->setAutoFillBackground(true);
  QPalette p = Panel_Wait->palette();
  p.setColor(QPalette::Window, Qt::white);
  Panel_Wait->setPalette(p);
  Panel_Wait->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel_Wait);
}

TForm_Browser::~TForm_Browser() { SuspendThread(); }

void TForm_Browser::StartService() {
  worker_.Stop();
  const QString folder =
      mainServices() ? mainServices()->Path(platform::PathIndex::PathBrowser) : platform::dataRoot() + QStringLiteral("/BROWSER/");
  const online::FtpOptions options = online::FtpOptionsFromSettings();
  service_ = std::make_unique<online::UrlService>(folder, options.host, publicHost(),
                                                  [](const QString& host) { return platform::ResolveFirstIpv4(host); });
  // A file of an earlier run is never used.
  service_->RemoveLocalFile();
  online::UrlService* service = service_.get();
  const std::atomic<bool>* stop = worker_.StopFlag();
  service->SetStopFlag(stop);
  worker_.Start(
      [service, options, stop] {
        auto ftp = online::MakeCurlFtpClient(options, stop);
        service->RunPass(*ftp);
      },
      std::chrono::seconds(10), [service] { service->SetStatus(online::UrlStatus::OtherError); });
}

void TForm_Browser::SuspendThread() {
  worker_.Stop();
  if (service_) {
    service_->SetStatus(online::UrlStatus::Ended);
    service_->RemoveLocalFile();
  }
}

int TForm_Browser::GetThreadStatus() {
  const int status = service_ ? service_->Status() : online::UrlStatus::Pending;
  if (status == online::UrlStatus::Pending) return 0;
  if (status == online::UrlStatus::Fetched) return 1;
  if (status <= online::UrlStatus::NoInternet && status >= online::UrlStatus::CloseFailed) ShowNoInternetMessage();
  return -1;
}

int TForm_Browser::WaitForUrls() {
  // A mail or shop command that arrives during the wait (from a timer, say)
  // never starts a wait of its own inside this one.
  if (waiting_) return -1;
  waiting_ = true;
  const int result = waitForUrls();
  waiting_ = false;
  return result;
}

int TForm_Browser::waitForUrls() {
  MailBaseUrl.clear();
  ShopBaseUrl.clear();
  // The window keeps painting meanwhile; what the user does there is
  // dropped, so a click cannot start a second wait under this one.
  const platform::ServedWaitEnd end = platform::WaitServingWindow(
      [this] { return (service_ ? service_->Status() : online::UrlStatus::Pending) != online::UrlStatus::Pending; },
      WaitSteps * 100);
  // The program's end does not wait for the maker's server.
  if (end == platform::ServedWaitEnd::ProgramEnds || platform::MessageBoxesEnded()) return -1;
  if (end == platform::ServedWaitEnd::TimedOut) {
    // A service that has not answered by now (its name server is silent,
    // say) gets the answer the other online checks give at their bound.
    ShowNoInternetMessage();
    return -1;
  }
  if (GetThreadStatus() != 1 || !service_ || !service_->ReadAddresses(MailBaseUrl, ShopBaseUrl)) {
    MailBaseUrl.clear();
    ShopBaseUrl.clear();
    return -1;
  }
  return 0;
}

void TForm_Browser::OpenPage(const QString& caption, const QString& baseUrl, const QString& query) {
  setWindowTitle(caption);
  if (!IsInternetReachable()) {
    Panel_Wait->setText(NoInternetText);
    return;
  }
  // The address comes from a file fetched without encryption: only an https
  // page of the maker's own hosts is opened.
  const QString base = baseUrl.trimmed();
  if (base.isEmpty() || !online::IsAllowedPageAddress(base, allowedHosts())) {
    Panel_Wait->setText(NoDataText);
    return;
  }
  const QUrl url(base + query, QUrl::StrictMode);
  if (!url.isValid() || !online::IsAllowedPageAddress(url.toString(), allowedHosts())) {
    Panel_Wait->setText(NoDataText);
    return;
  }
  Panel_Wait->setText(LoadingText);
  LastOpenedUrl = url.toString();
  platform::OpenUrl(url);
}

void TForm_Browser::showEvent(QShowEvent* event) {
  resize(500, 160);
  if (mainServices()) {
    const QRect m = mainServices()->Window()->geometry();
    move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
  }
  QWidget::showEvent(event);
}
