// Backup and restore of the printer's configuration files KONFIG.SYS and
// ZEVU.SYS as a pair of encrypted archives, name.zsys5 and name.zecomsys5.
#include "model/UnitZipUnzip.h"
#include "platform/FileSync.h"
#include "platform/MessageService.h"
#include "platform/SaveFailure.h"
#include "platform/ShellFiles.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"
#include "printers/Unitdrucker.h"
#include "service/Thread_XCOM.h"
#include "service/XcomBackupFiles.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace service {

QString EcomPathOf(const QString& zsys5Path) {
  const QFileInfo info(zsys5Path);
  const QString suffix = info.suffix();
  if (suffix.isEmpty()) return zsys5Path + QStringLiteral(".zecomsys5");
  return zsys5Path.left(zsys5Path.size() - suffix.size()) + QStringLiteral("zecomsys5");
}

namespace {

// The program's zip service, or one of our own where none was created.
TForm_ZipUnzip& zipService() {
  if (Form_ZipUnzip) return *Form_ZipUnzip;
  static TForm_ZipUnzip own;
  return own;
}

// `writeError` gets the system error of a write of the packer that failed.
int zipFile(const QString& scratch, const QString& file, const QString& archive, int& writeError) {
  writeError = 0;
  try {
    TForm_ZipUnzip& zip = zipService();
    auto lock = zip.Lock();
    zip.SetTempFolder(scratch);
    // The printer's settings are for its owner's eyes only.
    const int r = zip.Zip(file, archive, QString(), TForm_ZipUnzip::ArchivePassword(), TForm_ZipUnzip::kZipPrivate);
    if (r != 0) writeError = zip.LastWriteError();
    return r;
  } catch (...) {
    return -1;
  }
}

// Unpacks the archive into a fresh folder and takes only `entry` from it into
// `target`: an archive picked by the user must not put anything else into
// the temporary folder.
bool unzipEntry(const QString& scratch, const QString& archive, const QString& entry, const QString& target) {
  try {
    TForm_ZipUnzip& zip = zipService();
    const QString extract = scratch + QStringLiteral("/Auspacken");
    if (!platform::EmptyWorkFolder(extract)) return false;
    int r = 0;
    {
      auto lock = zip.Lock();
      zip.SetTempFolder(scratch);
      r = zip.Unzip(archive, extract, TForm_ZipUnzip::ArchivePassword());
    }
    const QString found = extract + QLatin1Char('/') + entry;
    const bool ok = r == 0 && QFileInfo(found).isFile() && !QFileInfo(found).isSymLink() &&
                    (!QFile::exists(target) || QFile::remove(target)) && QFile::rename(found, target);
    platform::RemoveWorkFolder(extract);
    return ok;
  } catch (...) {
    return false;
  }
}

// Whether a fetch that failed with `fetched` is the printer's answer that it
// has no such file: it refused the request itself, with a "Fehler" where the
// size or the data would be. Any other failure is a transfer that broke off,
// and must not read as a printer without the file. The character pairs end
// with the same refusal after data, and blocks refuse any block alike: there
// the printer's "CRC" answer for the file tells them apart.
bool printerHasNoSuchFile(std::int32_t fetched, const QByteArray& name) {
  if (LinkKind.load() == 1) return fetched == -4;
  if (fetched != -8 && fetched != -33) return false;
  LinkLockGuard lock;
  QByteArray reply;
  return LinkSendCommand(LinkHandle.load(), "CRC " + name, reply, 15000) == 0 && reply.startsWith("Fehler");
}

}  // namespace

