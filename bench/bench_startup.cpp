// Start-up time: from creating the windows on an empty data root to the
// opaque main window at the end of the start-up sequence (target: under 1 s).
// No printer answers here, so the start-up search ends in its wizard; the
// benchmark answers every modal window with "cancel" at once rather than
// waiting in its loop.
#include "app/main/ProcessEntry.h"
#include "app/main/UnitMain.h"
#include "platform/GuiDispatch.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

static void BM_StartupToOpaqueWindow(benchmark::State& state) {
  int modals = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir home;
    qputenv("RIVEZU50_HOME", home.path().toLocal8Bit());
    state.ResumeTiming();

    CreateWindows();
    Form_Main->ShowModal = [&modals](QWidget*) {
      ++modals;
      return 0;
    };
    QPointer<Thread_Startup> startup = Form_Main->StartupThread;
    Form_Main->show();
    while (!startup.isNull() && !startup->isFinished()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      platform::serveGuiJobs();
      QThread::usleep(200);
    }
    if (Form_Main->windowOpacity() != 1.0) state.SkipWithError("window not opaque");

    state.PauseTiming();
    DestroyWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["modal windows"] = modals;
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
