#pragma once
// A small FTP client for the online services (address file, update check).
// Every request is bounded: the connection by a short time-out, each server
// reply by a response time-out, a transfer by a stall time-out, a size limit
// and an overall time limit that grows with the size limit; and a stop flag
// set from another thread ends any wait within about 100 ms. The login needs
// TLS unless the site allows plain FTP. The account is never written to any
// log or message.
#include <QString>

#include <atomic>
#include <memory>

namespace online {

struct FtpOptions {
  QString host;
  quint16 port = 21;
  QString user;
  QString password;
  int connectTimeoutMs = 1000;
  // Longest wait for one reply of the server.
  int responseTimeoutMs = 5000;
  // A transfer that moves no byte for this long fails.
  int stallTimeoutMs = 15000;
  // Largest file that is fetched (when the fetch names no bound of its own).
  qint64 maxBytes = 512ll * 1024 * 1024;
  // Overall time limit of a request: this much for connecting, logging in
  // and the replies, plus the time the bounded size takes at the slowest
  // rate still taken for a working line.
  int overallBaseMs = 60000;
  qint64 minBytesPerSecond = 8 * 1024;
  // False: the login and the transfers are encrypted (TLS) or nothing is
  // sent. True only for a site whose server knowingly has no TLS; TLS is
  // still used when the server offers it.
  bool allowPlain = false;
  // Certificates to trust in place of the system's (empty: the system's).
  QString caFile;
};

// The overall time limit of a request that may move up to `maxBytes`.
qint64 OverallLimitMs(const FtpOptions& options, qint64 maxBytes);

// What went wrong with a request.
enum class FtpError {
  None = 0,
  Connect,   // no connection, no greeting or no login
  NoFile,    // the server has no such file
  Transfer,  // the connection broke or a reply timed out
  Local,     // the local file could not be written
  Stopped,   // the stop flag ended it
};

class FtpClient {
 public:
  virtual ~FtpClient() = default;
  // The size of a remote file (absolute path, "/Rivezu50/INFO.UPD"); -1 with
  // error() NoFile when the server reports none.
  virtual qint64 Size(const QString& remotePath) = 0;
  // Fetches a remote file into localPath (created or overwritten; a link
  // under that name is refused, never written through), at most maxBytes of
  // it (the options' bound when not positive), and the overall time limit
  // follows that bound; a larger file fails. On failure the local file is
  // removed and false returned.
  virtual bool Fetch(const QString& remotePath, const QString& localPath, qint64 maxBytes) = 0;
  bool Fetch(const QString& remotePath, const QString& localPath) { return Fetch(remotePath, localPath, 0); }
  virtual FtpError error() const = 0;
};

// The libcurl client. The stop flag must outlive the client.
std::unique_ptr<FtpClient> MakeCurlFtpClient(const FtpOptions& options, const std::atomic<bool>* stop);

// The client options from the program settings (host, port, account, plain
// FTP allowed).
FtpOptions FtpOptionsFromSettings();

}  // namespace online
