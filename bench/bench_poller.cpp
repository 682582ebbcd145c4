// One pass of the status poller over ten network printers on loopback, each
// answering at once: the pass is paced only by the replies (goal: under
// 10 ms per printer beyond the printer's own answer times, plus the 10 ms
// pause after each printer).
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_StatusDrucker.h"
#include "printers/Unitdrucker.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_PollPassTenNetworkPrinters(benchmark::State& state) {
  QTemporaryDir root;
  qputenv("RIVEZU50_HOME", root.path().toLocal8Bit());
  LinkLockCreate();
  TFrame_DruckerCore table;
  QDir().mkpath(table.TmpFolder());
  std::vector<std::unique_ptr<printersim::PrinterSim>> sims;
  std::vector<std::unique_ptr<printersim::SimPrinterState>> states;
  for (int i = 0; i < 10; ++i) {
    sims.push_back(std::make_unique<printersim::PrinterSim>());
    states.push_back(std::make_unique<printersim::SimPrinterState>(*sims.back()));
    states.back()->edit([](printersim::SimPrinterState::Values& v) {
      v.word = platform::Settings::instance().serviceWord().toLatin1();
      v.state = 70;
      v.enable = 1;
    });
    sims.back()->setFile("BACKUP0\\GROUP.ZIP", "V06.00\r\na\r\nb\r\nMontag\r\n");
    if (!sims.back()->startTcp()) return state.SkipWithError("no loopback listener");
    struct_Verbindung& p = table.Printers[i];
    p.Present = 1;
    p.Interface = QStringLiteral("LAN1");
    p.Name = QStringLiteral("127.0.0.1");
    p.Address = QStringLiteral("127.0.0.1");
    p.Port = sims.back()->tcpPort();
  }
  Thread_StatusDrucker poller(table);
  for (auto _ : state) {
    if (poller.RunPass() != 10) state.SkipWithError("a printer was not polled");
  }
  for (auto& s : sims) s->stop();
}
BENCHMARK(BM_PollPassTenNetworkPrinters)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
