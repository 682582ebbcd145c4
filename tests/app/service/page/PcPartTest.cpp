// The PC part of the service page: software and tools pages, and the backup
// and restore pages with their threads, in the running program.
#include <QCheckBox>
#include "common/MainWindowAccess.h"
#include <QDirIterator>
#include <QLabel>
#include <QMenu>

#include "ServicePageFixture.h"
#include "app/service/PcBackup.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "common/FileMode.h"
#include "common/FileSizeLimit.h"
#include "common/UnreadableFiles.h"
#include "app/service/PcThreads.h"
#include "platform/TextList.h"
#include "platform/ThreadShutdown.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

using namespace servicepagetest;

namespace {

// The site's settings outlive the windows: a test that loads its own puts
// the defaults back.
struct SettingsResetAfter {
  // Runs on each way out of the test body, also when a failed ASSERT returns early. Declared as
  // the first local it is destroyed last, so nothing in the test still uses the loaded settings
  // when they go.
  ~SettingsResetAfter() { platform::Settings::instance().reset(); }
};

// The windows, the recorder and the temporary root come from the fixture. The helpers add a common
// way into the PC part and two snapshots, of files and of message texts, that tests compare before
// and after an action.
class PcPart : public ServicePageFixture {
 protected:
  // The ASSERT leaves only this helper, not the test that called it: after a wrong view mode the
  // test is marked as failed but still runs on.
  void openPc() {
    startProgram();
    mainWindow().SpeedButton_ServiceClick(Form_Main);
    ASSERT_EQ(s->GetViewMode(), 0);
  }
  // Maps each file's path below rel to its bytes, hidden files included. Comparing two such maps
  // finds added, removed and changed files at once. Empty folders leave no entry, and a folder
  // that does not exist gives an empty map.
  std::map<QString, QByteArray> tree(const QString& rel) const {
    std::map<QString, QByteArray> t;
    const QString folder = root.path() + "/" + rel;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      t[QDir(folder).relativeFilePath(p)] = testsupport::readFile(p);
    }
    return t;
  }
  // Keeps the order in which the boxes appeared. Comparing the whole list with one text therefore
  // also proves that no other box was shown.
  QStringList boxTexts() const {
    QStringList out;
    for (const auto& b : recorder.boxes()) out << b.text;
    return out;
  }
};

// The restore button follows the part check boxes: it is enabled while a part is marked. Daten
// starts marked, so the button is usable at once, goes off when that only mark is cleared, and
// comes back with Layout.
TEST_F(PcPart, OpensOnTheSoftwarePageWithDatenMarkedForRestore) {
  openPc();
  EXPECT_EQ(s->ActivePage(), TFrame_Service::PagePc);
  EXPECT_EQ(mainWindow().Label_ObenElse()->text(), "PC");
  EXPECT_FALSE(s->SpeedButton_Abbrechen->isVisible());
  EXPECT_EQ(s->Label_VersionRivezu50->text(), "Rivezu50 V02.00-96");
  EXPECT_TRUE(s->CheckBox_HerstellenDaten->isChecked());
  s->NavButtons[TFrame_Service::PageRestore]->click();
  EXPECT_TRUE(s->SpeedButton_Herstellen->isVisible());
  EXPECT_TRUE(s->SpeedButton_Herstellen->isEnabled());
  s->CheckBox_HerstellenDaten->click();
  EXPECT_FALSE(s->SpeedButton_Herstellen->isEnabled());
  // The tool button belonging to a check box toggles it as well, and the restore button has to
  // notice the change on this path too.
  s->findChild<QToolButton*>("SpeedButton_HerstellenLayout")->click();
  EXPECT_TRUE(s->CheckBox_HerstellenLayout->isChecked());
  EXPECT_TRUE(s->SpeedButton_Herstellen->isEnabled());
  // Each of the two run buttons is visible on its own page only, so changing to the backup page
  // swaps them.
  s->NavButtons[TFrame_Service::PageBackup]->click();
  EXPECT_TRUE(s->SpeedButton_Sichern->isVisible());
  EXPECT_FALSE(s->SpeedButton_Herstellen->isVisible());
}

