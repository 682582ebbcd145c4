#include "app/service/PcBackup.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <zip.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "model/UnitZipUnzip.h"
#include "platform/WorkingNames.h"

namespace pcbackup {

namespace {

QString slash(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'); }

bool hasFiles(const QString& folder) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  return it.hasNext();
}

QByteArray digest(const QString& path, qint64* size) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  if (!h.addData(&f)) return {};
  if (size) *size = f.size();
  return h.result();
}

// A fresh folder of this run only (mode 0700) under TMP.
std::unique_ptr<QTemporaryDir> workFolder(const QString& tmpFolder, const QString& prefix) {
  platform::MakePrivatePath(tmpFolder);
  auto dir = std::make_unique<QTemporaryDir>(slash(tmpFolder) + prefix + QStringLiteral("-XXXXXX"));
  if (!dir->isValid()) return nullptr;
  return dir;
}

bool copyTree(const QString& from, const QString& to) {
  const QFileInfo info(from);
  if (info.isSymLink()) return true;  // a link is not data of the program
  if (info.isFile()) return QFile::copy(from, to);
  if (!info.isDir() || !QDir().mkpath(to)) return false;
  const QDir dir(from);
  for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System))
    if (!copyTree(e.absoluteFilePath(), slash(to) + e.fileName())) return false;
  return true;
}

bool removeAny(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

// Copies a file's bytes into an existing file (a working name made for it).
bool copyInto(const QString& from, const QString& to) {
  QFile in(from);
  QFile out(to);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray buf(1 << 16, Qt::Uninitialized);
  for (;;) {
    const qint64 n = in.read(buf.data(), buf.size());
    if (n < 0) return false;
    if (n == 0) break;
    if (out.write(buf.constData(), n) != n) return false;
  }
  return out.flush() && out.error() == QFileDevice::NoError;
}

// One live path to replace by a staged copy (or to delete, when the backup
// has no copy of it). Every working name is made by this run.
struct Swap {
  QString live;
  QString source;  // in the extract folder; empty: the live path goes
  QString staged;  // beside the live path
  QString old;     // beside the live path, reserved when the swap is made
  bool hadLive = false;
  bool done = false;
};

RenameFunction& renameFunction() {
  static RenameFunction f;
  return f;
}

bool renamePath(const QString& from, const QString& to) {
  if (renameFunction()) return renameFunction()(from, to);
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString bytesText(qint64 n) { return QString::number(n); }

// A line naming the bound that a count exceeds.
QString boundText(UnzipExceeded what, const UnzipTally& tally, const UnzipBounds& bounds, const QString& largest) {
  switch (what) {
    case UnzipExceeded::Entries:
      return QStringLiteral("Zu viele Dateien und Ordner: %1 (höchstens %2).")
          .arg(bytesText(tally.entries), bytesText(bounds.entries));
    case UnzipExceeded::FileBytes:
      return QStringLiteral("Datei zu groß%1: %2 Bytes (höchstens %3 Bytes).")
          .arg(largest.isEmpty() ? QString() : QStringLiteral(" (") + largest + QLatin1Char(')'),
               bytesText(tally.largestFile), bytesText(bounds.fileBytes));
    case UnzipExceeded::TotalBytes:
      return QStringLiteral("Zu viele Daten: %1 Bytes (höchstens %2 Bytes).")
          .arg(bytesText(tally.totalBytes), bytesText(bounds.totalBytes));
    case UnzipExceeded::None: break;
  }
  return QString();
}

// Counts what packing `folder` (below `root`) adds to the archive, the way
// the zip service walks it: the folder, its sub-folders and files, no links.
void tallyFolder(const QString& root, const QString& folder, UnzipTally& tally, QString& largest) {
  tally.Add(0);
  QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    const qint64 size = fi.isDir() ? 0 : fi.size();
    if (size > tally.largestFile) largest = QDir(root).relativeFilePath(fi.absoluteFilePath());
    tally.Add(size);
  }
}

void say(QString* reason, const QString& text) {
  if (reason) *reason = text;
}

}  // namespace

void SetRenameFunction(RenameFunction rename) { renameFunction() = std::move(rename); }

const QStringList& Folders() {
  static const QStringList f = {"GROUPS", "BMP", "CONFIG", "SERVICE", "LAYOUT"};
  return f;
}

const QStringList& SettingsFiles() {
  static const QStringList f = {"Rivezu50.ini",   "Rivezu50_0.ini", "Rivezu50_1.ini", "Rivezu50_2.ini",
                                "Rivezu50_3.ini", "Rivezu50_4.ini", "Rivezu50_5.ini"};
  return f;
}

QString DefaultFileName(const QDateTime& t) {
  const QDate d = t.date();
  const QTime c = t.time();
  return QString::asprintf("D%04d%02d%02d_T%02d%02d", d.year(), d.month(), d.day(), c.hour(), c.minute());
}

