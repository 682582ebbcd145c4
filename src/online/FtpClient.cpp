#include "online/FtpClient.h"

#include "platform/Settings.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace online {

namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  QFile* file = nullptr;
  qint64 written = 0;
  qint64 limit = 0;
  bool failed = false;
};

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const qint64 n = qint64(size * count);
  if (sink->written + n > sink->limit || sink->file->write(data, n) != n) {
    sink->failed = true;
    return 0;
  }
  sink->written += n;
  return size_t(n);
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

class CurlFtpClient : public FtpClient {
 public:
  CurlFtpClient(const FtpOptions& options, const std::atomic<bool>* stop) : options_(options), stop_(stop) {
    globalInit();
  }

  qint64 Size(const QString& remotePath) override {
    CURL* easy = prepare(remotePath, 0);
    if (!easy) return -1;
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    // No size reply means no file: the client then asks nothing more.
    curl_easy_setopt(easy, CURLOPT_FILETIME, 0L);
    const CURLcode rc = run(easy);
    qint64 size = -1;
    if (rc == CURLE_OK) {
      curl_off_t length = -1;
      if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        size = qint64(length);
      else
        error_ = FtpError::NoFile;
    }
    curl_easy_cleanup(easy);
    return size;
  }

  bool Fetch(const QString& remotePath, const QString& localPath, qint64 maxBytes) override {
    const qint64 limit = maxBytes > 0 ? std::min(maxBytes, options_.maxBytes) : options_.maxBytes;
    // Never written through a link standing under the local name; nothing
    // is buffered, so a failed write shows at once.
    QFile file;
    const int fd = ::open(QFile::encodeName(localPath).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
      if (fd >= 0) ::close(fd);
      error_ = FtpError::Local;
      return false;
    }
    CURL* easy = prepare(remotePath, limit);
    if (!easy) {
      file.close();
      QFile::remove(localPath);
      return false;
    }
    Sink sink{&file, 0, limit, false};
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limit));
    const CURLcode rc = run(easy);
    curl_easy_cleanup(easy);
    bool ok = rc == CURLE_OK && !sink.failed && file.flush();
    if (rc == CURLE_OK && sink.failed) error_ = FtpError::Local;
    file.close();
    if (!ok) {
      if (error_ == FtpError::None) error_ = FtpError::Transfer;
      QFile::remove(localPath);
    }
    return ok;
  }

  FtpError error() const override { return error_; }

 private:
  // A request that may move up to `maxBytes` (0: none).
  CURL* prepare(const QString& remotePath, qint64 maxBytes) {
    error_ = FtpError::None;
    if (stopped()) {
      error_ = FtpError::Stopped;
      return nullptr;
    }
    if (options_.host.isEmpty() || !remotePath.startsWith(QLatin1Char('/'))) {
      error_ = FtpError::Connect;
      return nullptr;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
      error_ = FtpError::Local;
      return nullptr;
    }
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(options_.host);
    url.setPort(options_.port);
    url.setPath(remotePath);
    // The path is a file of the server, never a list of commands.
    const QByteArray u = url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, u.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    const QByteArray user = options_.user.toUtf8();
    const QByteArray password = options_.password.toUtf8();
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    // The account is never sent in the clear unless the site allows it: a
    // server without TLS is then a failed connection, before the login.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(options_.allowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    caFile_ = QFile::encodeName(options_.caFile);
    if (!caFile_.isEmpty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.constData());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::min<qint64>(OverallLimitMs(options_, maxBytes), LONG_MAX)));
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A name lookup that outlasts the request (a name server that does not
    // answer) is left to finish alone: the clean-up would otherwise wait for
    // it, and a stop, the program's end among them, with it.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((options_.responseTimeoutMs + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long((options_.stallTimeoutMs + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    return easy;
  }

  bool stopped() const { return stop_ && stop_->load(); }

  // Runs the request, looking at the stop flag every 100 ms.
  CURLcode run(CURL* easy) {
    CURLM* multi = curl_multi_init();
    if (!multi) {
      error_ = FtpError::Local;
      return CURLE_FAILED_INIT;
    }
    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_RECV_ERROR;
        break;
      }
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE) {
          result = msg->data.result;
          done = true;
        }
      if (done || running == 0) break;
      if (stopped()) {
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    classify(result);
    // A time-out before the login was through is a failed connection.
    curl_off_t pretransfer = 0;
    if (result == CURLE_OPERATION_TIMEDOUT &&
        curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK && pretransfer == 0)
      error_ = FtpError::Connect;
    return result;
  }

  void classify(CURLcode rc) {
    switch (rc) {
      case CURLE_OK: return;
      case CURLE_ABORTED_BY_CALLBACK: error_ = FtpError::Stopped; return;
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
      case CURLE_LOGIN_DENIED:
      case CURLE_FTP_WEIRD_PASS_REPLY:
      case CURLE_WEIRD_SERVER_REPLY:
      case CURLE_FTP_ACCEPT_FAILED:
      case CURLE_UNSUPPORTED_PROTOCOL:
      // No TLS where it is required, or a certificate that does not check:
      // the login never happened.
      case CURLE_USE_SSL_FAILED:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_URL_MALFORMAT: error_ = FtpError::Connect; return;
      case CURLE_REMOTE_FILE_NOT_FOUND:
      case CURLE_FTP_COULDNT_RETR_FILE: error_ = FtpError::NoFile; return;
      case CURLE_OPERATION_TIMEDOUT: error_ = FtpError::Transfer; return;
      default: error_ = FtpError::Transfer; return;
    }
  }

  FtpOptions options_;
  QByteArray caFile_;
  const std::atomic<bool>* stop_;
  FtpError error_ = FtpError::None;
};

}  // namespace

qint64 OverallLimitMs(const FtpOptions& options, qint64 maxBytes) {
  const qint64 rate = std::max<qint64>(1, options.minBytesPerSecond);
  const qint64 bytes = std::max<qint64>(0, maxBytes);
  // Whole seconds of transfer, rounded up; far below any overflow for the
  // sizes a fetch may be bounded to.
  return std::max(0, options.overallBaseMs) + (bytes + rate - 1) / rate * 1000;
}

std::unique_ptr<FtpClient> MakeCurlFtpClient(const FtpOptions& options, const std::atomic<bool>* stop) {
  return std::make_unique<CurlFtpClient>(options, stop);
}

FtpOptions FtpOptionsFromSettings() {
  const platform::Settings& s = platform::Settings::instance();
  FtpOptions o;
  o.host = s.value(platform::SettingKey::FtpHost).trimmed();
  bool ok = false;
  const uint port = s.value(platform::SettingKey::FtpPort).trimmed().toUInt(&ok);
  o.port = ok && port > 0 && port < 65536 ? quint16(port) : quint16(21);
  o.user = s.value(platform::SettingKey::FtpUser);
  o.password = s.value(platform::SettingKey::FtpPassword);
  o.allowPlain = s.value(platform::SettingKey::FtpAllowPlain).trimmed() == QLatin1String("1");
  return o;
}

}  // namespace online
