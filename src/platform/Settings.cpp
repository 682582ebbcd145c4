/*
 * Keeps the program's settings as strings in one map laid over built-in defaults: a lookup takes
 * the map's entry first and falls back to the default. Loading merges a file's lines into the map,
 * and saving writes back only what differs from the defaults. Secrets take the same path as salted
 * hashes and are checked by hashing the candidate again. One mutex guards the map, the loaded path
 * and the unread flag; it is not recursive, so a method lets go of it before calling another that
 * locks.
 */
#include "platform/Settings.h"

#include "platform/TextList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
const char* const kDefaultSalt = "Rz50";
// The shipped defaults. Sites override them in their settings file.
const char* const kDefaultMasterPassword = "dotter";
const char* const kDefaultMasterCode = "4711081550";
const char* const kDefaultModeMasterPassword = "schale";
const char* const kDefaultModeAdminPassword = "dotra";
const char* const kDefaultModeServicePassword = "wartung rz50ad17";
}  // namespace

// The salt stands in clear before the first '$', where checkSecret cuts it off again, so a salt
// must not contain '$' itself. With the salt "Rz50" the result has 4 + 1 + 64 = 69 characters.
QString Settings::hashSecret(const QString& secret, const QString& salt) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(salt.toUtf8());
  h.addData(QByteArrayView("$", 1));
  h.addData(secret.toUtf8());
  return salt + QLatin1Char('$') + QString::fromLatin1(h.result().toHex());
}

// Touches no member, so value() and save() may call it while they hold the mutex. The hashed
// defaults use a fixed salt and come out the same on each call, which save() needs for its
// comparison. A key not listed here gives a null string.
QString Settings::defaultValue(const QString& key) {
  if (key == SettingKey::ArchivePassword) return QString::fromLatin1(kDefaultMasterPassword);
  if (key == SettingKey::MasterPassword)
    return hashSecret(QString::fromLatin1(kDefaultMasterPassword), QString::fromLatin1(kDefaultSalt));
  if (key == SettingKey::MasterCode)
    return hashSecret(QString::fromLatin1(kDefaultMasterCode), QString::fromLatin1(kDefaultSalt));
  if (key == SettingKey::ModeMasterPassword)
    return hashSecret(QString::fromLatin1(kDefaultModeMasterPassword), QString::fromLatin1(kDefaultSalt));
  if (key == SettingKey::ModeAdminPassword)
    return hashSecret(QString::fromLatin1(kDefaultModeAdminPassword), QString::fromLatin1(kDefaultSalt));
  if (key == SettingKey::ModeServicePassword)
    return hashSecret(QString::fromLatin1(kDefaultModeServicePassword), QString::fromLatin1(kDefaultSalt));
  if (key == SettingKey::ServiceWord) return QStringLiteral("REDADW");
  if (key == SettingKey::InstallGuardWord) return QStringLiteral("REDADI");
  if (key == SettingKey::LoaderCommandNumber) return QStringLiteral("5050");
  if (key == SettingKey::SupportUrl) return QStringLiteral("https://example.com/support");
  // Far above any real group, backup or firmware project.
  if (key == SettingKey::UnzipMaxTotalBytes) return QStringLiteral("536870912");
  // 256 MiB, half of the 512 MiB allowed for all entries together.
  if (key == SettingKey::UnpackMaxFileBytes) return QStringLiteral("268435456");
  if (key == SettingKey::UnzipMaxEntries) return QStringLiteral("20000");
  if (key == SettingKey::InternetHosts) return QStringLiteral("example.com:443,example.org:443");
  if (key == SettingKey::FtpHost) return QStringLiteral("ftp.example.com");
  if (key == SettingKey::FtpPort) return QStringLiteral("21");
  if (key == SettingKey::FtpUser) return QStringLiteral("rivezu50");
  if (key == SettingKey::FtpAllowPlain) return QStringLiteral("0");
  if (key == SettingKey::BrowserHosts) return QStringLiteral("example.com");
  if (key == SettingKey::InfoSiteMain) return QStringLiteral("https://example.com/");
  if (key == SettingKey::InfoSiteSecond) return QStringLiteral("https://example.org/");
  return QString();
}

