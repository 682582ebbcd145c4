#include "online/UpdateCheck.h"

#include "platform/TextList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDate>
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

// A whole number of at most `digits` decimal digits (no sign); -1 otherwise.
qint64 digitsOf(const QString& text, int digits) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > digits) return -1;
  for (const QChar c : t)
    if (c.unicode() < u'0' || c.unicode() > u'9') return -1;
  return t.toLongLong();
}

bool isReleaseDate(qint64 v) {
  return v > 0 && QDate(int(v / 10000), int(v / 100 % 100), int(v % 100)).isValid();
}

bool isReleaseTime(qint64 v) { return v >= 0 && v / 100 < 24 && v % 100 < 60; }

QByteArray readSmall(const QString& path, qint64 limit) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > limit) return {};
  return f.readAll();
}

}  // namespace

ReleaseInfo ParseReleaseInfo(const QStringList& lines) {
  ReleaseInfo info;
  if (lines.size() < 4 || lines.at(0) != QLatin1String("1")) return info;
  // A date or time outside its range describes no release; read as a plain
  // number it could pass for the newest one (-1 as 4294967295).
  const qint64 date = digitsOf(lines.at(1), 8);
  const qint64 time = digitsOf(lines.at(2), 4);
  if (!isReleaseDate(date) || !isReleaseTime(time)) return info;
  info.date = std::uint32_t(date);
  info.time = std::uint32_t(time);
  info.installer = lines.at(3);
  info.valid = IsSafeInstallerName(info.installer);
  return info;
}

ReleaseInfo ReadReleaseInfo(const QString& path) {
  QStringList lines;
  if (QFileInfo(path).size() > kInfoMaxBytes || !loadLines(path, lines)) return {};
  return ParseReleaseInfo(lines);
}

bool IsNewerRelease(std::uint32_t date, std::uint32_t time) {
  return date > kReleaseDate || (date == kReleaseDate && time > kReleaseTime);
}

bool IsSafeInstallerName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,64}\\z"));
  if (!pattern.match(name).hasMatch() || name.startsWith(QLatin1Char('.'))) return false;
  const QString upper = name.toUpper();
  return upper != kInfoName && upper != kInfoTempName && upper != kBufferName && upper != kFetchedName &&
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

bool UpdateChecker::download(FtpClient& ftp, const QString& remote, const QString& local, qint64 maxBytes) {
  // The good copy is only replaced by a complete one.
  const QString buffer = folder_ + kBufferName;
  QFile::remove(buffer);
  if (!ftp.Fetch(remote, buffer, maxBytes)) {
    QFile::remove(buffer);
    return false;
  }
  if (std::rename(QFile::encodeName(buffer).constData(), QFile::encodeName(local).constData()) != 0) {
    QFile::remove(buffer);
    return false;
  }
  return true;
}

QStringList UpdateChecker::fetchedNames() const {
  QStringList lines;
  if (QFileInfo(folder_ + kFetchedName).size() > kInfoMaxBytes || !loadLines(folder_ + kFetchedName, lines)) return {};
  QStringList names;
  for (const QString& line : lines) {
    // Installers and their signatures only: never a path, never one of the
    // update's bookkeeping names.
    const QString base = line.endsWith(kSignatureSuffix) ? line.chopped(kSignatureSuffix.size()) : line;
    if (IsSafeInstallerName(base)) names.append(line);
  }
  return names;
}

bool UpdateChecker::wasFetched(const QString& name) const { return fetchedNames().contains(name); }

void UpdateChecker::recordFetched(const QString& name) const {
  QStringList names = fetchedNames();
  if (names.contains(name)) return;
  names.append(name);
  // Replaced whole: a link standing under the record's name is replaced by
  // the new file, never written through.
  platform::saveTextList(folder_ + kFetchedName, names);
}

void UpdateChecker::removeOwnedFiles() {
  // Only what this program fetched for an update, by its own record, and the
  // update's bookkeeping names. What a description names is not proof of
  // that: the server writes the descriptions.
  for (const QString& name : fetchedNames()) QFile::remove(folder_ + name);
  QFile::remove(folder_ + kInfoName);
  QFile::remove(folder_ + kBufferName);
  QFile::remove(folder_ + kFetchedName);
}

void UpdateChecker::ftpStep(FtpClient& ftp) {
  const QString remoteInfo = kRemoteFolder + QLatin1Char('/') + kInfoName;
  const qint64 infoSize = ftp.Size(remoteInfo);
  if (infoSize <= 0 || infoSize > kInfoMaxBytes) return;
  const QString tempInfo = folder_ + kInfoTempName;
  if (!download(ftp, remoteInfo, tempInfo, kInfoMaxBytes)) return;
  const ReleaseInfo info = ReadReleaseInfo(tempInfo);
  if (!info.valid || !IsNewerRelease(info.date, info.time)) return;
  const QString localInstaller = folder_ + info.installer;
  const QString remoteInstaller = kRemoteFolder + QLatin1Char('/') + info.installer;
  const QString signatureName = info.installer + kSignatureSuffix;
  if (QFileInfo::exists(localInstaller)) {
    // An installer this program fetched whose signature was missing or did
    // not check: the signature is fetched again, so that a good one shows.
    if (wasFetched(info.installer) &&
        !VerifySignature(localInstaller, localInstaller + kSignatureSuffix, publicKey_) &&
        download(ftp, remoteInstaller + kSignatureSuffix, folder_ + signatureName, kSignatureMaxBytes))
      recordFetched(signatureName);
    return;
  }
  // The server's announced size bounds the transfer, and with it the time
  // it may take: a line that trickles cannot hold the check for hours.
  const qint64 installerSize = ftp.Size(remoteInstaller);
  if (installerSize <= 0) return;
  show_(UpdateIndicator::Loading);
  removeOwnedFiles();
  if (!download(ftp, remoteInstaller, localInstaller, installerSize)) return;
  recordFetched(info.installer);
  // A missing signature leaves the installer unverifiable, never ready.
  if (download(ftp, remoteInstaller + kSignatureSuffix, folder_ + signatureName, kSignatureMaxBytes))
    recordFetched(signatureName);
  // The description kept beside the installer must be the one checked
  // above; a server that answers differently the second time keeps none.
  const QString keptInfo = folder_ + kInfoName;
  if (download(ftp, remoteInfo, keptInfo, kInfoMaxBytes) &&
      readSmall(keptInfo, kInfoMaxBytes) != readSmall(tempInfo, kInfoMaxBytes))
    QFile::remove(keptInfo);
}

QString UpdateChecker::ReadyInstaller() const {
  const ReleaseInfo info = ReadReleaseInfo(folder_ + kInfoName);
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
