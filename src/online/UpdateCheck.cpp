#include "online/UpdateCheck.h"

#include "platform/TextList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <cstdio>

namespace online {

namespace {

bool loadLines(const QString& path, QStringList& lines) {
  lines.clear();
  if (!QFileInfo(path).isFile()) return false;
  return platform::loadTextList(path, lines);
}

std::uint32_t numberOf(const QString& text) {
  bool ok = false;
  // A 32-bit whole number; anything else (also one out of range) is 0.
  const int v = text.trimmed().toInt(&ok);
  return ok ? std::uint32_t(v) : 0;
}

QByteArray readSmall(const QString& path, qint64 limit) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > limit) return {};
  return f.readAll();
}

}  // namespace

ReleaseInfo ParseReleaseInfo(const QStringList& lines) {
  ReleaseInfo info;
  if (lines.size() < 4 || lines.at(0) != QLatin1String("1")) return info;
  info.date = numberOf(lines.at(1));
  info.time = numberOf(lines.at(2));
  info.installer = lines.at(3);
  info.valid = IsSafeInstallerName(info.installer);
  return info;
}

bool IsNewerRelease(std::uint32_t date, std::uint32_t time) {
  return date > kReleaseDate || (date == kReleaseDate && time > kReleaseTime);
}

bool IsSafeInstallerName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
  if (!pattern.match(name).hasMatch() || name.startsWith(QLatin1Char('.'))) return false;
  const QString upper = name.toUpper();
  return upper != kInfoName && upper != kInfoTempName && upper != kBufferName &&
         !upper.endsWith(kSignatureSuffix.toUpper());
}

bool VerifySignature(const QString& filePath, const QString& signaturePath, const QString& publicKeyBase64) {
  const QByteArray key = QByteArray::fromBase64(publicKeyBase64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (key.size() != 32) return false;
  QByteArray sig = readSmall(signaturePath, 1024);
  if (sig.size() != 64) sig = QByteArray::fromBase64(sig.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (sig.size() != 64) return false;
  QFile f(filePath);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = f.readAll();
  if (data.size() != f.size()) return false;
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                               reinterpret_cast<const unsigned char*>(key.constData()), 32);
  if (!pkey) return false;
  bool ok = false;
  if (EVP_MD_CTX* ctx = EVP_MD_CTX_new()) {
    if (EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1)
      ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.constData()), 64,
                            reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(ctx);
  }
  EVP_PKEY_free(pkey);
  return ok;
}

UpdateChecker::UpdateChecker(QString folder, QString dataRoot, QString publicKeyBase64,
                             std::function<void(UpdateIndicator)> show)
    : folder_(std::move(folder)), dataRoot_(std::move(dataRoot)), publicKey_(std::move(publicKeyBase64)),
      show_(std::move(show)) {
  if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

bool UpdateChecker::FolderIsSafe() const {
  if (folder_.isEmpty() || dataRoot_.isEmpty()) return false;
  QDir().mkpath(folder_);
  const QString folder = QFileInfo(folder_).canonicalFilePath();
  const QString root = QFileInfo(dataRoot_).canonicalFilePath();
  return !folder.isEmpty() && !root.isEmpty() && folder.startsWith(root + QLatin1Char('/'));
}

bool UpdateChecker::download(FtpClient& ftp, const QString& remote, const QString& local) {
  // The good copy is only replaced by a complete one.
  const QString buffer = folder_ + kBufferName;
  QFile::remove(buffer);
  if (!ftp.Fetch(remote, buffer)) {
    QFile::remove(buffer);
    return false;
  }
  if (std::rename(QFile::encodeName(buffer).constData(), QFile::encodeName(local).constData()) != 0) {
    QFile::remove(buffer);
    return false;
  }
  return true;
}

void UpdateChecker::removeOwnedFiles() {
  // Only what an update put here: the described installer, its signature and
  // the descriptions. Anything else in the folder stays.
  QStringList lines;
  if (loadLines(folder_ + kInfoName, lines)) {
    const ReleaseInfo old = ParseReleaseInfo(lines);
    if (old.valid) {
      QFile::remove(folder_ + old.installer);
      QFile::remove(folder_ + old.installer + kSignatureSuffix);
    }
  }
  QFile::remove(folder_ + kInfoName);
  QFile::remove(folder_ + kBufferName);
}

void UpdateChecker::ftpStep(FtpClient& ftp) {
  const QString remoteInfo = kRemoteFolder + QLatin1Char('/') + kInfoName;
  if (ftp.Size(remoteInfo) <= 0) return;
  const QString tempInfo = folder_ + kInfoTempName;
  if (!download(ftp, remoteInfo, tempInfo)) return;
  QStringList lines;
  if (!loadLines(tempInfo, lines)) return;
  const ReleaseInfo info = ParseReleaseInfo(lines);
  if (!info.valid || !IsNewerRelease(info.date, info.time)) return;
  const QString localInstaller = folder_ + info.installer;
  const QString remoteInstaller = kRemoteFolder + QLatin1Char('/') + info.installer;
  if (QFileInfo::exists(localInstaller)) return;
  if (ftp.Size(remoteInstaller) <= 0) return;
  show_(UpdateIndicator::Loading);
  removeOwnedFiles();
  if (!download(ftp, remoteInstaller, localInstaller)) return;
  // A missing signature leaves the installer unverifiable, never ready.
  download(ftp, remoteInstaller + kSignatureSuffix, localInstaller + kSignatureSuffix);
  download(ftp, remoteInfo, folder_ + kInfoName);
}

QString UpdateChecker::ReadyInstaller() const {
  QStringList lines;
  if (!loadLines(folder_ + kInfoName, lines)) return {};
  const ReleaseInfo info = ParseReleaseInfo(lines);
  if (!info.valid || !IsNewerRelease(info.date, info.time)) return {};
  const QString installer = folder_ + info.installer;
  if (!QFileInfo(installer).isFile()) return {};
  if (!VerifySignature(installer, installer + kSignatureSuffix, publicKey_)) return {};
  return installer;
}

UpdateIndicator UpdateChecker::LocalState() const {
  return ReadyInstaller().isEmpty() ? UpdateIndicator::None : UpdateIndicator::Ready;
}

void UpdateChecker::RunPass(FtpClient& ftp) {
  if (!FolderIsSafe()) {
    show_(UpdateIndicator::None);
    return;
  }
  ftpStep(ftp);
  show_(LocalState());
}

}  // namespace online
