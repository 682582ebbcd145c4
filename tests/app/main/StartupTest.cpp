#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"

#include "files/TForm_FileDialog.h"
#include "platform/DataRoot.h"
#include "platform/TextList.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <mutex>
#include <vector>

using namespace apptest;

namespace {

const QStringList kWindowOrder = {
    "Form_Main", "Form_Paint", "Form_Formular", "Form_ZipUnzip", "Form_FileDialog", "FormServiceEthernet",
    "FormServiceComPort", "Form_Barcode", "FormGruppeKonvertieren", "FormZaehlerSoll", "FormServiceDatum",
    "FormServiceEiererkennung", "FormServiceDruckkopf50", "FormServiceViveZuru50", "FormServiceKommunikation",
    "FormServiceRichtung", "Form_Browser", "Form_Update", "FormServiceGeraet", "FormServiceAufstarten",
    "FormServiceZuordnung", "FormServiceRedeRada50", "FormServiceGeschwindigkeit", "FormServiceEinlauf",
    "FormServiceInterface", "FormServiceDruckqualitaetHorizontal", "FormServiceDruckqualitaetInfo",
    "FormServicePosition", "FormServiceBedienteil", "FormServiceBedienung", "FormServiceDuesenwahl",
    "FormServiceProgramme", "FormServiceZeit", "FormServiceCounter", "Form_Editor", "FormFirmwareInstaller",
    "FormServicePP", "Form_AnsichtEinstellen", "Form_AssistentDruckersuchen", "Form_UploadDT", "AbortDialog",
    "FormRapport", "FormMessage", "Form_Sprachen", "FormServiceModusRivezu50", "FormInfo", "Form_Font"};

// Records which steps ran, and where; throws at a chosen step.
class RecordingStartup : public Thread_Startup {
 public:
  explicit RecordingStartup(int throwAt = 0) : throwAt_(throwAt) {}
  struct Run {
    int step;  // 0 for the final step
    bool onGuiThread;
  };
  std::vector<Run> runs() const {
    std::lock_guard<std::mutex> l(m_);
    return runs_;
  }
  void runStepForTest(int step) { Thread_Startup::RunStep(step); }

 protected:
  void RunStep(int step) override {
    {
      std::lock_guard<std::mutex> l(m_);
      runs_.push_back({step, platform::isGuiThread()});
    }
    if (step == throwAt_) throw std::runtime_error("step failed");
    Thread_Startup::RunStep(step);
  }
  void FinalStep() override {
    {
      std::lock_guard<std::mutex> l(m_);
      runs_.push_back({0, platform::isGuiThread()});
    }
    Thread_Startup::FinalStep();
  }

 private:
  int throwAt_;
  mutable std::mutex m_;
  std::vector<Run> runs_;
};

}  // namespace

using StartupTest = AppFixture;

