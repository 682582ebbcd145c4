#pragma once
// The service page in the running program, with the printer page's threads
// stopped and a simulated printer on loopback TCP that a test can put into
// the printer table.
#include <QLineEdit>
#include "common/MainWindowAccess.h"
#include <QToolButton>

#include "../../AppFixture.h"
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "SimServiceCommands.h"
#include "app/printers/UnitFrameDrucker.h"
#include "app/service/ServicePageUi.h"
#include "app/service/UnitFrameService.h"
#include "platform/Settings.h"
#include "service/Thread_XCOM.h"

namespace servicepagetest {

void setNetworkReadTimeoutMs(int ms);

class ServicePageFixture : public apptest::AppFixture {
 protected:
  void startProgram() {
    start();
    d = mainWindow().FrameDrucker();
    s = mainWindow().FrameService();
    for (int k = 0; k < WorkerThreadKind::Count; ++k) d->ControlThread(k, 0);
    {
      PrinterLockGuard lock(*d);
      for (auto& p : d->Printers) p = struct_Verbindung();
    }
    // Short waits for the engines the page starts.
    s->PrepareEngine = [](platform::WorkerThread* t) {
      auto* e = static_cast<service::Thread_XCOM*>(t);
      e->Timings.exchangeMs = kTimeoutMs;
      e->Timings.storeMs = kTimeoutMs;
      e->Timings.storeLongMs = kTimeoutMs;
      e->Timings.statusPauseMs = 2;
      e->Timings.connectRetryPauseMs = 20;
      e->Timings.unknownCodePauseMs = 5;
      e->PollPeriod = 5;
    };
    setNetworkReadTimeoutMs(kTimeoutMs);
    // The level outlives the windows: every test starts in user mode.
    FormServiceModusRivezu50->ApplyAccessLevel(0);
    startBoxes = recorder.boxes();
    recorder.clear();
  }
  // The boxes the start showed.
  std::vector<platform::ScopedMessageRecorder::Box> startBoxes;
  void TearDown() override {
    if (s && s->GetViewMode() == 1) s->CloseService();
    if (d)
      for (int k = 0; k < WorkerThreadKind::Count; ++k) d->ControlThread(k, 0);
    sim.stop();
    setNetworkReadTimeoutMs(30000);
    apptest::AppFixture::TearDown();
  }
  // A printer on the simulator at `slot`, present and marked.
  void printerOnSim(int slot, const QString& location, const QString& name = QStringLiteral("127.0.0.1")) {
    ASSERT_TRUE(sim.startTcp());
    state.edit([](printersim::SimPrinterState::Values& v) {
      v.word = platform::Settings::instance().serviceWord().toLatin1();
      v.state = 60;
    });
    PrinterLockGuard lock(*d);
    struct_Verbindung& p = d->Printers[slot];
    p.Present = 1;
    p.Marked = 1;
    p.Location = location;
    p.Name = name;
    p.Interface = QStringLiteral("LAN1");
    p.Address = QStringLiteral("127.0.0.1");
    p.Port = sim.tcpPort();
  }
  // Settings mode on the printer page, Start.
  void openPrinterPart() {
    mainWindow().SpeedButton_DruckerClick(Form_Main);
    d->SetMode(4);
    d->SpeedButton_StartClick(d->SpeedButton_Start);
  }
  QString value(const char* edit) const {
    auto* e = s->findChild<QLineEdit*>(QString::fromLatin1(edit));
    return e ? e->text() : QStringLiteral("<none>");
  }

  static constexpr int kTimeoutMs = 300;
  TFrame_Drucker* d = nullptr;
  TFrame_Service* s = nullptr;
  printersim::PrinterSim sim;
  printersim::SimPrinterState state{sim};
  printersim::SimServiceCommands pages{sim, state};
};

}  // namespace servicepagetest
