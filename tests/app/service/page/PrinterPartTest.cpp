// The printer part of the service page: opened from the printer page's
// settings mode, filled by the service engine from the simulated printer,
// its pages posting their poll requests, and closed back to the printer page.
#include <QElapsedTimer>
#include "common/MainWindowAccess.h"
#include <QStackedWidget>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "ServicePageFixture.h"

using namespace servicepagetest;

namespace {

class PrinterPart : public ServicePageFixture {
 protected:
  // Opens the part, makes the printer silent for every command it has had
  // and returns how long closing the part took.
  qint64 closeWhileSilent() {
    printerOnSim(0, QString(), "127.0.0.1");
    openPrinterPart();
    EXPECT_EQ(s->GetViewMode(), 1);
    EXPECT_TRUE(apptest::pumpUntil([&] { return value("Edit_GeraetTyp") != "?"; }, 20000));
    // From now on the printer answers nothing at all.
    QSet<QByteArray> words;
    for (const QByteArray& line : sim.commandLog()) words.insert(line.split(' ').first());
    for (const QByteArray& w : words) sim.addFault({w, printersim::FaultAction::Silence, 1, -1});
    const int seen = sim.commandLog().size();
    EXPECT_TRUE(apptest::pumpUntil([&] { return sim.commandLog().size() > seen + 2; }, 20000));

    QElapsedTimer t;
    t.start();
    s->CloseService();
    const qint64 took = t.elapsed();
    EXPECT_EQ(s->GetViewMode(), -1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->ThreadOf(WorkerThreadKind::Xcom), nullptr);
    return took;
  }
};

TEST_F(PrinterPart, SettingsModeOpensThePartFilledFromThePrinterAndOkGivesThePageBack) {
  startProgram();
  printerOnSim(2, "Halle 3");
  openPrinterPart();
  ASSERT_EQ(s->GetViewMode(), 1);
  EXPECT_TRUE(s->isVisible());
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(mainWindow().Label_ObenElse()->text(), "Einstellen - Halle 3");
  // The title strip is the one in front.
  const QObjectList strips = Form_Main->children();
  EXPECT_GT(strips.indexOf(mainWindow().Panel_ObenElse()), strips.indexOf(mainWindow().Panel_ObenTop()));
  EXPECT_EQ(s->PostedJob(), 10);
  EXPECT_FALSE(mainWindow().SpeedButton_Gruppen()->isEnabled());
  // Every value starts as "?" and fills from the printer.
  EXPECT_TRUE(apptest::pumpUntil([&] { return value("Edit_GeraetTyp") != "?" && value("Edit_DruckkopfAnzahl") != "?"; },
                                 10000));
  EXPECT_EQ(s->Ui().control("Edit_GeraetTyp").text, value("Edit_GeraetTyp"));
  EXPECT_NE(value("Edit_GeraetTyp"), "");

  s->SpeedButton_Abbrechen->click();
  EXPECT_EQ(s->GetViewMode(), -1);
  EXPECT_FALSE(s->isVisible());
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(s->EngineRunning());
  EXPECT_EQ(d->ThreadOf(WorkerThreadKind::Xcom), nullptr);
  EXPECT_NE(d->ThreadOf(WorkerThreadKind::Address), nullptr);
  EXPECT_NE(d->ThreadOf(WorkerThreadKind::Status), nullptr);
  EXPECT_TRUE(mainWindow().SpeedButton_Gruppen()->isEnabled());
  EXPECT_TRUE(d->SpeedButton_Start->isEnabled());
}

// A poll cycle against a dead printer is dozens of waits; closing waits for
// one exchange at most, never for the network's 30 s read limit.
TEST_F(PrinterPart, ClosingWhileThePrinterIsSilentReturnsWithinABound) {
  startProgram();
  EXPECT_LT(closeWhileSilent(), 3000);
}

TEST_F(PrinterPart, ClosingWhileThePrinterIsSilentWithTheDefaultWaitsReturnsWithinSeconds) {
  startProgram();
  // The engine's own one-second exchanges and the network's 30 s read limit.
  s->PrepareEngine = nullptr;
  setNetworkReadTimeoutMs(30000);
  EXPECT_LT(closeWhileSilent(), 6000);
}

TEST_F(PrinterPart, ClosingTheProgramWithThePartOpenEndsTheEngineCleanly) {
  startProgram();
  printerOnSim(0, "A");
  openPrinterPart();
  ASSERT_TRUE(apptest::pumpUntil([&] { return value("Edit_GeraetTyp") != "?"; }, 10000));
  QPointer<platform::WorkerThread> engine = d->ThreadOf(WorkerThreadKind::Xcom);
  ASSERT_FALSE(engine.isNull());
  DestroyWindows();
  s = nullptr;
  d = nullptr;
  EXPECT_TRUE(engine.isNull());
}

// OK while the engine is in the middle of a slow step: the window goes on
// (its timers run) while the engine finishes, the page is busy meanwhile,
// and a second close that comes then does nothing of its own.
TEST_F(PrinterPart, OkWhileTheEngineReadsASlowPrinterServesTheWindowAndClosesOnce) {
  startProgram();
  printerOnSim(0, "A");
  openPrinterPart();
  ASSERT_TRUE(apptest::pumpUntil([&] { return value("Edit_GeraetTyp") != "?"; }, 10000));
  // Every byte of a program's reply comes late, each reply within its wait.
  sim.addFault({"PROG", printersim::FaultAction::SlowBytes, 1, -1, {}, 0, 12});
  const int seen = sim.commandLog().size();
  ASSERT_TRUE(apptest::pumpUntil(
      [&] {
        const auto log = sim.commandLog();
        for (int i = seen; i < log.size(); ++i)
          if (log[i].startsWith("PROG ")) return true;
        return false;
      },
      20000));

  bool timerRan = false;
  bool pageBusy = false;
  bool closed = false;
  QTimer::singleShot(20, [&] {
    if (closed) return;
    timerRan = true;
    pageBusy = !s->isEnabled();
    s->SpeedButton_Abbrechen->click();
  });
  s->SpeedButton_Abbrechen->click();
  closed = true;
  EXPECT_TRUE(timerRan) << "nothing of the window ran while the engine ended";
  EXPECT_TRUE(pageBusy) << "the page took input while the engine ended";
  EXPECT_TRUE(s->isEnabled());
  EXPECT_EQ(s->GetViewMode(), -1);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->ThreadOf(WorkerThreadKind::Xcom), nullptr);
  EXPECT_NE(d->ThreadOf(WorkerThreadKind::Status), nullptr);
  EXPECT_TRUE(d->SpeedButton_Start->isEnabled());
}