// A running heartbeat counts as a printer action. The service button is pressed again after the
// heartbeat stops, and only then is the connection button expected to be enabled.
TEST_F(PcPart, ConnectionButtonIsOffWhileAPrinterActionRuns) {
  startProgram();
  d->StartHeartbeat();
  mainWindow().SpeedButton_ServiceClick(Form_Main);
  EXPECT_FALSE(s->SpeedButton_Kommunikation->isEnabled());
  d->StopHeartbeat();
  mainWindow().SpeedButton_ServiceClick(Form_Main);
  EXPECT_TRUE(s->SpeedButton_Kommunikation->isEnabled());
}

TEST_F(PcPart, ConnectionDialogOkSetsTheSummaryAndWritesTheFileCancelChangesNothing) {
  openPc();
  const QString ini = config("Rivezu50.ini");
  // With the file gone beforehand, its mere existence afterwards tells whether the click wrote it.
  QFile::remove(ini);
  FormServiceComPort->ComEnabled = 1;
  // The dialog's results are 2 for cancel and 1 for OK. The stub captures this variable by
  // reference, so changing it further down changes the next reply without a new stub.
  int answer = 2;
  mainWindow().ShowModal() = [&](QWidget*) { return answer; };
  s->SpeedButton_KommunikationClick(s);
  EXPECT_FALSE(QFile::exists(ini));
  // With ComEnabled at 0 the summary shrinks to a bare dash, which the label must show after OK.
  FormServiceComPort->ComEnabled = 0;
  answer = 1;
  s->SpeedButton_KommunikationClick(s);
  EXPECT_EQ(s->Label_Kommunikation->text(), "-");
  EXPECT_TRUE(QFile::exists(ini));
}

TEST_F(PcPart, LanguageResultsShowTheirBoxes) {
  openPc();
  struct Case {
    int result, entries, unknown;
    platform::MessageKind kind;
    QString text, caption;
  };
  const QString no = "Sprache wurde nicht geladen.\n\n";
  // The caption carries the counts only when there were unknown entries: 120 entries with 3
  // unknown give [120-3=117], while 0 unknown leaves the plain title. The code -7 stands for any
  // result without a text of its own.
  const std::vector<Case> cases = {
      {1, 120, 0, platform::MessageKind::Information, "Sprache wurde erfolgreich geladen.", "Rivezu50 - Redad AG"},
      {1, 120, 3, platform::MessageKind::Information, "Sprache wurde erfolgreich geladen.",
       "Rivezu50 - Redad AG [120-3=117]"},
      {-1, 0, 0, platform::MessageKind::Error, no + "File kann nicht geöffnet werden.", "Rivezu50 - Redad AG"},
      {-2, 0, 0, platform::MessageKind::Error, no + "File ist nicht kompatibel mit Rivezu50.", "Rivezu50 - Redad AG"},
      {-3, 0, 0, platform::MessageKind::Error, no + "File ist fehlerhaft.", "Rivezu50 - Redad AG"},
      {-7, 0, 0, platform::MessageKind::Error, no + "Fehler nicht bekannt.", "Rivezu50 - Redad AG"},
  };
  for (const Case& c : cases) {
    recorder.clear();
    s->ReportLanguageResult(c.result, c.entries, c.unknown, "/x/Deutsch.lng");
    ASSERT_EQ(recorder.boxes().size(), 1u) << c.result;
    EXPECT_EQ(recorder.boxes()[0].kind, c.kind) << c.result;
    EXPECT_EQ(recorder.boxes()[0].text, c.text) << c.result;
    EXPECT_EQ(recorder.boxes()[0].caption, c.caption) << c.result;
  }
  // These two results are silent: neither a success nor an error box may appear.
  for (int silent : {0, 2}) {
    recorder.clear();
    s->ReportLanguageResult(silent, 0, 0, QString());
    EXPECT_TRUE(recorder.boxes().empty()) << silent;
  }
  // Success writes the settings file and sets the hint; a failure neither.
  QFile::remove(config("Rivezu50.ini"));
  // A marker text that no load would produce, so an untouched hint can be told from one that was
  // set again.
  s->Label_Sprache->setToolTip("vorher");
  s->ReportLanguageResult(-3, 0, 0, "/x/kaputt.lng");
  EXPECT_FALSE(QFile::exists(config("Rivezu50.ini")));
  EXPECT_EQ(s->Label_Sprache->toolTip(), "vorher");
  s->ReportLanguageResult(1, 5, 0, "/x/Deutsch.lng");
  EXPECT_TRUE(QFile::exists(config("Rivezu50.ini")));
  EXPECT_EQ(s->Label_Sprache->toolTip(), "/x/Deutsch.lng");
}

