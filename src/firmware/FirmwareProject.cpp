/*
 * Turns a locked project file into a filled work folder and back, staging both directions through
 * one archive, work.tmp, in the zip folder. Unpacking and packing each hold the zip service's lock
 * from start to end, because both set its temp folder and use that same archive name. The summary
 * travels separately: TakeReadme removes it from the work folder once read, so PutReadme has to
 * run before PackProject if the packed project is to contain it.
 */
#include "firmware/FirmwareProject.h"

#include "model/UnitZipUnzip.h"
#include "platform/ShellFiles.h"
#include "platform/TextList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace firmware {

namespace {

QString slashed(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'); }

// The zip service of the program; a private one where the process has none
// (tests of this file alone).
TForm_ZipUnzip& zipService() {
  if (Form_ZipUnzip) return *Form_ZipUnzip;
  static TForm_ZipUnzip own;
  return own;
}

}  // namespace

qint64 MaxProjectBytes() { return UnzipBounds::FromSettings().totalBytes; }

void EmptyFolder(const QString& folder) { platform::EmptyWorkFolder(folder); }

int UnpackProject(const QString& projectFile, const QString& workFolder, const QString& zipFolder) {
  TForm_ZipUnzip& zip = zipService();
  auto lock = zip.Lock();
  zip.SetTempFolder(zipFolder);
  QDir().mkpath(workFolder);
  EmptyFolder(workFolder);
  const QString archive = slashed(zipFolder) + QStringLiteral("work.tmp");
  int result = 0;
  // The archive is opened only once unlocking has succeeded, so -2 always means that the lock and
  // its CRC were accepted.
  if (zip.UnlockFile(projectFile, archive, MaxProjectBytes()) != 0) {
    result = -1;
  } else if (zip.Unzip(archive, workFolder, TForm_ZipUnzip::ArchivePassword()) != 0) {
    result = -2;
  }
  EmptyFolder(zipFolder);
  // A failed extraction may already have written some files; emptying the folder keeps a partial
  // set from being taken for a project.
  if (result != 0) EmptyFolder(workFolder);
  return result;
}

int TakeReadme(const QString& workFolder, QStringList& lines) {
  lines.clear();
  const QString path = slashed(workFolder) + kReadmeName;
  if (!QFileInfo(path).isFile() || !platform::loadTextList(path, lines, kMaxReadmeBytes)) return -3;
  platform::ShellDeletePath(path, 1);
  return 0;
}

int PutReadme(const QString& workFolder, const QStringList& lines) {
  const QString path = slashed(workFolder) + kReadmeName;
  qint64 bytes = 0;
  // Each line counts its Windows-1252 bytes plus two for the line break: "AB" and an empty line
  // make 4 + 2 = 6. The sum is checked before the old summary is deleted, so a refused one leaves
  // that file in place.
  for (const QString& line : lines) bytes += platform::encodeWindows1252(line).size() + 2;
  if (bytes > kMaxReadmeBytes) return -3;
  platform::ShellDeletePath(path, 1);
  return platform::saveTextList(path, lines) ? 0 : -3;
}

int PackProject(const QString& workFolder, const QString& zipFolder, const QString& projectFile) {
  TForm_ZipUnzip& zip = zipService();
  auto lock = zip.Lock();
  zip.SetTempFolder(zipFolder);
  const QString archive = slashed(zipFolder) + QStringLiteral("work.tmp");
  QFile::remove(archive);
  // Every entry of the work folder, each under its own name; a sub-folder
  // brings its contents along below its name.
  const QFileInfoList entries =
      QDir(workFolder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                     QDir::Name);
  // An empty work folder gives -1 at once; the loop and the locking are then both skipped.
  int result = entries.isEmpty() ? -1 : 0;
  bool first = true;
  for (const QFileInfo& e : entries) {
    // The first entry goes in with flag 0, later ones with kZipAdd to join the same archive.
    if (zip.Zip(e.absoluteFilePath(), archive, QString(), TForm_ZipUnzip::ArchivePassword(),
                first ? 0 : TForm_ZipUnzip::kZipAdd) != 0) {
      result = -1;
      break;
    }
    first = false;
  }
  if (result == 0 && zip.LockFile(archive, projectFile) != 0) result = -2;
  EmptyFolder(zipFolder);
  return result;
}

}  // namespace firmware