void Thread_XCOM::BackupPrinterSettings() {
  const QString tmp = printers_.TmpFolder();
  const QString konfig = tmp + QStringLiteral("KONFIG.SYS"), zevu = tmp + QStringLiteral("ZEVU.SYS");
  const QString scratch = tmp + QStringLiteral("SichernZipUnzip");
  // The new archives are made in a folder of TMP of their own (what a killed
  // backup left there goes with the next one) and put in place of the old
  // pair as one save only when the whole backup went through, so that a
  // failure never costs an older backup.
  const QString made = tmp + QStringLiteral("SichernArchive");
  const QString newZsys = made + QStringLiteral("/KONFIG.zsys5"), newEcom = made + QStringLiteral("/ZEVU.zecomsys5");
  bool withEcom = false;
  QString path;
  bool entered = false;
  // Why a write of the backup failed, as every save tells it.
  QString cause;
  const auto packed = [&](const QString& file, const QString& archive) {
    int error = 0;
    if (zipFile(scratch, file, archive, error) == 0) return true;
    if (error != 0) cause = platform::WriteFailureCause(error, archive, {QFileInfo(file).size()});
    return false;
  };
  sync([&] { path = ui_.Text(QStringLiteral("Label_Backup.Hint")); });
  BeginBusy(11);
  const bool ok = Closable([&] {
    // Without a target nothing is sent: the printer goes on printing.
    if (path.isEmpty() || !platform::EmptyWorkFolder(made)) return false;
    entered = true;
    if (!EnterConfigState(false, true)) return false;
    SetProgress(5);
    BackupPath = path;
    BackupEcomPath = EcomPathOf(path);
    SetProgress(6);
    if (Exchange("MAXDF", Timings.exchangeMs) != 0) return false;
    const QByteArray folder = Reply.startsWith("Fehler") ? QByteArray() : QByteArray("SYSTEM\\");
    SetProgress(7);
    {
      LinkLockGuard lock;
      if (LinkFetchFile(konfig, folder + "KONFIG.SYS", 0, kMaxPrinterSettingsFileBytes) != 0) return false;
    }
    SetProgress(8);
    if (!packed(konfig, newZsys)) return false;
    SetProgress(9);
    int fetched = 0;
    {
      LinkLockGuard lock;
      fetched = LinkFetchFile(zevu, folder + "ZEVU.SYS", 0, kMaxPrinterSettingsFileBytes);
    }
    if (fetched == 0) {
      SetProgress(10);
      if (!packed(zevu, newEcom)) return false;
      withEcom = true;
    } else if (!printerHasNoSuchFile(fetched, folder + "ZEVU.SYS")) {
      return false;
    }
    SetProgress(11);
    if (!LeaveConfigState()) return false;
    // No stale ZEVU.SYS archive may stay beside the new KONFIG.SYS one.
    QByteArray zsys, ecom;
    constexpr qint64 kMaxArchiveBytes = 2 * kMaxPrinterSettingsFileBytes;
    if (platform::readWholeFile(newZsys, kMaxArchiveBytes, zsys) != platform::ReadResult::Ok) return false;
    if (withEcom && platform::readWholeFile(newEcom, kMaxArchiveBytes, ecom) != platform::ReadResult::Ok)
      return false;
    fileset::Failure failure;
    if (WriteSettingsBackup(BackupPath, zsys, withEcom ? &ecom : nullptr, &failure)) return true;
    if (!failure.record.isEmpty() && failure.formerKept)
      // A record of an earlier backup that could not be settled stands beside it.
      cause = QStringLiteral("Neben der Sicherung liegt die Aufzeichnung eines unterbrochenen Speichervorgangs, die "
                             "nicht ausgeführt werden kann: \"%1\". Bitte prüfen Sie die Sicherung und entfernen "
                             "Sie die Aufzeichnung.\n"
                             "Beside the backup lies the record of an interrupted save that cannot be carried out: "
                             "\"%1\". Please check the backup and remove the record.")
                  .arg(QDir::toNativeSeparators(failure.record));
    else
      cause = platform::WriteFailureCause(failure.error, failure.file,
                                          {zsys.size(), withEcom ? ecom.size() : 0, failure.recordBytes});
    return false;
  });
  platform::RemoveWorkFolder(made);
  if (ok) {
    EndBusy();
    tell(platform::MessageKind::Information, pageText(12));
    return;
  }
  if (entered) LeaveConfigState();
  if (!quiet())
    tell(platform::MessageKind::Error, cause.isEmpty() ? pageText(13) : pageText(13) + QStringLiteral("\n\n") + cause);
  EndBusy();
}

void Thread_XCOM::RestorePrinterSettings() {
  const QString tmp = printers_.TmpFolder();
  const QString konfig = tmp + QStringLiteral("KONFIG.SYS"), zevu = tmp + QStringLiteral("ZEVU.SYS");
  const QString scratch = tmp + QStringLiteral("HerstellenZipUnzip");
  QString path;
  bool entered = false;
  sync([&] { path = ui_.Text(QStringLiteral("Label_Restore.Hint")); });
  BeginBusy(11);
  const bool ok = Closable([&] {
    QFile::remove(konfig);
    QFile::remove(zevu);
    // The archive is opened before anything is sent: a missing or damaged
    // one must not stop a printing printer.
    if (path.isEmpty()) return false;
    BackupPath = path;
    BackupEcomPath = EcomPathOf(path);
    if (!unzipEntry(scratch, BackupPath, QStringLiteral("KONFIG.SYS"), konfig)) return false;
    // Only a backup without the second archive restores KONFIG.SYS alone;
    // one that is there but does not unpack fails, before anything is sent.
    const QFileInfo ecom(BackupEcomPath);
    const bool withEcom = ecom.exists() || ecom.isSymLink();
    if (withEcom && !unzipEntry(scratch, BackupEcomPath, QStringLiteral("ZEVU.SYS"), zevu)) return false;
    entered = true;
    if (!EnterConfigState(false, true)) return false;
    SetProgress(5);
    SetProgress(6);
    if (Exchange("MAXDF", Timings.exchangeMs) != 0) return false;
    const QByteArray folder = Reply.startsWith("Fehler") ? QByteArray() : QByteArray("SYSTEM\\");
    SetProgress(7);
    SetProgress(8);
    // The printer restarts with what it received: that is the way back from
    // the moment the last file is in, whatever ends the restore after that
    // (a stop, a display gone in a progress step), and a restore whose
    // restart could not go out has failed.
    {
      LinkLockGuard lock;
      if (LinkSendFile(konfig, folder + "KONFIG.SYS", 0) != 0) return false;
    }
    if (!withEcom) OweRestart();
    SetProgress(9);
    if (withEcom) {
      SetProgress(10);
      LinkLockGuard lock;
      if (LinkSendFile(zevu, folder + "ZEVU.SYS", 0) != 0) return false;
      OweRestart();
    }
    SetProgress(11);
    return LeaveConfigState() && RestartSent();
  });
  if (ok) {
    EndBusy();
    tell(platform::MessageKind::Information, pageText(15));
    return;
  }
  if (entered) LeaveConfigState();
  QFile::remove(konfig);
  QFile::remove(zevu);
  if (!quiet())
    tell(platform::MessageKind::Error, pageText(16));
  EndBusy();
}

}  // namespace service
