#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "common/UnreadableFiles.h"

#include "app/service/PcThreads.h"
#include "app/service/UnitFrameService.h"
#include "files/TForm_FileDialog.h"
#include "platform/DataRoot.h"
#include "platform/TextList.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <map>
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

// ------------------------------------------------- the lists read at start

namespace {

// Every list as a user left it, in the form the program writes it back.
std::map<QString, QByteArray> usersLists(const QString& group) {
  QStringList single, multi, targets, counters{"V03.00"}, recent{group};
  QStringList window{"V02.00", "0", "10", "10", "700", "500", "0", "1", "0", "1", "800", "600"};
  for (int i = 0; i < 30; ++i) {
    single << (i == 3 ? "1" : "0");
    multi << (i % 4 == 0 ? "1" : "0");
    targets << (i == 6 ? group : QString());
    counters << (i == 5 ? "2" : "0");
  }
  for (int c = 1; c <= 5; ++c) counters << (c == 2 ? "1" : "0");
  for (int c = 1; c <= 5; ++c) counters << QString::number(100 * c);
  while (recent.size() < 10) recent << QString();
  while (window.size() < 26) window << (window.size() == 21 ? "1" : "0");
  auto bytes = [](const QStringList& l) { return platform::encodeWindows1252(l.join("\r\n") + "\r\n"); };
  return {{"Rivezu50_0.ini", bytes(window)},  {"Rivezu50_1.ini", bytes(single)},
          {"Rivezu50_2.ini", bytes(multi)},   {"Rivezu50_3.ini", bytes(targets)},
          {"Rivezu50_4.ini", bytes(recent)},  {"Rivezu50_5.ini", bytes(counters)}};
}

class StartupListsTest : public StartupTest {
 protected:
  // Every list as the user left it, naming a group file that is there;
  // empty when they could not be written.
  std::map<QString, QByteArray> placeUsersLists() {
    const QString group = root.path() + "/GROUPS/Rivezu50/Eier.gw5";
    if (!testsupport::writeFile(group, "V06.00\r\n")) return {};
    const auto lists = usersLists(group);
    for (const auto& [name, bytes] : lists)
      if (!testsupport::writeFile(config(name), bytes)) return {};
    return lists;
  }
};

}  // namespace

// A close before the start-up has read a list, or after the list was
// replaced on the disk (a restore of the settings starts the start-up
// again), leaves it as it is; a list read is written back as it was read.
TEST_F(StartupListsTest, ACloseSavesNoListNotReadSinceItLastChanged) {
  const auto lists = placeUsersLists();
  ASSERT_FALSE(lists.empty());
  CreateWindows();
  ASSERT_NE(Form_Main, nullptr);
  mainWindow().FrameDrucker()->RunSearchWizard = nullptr;
  // The window is not shown: the start-up runs only the steps run here.
  RecordingStartup steps;
  for (int step : {0, 4, 5, 6}) {
    SCOPED_TRACE(step);
    if (step) steps.runStepForTest(step);
    EXPECT_TRUE(mainWindow().FormClose());
    for (const auto& [name, bytes] : lists) EXPECT_EQ(testsupport::readFile(config(name)), bytes) << name.toStdString();
  }

  // Replaced underneath (as a restore does), then the start-up once more,
  // closed before it has read them again.
  const QString other = root.path() + "/GROUPS/Rivezu50/Huhn.gw5";
  ASSERT_TRUE(testsupport::writeFile(other, "V06.00\r\n"));
  const auto restored = usersLists(other);
  for (const auto& [name, bytes] : restored) {
    ASSERT_TRUE(testsupport::writeFile(config(name) + ".neu", bytes));
    ASSERT_TRUE(QFile::remove(config(name)));
    ASSERT_TRUE(QFile::rename(config(name) + ".neu", config(name)));
  }
  EXPECT_TRUE(mainWindow().FormClose());
  QPointer<Thread_Startup> first = mainWindow().StartupThread();
  first->Terminate();
  ASSERT_TRUE(pumpUntil([&] { return first.isNull() || first->isFinished(); }));
  mainWindow().RunStartupAgain();
  EXPECT_TRUE(mainWindow().FormClose());
  for (const auto& [name, bytes] : restored)
    EXPECT_EQ(testsupport::readFile(config(name)), bytes) << name.toStdString();
  EXPECT_TRUE(recorder.boxes().empty());
}

