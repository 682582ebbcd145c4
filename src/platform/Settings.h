#pragma once
// Secrets and site-chosen values in one place. Every value has a default; a
// site may change it in CONFIG/Settings.ini (readable by the user only).
// Values that only need to be checked (passwords, codes) are kept as salted
// hashes; the archive password is a key and is kept as it is.
#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

namespace platform {

namespace SettingKey {
inline const QString ArchivePassword = QStringLiteral("ArchivePassword");
inline const QString MasterPassword = QStringLiteral("MasterPassword");  // hash
inline const QString MasterCode = QStringLiteral("MasterCode");          // hash
inline const QString ServiceWord = QStringLiteral("ServiceWord");
// Appended to every firmware install command / every main-unit mode switch;
// both must be what the printers' firmware expects.
inline const QString InstallGuardWord = QStringLiteral("InstallGuardWord");
inline const QString LoaderCommandNumber = QStringLiteral("LoaderCommandNumber");
// Passwords of the operating modes (hashes); the development mode takes the
// master password.
inline const QString ModeMasterPassword = QStringLiteral("ModeMasterPassword");
inline const QString ModeAdminPassword = QStringLiteral("ModeAdminPassword");
inline const QString ModeServicePassword = QStringLiteral("ModeServicePassword");
inline const QString InternetHosts = QStringLiteral("InternetHosts");  // "host:port" separated by ","
// The maker's support page, opened when no remote-support program is installed.
inline const QString SupportUrl = QStringLiteral("SupportUrl");
// Bounds of one archive extraction (all entries together in bytes,
// uncompressed; the number of entries) and of any one file unpacked, from an
// archive or from a packed file.
inline const QString UnzipMaxTotalBytes = QStringLiteral("UnzipMaxTotalBytes");
inline const QString UnpackMaxFileBytes = QStringLiteral("UnpackMaxFileBytes");
inline const QString UnzipMaxEntries = QStringLiteral("UnzipMaxEntries");
// The maker's FTP server of the online services (address file, updates).
inline const QString FtpHost = QStringLiteral("FtpHost");
inline const QString FtpPort = QStringLiteral("FtpPort");
inline const QString FtpUser = QStringLiteral("FtpUser");
inline const QString FtpPassword = QStringLiteral("FtpPassword");
// "1" lets the FTP login go without TLS, for a site whose server knowingly
// has none; any other value requires TLS.
inline const QString FtpAllowPlain = QStringLiteral("FtpAllowPlain");
// Hosts that the mail and shop addresses of the address file may name
// (separated by ","); only https addresses on them are opened.
inline const QString BrowserHosts = QStringLiteral("BrowserHosts");
// The maker's web sites of the info window: head office and second company.
inline const QString InfoSiteMain = QStringLiteral("InfoSiteMain");
inline const QString InfoSiteSecond = QStringLiteral("InfoSiteSecond");
// The Ed25519 public key (base64 of the 32 raw bytes) that signs update
// installers; without one no update is ever made ready.
inline const QString UpdatePublicKey = QStringLiteral("UpdatePublicKey");
}  // namespace SettingKey

class Settings {
 public:
  static Settings& instance();

  QString value(const QString& key) const;
  void setValue(const QString& key, const QString& value);
  // Stores a secret that is only ever checked, as "salt$sha256".
  void setSecret(const QString& key, const QString& secret);
  // True when candidate matches the hashed secret kept under key.
  bool checkSecret(const QString& key, const QString& candidate) const;

  // Reads "key=value" lines; unknown keys are kept, missing ones keep their
  // defaults. False when the file exists but cannot be read. A file that
  // others may read is made the owner's only first.
  bool load(const QString& path);
  // False while the file of the last load is there but cannot be read: what
  // it holds (the archive key among it) is unknown, and the defaults stand in
  // for it. The file is tried again first, so one readable by now is taken.
  bool fileValuesKnown();
  // Writes every value that differs from its default, with owner-only access.
  // False when the file could not be written whole; the old file then stays.
  bool save(const QString& path) const;
  // Back to the defaults (tests).
  void reset();

  static QString defaultValue(const QString& key);
  static QString hashSecret(const QString& secret, const QString& salt);

  QString archivePassword() const { return value(SettingKey::ArchivePassword); }
  QString serviceWord() const { return value(SettingKey::ServiceWord); }
  QString installGuardWord() const { return value(SettingKey::InstallGuardWord); }
  QString loaderCommandNumber() const { return value(SettingKey::LoaderCommandNumber); }
  QStringList internetHosts() const;
  // A positive whole number kept under key; its default when the stored
  // value is not one.
  qint64 positiveNumber(const QString& key) const;

 private:
  mutable std::mutex mutex_;
  QHash<QString, QString> values_;
  QString loadedPath_;
  bool unread_ = false;
};

}  // namespace platform
