// libFuzzer target for firmware project files (".s50"): the lock layer, the
// archive inside it and the summary. The first byte chooses whether the rest
// is taken as a project file as it stands, or as the archive, locked here
// with its right CRC so that the archive reader is reached.
#include "FuzzSupport.h"
#include "firmware/FirmwareProject.h"

#include <QCoreApplication>
#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QCoreApplication>();
  const QString work = fuzz::ScratchPath(QStringLiteral("seedwork"));
  QDir().mkpath(work);
  if (firmware::PutReadme(work, {QStringLiteral("Firmware 1.0"), QStringLiteral("MAP.BIN")}) == 0) {
    const QString project = fuzz::ScratchPath(QStringLiteral("seed.s50"));
    if (firmware::PackProject(work, fuzz::ScratchPath(QStringLiteral("seedzip/")), project) == 0) {
      fuzz::WriteLockedSeeds(QStringLiteral("project.s50"), fuzz::ReadAll(project));
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  if (size < 1) return 0;
  const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
  QFile f(fuzz::ScratchPath(QStringLiteral("input.s50")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  f.write((data[0] & 1) ? fuzz::Locked(rest) : rest);
  f.close();
  const QString work = fuzz::ScratchPath(QStringLiteral("work"));
  QDir().mkpath(work);
  if (firmware::UnpackProject(f.fileName(), work, fuzz::ScratchPath(QStringLiteral("zip/"))) == 0) {
    QStringList lines;
    (void)firmware::TakeReadme(work, lines);
  }
  firmware::EmptyFolder(work);
  return 0;
}