int CreateBackup(const QString& dataRoot, const QString& tmpFolder, const QString& target, QString* reason) {
  const QString root = slash(dataRoot);
  // What goes in: the five folders, CONFIG without the site's settings file.
  // The restore's bounds are checked on that before anything is written.
  const UnzipBounds bounds = UnzipBounds::FromSettings();
  UnzipTally tally;
  QString largest;
  for (const QString& folder : Folders()) {
    const QString source = root + folder;
    if (!hasFiles(source)) continue;
    tallyFolder(root, source, tally, largest);
    if (folder == QLatin1String("CONFIG")) {
      const QFileInfo settings(source + QLatin1Char('/') + kSiteSettingsFile);
      if (settings.isFile() && !settings.isSymLink()) {
        --tally.entries;
        tally.totalBytes -= settings.size();
      }
    }
  }
  if (const UnzipExceeded what = tally.Check(bounds); what != UnzipExceeded::None) {
    say(reason, boundText(what, tally, bounds, largest));
    return -6;
  }

  auto work = workFolder(tmpFolder, QStringLiteral("SICHERN"));
  if (!work) {
    say(reason, QStringLiteral("Der Arbeitsordner kann nicht angelegt werden."));
    return -1;
  }
  const QString archive = work->filePath(QStringLiteral("BACKUP.ZIP"));
  const QString locked = work->filePath(QStringLiteral("BACKUP.BAK50"));
  const QString stage = work->filePath(QStringLiteral("STAGE"));
  TForm_ZipUnzip zip;
  bool first = true;
  for (const QString& folder : Folders()) {
    QString source = root + folder;
    if (folder == QLatin1String("CONFIG") && QFileInfo(source).isDir()) {
      // Packed from a copy without the settings file, in this run's folder.
      const QString copy = slash(stage) + folder;
      if (!copyTree(source, copy) || !removeAny(slash(copy) + kSiteSettingsFile)) {
        say(reason, QStringLiteral("Die Daten können nicht gepackt werden."));
        return -2;
      }
      source = copy;
    }
    if (!hasFiles(source)) continue;
    if (zip.Zip(source, archive, QString(), TForm_ZipUnzip::ArchivePassword(), first ? 0 : TForm_ZipUnzip::kZipAdd) !=
        0) {
      say(reason, QStringLiteral("Die Daten können nicht gepackt werden."));
      return -2;
    }
    first = false;
  }
  if (first) {
    say(reason, QStringLiteral("Es gibt keine Daten zu sichern."));
    return -2;
  }
  // The data may have grown while it was packed: the archive itself must
  // pass the restore's bounds too.
  UnzipTally packed;
  if (zip.Measure(archive, packed) != 0) {
    say(reason, QStringLiteral("Die Daten können nicht gepackt werden."));
    return -2;
  }
  if (const UnzipExceeded what = packed.Check(bounds); what != UnzipExceeded::None) {
    say(reason, boundText(what, packed, bounds, QString()));
    return -6;
  }
  if (zip.LockFile(archive, locked) != 0) {
    say(reason, QStringLiteral("Die Sicherungsdatei kann nicht erstellt werden."));
    return -3;
  }

  // Beside the target first, under a name of this run's own; the old file
  // goes only when the new one is there whole.
  const QString cannotWrite = QStringLiteral("Das Ziel kann nicht geschrieben werden.");
  const QString beside = platform::CreateFileBeside(target, QStringLiteral("neu"));
  if (beside.isEmpty()) {
    say(reason, cannotWrite);
    return -4;
  }
  if (!copyInto(locked, beside)) {
    QFile::remove(beside);
    say(reason, cannotWrite);
    return -4;
  }
  qint64 a = -1, b = -2;
  const QByteArray want = digest(locked, &a);
  const QByteArray got = digest(beside, &b);
  if (want.isEmpty() || want != got || a != b) {
    QFile::remove(beside);
    say(reason, QStringLiteral("Die Sicherungsdatei am Ziel weicht ab."));
    return -5;
  }
  if (std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(beside);
    say(reason, cannotWrite);
    return -4;
  }
  return 0;
}

