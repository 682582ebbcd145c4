// The group panel's view changes on a full group: a zoom step and a switch
// between the print images and the print-run preview redraw 96 thumbnails
// from their stored bitmaps and lay the panel out. Target: under 200 ms each,
// so that a zoom click feels immediate.
#include "app/group/UnitAuswahl.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct FullGroup {
  QTemporaryDir root;
  TFrame_Auswahl panel;
  bool ready = false;
  explicit FullGroup(int type) {
    ready = panel.Init() == 0 && panel.SetWorkFolder(root.path() + QStringLiteral("/WORK/")) == 0;
    panel.SetView(-1, type, 1, 1);
    ready = ready && panel.AppendEmptyPrintTexts(96) == 0;
  }
};

void BM_ZoomStepOf96(benchmark::State& state) {
  FullGroup g(int(state.range(0)));
  if (!g.ready) state.SkipWithError("fill failed");
  int zoom = 50;
  for (auto _ : state) {
    zoom = zoom == 50 ? 100 : 50;
    g.panel.SetZoom(zoom);
  }
}
BENCHMARK(BM_ZoomStepOf96)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PreviewSwitchOf96(benchmark::State& state) {
  FullGroup g(int(state.range(0)));
  if (!g.ready) state.SkipWithError("fill failed");
  int view = 0;
  for (auto _ : state) {
    view = 1 - view;
    g.panel.SetView(view, -1, -1, -1);
  }
}
BENCHMARK(BM_PreviewSwitchOf96)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
