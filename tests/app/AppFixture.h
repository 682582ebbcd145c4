#pragma once
// A started program in the test process: a fresh data root, a message
// recorder and the 47 windows, torn down after each test.
#include "app/main/ProcessEntry.h"
#include "app/counters/UnitZaehlerSoll.h"
#include "app/editors/UnitFont.h"
#include "app/editors/UnitPaint.h"
#include "app/firmware/UnitFirmwareInstaller.h"
#include "app/group/UnitGruppeKonvertieren.h"
#include "app/language/UnitSprachen.h"
#include "app/main/UnitMessage.h"
#include "app/online/UnitBrowser.h"
#include "app/online/UnitInfo.h"
#include "app/online/UnitUpdate.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/printers/UnitFormular.h"
#include "app/printers/UnitUploadDT.h"
#include "app/reports/UnitRapport.h"
#include "app/service/UnitServiceModus.h"
#include "app/service/UnitServicePP.h"
#include "app/service/Unit_Editor.h"
#include "app/service/Unitserviceaufstarten.h"
#include "app/service/Unitservicebedienteil.h"
#include "app/service/Unitservicebedienung.h"
#include "app/service/Unitservicecounter.h"
#include "app/service/Unitservicedatum.h"
#include "app/service/Unitservicedruckkopf50.h"
#include "app/service/Unitservicedruckqualitaethorizontal.h"
#include "app/service/Unitservicedruckqualitaetinfo.h"
#include "app/service/Unitserviceduesenwahl.h"
#include "app/service/Unitserviceeiererkennung.h"
#include "app/service/Unitserviceeinlauf.h"
#include "app/service/Unitservicegeraet.h"
#include "app/service/Unitservicegeschwindigkeit.h"
#include "app/service/Unitserviceinterface.h"
#include "app/service/Unitservicekommunikation.h"
#include "app/service/Unitserviceposition.h"
#include "app/service/Unitserviceprogramme.h"
#include "app/service/Unitservicerederada50.h"
#include "app/service/Unitservicerichtung.h"
#include "app/service/Unitservicezeit.h"
#include "app/service/Unitservicevivezuru50.h"
#include "app/service/Unitservicezuordnung.h"
#include "editors/Unitbarcode.h"
#include "files/TForm_FileDialog.h"
#include "model/UnitZipUnzip.h"
#include "printers/Unitservicecomport.h"
#include "app/main/PageFrames.h"
#include "app/main/UnitMain.h"
#include "common/MainWindowAccess.h"
#include "app/reports/PrintTarget.h"
#include "common/Pump.h"
#include "common/TempDir.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QLabel>
#include <QMenu>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>
#include <gtest/gtest.h>

namespace apptest {

using testsupport::pumpUntil;

class AppFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    DestroyWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Creates the windows, shows the main window and waits for the end of the
  // start-up sequence.
  void start() {
    CreateWindows();
    ASSERT_NE(Form_Main, nullptr);
    // No printer answers here: the start-up search would hold the test in the
    // wizard's modal loop. Wizard tests drive it themselves.
    mainWindow().FrameDrucker()->RunSearchWizard = nullptr;
    // No system print dialog either: a print is cancelled unless a test
    // puts a printer here.
    mainWindow().PrintDialog() = [](int&) { return std::shared_ptr<reports::PrintTarget>(); };
    mainWindow().ReportClosePauseMs() = 0;
    QPointer<Thread_Startup> startup = mainWindow().StartupThread();
    Form_Main->show();
    ASSERT_TRUE(pumpUntil([&] { return startup.isNull() || startup->isFinished(); }));
    waitForStartupSearch();
  }
  // The start-up printer search runs on after the start-up sequence and ends
  // with an information beep on the shown printer page; tests begin after it,
  // without that beep.
  void waitForStartupSearch() {
    TFrame_Drucker* d = mainWindow().FrameDrucker();
    if (d->SearchStarts == 0) return;
    ASSERT_TRUE(pumpUntil([d] { return !d->HeartbeatRunning() && d->Panel_Aktion->isEnabled(); }, 20000));
    std::vector<platform::BeepKind> beeps = recorder.beeps();
    const auto it = std::find(beeps.rbegin(), beeps.rend(), platform::BeepKind::Information);
    if (it == beeps.rend()) return;
    beeps.erase(std::next(it).base());
    const auto boxes = recorder.boxes();
    recorder.clear();
    for (const auto& b : boxes) recorder.show(b.kind, b.text, b.caption);
    for (platform::BeepKind b : beeps) recorder.beep(b);
  }
  // Before a fork: the printer page's threads take locks, the sanitizers'
  // allocator's among them, and a child forked while one was held would wait
  // for it for ever.
  // A search that ends restarts the idle pair, hence the second round.
  void stopPrinterThreads() {
    TFrame_Drucker* d = mainWindow().FrameDrucker();
    for (int round = 0; round < 2; ++round)
      for (int k = 0; k < WorkerThreadKind::Count; ++k) ASSERT_GE(d->ControlThread(k, 0), 0);
    for (int k = 0; k < WorkerThreadKind::Count; ++k) ASSERT_EQ(d->ThreadOf(k), nullptr) << "kind " << k;
  }
  // A file in the configuration folder (created when missing).
  QString config(const QString& name) const {
    QDir().mkpath(root.path() + QStringLiteral("/CONFIG"));
    return root.path() + QStringLiteral("/CONFIG/") + name;
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
};

}  // namespace apptest
