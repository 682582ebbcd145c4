// The group panel's view changes on a full group: a zoom step and a switch
// between the print images and the print-run preview redraw 96 thumbnails
// from their stored bitmaps and lay the panel out. Target: under 200 ms each,
// so that a zoom click feels immediate.
#include "app/group/UnitAuswahl.h"
#include "model/DrucktextUnit.h"

#include <QApplication>
#include <QFile>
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

// Resident memory of the process now and at its peak, in MB.
void reportMemory(benchmark::State& state) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const auto kb = [&](const char* key) { return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble(); };
    if (line.startsWith("VmRSS:")) state.counters["rss_MB"] = kb("VmRSS:") / 1024;
    if (line.startsWith("VmHWM:")) state.counters["peak_MB"] = kb("VmHWM:") / 1024;
  }
}

// The largest runs the editor allows: 96 print texts of 150 mm, 50 prints
// each; with Y, 50 rows of them (group type 10); with the gaps, every lead-in,
// spacing and lead-out at 500 mm. Switching to the preview and back at the
// default zoom; target: under 1 s and under 400 MB resident. Run each case
// in a process of its own (--benchmark_filter) for a meaningful peak.
void BM_PreviewOfLargestGroup(benchmark::State& state) {
  const int type = int(state.range(0));
  const bool gaps = state.range(1) != 0;
  FullGroup g(type);
  if (!g.ready) state.SkipWithError("fill failed");
  const int gap = gaps ? 5000 : 0;
  TFrame_Drucktext& f = *g.panel.WorkFrames[0];
  for (int i = 0; i < 96 && g.ready; ++i) {
    const int s = g.panel.FindSlotOfIndex(i);
    if (f.LoadFromFile(g.panel.GetPrintTextPath(i)) != 0) state.SkipWithError("load failed");
    f.SetPrintParameters(gap, 1500, gap, gap, 50, 255, -1, -1, -1, -1, -1, -1, -1);
    if (type == 10) f.SetParametersY(gap, gap, gap, 50);
    f.UpdateParameterChecksum();
    if (f.SaveToFile(f.GetFilePath()) != 0 || g.panel.StoreSlotFromWorkFrame(s) != 0) state.SkipWithError("store failed");
  }
  for (auto _ : state) {
    g.panel.SetView(1, -1, -1, -1);
    g.panel.SetView(0, -1, -1, -1);
  }
  g.panel.SetView(1, -1, -1, -1);
  reportMemory(state);
}
BENCHMARK(BM_PreviewOfLargestGroup)
    ->Args({0, 0})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
