/*
 * Exercises export and import of a print text group through the menu actions, with the file dialog
 * answered automatically. A test starts the application, prepares a group, queues the answer with
 * answerDialog and triggers the action; the exchange then carries on while pumpUntil processes
 * events until groupexchange::Running turns false. Results are read from the files on disk, the
 * main window's labels and the recorded beeps. Only one exchange can run at a time, so each has to
 * end before the next begins.
 */
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/group/UnitFrameDrucktext.h"
#include "files/GroupExchange.h"
#include "files/TForm_FileDialog.h"
#include "platform/TextList.h"

#include <QLineEdit>
#include <QToolButton>
#include <QTimer>

namespace {

using apptest::pumpUntil;

class ExchangeCommandsTest : public apptest::AppFixture {
 protected:
  // Only removes the pause; each test calls start itself. PauseMs is shared by the whole process,
  // which is why TearDown puts 500 back.
  void SetUp() override { groupexchange::PauseMs = 0; }
  void TearDown() override {
    // An exchange still running must finish before the base class takes the application down,
    // since it works with the application's objects.
    pumpUntil([] { return !groupexchange::Running(); });
    groupexchange::PauseMs = 500;
    AppFixture::TearDown();
  }
  // Answers the next file dialog: records what it was set up with, then
  // chooses name in folder (OK) or cancels when folder is empty.
  void answerDialog(const QString& folder, const QString& name) {
    // Must be queued before the action is triggered: the zero timer fires once events are
    // processed, which happens while the dialog is open. Folder and name are captured by value
    // because answerDialog has returned by then.
    QTimer::singleShot(0, [this, folder, name] {
      TForm_FileDialog* d = Form_FileDialog;
      // Recorded before anything is answered, as the file name field is overwritten further down.
      seenTitle = d->DialogTitle;
      seenName = d->Edit_FileName->text();
      seenMode = d->Mode;
      seenExtension = d->DefaultExtension;
      if (folder.isEmpty()) {
        d->SpeedButton_AbbrechenClick();
        return;
      }
      d->ShowFolder(folder);
      d->Edit_FileName->setText(name);
      d->SpeedButton_OKClick();
    });
  }
  // A saved group "G" of one print text in a folder of its own, as if loaded.
  QString fakeLoadedGroup() {
    const QString folder = root.path() + QStringLiteral("/mine/");
    QDir().mkpath(folder);
    QStringList lines{QStringLiteral("V03.00"), QStringLiteral("0"), QStringLiteral("G"), QStringLiteral("1"),
                      QStringLiteral("G_1.w56"), QStringLiteral("x")};
    platform::saveTextList(folder + QStringLiteral("G.gw5"), lines);
    testsupport::writeFile(folder + QStringLiteral("G_1.w56"), "not a print text");
    // Nothing is loaded into the panel; only the path and the label are set by hand. The label's
    // tool tip carries the full path and is what the tests read to see which group is open.
    mainWindow().FrameAuswahl()->SetGroupPath(folder + QStringLiteral("G.gw5"));
    mainWindow().Label_Gruppenname()->setText(QStringLiteral("G.gw5"));
    mainWindow().Label_Gruppenname()->setToolTip(folder + QStringLiteral("G.gw5"));
    return folder;
  }

  QString seenTitle, seenName, seenExtension;
  // Neither 0 (import) nor 1 (export), so a dialog that was never answered is noticed.
  int seenMode = -1;
};

TEST_F(ExchangeCommandsTest, ExportProposesTheGroupNameAndWritesTheArchive) {
  start();
  const QString folder = fakeLoadedGroup();
  // The name is given without an extension; the archive still ends up as G.zgw5, completed with
  // the dialog's default extension.
  answerDialog(folder, QStringLiteral("G"));
  Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeExportierenNach"))->trigger();
  EXPECT_EQ(seenTitle, QStringLiteral("Exportieren Daten"));
  EXPECT_EQ(QFileInfo(seenName).completeBaseName(), QStringLiteral("G"));
  EXPECT_EQ(seenMode, 1);
  EXPECT_EQ(seenExtension, QStringLiteral(".zgw5"));
  ASSERT_TRUE(pumpUntil([] { return !groupexchange::Running(); }, 10000));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("G.zgw5")));
  EXPECT_EQ(recorder.beeps().back(), platform::BeepKind::Information);
}

