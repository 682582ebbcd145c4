/*
 * Checks whether the network names resolve, fetches a small address file over FTP and reads two
 * page addresses from it. RunPass tests the connection first, then asks for the size, fetches into
 * a buffer file and renames it into place, leaving the outcome in an atomic status. fileLock_
 * keeps ReadAddresses and RemoveLocalFile from meeting that rename halfway. The stop flag is
 * polled only during host look-ups.
 */
#include "online/UrlService.h"

#include "platform/TextList.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

namespace online {

bool IsAllowedPageAddress(const QString& address, const QStringList& allowedHosts) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return false;
  // Text before an "@" can pass for the host to someone reading the address, so such addresses are
  // refused.
  if (!url.userInfo().isEmpty()) return false;
  const QString host = url.host().toLower();
  if (host.isEmpty()) return false;
  for (const QString& entry : allowedHosts) {
    const QString allowed = entry.trimmed().toLower();
    // An empty entry must be skipped: its suffix would be "." alone, which a host written with a
    // trailing dot would match.
    if (allowed.isEmpty()) continue;
    // The added dot keeps the match on whole labels: the entry "b.c" admits "b.c" and "a.b.c", but
    // not "ab.c".
    if (host == allowed || host.endsWith(QLatin1Char('.') + allowed)) return true;
  }
  return false;
}

UrlService::UrlService(QString browserFolder, QString serviceHost, QString publicHost, Resolver resolve)
    : folder_(std::move(browserFolder)), serviceHost_(std::move(serviceHost)), publicHost_(std::move(publicHost)),
      resolve_(std::move(resolve)) {
  if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

QString UrlService::resolveBounded(const QString& host) const {
  // The system's look-up cannot be interrupted: it runs on a thread of its
  // own, and a stop (or a look-up slower than any usable one) leaves it to
  // finish alone.
  auto answer = std::make_shared<std::promise<QString>>();
  std::future<QString> result = answer->get_future();
  // The thread owns copies of the host and the resolver and shares the promise, so a late answer
  // touches nothing of this object or of the returned call.
  std::thread([answer, host, resolve = resolve_] {
    try {
      answer->set_value(resolve(host));
    } catch (...) {
      answer->set_value(QString());
    }
  }).detach();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waiting in slices of 100 ms lets a stop be noticed soon, well before the 10 seconds run out.
  while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if ((stop_ && stop_->load()) || std::chrono::steady_clock::now() > end) return QString();
  }
  return result.get();
}

int UrlService::TestConnection() const {
  if (!resolve_) return 0;
  if (!serviceHost_.isEmpty() && !resolveBounded(serviceHost_).isEmpty()) return 2;
  // A stop also yields an empty answer above; without this check the second look-up would still be
  // started.
  if (stop_ && stop_->load()) return 0;
  if (!publicHost_.isEmpty() && !resolveBounded(publicHost_).isEmpty()) return 1;
  return 0;
}

// After a failed transfer the look-ups run again, so a lost connection is told apart from a server
// fault: ConnectFailed (-3) becomes NoInternet (-1) when neither host resolves any more, and stays
// -3 when the service host does.
int UrlService::retest(int code) const {
  switch (TestConnection()) {
    case 0: return UrlStatus::NoInternet;
    case 1: return UrlStatus::NoServiceHost;
    default: return code;
  }
}

void UrlService::RemoveLocalFile() {
  std::lock_guard<std::mutex> lock(fileLock_);
  QFile::remove(LocalPath());
}

int UrlService::RunPass(FtpClient& ftp) {
  int status = UrlStatus::OtherError;
  try {
    const int reach = TestConnection();
    if (reach == 0) {
      status = UrlStatus::NoInternet;
    } else if (reach == 1) {
      status = UrlStatus::NoServiceHost;
    } else {
      const qint64 size = ftp.Size(kRemoteUrlPath);
      if (size < 0 && ftp.error() == FtpError::Connect) {
        status = retest(UrlStatus::ConnectFailed);
      } else if (size < 0 && ftp.error() != FtpError::NoFile) {
        status = retest(UrlStatus::SizeFailed);
      } else if (size <= 0) {
        // Only an empty file or the NoFile error gets here, as the branches above took the other
        // negative sizes.
        status = UrlStatus::NoFile;
      } else if (size > kUrlFileMaxBytes) {
        status = UrlStatus::FetchFailed;
      } else {
        // Fetched beside the file without the lock; the lock covers only
        // the replace, so a reader never waits for the network.
        const QString buffer = LocalPath() + QStringLiteral("TMP");
        QFile::remove(buffer);
        bool ok = ftp.Fetch(kRemoteUrlPath, buffer, kUrlFileMaxBytes);
        if (ok) {
          std::lock_guard<std::mutex> lock(fileLock_);
          // The buffer lies in the same folder, so the rename replaces the old file in one step
          // and a failed fetch leaves it untouched.
          ok = std::rename(QFile::encodeName(buffer).constData(), QFile::encodeName(LocalPath()).constData()) == 0;
        }
        // Clears a partial fetch or a failed rename; after a successful rename the name is already
        // gone.
        QFile::remove(buffer);
        status = ok ? UrlStatus::Fetched : retest(UrlStatus::FetchFailed);
      }
    }
  } catch (...) {
    status = UrlStatus::OtherError;
  }
  status_.store(status);
  return status;
}

bool UrlService::ReadAddresses(QString& mail, QString& shop) {
  // Cleared first, so that both are empty whenever false is returned.
  mail.clear();
  shop.clear();
  QStringList lines;
  {
    std::lock_guard<std::mutex> lock(fileLock_);
    const QFileInfo file(LocalPath());
    if (!file.isFile() || file.size() > kUrlFileMaxBytes || !platform::loadTextList(LocalPath(), lines)) return false;
  }
  if (lines.size() < 3 || lines.at(0) != QLatin1String("1")) return false;
  mail = lines.at(1);
  shop = lines.at(2);
  return true;
}

}  // namespace online