// A language loaded while its choice cannot be written into the settings
// file (a full disk; here a file-size limit) is in use, but the box says that
// the next start takes the former one; the file stays as it was.
TEST_F(PcPart, ALanguageWhoseChoiceCannotBeKeptSaysSo) {
  openPc();
  // Puts a complete file on disk first. Its bytes are the reference for the comparison at the end.
  ASSERT_EQ(s->SaveSettingsFile(), 0);
  const QByteArray before = testsupport::readFile(config("Rivezu50.ini"));
  // The loader itself does not run in this test, so the path it would have left behind is set by
  // hand before the result is reported.
  Form_Sprachen->PfadFileName = "/x/English.lng";
  recorder.clear();
  {
    // With a limit of 0 no byte can be written to a regular file. The limit is held only for this
    // block, so the checks after it run under normal conditions.
    testsupport::ScopedFileSizeLimit full(0);
    ASSERT_TRUE(full.active());
    s->ReportLanguageResult(1, 120, 3, "/x/English.lng");
  }
  ASSERT_EQ(recorder.boxes().size(), 1u);
  // A warning, not an error: the language is in use, and only keeping the choice failed. The text
  // therefore opens with the usual success line.
  EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Warning);
  EXPECT_TRUE(recorder.boxes()[0].text.startsWith("Sprache wurde erfolgreich geladen.\n\n"));
  EXPECT_TRUE(recorder.boxes()[0].text.contains("nicht gespeichert"));
  // 27 is EFBIG on Linux, the error for a write beyond the file-size limit.
  EXPECT_TRUE(recorder.boxes()[0].text.contains(
      "Die Daten können nicht gespeichert werden (Fehler 27):\n" + config("Rivezu50.ini")));
  EXPECT_TRUE(recorder.boxes()[0].text.contains("\"" + config("Rivezu50.ini") + "\" kann nicht geschrieben werden: "))
      << recorder.boxes()[0].text.toStdString();
  EXPECT_EQ(recorder.boxes()[0].caption, "Rivezu50 - Redad AG [120-3=117]");
  // Byte equality shows that the failed save did not cut the old file short, as opening it for
  // writing with truncation would have done.
  EXPECT_EQ(testsupport::readFile(config("Rivezu50.ini")), before);
}

// A connection that cannot be written (a full disk; here a file-size
// limit): a box says why, and the page and the dialog go back to the
// connection the file holds, which the next start takes.
TEST_F(PcPart, AConnectionThatCannotBeKeptSaysWhyAndShowsTheStoredOne) {
  openPc();
  // A known connection is stored first: ComEnabled on, Lan1 off. Setting the fields does not touch
  // the label, so the summary is put there by hand.
  FormServiceComPort->ComEnabled = 1;
  FormServiceComPort->Lan1.Active = 0;
  ASSERT_EQ(s->SaveSettingsFile(), 0);
  s->Label_Kommunikation->setText(ConnectionSummaryText(*FormServiceComPort));
  const QString stored = s->Label_Kommunikation->text();
  const QByteArray before = testsupport::readFile(config("Rivezu50.ini"));
  // The dialog's OK with the network printers switched on.
  mainWindow().ShowModal() = [&](QWidget*) {
    // Stands in for the user: it edits the dialog's fields and then returns 1 for OK. The stub
    // stays installed, so the second click further down enters the same values again.
    FormServiceComPort->ComEnabled = 0;
    FormServiceComPort->Lan1.Active = 1;
    FormServiceComPort->Lan1.Names[0] = "drucker-neu";
    return 1;
  };
  recorder.clear();
  {
    testsupport::ScopedFileSizeLimit full(0);
    ASSERT_TRUE(full.active());
    s->SpeedButton_KommunikationClick(s);
  }
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
  EXPECT_TRUE(recorder.boxes()[0].text.startsWith(
      "Die Daten können nicht gespeichert werden (Fehler 27):\n" + config("Rivezu50.ini")))
      << recorder.boxes()[0].text.toStdString();
  EXPECT_TRUE(recorder.beeps().empty());
  EXPECT_EQ(s->Label_Kommunikation->text(), stored);
  // All three fields the stub changed must be back, the printer name included. A rollback of the
  // label alone would leave the dialog showing a connection that is not stored.
  EXPECT_EQ(FormServiceComPort->ComEnabled, 1);
  EXPECT_EQ(FormServiceComPort->Lan1.Active, 0);
  EXPECT_EQ(FormServiceComPort->Lan1.Names[0], "");
  EXPECT_EQ(testsupport::readFile(config("Rivezu50.ini")), before);

  // With room again the same OK is kept and shown.
  recorder.clear();
  // Shows that the earlier failure blocks nothing: the same input is now accepted without a box,
  // and label, fields and file all move to the new connection.
  s->SpeedButton_KommunikationClick(s);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_EQ(s->Label_Kommunikation->text(), ConnectionSummaryText(*FormServiceComPort));
  EXPECT_NE(s->Label_Kommunikation->text(), stored);
  EXPECT_EQ(FormServiceComPort->Lan1.Names[0], "drucker-neu");
  EXPECT_NE(testsupport::readFile(config("Rivezu50.ini")), before);
}

