// The group panel: building its 96 slots (part of the start-up), saving and
// loading a full group of 96 print texts with real content (30 elements
// each) through the work folder, and opening such a group in the real main
// window (target: under 0.25 s).
#include "common/MainWindowAccess.h"
#include "BenchProcess.h"
#include "BenchTexts.h"
#include "app/group/UnitAuswahl.h"
#include "app/main/ProcessEntry.h"
#include "app/main/UnitMain.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A data root of its own while it lives, so that TMP is where the program
// puts it.
struct DataRoot {
  QTemporaryDir dir;
  QByteArray old = qgetenv("RIVEZU50_HOME");
  DataRoot() { qputenv("RIVEZU50_HOME", dir.path().toLocal8Bit()); }
  ~DataRoot() { qputenv("RIVEZU50_HOME", old); }
  QString path(const char* below) const { return dir.path() + QLatin1Char('/') + QLatin1String(below); }
};

}  // namespace

static void BM_GroupPanelInit(benchmark::State& state) {
  for (auto _ : state) {
    TFrame_Auswahl panel;
    if (panel.Init() != 0) state.SkipWithError("Init failed");
  }
}
BENCHMARK(BM_GroupPanelInit)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_GroupSaveAndLoad96(benchmark::State& state) {
  DataRoot root;
  const QString path = benchtexts::writeGroup(root.path("GROUPS"), QStringLiteral("LINE1"), 0, 96);
  TFrame_Auswahl panel;
  panel.Init();
  panel.SetWorkFolder(root.path("TMP/WORK/"));
  if (path.isEmpty() || panel.LoadGroup(path, 0, 0) != 0) state.SkipWithError("fill failed");
  for (auto _ : state) {
    if (panel.SaveGroup(path, 0, 0) != 0) state.SkipWithError("save failed");
    if (panel.LoadGroup(path, 0, 0) != 0) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_GroupSaveAndLoad96)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_OpenGroupOf96InMainWindow(benchmark::State& state) {
  DataRoot root;
  const QString path = benchtexts::writeGroup(root.path("GROUPS/Rivezu50"), QStringLiteral("LINE1"), 0, 96);
  if (path.isEmpty()) state.SkipWithError("group not written");
  benchproc::startMainWindow();
  for (auto _ : state)
    if (mainWindow().OpenGroupFile(path, 1, 1) != 0) state.SkipWithError("load failed");
  state.counters["texts"] = mainWindow().FrameAuswahl()->CountUsedSlots();
  benchproc::endMainWindow();
}
BENCHMARK(BM_OpenGroupOf96InMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