// A top-level window whose type check runs a hook once: looking up the
// window a confirmation came from is where the test steps in.
class SteppingInWindow : public QWidget {
 public:
  const QMetaObject* metaObject() const override {
    if (auto hook = std::exchange(onLookUp, nullptr)) hook();
    return QWidget::metaObject();
  }
  mutable std::function<void()> onLookUp;
};

// The printer page owns the engine and may stop and delete it on another
// thread (a printer search does). A confirmation on the service page under
// way meanwhile never reaches the deleted engine: the page keeps no pointer
// of its own (the sanitizers report the old one's use after free).
TEST_F(PrinterPart, AConfirmationNeverReachesAnEngineAnotherThreadHasDeleted) {
  startProgram();
  printerOnSim(0, "A");
  openPrinterPart();
  ASSERT_EQ(s->GetViewMode(), 1);
  ASSERT_TRUE(s->EngineRunning());
  SteppingInWindow window;
  window.setObjectName("FormStoppedMeanwhile");
  bool stopped = false;
  window.onLookUp = [&] {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      stopped = d->ControlThread(WorkerThreadKind::Xcom, 0) == 1;
      done = true;
    });
    apptest::pumpUntil([&] { return done.load(); }, 20000);
    worker.join();
  };
  EXPECT_FALSE(s->PostConfirmedJob(service::job::WriteSpeed, "FormStoppedMeanwhile"));
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(s->EngineRunning());
  EXPECT_EQ(s->PostedJob(), -1);
}

TEST_F(PrinterPart, TitleFallsBackToTheNameThenToTheTextAlone) {
  startProgram();
  printerOnSim(0, "  ", "127.0.0.1");
  openPrinterPart();
  EXPECT_EQ(mainWindow().Label_ObenElse()->text(), "Einstellen - 127.0.0.1");
  s->CloseService();
  {
    PrinterLockGuard lock(*d);
    d->Printers[0].Name = " ";
  }
  openPrinterPart();
  EXPECT_EQ(mainWindow().Label_ObenElse()->text(), "Einstellen");
}