TEST_F(PcPart, ManagingFoldersNeedsTheAdministratorMode) {
  openPc();
  int dialogs = 0;
  mainWindow().ShowFileDialog() = [&](const FileDialogRequest&) {
    ++dialogs;
    // Cancelling ends the click right after the dialog was asked for, so counting the calls is
    // enough and no folder is touched.
    return FileDialogResult::cancelled();
  };
  // The border lies at 10, which is itself enough: 0 and 5 give one refusal box for each of the
  // two buttons and no dialog, 10 and 40 give two dialogs and no box.
  for (int level : {0, 5, 10, 40}) {
    FormServiceModusRivezu50->ApplyAccessLevel(level);
    recorder.clear();
    const int before = dialogs;
    s->SpeedButton_VerwaltenDatenClick(s);
    s->SpeedButton_VerwaltenGrafikenClick(s);
    if (level < 10) {
      EXPECT_EQ(dialogs, before) << level;
      ASSERT_EQ(recorder.boxes().size(), 2u) << level;
      EXPECT_TRUE(recorder.boxes()[0].text.contains("Administrator")) << level;
    } else {
      EXPECT_EQ(dialogs, before + 2) << level;
      EXPECT_TRUE(recorder.boxes().empty()) << level;
    }
  }
}

TEST_F(PcPart, LastBackupAndRecentListFilesFollowTheirRules) {
  openPc();
  struct InfoCase {
    QStringList lines;
    QString shown;
  };
  // The date is shown only for a file with the V03.00 head and all three lines. An older head or a
  // line too few counts as no backup at all, instead of showing part of the data.
  const std::vector<InfoCase> info = {
      {{"V03.00", "05.12.2026", "14:30"}, "Letzte Sicherung abgeschlossen am 05.12.2026 (14:30)."},
      {{"V02.00", "05.12.2026", "14:30"}, "Es wurde noch nie eine Sicherung durchgeführt."},
      {{"V03.00", "05.12.2026"}, "Es wurde noch nie eine Sicherung durchgeführt."},
  };
  for (const InfoCase& c : info) {
    ASSERT_TRUE(platform::saveTextList(config("Rivezu50_20.ini"), c.lines));
    s->LoadLastBackupInfo();
    EXPECT_EQ(s->Label_SichernInfo->text(), c.shown);
  }

  const QString a = root.path() + "/a.bak50", b = root.path() + "/b.bak50";
  ASSERT_TRUE(testsupport::writeFile(a, "a"));
  ASSERT_TRUE(testsupport::writeFile(b, "b"));
  // Nine or eleven lines: the file is ignored whole.
  for (int n : {9, 11}) {
    QStringList lines;
    for (int i = 0; i < n; ++i) lines << a;
    ASSERT_TRUE(platform::saveTextList(config("Rivezu50_21.ini"), lines));
    s->LoadRecentBackupFiles();
    EXPECT_EQ(s->CountRecentBackupFiles(), 0) << n;
    EXPECT_EQ(s->BackupTarget(), "") << n;
  }
  // Ten lines are accepted, but the first entry is empty. Backup target and restore source follow
  // that first entry, so both stay empty although b stands further down.
  QStringList ten = {"", "x1", "x2", "x3", b, "x5", "x6", "x7", "x8", "x9"};
  ASSERT_TRUE(platform::saveTextList(config("Rivezu50_21.ini"), ten));
  s->LoadRecentBackupFiles();
  EXPECT_EQ(s->BackupTarget(), "");
  EXPECT_EQ(s->RestoreSource(), "");
  // A path whose file does not exist is not taken into the list, so the front entry stays empty.
  s->AddRecentBackupFile(root.path() + "/fehlt.bak50");
  EXPECT_EQ(s->RecentBackupFiles[0], "");
  // b already stands at index 4. That place is blanked, the rest moves down by one and b goes to
  // the front: the blank lands at index 5 and x9 drops off the end. Gaps are kept, not closed, so
  // the list has ten entries throughout.
  s->AddRecentBackupFile(b);
  const std::array<QString, 10> want = {b, "", "x1", "x2", "x3", "", "x5", "x6", "x7", "x8"};
  EXPECT_EQ(s->RecentBackupFiles, want);
  s->SaveRecentBackupFiles();
  EXPECT_EQ(s->BackupTarget(), b);
  EXPECT_EQ(s->RestoreSource(), b);
  QStringList lines;
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_21.ini"), lines));
  EXPECT_EQ(lines, QStringList(want.begin(), want.end()));

  // "Liste löschen" from the restore page empties both pages and reopens the menu.
  std::vector<QMenu*> opened;
  // Replaces the real popup, so the menu is only noted and no window opens during the test.
  s->PopupAt = [&](QMenu* m, const QPoint&) { opened.push_back(m); };
  s->findChild<QAction*>("HerstellenLoeschen")->trigger();
  EXPECT_EQ(s->CountRecentBackupFiles(), 0);
  EXPECT_EQ(s->BackupTarget(), "");
  EXPECT_EQ(s->RestoreSource(), "");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_FALSE(s->findChild<QAction*>("HerstellenLoeschen")->isEnabled());
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_21.ini"), lines));
  // An emptied list is still saved as ten lines. A file of another length would be ignored as a
  // whole at the next load.
  EXPECT_EQ(lines, QStringList(10, QString()));
}