// " 300 " gives 300; "0", "-5", "12x" and a number too large for 64 bits all give the default.
qint64 Settings::positiveNumber(const QString& key) const {
  bool ok = false;
  const qint64 v = value(key).trimmed().toLongLong(&ok);
  return ok && v > 0 ? v : defaultValue(key).toLongLong();
}

Settings& Settings::instance() {
  static Settings s;
  return s;
}

// An empty string that was stored counts as set and hides the default.
QString Settings::value(const QString& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.constFind(key);
  return it != values_.constEnd() ? it.value() : defaultValue(key);
}

// Changes memory only; the file follows with the next save().
void Settings::setValue(const QString& key, const QString& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.insert(key, value);
}

void Settings::setSecret(const QString& key, const QString& secret) {
  // Hex digits only, so the salt cannot bring in a '$'. A new one each time makes the same secret
  // give a different string.
  const QString salt = QString::number(QRandomGenerator::system()->generate64(), 16);
  setValue(key, hashSecret(secret, salt));
}

bool Settings::checkSecret(const QString& key, const QString& candidate) const {
  const QString stored = value(key);
  const qsizetype sep = stored.indexOf(QLatin1Char('$'));
  // Without a salt in front there is nothing to check against: an empty or unhashed value matches
  // no candidate.
  if (sep <= 0) return false;
  const QString expected = hashSecret(candidate, stored.left(sep));
  // Compare every character so the time does not tell how much matched.
  if (expected.size() != stored.size()) return false;
  // Gathers the differing bits of all positions; it stays 0 only when every character is equal.
  int diff = 0;
  for (qsizetype i = 0; i < expected.size(); ++i) diff |= expected.at(i).unicode() ^ stored.at(i).unicode();
  return diff == 0;
}

QStringList Settings::internetHosts() const {
  QStringList out;
  for (const QString& h : value(SettingKey::InternetHosts).split(QLatin1Char(','), Qt::SkipEmptyParts))
    out.append(h.trimmed());
  return out;
}

namespace {

// The file holds the site's passwords and keys: group and others lose every
// access to it. A link is not followed; a file of another account stays as
// it is (it cannot be changed).
void makeOwnerOnly(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging on a pipe
  // without a writer. Check and change then go through the descriptor, so both meet the same file
  // even if the path is replaced meanwhile.
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    // Keeps the owner's bits as they are: 0644 becomes 0600.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077)) ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
    return;
  }
  // Not readable by the owner, yet perhaps by others.
  if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077))
    ::chmod(name.constData(), st.st_mode & 0700);
}

}  // namespace

// Values already in memory stay unless the file names their key. The mutex is free while the file
// is read.
bool Settings::load(const QString& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loadedPath_ = path;
    unread_ = false;
  }
  // exists() follows links and says no for one whose target is gone; such a link still goes on to
  // the read instead of passing as no file.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
  makeOwnerOnly(path);
  QStringList lines;
  if (!loadTextList(path, lines)) {
    std::lock_guard<std::mutex> lock(mutex_);
    unread_ = true;
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (const QString& line : lines) {
    // The first '=' separates, so a value may contain more of them: "a = b=c" gives the key "a"
    // and the value " b=c", blank kept. For a repeated key the last line wins.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    values_.insert(line.left(eq).trimmed(), line.mid(eq + 1));
  }
  return true;
}

bool Settings::fileValuesKnown() {
  QString path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!unread_) return true;
    // Copied out because load() takes the mutex itself and would deadlock if it were still held
    // here.
    path = loadedPath_;
  }
  return load(path);
}

bool Settings::save(const QString& path) const {
  QStringList lines;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) {
      // What equals its default is left out, so it follows the default if that ever changes. An
      // unknown key has an empty default and is written unless its value is empty.
      if (it.value() != defaultValue(it.key())) lines.append(it.key() + QLatin1Char('=') + it.value());
    }
  }
  // The hash map has no fixed order; sorted, the same values give the same file.
  lines.sort();
  // Owner-only from the start: the file holds the site's passwords and keys.
  return saveTextList(path, lines, FileAccess::OwnerOnly);
}

// Clears memory only. With the flag down, fileValuesKnown() answers true until another load fails.
void Settings::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
  loadedPath_.clear();
  unread_ = false;
}

}  // namespace platform