TEST_F(PrinterPart, PagesPostTheirPollRequestsAndTheLastPageComesBack) {
  startProgram();
  printerOnSim(0, "A");
  openPrinterPart();
  struct Step {
    int page;
    int posted;
  };
  for (const Step& st : {Step{1, 20}, Step{2, 30}, Step{3, 35}, Step{0, 10}}) {
    s->NavButtons[st.page]->click();
    EXPECT_EQ(s->PostedJob(), st.posted) << st.page;
    EXPECT_EQ(s->ActivePage(), st.page);
    EXPECT_TRUE(s->SpeedButton_Abbrechen->isVisible());
  }
  s->NavButtons[2]->click();
  s->SpeedButton_Abbrechen->click();
  openPrinterPart();
  EXPECT_EQ(s->ActivePage(), 2);
  EXPECT_EQ(s->PostedJob(), 30);

  // Closing on the console page reopens on "Printer" (the console is for
  // the service mode).
  FormServiceModusRivezu50->ApplyAccessLevel(20);
  recorder.setAnswer(platform::MessageAnswer::Yes);
  s->NavButtons[TFrame_Service::PageCli]->click();
  EXPECT_EQ(s->PostedJob(), 1);
  s->SpeedButton_Abbrechen->click();
  openPrinterPart();
  EXPECT_EQ(s->ActivePage(), 0);
  EXPECT_EQ(s->PostedJob(), 10);
}

TEST_F(PrinterPart, ConsoleWarningRefusedLeavesNoPageAndThePollRequest) {
  startProgram();
  printerOnSim(0, "A");
  openPrinterPart();
  FormServiceModusRivezu50->ApplyAccessLevel(20);
  s->NavButtons[1]->click();
  recorder.clear();
  recorder.setAnswer(platform::MessageAnswer::No);
  s->NavButtons[TFrame_Service::PageCli]->click();
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::WarningQuestion);
  EXPECT_TRUE(recorder.boxes()[0].text.startsWith("The CLI may only be used"));
  EXPECT_EQ(s->ActivePage(), -1);
  EXPECT_EQ(s->PostedJob(), 20);
  EXPECT_FALSE(s->SpeedButton_Abbrechen->isVisible());
  EXPECT_FALSE(s->SpeedButton_RapportPrinter->isVisible());
}

TEST_F(PrinterPart, DateUpdateGuardGoesByTheStateCodeNotItsName) {
  startProgram();
  printerOnSim(4, "A");
  d->SetCurrentPrinter(4);
  // A language file that names every state alike changes nothing.
  for (int i = 0; i < 4; ++i) mainWindow().UiTexts()[i].clear();
  struct Case {
    int code;
    bool refused;
  };
  for (const Case c : {Case{70, false}, Case{20, true}, Case{0, false}}) {
    {
      PrinterLockGuard lock(*d);
      d->Printers[4].StateCode = c.code;
    }
    recorder.clear();
    EXPECT_EQ(s->RefusedWhileDateUpdate(), c.refused) << c.code;
    ASSERT_EQ(recorder.boxes().size(), c.refused ? 1u : 0u) << c.code;
    if (c.refused) EXPECT_TRUE(recorder.boxes()[0].text.startsWith("Der Printer ist mit dem 'Datum Update'"));
  }
}

TEST_F(PrinterPart, WithoutAPresentMarkedPrinterThePartDoesNotOpen) {
  startProgram();
  mainWindow().SpeedButton_DruckerClick(Form_Main);
  s->ShowPrinterPart();
  EXPECT_EQ(s->GetViewMode(), -1);
  EXPECT_EQ(d->ThreadOf(WorkerThreadKind::Xcom), nullptr);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
  EXPECT_TRUE(d->isVisible());
}

TEST_F(PrinterPart, AnEngineThatEndsByItselfClosesThePartWithABox) {
  startProgram();
  printerOnSim(0, "A");
  openPrinterPart();
  ASSERT_EQ(s->GetViewMode(), 1);
  // The printer leaves the table: the engine has nothing left to serve.
  d->ThreadOf(WorkerThreadKind::Xcom)->Terminate();
  EXPECT_TRUE(apptest::pumpUntil([&] { return s->GetViewMode() == -1; }, 10000));
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(recorder.boxes().empty());
}

}  // namespace