TEST_F(PcPart, BackupThenRestoreThroughThePageRoundTripsSettingsAndGroups) {
  openPc();
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/GROUPS/Rivezu50/Eier.gw5", "V06.00\r\nGruppe"));
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/LAYOUT/Halle.ly5", "layout"));
  // Writes the settings file before the backup, so that the backup holds a known version to
  // compare with after the restore.
  ASSERT_EQ(s->SaveSettingsFile(), 0);
  const auto groups = tree("GROUPS");
  const QByteArray settings = testsupport::readFile(config("Rivezu50.ini"));
  const QString target = root.path() + "/Sicherungen/eier.bak50";

  // The target's folder is missing: refused.
  s->SetBackupTarget(target);
  s->SpeedButton_SichernClick(s);
  // The whole list is compared: the refusal is the only box, and the question whether to start is
  // not asked.
  EXPECT_EQ(boxTexts(), QStringList{"Ziel nicht vorhanden. \n\n"});
  QDir().mkpath(root.path() + "/Sicherungen");
  recorder.clear();
  recorder.setAnswer(platform::MessageAnswer::Yes);
  s->SpeedButton_SichernClick(s);
  EXPECT_TRUE(s->BackupRunning());
  // A second press while it runs starts nothing.
  Thread_Sichern* first = s->PcBackupThread;
  s->SpeedButton_SichernClick(s);
  EXPECT_EQ(s->PcBackupThread, first);
  // Waits by handling events instead of blocking, so the main thread stays responsive to the
  // worker until it has finished.
  ASSERT_TRUE(apptest::pumpUntil([&] { return first->isFinished(); }, 30000));
  EXPECT_EQ(first->Result, 1);
  EXPECT_FALSE(s->BackupRunning());
  EXPECT_TRUE(boxTexts().contains("Sicherung wurde erfolgreich durchgeführt."));
  // A successful backup moves its target to the front of the recent files, which also makes it the
  // source offered on the restore page.
  EXPECT_EQ(s->RecentBackupFiles[0], target);
  EXPECT_EQ(s->RestoreSource(), target);
  QStringList last;
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_20.ini"), last));
  EXPECT_EQ(last.value(0), "V03.00");

  // Live data changes; the restore in administrator mode brings it back.
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/GROUPS/Rivezu50/Eier.gw5", "kaputt"));
  // This file is not in the backup. As the trees must be equal at the end, the restore has to
  // remove it and not merely write the saved files back.
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/GROUPS/Neu.gw5", "neu"));
  FormServiceComPort->Lan1.Names[0] = "anders";
  ASSERT_EQ(s->SaveSettingsFile(), 0);
  // Makes sure the settings really differ now; otherwise the comparison after the restore would
  // pass without anything having been restored.
  ASSERT_NE(testsupport::readFile(config("Rivezu50.ini")), settings);
  s->CheckBox_HerstellenEinstellungen->setChecked(true);
  recorder.clear();
  // Below the administrator level the click ends with one refusal box, before a run is begun.
  s->SpeedButton_HerstellenClick(s);
  EXPECT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes()[0].text.contains("Administrator"));
  FormServiceModusRivezu50->ApplyAccessLevel(10);
  recorder.clear();
  s->SpeedButton_HerstellenClick(s);
  Thread_Herstellen* restore = s->PcRestoreThread;
  ASSERT_NE(restore, nullptr);
  ASSERT_TRUE(apptest::pumpUntil([&] { return restore->isFinished(); }, 30000));
  EXPECT_EQ(restore->Result, 1);
  EXPECT_TRUE(boxTexts().contains("Herstellen wurde erfolgreich durchgeführt."));
  EXPECT_EQ(tree("GROUPS"), groups);
  EXPECT_EQ(testsupport::readFile(config("Rivezu50.ini")), settings);
  // The start-up runs again and takes the restored settings over.
  QPointer<Thread_Startup> startup = mainWindow().StartupThread();
  ASSERT_TRUE(apptest::pumpUntil([&] { return startup.isNull() || startup->isFinished(); }, 20000));
  waitForStartupSearch();
  // The file alone would not prove this: the name "anders" was still in memory, and only the
  // start-up reading the restored file clears it.
  EXPECT_EQ(FormServiceComPort->Lan1.Names[0], "");
}

