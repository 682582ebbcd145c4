// A whole-group download of 8 print texts (30 elements each) over a serial
// line paced like 115200 baud, into an empty simulated printer that takes
// 0.6 s to switch its state, run as the program runs it: the download thread
// against a running event loop that serves its synchronised steps.
// Reports the payload rate (file bytes the printer accepted per second of
// the whole download) against the 5760 B/s ceiling of character pairs, and
// the time the line stood idle waiting for the PC (the printer's own switch
// time counts apart). Goals: at least 77 % of the ceiling, under 50 ms idle.
#include "BenchTexts.h"
#include "PrinterSim.h"
#include "SimDownloadCommands.h"
#include "SimPrinterState.h"
#include "platform/PortMap.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_DownloadDT.h"
#include "printers/Unitdrucker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr double kCeilingBps = 5760.0;

void BM_GroupDownloadSerialPaced(benchmark::State& state) {
  QTemporaryDir root;
  qputenv("RIVEZU50_HOME", root.path().toLocal8Bit());
  const QString group = benchtexts::writeGroup(root.path() + "/Gruppen", QStringLiteral("Acht"), 0, 8);
  if (group.isEmpty()) return state.SkipWithError("the group could not be written");
  LinkLockCreate();

  for (auto _ : state) {
    TFrame_DruckerCore table;
    QDir().mkpath(table.TmpFolder());
    printersim::PrinterSim sim;
    printersim::SimPrinterState printerState(sim);
    printersim::SimDownloadCommands printer(sim, printerState);
    printerState.edit([](printersim::SimPrinterState::Values& v) {
      v.word = platform::Settings::instance().serviceWord().toLatin1();
      v.state = 60;
    });
    printer.edit([](printersim::SimDownloadCommands::Values& v) { v.stateSwitchMs = 600; });
    sim.setPaced(true);
    if (!sim.startPty() || !sim.linkAsComPort(platform::portLinkFolder(), 12))
      return state.SkipWithError("no pseudo-terminal");
    const int slot = 0;
    struct_Verbindung& p = table.Printers[slot];
    p.Present = 1;
    p.Interface = QStringLiteral("COM");
    p.Name = QStringLiteral("EIER1");
    p.Port = 12;
    p.Address = QStringLiteral("COM12");
    p.TextSlots = 96;
    p.MaxTextLength = 1500;
    p.MaxDateFields = 4;
    p.MaxDateType = 9;
    p.DateChangeTypes = 9;
    table.DownloadGroupPath = group;
    if (table.ConnectPrinter(slot) != 1) return state.SkipWithError("the printer could not be connected");
    sim.clearIdle();
    const long long payload0 = sim.payloadBytesIn();

    auto* th = new Thread_DownloadDT(table, slot);
    QEventLoop loop;
    QObject::connect(th, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    th->Resume();
    loop.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const bool ended = th->WaitFor(10000);
    const QString outcome = table.GetProgressText();
    if (ended) delete th;
    table.DisconnectPrinter();
    const long long payload = sim.payloadBytesIn() - payload0;
    const double pcIdle = sim.pcIdleSeconds();
    const double printerWait = sim.printerWaitSeconds();
    sim.stop();
    if (!ended || table.SaveResult.load() != 1) return state.SkipWithError(("the download failed: " + outcome).toUtf8().constData());

    state.SetIterationTime(seconds);
    state.counters["payload_bytes"] = static_cast<double>(payload);
    state.counters["payload_Bps"] = payload / seconds;
    state.counters["of_5760_pct"] = 100.0 * payload / seconds / kCeilingBps;
    state.counters["pc_idle_ms"] = 1000.0 * pcIdle;
    state.counters["printer_switch_wait_ms"] = 1000.0 * printerWait;
  }
}
BENCHMARK(BM_GroupDownloadSerialPaced)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
