#pragma once
// The update check: the release description "INFO.UPD" on the maker's FTP
// server names a newer installer, which is fetched into the update folder and
// offered once its signature checks against the configured public key.
#include "online/FtpClient.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

namespace online {

// The running program's release; the info window shows the same stamp.
inline constexpr std::uint32_t kReleaseDate = 20241213;
inline constexpr std::uint32_t kReleaseTime = 1400;
inline const QString kProgramVersion = QStringLiteral("Rivezu50 V02.00-96");
inline const QString kReleaseText = QStringLiteral("13.12.2024 @ 14:00");

inline const QString kRemoteFolder = QStringLiteral("/Rivezu50");
inline const QString kInfoName = QStringLiteral("INFO.UPD");
inline const QString kInfoTempName = QStringLiteral("~INFO.UPD");
inline const QString kBufferName = QStringLiteral("~TODEL.TMP");
// The detached signature lies beside the installer under its name + this.
inline const QString kSignatureSuffix = QStringLiteral(".sig");
// The program's own record of the files it fetched into the update folder,
// one name a line; only these are ever deleted there.
inline const QString kFetchedName = QStringLiteral("~FETCHED.UPD");
// The description is four short lines and a signature 64 bytes (or their
// base64): anything larger is refused before it is fetched.
inline constexpr qint64 kInfoMaxBytes = 4 * 1024;
inline constexpr qint64 kSignatureMaxBytes = 1024;

struct ReleaseInfo {
  // Format "1", at least four lines, a date YYYYMMDD of the calendar, a time
  // HHMM of the day and a safe installer name.
  bool valid = false;
  std::uint32_t date = 0;
  std::uint32_t time = 0;
  QString installer;  // a bare safe file name, else the info is not valid
};

// Reads the lines of a release description.
ReleaseInfo ParseReleaseInfo(const QStringList& lines);
// Reads a release description file; not valid when it is missing, larger
// than kInfoMaxBytes or unusable.
ReleaseInfo ReadReleaseInfo(const QString& path);
// Newer than this program's release.
bool IsNewerRelease(std::uint32_t date, std::uint32_t time);
// A bare file name of letters, digits, '.', '_' and '-', 1 to 64 characters,
// not starting with '.', and none of the update's own bookkeeping names.
bool IsSafeInstallerName(const QString& name);

// True when the file's detached Ed25519 signature (64 bytes, raw or base64)
// checks against the public key (base64 of 32 raw bytes). False for a
// missing key, file or signature.
bool VerifySignature(const QString& filePath, const QString& signaturePath, const QString& publicKeyBase64);

enum class UpdateIndicator { None, Loading, Ready };

// One pass of the check over an FTP client. `folder` is the update folder
// (ending in "/"), which must lie under `dataRoot`.
class UpdateChecker {
 public:
  UpdateChecker(QString folder, QString dataRoot, QString publicKeyBase64,
                std::function<void(UpdateIndicator)> show);

  // The FTP step and then the local step; exactly one of None/Ready is shown
  // at its end (Loading before a fetch).
  void RunPass(FtpClient& ftp);
  // The local step alone: Ready when the kept description is valid, newer,
  // and its installer exists and carries a good signature.
  UpdateIndicator LocalState() const;
  // The installer that the kept description names, when it is ready;
  // empty otherwise.
  QString ReadyInstaller() const;
  bool FolderIsSafe() const;

 private:
  bool download(FtpClient& ftp, const QString& remote, const QString& local, qint64 maxBytes);
  // Adds a bare name to the record of fetched files.
  void recordFetched(const QString& name) const;
  bool wasFetched(const QString& name) const;
  QStringList fetchedNames() const;
  void removeOwnedFiles();
  void ftpStep(FtpClient& ftp);

  QString folder_;
  QString dataRoot_;
  QString publicKey_;
  std::function<void(UpdateIndicator)> show_;
};

}  // namespace online
