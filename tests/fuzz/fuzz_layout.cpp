// libFuzzer target for the plant-layout readers: the layout file and the
// layout folder's start-up file.
#include "FuzzSupport.h"
#include "app/printers/LayoutFile.h"

#include <QCoreApplication>

// Seeds the corpus with one layout file and one start-up file, each made by the program's own
// writer and kept only if that write succeeds. Each input is stored once and given to both
// readers, so no selector byte is needed and either seed can be mutated as it stands.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QCoreApplication>();
  const QString layout = fuzz::ScratchPath(QStringLiteral("seed.ly5"));
  if (layoutfile::WriteLayoutFile(layout, layoutfile::DefaultPositions()))
    fuzz::WriteSeed(QStringLiteral("default.ly5"), fuzz::ReadAll(layout));
  const QString startup = fuzz::ScratchPath(QStringLiteral("Startup.ini"));
  if (layoutfile::WriteStartupFile(startup, {QStringLiteral("/x/Halle.ly5"), QStringLiteral("/x/Halle.jpg")}))
    fuzz::WriteSeed(QStringLiteral("Startup.ini"), fuzz::ReadAll(startup));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  const QString path = fuzz::WriteInput(data, size, QStringLiteral("input.ly5"));
  layoutfile::LayoutPositions p;
  // Positions are turned back into lines only after a read that returned Ok.
  if (layoutfile::ReadLayoutFile(path, p) == layoutfile::ReadResult::Ok) (void)layoutfile::LayoutFileLines(p);
  layoutfile::StartupPaths paths;
  (void)layoutfile::ReadStartupFile(path, paths);
  return 0;
}