// The program's end during a backup or a restore: the run stops within the
// end's bound, says nothing, and leaves the older backup, the live data and
// no file of its own behind.
TEST_F(PcPart, TheEndStopsABackupOrARestoreInProgressWithNothingLeftBehind) {
  openPc();
  FormServiceModusRivezu50->ApplyAccessLevel(10);
  // Enough data that neither run is over before the end asks it to stop.
  QRandomGenerator random(43);
  for (int i = 0; i < 60; ++i) {
    QByteArray bytes(512 * 1024, Qt::Uninitialized);
    // fillRange counts 32-bit values, not bytes: 524288 bytes are 131072 values.
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    ASSERT_TRUE(testsupport::writeFile(root.path() + QString("/GROUPS/Rivezu50/G%1.gw5").arg(i), bytes));
  }
  QDir().mkpath(root.path() + "/Sicherungen");
  const QString target = root.path() + "/Sicherungen/eier.bak50";
  // Made directly, without page or thread. It is both the older backup that the stopped backup run
  // must not harm and the source for the restore run.
  ASSERT_EQ(pcbackup::CreateBackup(root.path(), root.path() + "/TMP", target), 0);
  const QByteArray older = testsupport::readFile(target);
  // Makes the live data differ from the backup, so a restore that had already replaced this file
  // would show up in the tree comparison.
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/GROUPS/Rivezu50/G0.gw5", "seit der Sicherung geändert"));
  const auto groups = tree("GROUPS");
  // Lists one level only, but with folders and hidden entries, so leftover temporary files or
  // folders are seen. Sorting is needed because QDirIterator promises no order.
  auto names = [this](const QString& rel) {
    QStringList out;
    QDirIterator it(root.path() + "/" + rel, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
  };
  // Taken after all preparations: the TMP folder may already hold something from making the
  // backup, and only what the stopped runs add counts.
  const QStringList rootNames = names(""), tmpNames = names("TMP"), targetNames = names("Sicherungen");
  s->SetBackupTarget(target);
  s->SetRestoreSource(target);
  recorder.setAnswer(platform::MessageAnswer::Yes);

  // Both runs go through the same checks. The backup goes first and writes to the file the restore
  // then reads, so the restore also depends on the older backup having survived.
  const struct {
    const char* run;
    std::function<platform::WorkerThread*()> start;
  } runs[] = {
      {"backup", [&]() -> platform::WorkerThread* {
         s->SpeedButton_SichernClick(s);
         return s->PcBackupThread;
       }},
      {"restore", [&]() -> platform::WorkerThread* {
         s->SpeedButton_HerstellenClick(s);
         return s->PcRestoreThread;
       }},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.run);
    recorder.clear();
    platform::WorkerThread* t = r.start();
    ASSERT_NE(t, nullptr);
    // The question before the run; nothing is said after it.
    ASSERT_EQ(recorder.boxes().size(), 1u);
    recorder.clear();
    // The stop must hit a run that is under way. The large data keeps it from finishing between
    // this point and the stop.
    ASSERT_TRUE(apptest::pumpUntil([&] { return s->BackupRunning() || s->RestoreRunning(); }, 5000));
    QElapsedTimer clock;
    clock.start();
    // Stops the registered threads as the program's end does, with a bound of 3000 ms. The clock
    // checks separately that the call itself keeps to that bound.
    EXPECT_EQ(platform::StopRegisteredThreads(3000), 0);
    EXPECT_TRUE(t->isFinished());
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(s->BackupRunning());
    EXPECT_FALSE(s->RestoreRunning());
    EXPECT_EQ(boxTexts().join("|").toStdString(), "");
    // Old backup and live groups are compared by content, the three folders by names. Together
    // these catch a half-written target, a half-done restore and forgotten temporary files.
    EXPECT_EQ(testsupport::readFile(target), older);
    EXPECT_EQ(tree("GROUPS"), groups);
    EXPECT_EQ(names(""), rootNames);
    EXPECT_EQ(names("TMP"), tmpNames);
    EXPECT_EQ(names("Sicherungen"), targetNames);
  }
}

