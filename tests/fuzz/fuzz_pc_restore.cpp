// libFuzzer target for PC backup files (".bak50") brought back by the
// restore: the lock layer, the archive inside, its bounds and the swap of the
// live data. The first byte chooses whether the rest is taken as a backup
// file as it stands, or as the archive, locked here with its right CRC so
// that the unpacking and the swap are reached. The live data lives in the
// scratch folder and is set up anew for every input.
#include "FuzzSupport.h"
#include "app/service/PcBackup.h"
#include "model/UnitZipUnzip.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString root() { return fuzz::ScratchPath(QStringLiteral("root")); }

void put(const QString& rel, const QByteArray& bytes) {
  const QString path = root() + QLatin1Char('/') + rel;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

void liveData() {
  QDir(root()).removeRecursively();
  put(QStringLiteral("GROUPS/Rivezu50/Eier.gw5"), "V06.00\r\n");
  put(QStringLiteral("BMP/Logo.bmp"), QByteArray(64, 'b'));
  put(QStringLiteral("LAYOUT/Halle.ly5"), "layout");
  put(QStringLiteral("SERVICE/KONFIG.zsys5"), "k");
  for (const QString& name : pcbackup::SettingsFiles()) put(QStringLiteral("CONFIG/") + name, name.toLatin1());
  put(QStringLiteral("CONFIG/Settings.ini"), "FtpAllowPlain=0\r\n");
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
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  if (size < 1) return 0;
  const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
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
  const int code = pcbackup::RestoreBackup(source, root(), root() + QStringLiteral("/TMP/"), items, &reason);
  // Every refusal says why; the site's settings never come from a backup.
  if (code != 0 && reason.isEmpty()) __builtin_trap();
  if (fuzz::ReadAll(root() + QStringLiteral("/CONFIG/Settings.ini")) != "FtpAllowPlain=0\r\n") __builtin_trap();
  return 0;
}
