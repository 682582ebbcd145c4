// libFuzzer target for PC backup files (".bak50") brought back by the
// restore, and for the journal a stopped restore leaves for the next start.
// The first byte chooses the way in. With bit 0x20 the rest is that journal,
// put beside a stopped swap, and the data root is settled as at a start;
// else bit 0x01 chooses whether the rest is a backup file as it stands, or
// the archive, locked here with its right CRC so that the unpacking and the
// swap are reached. The live data lives in the scratch folder and is set up
// anew for every input.
#include "FuzzSupport.h"
#include "app/service/PcBackup.h"
#include "model/UnitZipUnzip.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>

#include <map>

namespace {

// In memory where the system has a memory file system: every restore and
// every settling syncs what it writes, which on a disk took most of the time
// of an input.
QString root() {
  static const QString path = [] {
    static QTemporaryDir memory(QStringLiteral("/dev/shm/fuzz_pc_restore-XXXXXX"));
    return memory.isValid() ? memory.filePath(QStringLiteral("root")) : fuzz::ScratchPath(QStringLiteral("root"));
  }();
  return path;
}

void put(const QString& rel, const QByteArray& bytes) {
  const QString path = root() + QLatin1Char('/') + rel;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray get(const QString& rel) { return fuzz::ReadAll(root() + QLatin1Char('/') + rel); }

void move(const QString& from, const QString& to) { QDir(root()).rename(from, to); }

void liveData() {
  QDir(root()).removeRecursively();
  put(QStringLiteral("GROUPS/Rivezu50/Eier.gw5"), "V06.00\r\n");
  put(QStringLiteral("BMP/Logo.bmp"), QByteArray(64, 'b'));
  put(QStringLiteral("LAYOUT/Halle.ly5"), "layout");
  put(QStringLiteral("SERVICE/KONFIG.zsys5"), "k");
  for (const QString& name : pcbackup::SettingsFiles()) put(QStringLiteral("CONFIG/") + name, name.toLatin1());
  put(QStringLiteral("CONFIG/Settings.ini"), "FtpAllowPlain=0\r\n");
  put(QStringLiteral("CONFIG/Rivezu50_20.ini"), "V03.00\r\n");
}

// A restore stopped in its swap, with items in every state: the groups
// swapped, the graphics half (set aside, the new copy not yet in place), the
// layout not begun, one settings file to add and one to delete, not begun.
const QString kToken = QStringLiteral("Fuzz0token");

void stoppedSwap() {
  liveData();
  const QString t = kToken;
  move(QStringLiteral("GROUPS"), QStringLiteral("GROUPS.alt-") + t);
  put(QStringLiteral("GROUPS/Rivezu50/Eier.gw5"), "neu");
  move(QStringLiteral("BMP"), QStringLiteral("BMP.alt-") + t);
  put(QStringLiteral("BMP.neu-") + t + QStringLiteral("/Logo.bmp"), "neu");
  put(QStringLiteral("LAYOUT.neu-") + t + QStringLiteral("/Halle.ly5"), "neu");
  QDir(root()).mkdir(QStringLiteral("LAYOUT.alt-") + t);
  QFile::remove(root() + QStringLiteral("/CONFIG/Rivezu50_2.ini"));
  put(QStringLiteral("CONFIG/Rivezu50_2.ini.neu-") + t, "neu");
  put(QStringLiteral("TMP/HERSTELLEN-") + t + QStringLiteral("/RESTORE.ZIP"), "PK");
}

// The journal of that swap, in a phase and with the steps given.
QByteArray journal(const char* phase, const char* groups, const char* graphics, const char* rest) {
  const QString t = kToken;
  auto item = [&t](const char* kind, const QString& rel, const char* step, bool hasNew, bool hasOld) {
    return QStringLiteral("ITEM\t%1\t%2\t%3\t%4\t%5\n")
        .arg(QLatin1String(kind), rel, QLatin1String(step), hasNew ? rel + QStringLiteral(".neu-") + t : QStringLiteral("-"),
             hasOld ? rel + QStringLiteral(".alt-") + t : QStringLiteral("-"));
  };
  QString s = QStringLiteral("RIVEZU50 HERSTELLEN 2\nPHASE\t%1\nTOKEN\t%2\n").arg(QLatin1String(phase), t);
  s += item("REPLACE", QStringLiteral("GROUPS"), groups, true, true);
  s += item("REPLACE", QStringLiteral("BMP"), graphics, true, true);
  s += item("REPLACE", QStringLiteral("LAYOUT"), rest, true, true);
  s += item("ADD", QStringLiteral("CONFIG/Rivezu50_2.ini"), rest, true, false);
  s += item("DELETE", QStringLiteral("CONFIG/Rivezu50_5.ini"), rest, false, true);
  return (s + QStringLiteral("END\n")).toUtf8();
}

// Every file and folder below the root, with the files' bytes.
std::map<QString, QByteArray> everything() {
  std::map<QString, QByteArray> out;
  QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out[path] = it.fileInfo().isFile() ? fuzz::ReadAll(path) : QByteArray("/");
  }
  return out;
}

void settleJournal(const QByteArray& record) {
  stoppedSwap();
  QFile f(root() + QStringLiteral("/~HERSTELLEN.JNL"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(record);
  f.close();
  const auto before = everything();
  const pcbackup::Settled what = pcbackup::SettleStoppedRestore(root());
  // A journal that cannot be acted on touches nothing.
  if (what == pcbackup::Settled::Failed && everything() != before) __builtin_trap();
  if (what == pcbackup::Settled::Nothing) __builtin_trap();
  // Files no restore item names stay as they are.
  if (get(QStringLiteral("CONFIG/Settings.ini")) != "FtpAllowPlain=0\r\n" ||
      get(QStringLiteral("CONFIG/Rivezu50_20.ini")) != "V03.00\r\n")
    __builtin_trap();
  // Putting back never loses the old data that was still live, and
  // completing never loses the new data that was already live.
  if (what == pcbackup::Settled::RolledBack &&
      (get(QStringLiteral("LAYOUT/Halle.ly5")) != "layout" || get(QStringLiteral("CONFIG/Rivezu50_5.ini")) != "Rivezu50_5.ini"))
    __builtin_trap();
  if (what == pcbackup::Settled::RolledBack) {
    const QByteArray groups = get(QStringLiteral("GROUPS/Rivezu50/Eier.gw5"));
    if (groups != "V06.00\r\n" && groups != "neu") __builtin_trap();
  }
  if (what == pcbackup::Settled::Completed && get(QStringLiteral("GROUPS/Rivezu50/Eier.gw5")) != "neu") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("RIVEZU50_HOME", root().toLocal8Bit());
  fuzz::EnsureApp<QCoreApplication>();
  // Small bounds keep every input quick; the bounds' checks are fuzzed all
  // the same.
  platform::Settings& s = platform::Settings::instance();
  s.setValue(platform::SettingKey::UnzipMaxEntries, QStringLiteral("64"));
  s.setValue(platform::SettingKey::UnzipMaxTotalBytes, QStringLiteral("262144"));
  s.setValue(platform::SettingKey::UnpackMaxFileBytes, QStringLiteral("65536"));
  liveData();
  const QString backup = fuzz::ScratchPath(QStringLiteral("seed.bak50"));
  if (pcbackup::CreateBackup(root(), root() + QStringLiteral("/TMP/"), backup) == 0) {
    fuzz::WriteLockedSeeds(QStringLiteral("backup.bak50"), fuzz::ReadAll(backup));
  }
  // The journals a stopped run writes, one per phase, and the first form.
  const QByteArray journalWay(1, '\x20');
  fuzz::WriteSeed(QStringLiteral("journal-swapping"), journalWay + journal("SWAPPING", "NEW", "MOVING", "OLD"));
  fuzz::WriteSeed(QStringLiteral("journal-staging"), journalWay + journal("STAGING", "OLD", "OLD", "OLD"));
  fuzz::WriteSeed(QStringLiteral("journal-rolledback"), journalWay + journal("ROLLEDBACK", "OLD", "OLD", "OLD"));
  fuzz::WriteSeed(QStringLiteral("journal-completed"), journalWay + journal("COMPLETED", "NEW", "NEW", "NEW"));
  fuzz::WriteSeed(QStringLiteral("journal-first-form"),
                  journalWay + QStringLiteral("RIVEZU50 HERSTELLEN 1\nPHASE\tSTAGING\nTOKEN\t%1\nWORK\t/x/TMP/HERSTELLEN-%1\n"
                                              "ITEM\tREPLACE\tLAYOUT\tLAYOUT.neu-%1\tLAYOUT.alt-%1\nEND\n")
                                   .arg(kToken)
                                   .toUtf8());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  if (size < 1) return 0;
  const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
  if (data[0] & 0x20) {
    settleJournal(rest);
    return 0;
  }
  const QString source = fuzz::ScratchPath(QStringLiteral("input.bak50"));
  QFile f(source);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  f.write((data[0] & 1) ? fuzz::Locked(rest) : rest);
  f.close();
  liveData();
  pcbackup::Items items;
  items.groups = (data[0] & 2) == 0;
  items.graphics = (data[0] & 4) == 0;
  items.layout = (data[0] & 8) == 0;
  items.settings = (data[0] & 16) == 0;
  QString reason;
  const int code = pcbackup::RestoreBackup(source, root(), items, &reason);
  // Every refusal says why; the site's settings never come from a backup.
  if (code != 0 && reason.isEmpty()) __builtin_trap();
  if (fuzz::ReadAll(root() + QStringLiteral("/CONFIG/Settings.ini")) != "FtpAllowPlain=0\r\n") __builtin_trap();
  return 0;
}