// The site's settings file holds the archive key. While it is there but
// cannot be read, the start says so once, and neither a backup (it would be
// packed with the default key) nor a restore (the site's backups cannot be
// unpacked with it) is begun; both go again once the file can be read.
TEST_F(PcPart, BackupAndRestoreWaitForASettingsFileThatCannotBeRead) {
  // Needed because this test loads an archive key that later tests must not find in the shared
  // settings.
  const SettingsResetAfter reset;
  const QString site = config("Settings.ini");
  // A FIFO: a reader that opened it would wait for a writer.
  ASSERT_TRUE(testsupport::placeFifo(site, QByteArray(), 0));
  openPc();
  int told = 0;
  // Counts the boxes of the start that name the file: one is wanted, neither silence nor a
  // repeated message.
  for (const auto& b : startBoxes) told += b.text.contains(QDir::toNativeSeparators(site)) ? 1 : 0;
  EXPECT_EQ(told, 1);
  // Target folder and source file both exist and the administrator level is set, so none of the
  // other refusals can be mistaken for the one tested here.
  ASSERT_TRUE(QDir().mkpath(root.path() + "/Sicherungen"));
  s->SetBackupTarget(root.path() + "/Sicherungen/eier.bak50");
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/alt.bak50", "LOCK_V0100 00000000"));
  s->SetRestoreSource(root.path() + "/alt.bak50");
  FormServiceModusRivezu50->ApplyAccessLevel(10);
  // With No as the answer the second half can stop at the question: reaching it proves that the
  // block is gone, and no run has to be waited for.
  recorder.setAnswer(platform::MessageAnswer::No);
  const auto press = [this](bool restore) {
    recorder.clear();
    if (restore)
      s->SpeedButton_HerstellenClick(s);
    else
      s->SpeedButton_SichernClick(s);
  };
  for (bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "restore" : "backup");
    press(restore);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(recorder.boxes()[0].text.contains(QDir::toNativeSeparators(site)));
    // Both pointers are still null, so no worker was created, not even one that gave up at once.
    EXPECT_EQ(s->PcBackupThread, nullptr);
    EXPECT_EQ(s->PcRestoreThread, nullptr);
  }
  // Readable again: the key is taken, and both ask whether to start.
  QFile::remove(site);
  ASSERT_TRUE(testsupport::writeFile(site, "ArchivePassword=standort\r\n"));
  // The program is not started again in between, so pressing the button must be enough for the
  // file to be read anew.
  for (bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "restore" : "backup");
    press(restore);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Question);
  }
  EXPECT_EQ(platform::Settings::instance().archivePassword(), "standort");
}

