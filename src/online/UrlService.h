#pragma once
// The address service of the mail and shop pages: the small file "URL.BRW"
// on the maker's FTP server names their base addresses. A pass fetches it
// into the browser folder and leaves its outcome in a status word.
#include "online/FtpClient.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

namespace online {

// Outcomes of a pass (0 while none has ended).
namespace UrlStatus {
inline constexpr int Pending = 0;
inline constexpr int Fetched = 1;
inline constexpr int NoInternet = -1;
inline constexpr int NoServiceHost = -2;
inline constexpr int ConnectFailed = -3;
inline constexpr int SizeFailed = -4;
inline constexpr int NoFile = -5;
inline constexpr int FetchFailed = -6;
inline constexpr int CloseFailed = -7;
inline constexpr int OtherError = -8;
inline constexpr int Ended = -9;
}  // namespace UrlStatus

inline const QString kRemoteUrlPath = QStringLiteral("/Rivezu50/URL.BRW");
inline const QString kUrlFileName = QStringLiteral("URL.BRW");
// Three short lines: a larger file is refused before it is fetched, and a
// larger local file is not read (the window reads it on its own thread).
inline constexpr qint64 kUrlFileMaxBytes = 4 * 1024;

// The first IPv4 address of a host, or "" (replaceable in tests).
using Resolver = std::function<QString(const QString& host)>;

// True for an https address whose host is one of the allowed hosts (or a
// name below one of them).
bool IsAllowedPageAddress(const QString& address, const QStringList& allowedHosts);

class UrlService {
 public:
  UrlService(QString browserFolder, QString serviceHost, QString publicHost, Resolver resolve);

  // 2 when the service host resolves, 1 when only the public host does, else 0.
  int TestConnection() const;
  // One pass; returns and keeps the status.
  int RunPass(FtpClient& ftp);
  int Status() const { return status_.load(); }
  void SetStatus(int status) { status_.store(status); }
  // Removes the local address file (at start and end of the service).
  void RemoveLocalFile();
  // Reads the local file: true with both addresses when it is usable.
  bool ReadAddresses(QString& mail, QString& shop);
  QString LocalPath() const { return folder_ + kUrlFileName; }
  // A set flag ends a host look-up in progress (its answer is then dropped).
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

 private:
  int retest(int code) const;
  QString resolveBounded(const QString& host) const;
  const std::atomic<bool>* stop_ = nullptr;

  QString folder_;
  QString serviceHost_;
  QString publicHost_;
  Resolver resolve_;
  std::atomic<int> status_{UrlStatus::Pending};
  // Held only to replace and to read the local file, never during a fetch.
  std::mutex fileLock_;
};

}  // namespace online
