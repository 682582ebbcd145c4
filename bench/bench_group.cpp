// The group panel: building its 96 slots (part of the start-up), and saving
// and loading a full group of 96 print texts through the work folder.
#include "app/group/UnitAuswahl.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_GroupPanelInit(benchmark::State& state) {
  for (auto _ : state) {
    TFrame_Auswahl panel;
    if (panel.Init() != 0) state.SkipWithError("Init failed");
  }
}
BENCHMARK(BM_GroupPanelInit)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_GroupSaveAndLoad96(benchmark::State& state) {
  QTemporaryDir root;
  TFrame_Auswahl panel;
  panel.Init();
  panel.SetWorkFolder(root.path() + QStringLiteral("/WORK/"));
  if (panel.AppendEmptyPrintTexts(96) != 0) state.SkipWithError("fill failed");
  const QString path = root.path() + QStringLiteral("/GROUPS/LINE1.gw5");
  for (auto _ : state) {
    if (panel.SaveGroup(path, 0, 0) != 0) state.SkipWithError("save failed");
    if (panel.LoadGroup(path, 0, 0) != 0) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_GroupSaveAndLoad96)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
