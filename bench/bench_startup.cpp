// Start-up time inside one process (the warm figure): from creating the
// windows on an empty data root to the opaque main window at the end of the
// start-up sequence; first_ms is the first start in the process, which an
// operator meets (bench_startup_process times the real program).
// No printer answers here, so the start-up search ends in its wizard; the
// benchmark answers every modal window with "cancel" at once rather than
// waiting in its loop.
#include "BenchProcess.h"
#include "app/main/ProcessEntry.h"
#include "app/main/UnitMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_StartupToOpaqueWindow(benchmark::State& state) {
  int modals = 0;
  double firstMs = -1;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir home;
    qputenv("RIVEZU50_HOME", home.path().toLocal8Bit());
    state.ResumeTiming();
    QElapsedTimer first;
    first.start();

    if (!benchproc::startMainWindow(&modals)) state.SkipWithError("window not opaque");
    if (firstMs < 0) firstMs = first.nsecsElapsed() / 1e6;

    state.PauseTiming();
    benchproc::endMainWindow();
    state.ResumeTiming();
  }
  state.counters["modal windows"] = modals;
  state.counters["first_ms"] = firstMs;
}
BENCHMARK(BM_StartupToOpaqueWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