TEST_F(StartupTest, FreshDataRootStartsTransparentThenShowsThePrinterPage) {
  // Leftovers of an earlier run in the group work folder.
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/TMP/WORK/Alt_1.w56", "x"));
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/TMP/WORK/Alt_2.w56", "y"));

  CreateWindows();
  ASSERT_NE(Form_Main, nullptr);
  mainWindow().FrameDrucker()->RunSearchWizard = nullptr;  // no printer answers here
  EXPECT_EQ(CreatedWindowNames(), kWindowOrder);
  EXPECT_TRUE(QDir(root.path() + "/TMP/WORK").entryList(QDir::Files).isEmpty());
  for (const char* folder : {"CONFIG", "SOUND", "TMP", "TEST/1", "SERVICE/1", "BMP/1", "LAYOUT/1", "GROUPS/Rivezu50",
                             "GROUPS/Vizoza50 2S2K", "BROWSER"})
    EXPECT_TRUE(QFileInfo(root.path() + "/" + folder).isDir()) << folder;
  EXPECT_EQ(mainWindow().PathTable().size(), 38);
  EXPECT_EQ(mainWindow().PathTable()[platform::PathIndex::PathConfig], root.path() + "/CONFIG/");
  EXPECT_EQ(mainWindow().UiTexts().size(), 45);
  EXPECT_EQ(Form_Main->windowTitle(), "Rivezu50 - Redad AG");
  const QColor face = platform::buttonFaceColour();
  EXPECT_EQ(mainWindow().FormColour(), QColor(std::max(0, face.red() - 27), std::max(0, face.green() - 27),
                                          std::max(0, face.blue() - 27)));
  EXPECT_EQ(Form_Main->windowOpacity(), 0.0);

  QPointer<Thread_Startup> startup = mainWindow().StartupThread();
  // Nothing happens before the window is shown.
  pumpUntil([] { return false; }, 60);
  EXPECT_EQ(Form_Main->windowOpacity(), 0.0);
  EXPECT_EQ(mainWindow().FrameDrucker()->SearchStarts, 0);

  Form_Main->show();
  ASSERT_TRUE(pumpUntil([&] { return startup.isNull() || startup->isFinished(); }));
  EXPECT_EQ(Form_Main->windowOpacity(), 1.0);
  EXPECT_FALSE(mainWindow().FrameDrucker()->isHidden());
  EXPECT_TRUE(mainWindow().FrameAuswahl()->isHidden());
  EXPECT_TRUE(mainWindow().FrameZaehler()->isHidden());
  EXPECT_TRUE(mainWindow().FrameService()->isHidden());
  EXPECT_EQ(mainWindow().FrameDrucker()->SearchStarts, 1);
  EXPECT_EQ(mainWindow().Label_Gruppenname()->text(), "Daten");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(StartupTest, StepsRunInOrderOnTheGuiThreadAndAFailedStepSkipsTheRest) {
  start();
  struct Case {
    int throwAt;
    std::vector<int> expected;
    double opacity;
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}, 1.0},
      {4, {1, 2, 3, 4, 0}, 0.0},
      {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.throwAt);
    Form_Main->setWindowOpacity(0.0);
    RecordingStartup t(c.throwAt);
    t.Resume(QThread::LowPriority);
    ASSERT_TRUE(pumpUntil([&] { return t.isFinished(); }));
    std::vector<int> steps;
    for (const auto& r : t.runs()) {
      steps.push_back(r.step);
      EXPECT_TRUE(r.onGuiThread) << r.step;
    }
    EXPECT_EQ(steps, c.expected);
    EXPECT_EQ(Form_Main->windowOpacity(), c.opacity);
    // The hourglass of step 1 is gone in every case.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(StartupTest, NewestRecentGroupDecidesTheGroupType) {
  start();
  const QStringList& table = mainWindow().PathTable();
  struct Case {
    QString file;  // empty: no recent entry
    bool create;
    int expected;
  };
  const Case cases[] = {
      {table[21] + "Paar.gw5", true, 30},          // second of the Vizoza50 folders
      {table[17] + "Eins.gw5", true, 0},
      {table[18] + "Devo.gw5", true, 50},
      {table[22] + "Satz.gw5", true, 40},
      {root.path() + "/Anderswo/X.gw5", true, 0},  // outside every group folder
      {table[20] + "Fehlt.gw5", false, 20},        // missing: the type stays
      {QString(), false, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    mainWindow().FrameAuswahl()->GroupType = 20;
    if (c.create) ASSERT_TRUE(testsupport::writeFile(c.file, "V06.00\r\n"));
    QStringList lines{c.file};
    while (lines.size() < 10) lines.append(QString());
    ASSERT_TRUE(platform::saveTextList(config("Rivezu50_4.ini"), lines));
    RecordingStartup t;
    t.runStepForTest(5);
    EXPECT_EQ(mainWindow().FrameAuswahl()->GroupType, c.expected);
  }
}

// Keys pressed the moment the window shows, long before the start-up has
// loaded anything or shown its saved page: they wait, then act in the order
// pressed, the page key first, and the shortcut behind it meets that page.
TEST_F(StartupTest, KeysPressedWhileTheStartupRunsActInOrderOnceTheWindowIsReady) {
  CreateWindows();
  ASSERT_NE(Form_Main, nullptr);
  mainWindow().FrameDrucker()->RunSearchWizard = nullptr;
  std::vector<bool> opened;  // one entry per open dialog: was the group page shown
  mainWindow().ShowFileDialog() = [&opened](const FileDialogRequest&) {
    opened.push_back(!mainWindow().FrameAuswahl()->isHidden());
    return FileDialogResult::cancelled();
  };
  Form_Main->show();
  QWindow* window = Form_Main->windowHandle();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Form_Main->windowOpacity(), 0.0);  // the start-up has not got far
  QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(mainWindow().FrameAuswahl()->isHidden());
  EXPECT_TRUE(opened.empty());

  ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }, 20000));
  EXPECT_EQ(opened, std::vector<bool>{true});
  waitForStartupSearch();
  pumpUntil([] { return false; }, 200);
  EXPECT_FALSE(mainWindow().FrameAuswahl()->isHidden());
  EXPECT_TRUE(mainWindow().FrameDrucker()->isHidden());
  EXPECT_EQ(opened.size(), 1u);

  // Only the start-up and its own search hold keys back: with the page
  // buttons locked later (the editor page, a printer action) a key acts at
  // once.
  mainWindow().SpeedButton_Gruppen()->setEnabled(false);
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(opened.size(), 2u);
  mainWindow().SpeedButton_Gruppen()->setEnabled(true);
}

// A page the operator clicks while the start-up runs stays: the start-up's
// saved page is where the program starts, not where it goes back to.
TEST_F(StartupTest, PageClickedWhileTheStartupRunsIsNotReplacedByTheSavedPage) {
  CreateWindows();
  ASSERT_NE(Form_Main, nullptr);
  mainWindow().FrameDrucker()->RunSearchWizard = nullptr;
  QStringList lines{"V02.00", "0", "10", "10", "800", "600", "0", "1", "0"};  // saved page: printers
  ASSERT_TRUE(platform::saveTextList(config("Rivezu50_0.ini"), lines));
  QPointer<Thread_Startup> startup = mainWindow().StartupThread();
  Form_Main->show();
  mainWindow().SpeedButton_Zaehler()->click();
  ASSERT_TRUE(pumpUntil([&] { return startup.isNull() || startup->isFinished(); }));
  waitForStartupSearch();
  EXPECT_FALSE(mainWindow().FrameZaehler()->isHidden());
  EXPECT_TRUE(mainWindow().FrameDrucker()->isHidden());

  // Once the start-up is over its next run shows the saved page again.
  startup = nullptr;
  mainWindow().RunStartupAgain();
  startup = mainWindow().StartupThread();
  ASSERT_TRUE(pumpUntil([&] { return startup.isNull() || startup->isFinished(); }));
  waitForStartupSearch();
  EXPECT_FALSE(mainWindow().FrameDrucker()->isHidden());
  EXPECT_TRUE(mainWindow().FrameZaehler()->isHidden());
}