// However the site's settings file came to be readable by others, the start
// leaves it readable by its owner only.
TEST_F(PcPart, TheStartLeavesTheSettingsFileTheOwnersOnly) {
  const SettingsResetAfter reset;
  const QString site = config("Settings.ini");
  ASSERT_TRUE(testsupport::writeFile(site, "FtpPassword=geheim\r\n"));
  // Set explicitly, so the starting mode does not depend on the umask of the machine running the
  // tests.
  ASSERT_TRUE(testsupport::setFileMode(site, 0644));
  openPc();
  EXPECT_EQ(testsupport::fileMode(site), 0600);
  // Narrowing the mode must not cost the contents: the value is still read, and the start shows no
  // box about the file.
  EXPECT_EQ(platform::Settings::instance().value(platform::SettingKey::FtpPassword), "geheim");
  for (const auto& b : startBoxes) EXPECT_FALSE(b.text.contains("Settings.ini")) << b.text.toStdString();
}

TEST_F(PcPart, ADamagedBackupIsRefusedWithNothingChanged) {
  openPc();
  FormServiceModusRivezu50->ApplyAccessLevel(10);
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/GROUPS/Rivezu50/Eier.gw5", "lebt"));
  const auto before = tree("GROUPS");
  const QString source = root.path() + "/kaputt.bak50";
  // The file opens with the text head LOCK_V0100 but has only three bytes after it, so it exists
  // and passes the check for a missing source. The damage is found by the restore thread.
  ASSERT_TRUE(testsupport::writeFile(source, "LOCK_V0100 00000000\x01\x02\x03"));
  s->SetRestoreSource(source);
  // Kept for comparison: a successful restore starts a new start-up thread, so an unchanged
  // pointer shows that none followed the failure.
  Thread_Startup* const oldStartup = mainWindow().StartupThread();
  s->CheckBox_HerstellenEinstellungen->setChecked(true);
  recorder.setAnswer(platform::MessageAnswer::Yes);
  s->SpeedButton_HerstellenClick(s);
  Thread_Herstellen* restore = s->PcRestoreThread;
  ASSERT_NE(restore, nullptr);
  ASSERT_TRUE(apptest::pumpUntil([&] { return restore->isFinished(); }, 30000));
  // 0 is the failure result, against 1 in the round trip above.
  EXPECT_EQ(restore->Result, 0);
  // The box names the reason below its usual line.
  EXPECT_TRUE(boxTexts().contains("Herstellen wurde nicht erfolgreich durchgeführt.\n\n"
                                  "Die Quelle ist keine PC-Sicherung oder ist beschädigt."))
      << boxTexts().join("|").toStdString();
  EXPECT_EQ(tree("GROUPS"), before);
  // No start-up run after a failure; the idle printer threads are back.
  EXPECT_EQ(mainWindow().StartupThread(), oldStartup);
  // The printer threads must exist again after a failed restore as well; otherwise the printers
  // would stay unattended until the next start.
  EXPECT_NE(d->ThreadOf(WorkerThreadKind::Address), nullptr);
  // A missing source is refused before anything runs.
  s->SetRestoreSource(root.path() + "/fehlt.bak50");
  recorder.clear();
  s->SpeedButton_HerstellenClick(s);
  // One box and nothing else: the source is checked before the question, although Yes is still set
  // as the answer.
  EXPECT_EQ(boxTexts(), QStringList{"Quelle nicht vorhanden. \n\n"});
}

}  // namespace