int RestoreBackup(const QString& source, const QString& dataRoot, const QString& tmpFolder, const Items& items,
                  QString* reason) {
  auto work = workFolder(tmpFolder, QStringLiteral("HERSTELLEN"));
  if (!work) {
    say(reason, QStringLiteral("Der Arbeitsordner kann nicht angelegt werden."));
    return -1;
  }
  const QString copy = work->filePath(QStringLiteral("RESTORE.BAK50"));
  const QString archive = work->filePath(QStringLiteral("RESTORE.ZIP"));
  const QString extract = work->filePath(QStringLiteral("EXTRACT"));
  if (!QFileInfo(source).isFile() || !QFile::copy(source, copy)) {
    say(reason, QStringLiteral("Die Quelle kann nicht gelesen werden."));
    return -2;
  }
  TForm_ZipUnzip zip;
  if (zip.UnlockFile(copy, archive) != 0) {
    say(reason, QStringLiteral("Die Quelle ist keine PC-Sicherung oder ist beschädigt."));
    return -3;
  }
  const QString cannotUnpack = QStringLiteral("Die Sicherung kann nicht entpackt werden.");
  UnzipTally tally;
  if (!QDir().mkpath(extract) || zip.Measure(archive, tally) != 0) {
    say(reason, cannotUnpack);
    return -4;
  }
  const UnzipBounds bounds = UnzipBounds::FromSettings();
  if (const UnzipExceeded what = tally.Check(bounds); what != UnzipExceeded::None) {
    say(reason, boundText(what, tally, bounds, QString()));
    return -7;
  }
  // An archive that would not fit (twice: unpacked, then staged beside the
  // live data) is refused before it fills the disk.
  if (tally.totalBytes > QStorageInfo(extract).bytesAvailable() / 2) {
    say(reason, QStringLiteral("Nicht genug freier Speicherplatz: %1 Bytes nötig.").arg(bytesText(2 * tally.totalBytes)));
    return -4;
  }
  if (zip.Unzip(archive, extract, TForm_ZipUnzip::ArchivePassword()) != 0) {
    say(reason, cannotUnpack);
    return -4;
  }

  // What is taken: whole folders, and the settings files by their bare names.
  std::vector<Swap> swaps;
  const QString root = slash(dataRoot);
  auto folder = [&](const QString& name) {
    const QFileInfo from(slash(extract) + name);
    if (from.isDir() && !from.isSymLink()) swaps.push_back({root + name, from.filePath(), {}, {}, false, false});
  };
  if (items.groups) folder(QStringLiteral("GROUPS"));
  if (items.graphics) folder(QStringLiteral("BMP"));
  if (items.layout) folder(QStringLiteral("LAYOUT"));
  if (items.settings) {
    const QFileInfo config(slash(extract) + QStringLiteral("CONFIG"));
    if (config.isDir() && !config.isSymLink()) {
      for (const QString& name : SettingsFiles()) {
        const QFileInfo from(slash(config.filePath()) + name);
        const QString live = root + QStringLiteral("CONFIG/") + name;
        if (from.isFile() && !from.isSymLink()) {
          swaps.push_back({live, from.filePath(), {}, {}, false, false});
        } else {
          // The backup's settings lack this file: the live one goes, as
          // with every other settings file the backup replaces.
          const QFileInfo l(live);
          if (l.exists() || l.isSymLink()) swaps.push_back({live, QString(), {}, {}, false, false});
        }
      }
    }
    folder(QStringLiteral("SERVICE"));
  }

  // Every working name beside the live data is one this run made; only those
  // are ever deleted.
  auto dropWorkingNames = [&swaps] {
    for (Swap& s : swaps) {
      if (!s.staged.isEmpty()) removeAny(s.staged);
      s.staged.clear();
    }
  };
  // Stage every item beside its live copy; nothing live changes yet.
  for (Swap& s : swaps) {
    if (s.source.isEmpty()) continue;
    const bool isFolder = QFileInfo(s.source).isDir();
    bool ok = QDir().mkpath(QFileInfo(s.live).absolutePath());
    if (ok) {
      s.staged = isFolder ? platform::CreateFolderBeside(s.live, QStringLiteral("neu"))
                          : platform::CreateFileBeside(s.live, QStringLiteral("neu"));
      ok = !s.staged.isEmpty() && (isFolder ? copyTree(s.source, s.staged) : copyInto(s.source, s.staged));
    }
    if (!ok) {
      dropWorkingNames();
      say(reason, QStringLiteral("Die Daten können nicht bereitgestellt werden; es wurde nichts ersetzt."));
      return -5;
    }
  }
  // Swap them in; on a failure put back what was swapped.
  auto rename = [](const QString& a, const QString& b) { return renamePath(a, b); };
  for (Swap& s : swaps) {
    const QFileInfo live(s.live);
    s.hadLive = live.exists() || live.isSymLink();
    if (s.hadLive) {
      // A reserved name of the same kind, so that the rename may take it.
      s.old = live.isDir() && !live.isSymLink() ? platform::CreateFolderBeside(s.live, QStringLiteral("alt"))
                                                : platform::CreateFileBeside(s.live, QStringLiteral("alt"));
      if (s.old.isEmpty()) break;
      if (!rename(s.live, s.old)) {
        removeAny(s.old);
        s.old.clear();
        break;
      }
    }
    if (!s.staged.isEmpty() && !rename(s.staged, s.live)) {
      if (s.hadLive) rename(s.old, s.live);
      s.old.clear();
      break;
    }
    s.staged.clear();
    s.done = true;
  }
  const bool all = std::all_of(swaps.begin(), swaps.end(), [](const Swap& s) { return s.done; });
  if (!all) {
    for (auto it = swaps.rbegin(); it != swaps.rend(); ++it) {
      if (!it->done) continue;
      if (!it->source.isEmpty()) removeAny(it->live);
      if (it->hadLive) rename(it->old, it->live);
    }
    dropWorkingNames();
    say(reason, QStringLiteral("Die Daten konnten nicht ersetzt werden; der vorherige Stand bleibt."));
    return -6;
  }
  for (const Swap& s : swaps)
    if (!s.old.isEmpty()) removeAny(s.old);
  return 0;
}

}  // namespace pcbackup
