#include "app/main/StandIns.h"

#include "app/main/UnitMain.h"
#include "platform/DataRoot.h"
#include "platform/DesktopOpen.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"

#include <QPushButton>
#include <QVBoxLayout>

StandInWindow::StandInWindow(const char* globalName) : QWidget(nullptr, Qt::Window) {
  setObjectName(QString::fromLatin1(globalName));
  setWindowTitle(platform::kAppCaption);
}

// ------------------------------------------------------------ browser window

int TForm_Browser::WaitForUrls() {
  MailBaseUrl.clear();
  ShopBaseUrl.clear();
  if (!Form_Main) return -1;
  QStringList lines;
  const QString path = Form_Main->PathTable.value(platform::PathIndex::PathBrowser) + QStringLiteral("URL.BRW");
  if (!platform::loadTextList(path, lines) || lines.size() < 3 || lines.at(0).trimmed() != QStringLiteral("1"))
    return -1;
  MailBaseUrl = lines.at(1).trimmed();
  ShopBaseUrl = lines.at(2).trimmed();
  return 0;
}

void TForm_Browser::OpenPage(const QString& caption, const QString& baseUrl, const QString& query) {
  setWindowTitle(caption);
  if (baseUrl.trimmed().isEmpty()) return;
  // The address comes from a downloaded file: only a web address is opened.
  const QUrl url(baseUrl.trimmed() + query, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
  LastOpenedUrl = url.toString();
  platform::OpenUrl(url);
}