TEST_F(ExchangeCommandsTest, ImportCancelledKeepsTheGroupConfirmedClosesIt) {
  start();
  const QString folder = fakeLoadedGroup();
  answerDialog(QString(), QString());
  Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeImportieren"))->trigger();
  EXPECT_EQ(seenTitle, QStringLiteral("Importieren Daten"));
  EXPECT_EQ(seenMode, 0);
  EXPECT_TRUE(seenName.isEmpty());
  EXPECT_FALSE(groupexchange::Running());
  EXPECT_EQ(mainWindow().Label_Gruppenname()->toolTip(), folder + QStringLiteral("G.gw5"));

  // An archive whose group does not load: the group ends closed, with the error beep.
  testsupport::writeFile(folder + QStringLiteral("X.gw5"), "V06.00\r\n");
  // The archive itself is valid and packed with the password the import expects, so unpacking
  // succeeds and X.gw5 reaches the IMPORT folder. Loading then fails, because the group file holds
  // nothing but a version line.
  ASSERT_EQ(Form_ZipUnzip->Zip(folder + QStringLiteral("X.gw5"), folder + QStringLiteral("X.zgw5"), QString(),
                               TForm_ZipUnzip::ArchivePassword(), 0),
            0);
  answerDialog(folder, QStringLiteral("X.zgw5"));
  // Drops earlier beeps so that the last one recorded belongs to this import.
  recorder.clear();
  Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeImportieren"))->trigger();
  // Checked before waiting: the open group is closed as soon as the import is confirmed, not when
  // it ends.
  EXPECT_TRUE(mainWindow().Label_Gruppenname()->toolTip().isEmpty());
  ASSERT_TRUE(pumpUntil([] { return !groupexchange::Running(); }, 10000));
  EXPECT_TRUE(QFile::exists(mainWindow().PathTable().value(15) + QStringLiteral("IMPORT/X.gw5")));
  EXPECT_FALSE(mainWindow().SpeedButton_DrucktextgruppeSpeichern()->isVisible());
  ASSERT_FALSE(recorder.beeps().empty());
  EXPECT_EQ(recorder.beeps().back(), platform::BeepKind::Error);
}

// A real group of the group panel travels through an archive and comes back
// as the same group, unsaved and without a group file of its own.
TEST_F(ExchangeCommandsTest, ExportedGroupImportsWithTypeTextsAndProtection) {
  start();
  TFrame_Auswahl& g = *mainWindow().FrameAuswahl();
  const QString folder = root.path() + QStringLiteral("/mine/");
  QDir().mkpath(folder);
  g.SetView(-1, 20, -1, -1);
  ASSERT_EQ(g.AppendEmptyPrintTexts(2), 0);
  for (int i = 0; i < 2; ++i) {
    g.SelectPrintText(i);
    TFrame_Drucktext t;
    // Distinct lengths, 700 and 701, show after the import that the contents survived and the
    // order was kept. The text is written over the panel's own working file, and ReloadCurrent
    // makes the panel take it over.
    t.PrintLength = 700 + i;
    ASSERT_EQ(t.SaveToFile(g.GetCurrentPrintTextPath()), 0);
    ASSERT_EQ(g.ReloadCurrent(g.GetCurrentPrintTextPath()), 0);
  }
  // The password is what makes the group protected; after the import this shows as Locked being 1.
  g.GroupPassword = QStringLiteral("geheim");
  ASSERT_EQ(g.SaveGroup(folder + QStringLiteral("RT.gw5"), 0, 0), 0);
  ASSERT_EQ(mainWindow().Label_Gruppenname()->toolTip(), folder + QStringLiteral("RT.gw5"));

  answerDialog(folder, QStringLiteral("RT"));
  Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeExportierenNach"))->trigger();
  ASSERT_TRUE(pumpUntil([] { return !groupexchange::Running(); }, 10000));
  ASSERT_TRUE(QFile::exists(folder + QStringLiteral("RT.zgw5")));

  answerDialog(folder, QStringLiteral("RT.zgw5"));
  recorder.clear();
  // Disabled beforehand, so finding it enabled afterwards proves that the import did it.
  Form_Main->findChild<QAction*>(QStringLiteral("BearbeitenHinzufgenDrucktext"))->setEnabled(false);
  Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeImportieren"))->trigger();
  ASSERT_TRUE(pumpUntil([] { return !groupexchange::Running(); }, 10000));
  EXPECT_EQ(g.GetGroupType(), 20);
  ASSERT_EQ(g.CountUsedSlots(), 2);
  EXPECT_EQ(g.Thumbnails[g.FindSlotOfIndex(1)]->PrintLength, 701);
  EXPECT_EQ(g.Locked, 1);
  EXPECT_TRUE(Form_Main->findChild<QAction*>(QStringLiteral("BearbeitenHinzufgenDrucktext"))->isEnabled());
  // The imported group has no path of its own and the save button is shown, so it counts as
  // unsaved, although the label's tool tip names the unpacked file in the IMPORT folder.
  EXPECT_TRUE(g.GetGroupPath().isEmpty());
  EXPECT_FALSE(mainWindow().SpeedButton_DrucktextgruppeSpeichern()->isHidden());
  EXPECT_EQ(mainWindow().Label_Gruppenname()->toolTip(), mainWindow().PathTable().value(15) + QStringLiteral("IMPORT/RT.gw5"));
  ASSERT_FALSE(recorder.beeps().empty());
  EXPECT_EQ(recorder.beeps().back(), platform::BeepKind::Information);
  EXPECT_TRUE(recorder.boxes().empty());
}

// Occupies the exchange by hand, without any work behind it. Both actions must then refuse with
// one error beep each and open no dialog, so no answer is queued.
TEST_F(ExchangeCommandsTest, SecondExchangeWhileOneRunsIsRefused) {
  start();
  ASSERT_TRUE(groupexchange::TryBegin());
  Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeExportierenNach"))->trigger();
  Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeImportieren"))->trigger();
  EXPECT_FALSE(Form_FileDialog->isVisible());
  EXPECT_EQ(recorder.beeps(),
            (std::vector<platform::BeepKind>{platform::BeepKind::Error, platform::BeepKind::Error}));
  // Releases the exchange taken above, since TearDown waits for Running to become false.
  groupexchange::End();
}

}  // namespace
