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
  QDir().mkpath(tmpFolder);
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

// One live path to replace by a staged copy.
struct Swap {
  QString live;
  QString staged;  // live + ".new"
  QString old;     // live + ".old"
  bool hadLive = false;
  bool done = false;
};

// The unpacked size of an archive, -1 when it cannot be read.
qint64 unpackedSize(const QString& archive) {
  int error = 0;
  zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
  if (!z) return -1;
  qint64 total = 0;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n && total >= 0; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) total = -1;
    else total += qint64(st.size);
  }
  zip_discard(z);
  return total;
}

RenameFunction& renameFunction() {
  static RenameFunction f;
  return f;
}

bool renamePath(const QString& from, const QString& to) {
  if (renameFunction()) return renameFunction()(from, to);
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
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

int CreateBackup(const QString& dataRoot, const QString& tmpFolder, const QString& target) {
  auto work = workFolder(tmpFolder, QStringLiteral("SICHERN"));
  if (!work) return -1;
  const QString archive = work->filePath(QStringLiteral("BACKUP.ZIP"));
  const QString locked = work->filePath(QStringLiteral("BACKUP.BAK50"));
  TForm_ZipUnzip zip;
  bool first = true;
  for (const QString& folder : Folders()) {
    const QString source = slash(dataRoot) + folder;
    if (!hasFiles(source)) continue;
    if (zip.Zip(source, archive, QString(), TForm_ZipUnzip::ArchivePassword(), first ? 0 : TForm_ZipUnzip::kZipAdd) !=
        0)
      return -2;
    first = false;
  }
  if (first) return -2;
  if (zip.LockFile(archive, locked) != 0) return -3;

  // Beside the target first; the old file goes only when the new one is there whole.
  const QString beside = target + QStringLiteral(".tmp");
  removeAny(beside);
  if (!QFile::copy(locked, beside)) {
    QFile::remove(beside);
    return -4;
  }
  qint64 a = -1, b = -2;
  const QByteArray want = digest(locked, &a);
  const QByteArray got = digest(beside, &b);
  if (want.isEmpty() || want != got || a != b) {
    QFile::remove(beside);
    return -5;
  }
  if (std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(beside);
    return -4;
  }
  return 0;
}

int RestoreBackup(const QString& source, const QString& dataRoot, const QString& tmpFolder, const Items& items) {
  auto work = workFolder(tmpFolder, QStringLiteral("HERSTELLEN"));
  if (!work) return -1;
  const QString copy = work->filePath(QStringLiteral("RESTORE.BAK50"));
  const QString archive = work->filePath(QStringLiteral("RESTORE.ZIP"));
  const QString extract = work->filePath(QStringLiteral("EXTRACT"));
  if (!QFileInfo(source).isFile() || !QFile::copy(source, copy)) return -2;
  TForm_ZipUnzip zip;
  if (zip.UnlockFile(copy, archive) != 0) return -3;
  if (!QDir().mkpath(extract)) return -4;
  // An archive that would not fit (twice: unpacked, then staged beside the
  // live data) is refused before it fills the disk.
  const qint64 size = unpackedSize(archive);
  if (size < 0 || 2 * size > QStorageInfo(extract).bytesAvailable()) return -4;
  if (zip.Unzip(archive, extract, TForm_ZipUnzip::ArchivePassword()) != 0) return -4;

  // What is taken: whole folders, and the settings files by their bare names.
  std::vector<Swap> swaps;
  const QString root = slash(dataRoot);
  auto folder = [&](const QString& name) {
    const QString from = slash(extract) + name;
    if (QFileInfo(from).isDir() && !QFileInfo(from).isSymLink()) swaps.push_back({root + name, from, {}, false, false});
  };
  if (items.groups) folder(QStringLiteral("GROUPS"));
  if (items.graphics) folder(QStringLiteral("BMP"));
  if (items.layout) folder(QStringLiteral("LAYOUT"));
  if (items.settings) {
    for (const QString& name : SettingsFiles()) {
      const QString from = slash(extract) + QStringLiteral("CONFIG/") + name;
      const QFileInfo info(from);
      if (info.isFile() && !info.isSymLink())
        swaps.push_back({root + QStringLiteral("CONFIG/") + name, from, {}, false, false});
    }
    folder(QStringLiteral("SERVICE"));
  }

  // Stage every item beside its live copy; nothing live changes yet.
  for (Swap& s : swaps) {
    const QString staged = s.live + QStringLiteral(".new");
    s.old = s.live + QStringLiteral(".old");
    if (!removeAny(staged) || !removeAny(s.old) || !QDir().mkpath(QFileInfo(s.live).absolutePath()) ||
        !copyTree(s.staged, staged)) {
      for (const Swap& t : swaps) removeAny(t.live + QStringLiteral(".new"));
      return -5;
    }
    s.staged = staged;
  }
  // Swap them in; on a failure put back what was swapped.
  auto rename = [](const QString& a, const QString& b) { return renamePath(a, b); };
  for (Swap& s : swaps) {
    const QFileInfo live(s.live);
    s.hadLive = live.exists() || live.isSymLink();
    if (s.hadLive && !rename(s.live, s.old)) break;
    if (!rename(s.staged, s.live)) {
      if (s.hadLive) rename(s.old, s.live);
      break;
    }
    s.done = true;
  }
  const bool all = std::all_of(swaps.begin(), swaps.end(), [](const Swap& s) { return s.done; });
  if (!all) {
    for (auto it = swaps.rbegin(); it != swaps.rend(); ++it) {
      if (!it->done) continue;
      removeAny(it->live);
      if (it->hadLive) rename(it->old, it->live);
    }
    for (const Swap& s : swaps) removeAny(s.staged);
    return -6;
  }
  for (const Swap& s : swaps) removeAny(s.old);
  return 0;
}

}  // namespace pcbackup