// A list the start cannot read is never written over; one that does not fit
// is kept under another name before its defaults are written; the start
// names both, once.
TEST_F(StartupListsTest, AListTheStartCannotUseIsKeptAndNamedOnce) {
  const auto lists = placeUsersLists();
  ASSERT_FALSE(lists.empty());
  // The group targets cannot be read (no plain file); the counters are of
  // another version; the recent groups have a line too many.
  ASSERT_TRUE(testsupport::placeFifo(config("Rivezu50_3.ini"), {}, 0));
  const QByteArray oldCounters = QByteArray(lists.at("Rivezu50_5.ini")).replace("V03.00", "V02.00");
  ASSERT_TRUE(testsupport::writeFile(config("Rivezu50_5.ini"), oldCounters));
  const QByteArray longRecent = lists.at("Rivezu50_4.ini") + "\r\n";
  ASSERT_TRUE(testsupport::writeFile(config("Rivezu50_4.ini"), longRecent));
  start();
  pumpUntil([&] { return !recorder.boxes().empty(); }, 2000);
  const auto boxes = recorder.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, platform::MessageKind::Error);
  for (const char* named : {"Rivezu50_3.ini", "Rivezu50_4.ini.unbrauchbar", "Rivezu50_5.ini.unbrauchbar"})
    EXPECT_TRUE(boxes[0].text.contains(named)) << named << "\n" << boxes[0].text.toStdString();
  EXPECT_FALSE(boxes[0].text.contains("Rivezu50_1.ini"));
  EXPECT_EQ(testsupport::readFile(config("Rivezu50_4.ini.unbrauchbar")), longRecent);
  EXPECT_EQ(testsupport::readFile(config("Rivezu50_5.ini.unbrauchbar")), oldCounters);

  EXPECT_TRUE(mainWindow().FormClose());
  EXPECT_FALSE(QFileInfo(config("Rivezu50_3.ini")).isFile());
  EXPECT_EQ(testsupport::readFile(config("Rivezu50_4.ini.unbrauchbar")), longRecent);
  EXPECT_EQ(testsupport::readFile(config("Rivezu50_5.ini.unbrauchbar")), oldCounters);
  QStringList counters;
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_5.ini"), counters));
  EXPECT_EQ(counters.size(), 41);
  EXPECT_EQ(counters.value(0), "V03.00");
  EXPECT_EQ(testsupport::readFile(config("Rivezu50_1.ini")), lists.at("Rivezu50_1.ini"));
  EXPECT_EQ(recorder.boxes().size(), 1u);
}

// A restore that replaces the settings files may be swapping them while the
// window closes: the close leaves them to it. A restore of anything else
// leaves the lists to the close.
TEST_F(StartupListsTest, ACloseWhileARestoreReplacesTheSettingsLeavesTheListsToIt) {
  const auto lists = placeUsersLists();
  ASSERT_FALSE(lists.empty());
  start();
  TFrame_Service* page = mainWindow().FrameService();
  Thread_Herstellen restore(*page);
  page->PcRestoreThread = &restore;
  page->OnRestoreStarted();
  mainWindow().FrameZaehler()->CounterTarget[0] = 9;
  for (bool settings : {true, false}) {
    SCOPED_TRACE(settings);
    restore.RestoreSettings = settings;
    EXPECT_TRUE(mainWindow().FormClose());
    QStringList counters;
    ASSERT_TRUE(platform::loadTextList(config("Rivezu50_5.ini"), counters));
    EXPECT_EQ(counters.value(36), settings ? "100" : "9");
    if (settings)
      for (const auto& [name, bytes] : lists)
        EXPECT_EQ(testsupport::readFile(config(name)), bytes) << name.toStdString();
  }
  page->OnRestoreFinished();
  page->PcRestoreThread = nullptr;
}
