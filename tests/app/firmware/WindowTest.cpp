// The installer window: its control states, the progress display, project
// open and save as the user sees them, Help's copies, printing, and a whole
// installation through the window and its thread.
#include "app/widgets/MemoPrint.h"
#include <QPrinter>
#include "common/Pump.h"
#include "common/TempDir.h"
#include "firmware/FirmwareInstallation.h"
#include "PrinterSim.h"
#include "InstallerWindowParts.h"
#include "app/firmware/UnitFirmwareInstaller.h"
#include "firmware/FirmwareProject.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

#include <gtest/gtest.h>


namespace {

// The last eight characters are reserved for the checksum in hex, so size counts the whole image
// and must be at least 8.
QByteArray makeImage(int size, std::uint32_t crc) { return QByteArray(size - 8, 'i') + printersim::hex8(crc); }

using testsupport::pumpUntil;

using namespace installerwindow;

class InstallerWindow : public ::testing::Test {
 protected:
  // The data root and the recorder are members, so they are in place before the window is made,
  // and the window is gone before they are.
  void SetUp() override { parts = std::make_unique<WindowParts>(); }
  void TearDown() override { parts.reset(); }
  TFormFirmwareInstaller& w() { return *parts->window; }
  QString work() const { return root.path() + "/TMP/HEX/"; }
  // Packs two images and a summary into a project file directly under the data root, then empties
  // the work folder. Whatever a test later finds there has come from opening the project, not from
  // making it.
  QString makeProject(const QString& name, const QStringList& summary) {
    testsupport::writeFile(work() + "MAP.BIN", makeImage(kApplicationImageSize, 0x1234));
    testsupport::writeFile(work() + "HAP.BIN", makeImage(kApplicationImageSize, 0x5678));
    firmware::PutReadme(work(), summary);
    const QString file = root.path() + "/" + name;
    // A fatal assertion cannot be used in a function that returns a value, so a packing failure is
    // recorded and the path is returned all the same.
    EXPECT_EQ(firmware::PackProject(work(), root.path() + "/TMP/APFLZipUnzip/", file), 0);
    firmware::EmptyFolder(work());
    return file;
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  std::unique_ptr<WindowParts> parts;
};

TEST_F(InstallerWindow, ShowingPreparesTheWindowForItsModeAndLevel) {
  w().SetMode(1);
  EXPECT_EQ(w().ProjectFolder, root.path() + "/HEX/FL/");
  EXPECT_TRUE(QFileInfo(root.path() + "/HEX/AP").isDir());
  // The leftover is planted before FormShow(), which has to clear the work folder. Tests that need
  // files there while the window is shown must write them after that call.
  testsupport::writeFile(work() + "MAP.BIN", "left from an earlier project");
  w().FormShow();
  EXPECT_EQ(w().windowTitle(), QStringLiteral("FirmwareInstaller50 FL"));
  // Without a project, Help, Install and Save are off. Add counts as enabled here although level 0
  // hides it, because the enabled flag and visibility are separate.
  EXPECT_EQ(states(w()), QStringLiteral("1010011"));  // Open Help Print Install Save Add Content
  EXPECT_FALSE(QFileInfo::exists(work() + "MAP.BIN"));
  EXPECT_EQ(memoColour(w().Memo_Log), 0xC0C0C0u);
  // Level 0 offers Open, Help, Print and Install only.
  EXPECT_TRUE(w().SpeedButton_Add->isHidden());
  EXPECT_TRUE(w().SpeedButton_Speichern->isHidden());
  EXPECT_TRUE(w().CheckBox_ForceRedeRada50->isHidden());
  EXPECT_FALSE(w().PageControl_FirmwareInstaller50->isTabVisible(2));
  // Level 40 is applied to the same window, so controls hidden by the first showing have to come
  // back.
  w().ApplyAccessLevel(40);
  w().SetMode(0);
  w().FormShow();
  EXPECT_EQ(w().windowTitle(), QStringLiteral("FirmwareInstaller50 AP"));
  EXPECT_FALSE(w().SpeedButton_Add->isHidden());
  EXPECT_FALSE(w().CheckBox_ForceViveZuru50->isHidden());
  EXPECT_TRUE(w().PageControl_FirmwareInstaller50->isTabVisible(2));
}

TEST_F(InstallerWindow, ProgressDisplayClampsAndFollowsItsMode) {
  // A value of 120 against a maximum of 90 is shown as 90.
  w().ShowProgress(120, 90, QStringLiteral("Install..."));
  EXPECT_EQ(w().ProgressBar_Fortschritt->value(), 90);
  EXPECT_FALSE(w().Panel_Fortschritt->isHidden());
  EXPECT_EQ(w().Label_Fortschritt->text(), QStringLiteral("Install..."));
  // An empty text leaves the label as it was, so progress can move on without repeating the text.
  w().ShowProgress(5, 90, QString());
  EXPECT_EQ(w().Label_Fortschritt->text(), QStringLiteral("Install..."));

  // In mode 2 a tick shows the count and then raises it by one: 10 is displayed and 11 is kept.
  // Calling the handler by hand gives exactly one tick without waiting for the timer.
  w().StartProgress(90, QStringLiteral("count"), 2, 1000);
  w().ProgressCount = 10;
  w().Timer_ProgressTimer();
  EXPECT_EQ(w().ProgressBar_Fortschritt->value(), 10);
  EXPECT_EQ(w().ProgressCount, 11);
  // In mode 1 a tick only shows the count, so 400 stays 400 until something else changes it.
  w().StartProgress(1000, QStringLiteral("bytes"), 1, 250);
  w().ProgressCount = 400;
  w().Timer_ProgressTimer();
  EXPECT_EQ(w().ProgressBar_Fortschritt->value(), 400);
  EXPECT_EQ(w().ProgressCount, 400);
  w().StopProgress();
  // A tick arriving after the stop must not bring the panel back.
  w().Timer_ProgressTimer();
  EXPECT_TRUE(w().Panel_Fortschritt->isHidden());
  EXPECT_FALSE(w().Timer_Progress->isActive());
  EXPECT_EQ(w().Timer_Progress->interval(), 10);

  // A display left standing by a failed install goes with the next showing.
  w().ShowProgress(17, 90, QStringLiteral("Install..."));
  w().FormShow();
  EXPECT_TRUE(w().Panel_Fortschritt->isHidden());
}

TEST_F(InstallerWindow, OpenAndSaveAsTheUserSeesThem) {
  w().ApplyAccessLevel(40);
  const QString file = makeProject("first.s50", {"Version 1", "Zweite Zeile"});
  w().FormShow();
  ASSERT_EQ(w().OpenProject(file), 0);
  EXPECT_EQ(w().windowTitle(), QStringLiteral("FirmwareInstaller50 AP - Firmware Project 'first.s50'"));
  EXPECT_EQ(w().Memo_Info->toPlainText(), QStringLiteral("Version 1\nZweite Zeile"));
  EXPECT_EQ(w().Memo_InfoEditor->toPlainText(), QStringLiteral("Version 1\nZweite Zeile"));
  EXPECT_EQ(states(w()), QStringLiteral("1111111"));
  EXPECT_TRUE(w().Panel_Top->isEnabled());
  EXPECT_EQ(memoColour(w().Memo_Info), 0xFFFFFFu);
  // The images stay in the work folder, but the summary file is taken out once its text is in the
  // memos.
  EXPECT_TRUE(QFileInfo::exists(work() + "MAP.BIN"));
  EXPECT_FALSE(QFileInfo::exists(work() + "README.TXT"));

  // Edit the summary and save as a new project; reopen it.
  w().Memo_InfoEditor->setPlainText(QStringLiteral("Version 2"));
  const QString second = root.path() + "/second.s50";
  // Saving takes the summary from the editor memo, copies it into the display memo and turns to
  // the first page.
  ASSERT_EQ(w().SaveProject(second), 0);
  EXPECT_EQ(w().Memo_Info->toPlainText(), QStringLiteral("Version 2"));
  EXPECT_EQ(w().PageControl_FirmwareInstaller50->currentIndex(), 0);
  // Showing the window again empties the work folder, so the summary and the image checked next
  // can only come from the second file.
  w().FormShow();
  ASSERT_EQ(w().OpenProject(second), 0);
  EXPECT_EQ(w().Memo_Info->toPlainText(), QStringLiteral("Version 2"));
  EXPECT_EQ(testsupport::readFile(work() + "MAP.BIN"), makeImage(kApplicationImageSize, 0x1234));

  // A file that is no project: red memos, no project, the project commands off.
  testsupport::writeFile(root.path() + "/junk.s50", "LOCK_V0100 00000000 not really");
  // The file begins like a project but has no valid content. The failure must also clear the
  // title, memos and work folder left by the project opened before it, and unlike a fresh showing
  // it switches Print off.
  EXPECT_NE(w().OpenProject(root.path() + "/junk.s50"), 0);
  EXPECT_EQ(w().windowTitle(), QStringLiteral("FirmwareInstaller50 AP"));
  EXPECT_EQ(memoColour(w().Memo_Info), 0x0000FFu);
  EXPECT_EQ(memoColour(w().Memo_InfoEditor), 0x0000FFu);
  EXPECT_TRUE(w().Memo_Info->toPlainText().isEmpty());
  EXPECT_EQ(states(w()), QStringLiteral("1000011"));
  EXPECT_TRUE(QDir(work()).isEmpty());

  // A project without its summary is unpacked and then taken away again.
  testsupport::writeFile(work() + "MAP.BIN", makeImage(kApplicationImageSize, 0x1234));
  const QString bare = root.path() + "/bare.s50";
  // The work folder was empty before MAP.BIN was written, so this package holds an image and no
  // summary.
  ASSERT_EQ(firmware::PackProject(work(), root.path() + "/TMP/APFLZipUnzip/", bare), 0);
  // A good project is opened first, so that the failed open has loaded files and enabled buttons
  // to take back.
  ASSERT_EQ(w().OpenProject(file), 0);
  EXPECT_NE(w().OpenProject(bare), 0);
  EXPECT_TRUE(QDir(work()).isEmpty());
  EXPECT_EQ(states(w()), QStringLiteral("1000011"));
  EXPECT_EQ(memoColour(w().Memo_Log), 0x0000FFu);
  // Failed opens are shown by colours and return codes, without a message box.
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(InstallerWindow, ClosingIsRefusedWhileBusyAndEmptiesTheWorkFolderOtherwise) {
  w().FormShow();
  // Disabling the top panel stands for a running job: FormClose() then refuses with one error
  // beep. A close that succeeds leaves the panel disabled itself.
  w().Panel_Top->setEnabled(false);
  EXPECT_FALSE(w().FormClose());
  ASSERT_EQ(recorder.beeps().size(), 1u);
  EXPECT_EQ(recorder.beeps()[0], platform::BeepKind::Error);
  w().Panel_Top->setEnabled(true);
  testsupport::writeFile(work() + "MAP.BIN", "x");
  EXPECT_TRUE(w().FormClose());
  EXPECT_TRUE(QDir(work()).isEmpty());
  EXPECT_FALSE(w().Panel_Top->isEnabled());
}

TEST_F(InstallerWindow, PrintTakesTheShownMemoOrItsSelection) {
  QStringList printed;
  bool asked = false, presetSelection = false;
  // The two print hooks are shared by the whole program, and the replacements refer to local
  // variables, so the old ones must be put back before the test ends. Use only non-fatal checks in
  // between, because a fatal one would return before that.
  const memoprint::AskFn oldAsk = memoprint::AskPrinter();
  const memoprint::PrintFn oldPrint = memoprint::PrintJobs();
  // Stands in for the print dialog: it notes whether the selection was preset, sends the output to
  // a file, asks for two copies and confirms.
  memoprint::AskPrinter() = [&](QWidget*, QPrinter& printer, bool preset) {
    asked = true;
    presetSelection = preset;
    printer.setOutputFileName(root.path() + QStringLiteral("/print.pdf"));
    printer.setCopyCount(2);
    printer.setPrintRange(preset ? QPrinter::Selection : QPrinter::AllPages);
    return true;
  };
  // Into a file both copies are one job.
  memoprint::PrintJobs() = [&](const std::shared_ptr<QPrinter>&, const QString& title, const QString& text,
                               const std::vector<std::vector<int>>& jobs) {
    // Each job becomes one entry of title, text and page numbers. Two copies of a single page in
    // one job therefore read "1,1", while separate jobs would give two entries.
    for (const std::vector<int>& pages : jobs) {
      QStringList numbers;
      for (int p : pages) numbers << QString::number(p);
      printed << title + "|" + text + "|" + numbers.join(QLatin1Char(','));
    }
    return reports::RunResult::Printed;
  };
  // The page in front decides which memo is printed; page 1 holds the protocol.
  w().PageControl_FirmwareInstaller50->setCurrentIndex(1);
  w().Memo_Log->setPlainText(QStringLiteral("00:00  Start\n00:01  End"));
  w().SpeedButton_PrintScreenClick();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(presetSelection);
  EXPECT_EQ(printed, QStringList({"Protocol|00:00  Start\n00:01  End|1,1"}));
  printed.clear();
  QTextCursor c = w().Memo_Log->textCursor();
  // "00:00" and two spaces take positions 0 to 6, so 7 to 12 selects exactly "Start". With a
  // selection present, the dialog is preset to it, only that text is printed and the title says
  // so.
  c.setPosition(7);
  c.setPosition(12, QTextCursor::KeepAnchor);
  w().Memo_Log->setTextCursor(c);
  w().SpeedButton_PrintScreenClick();
  EXPECT_TRUE(presetSelection);
  EXPECT_EQ(printed, QStringList({"Protocol - Selection|Start|1,1"}));
  memoprint::AskPrinter() = oldAsk;
  memoprint::PrintJobs() = oldPrint;
}

// Help copies a document out of the project and opens only documents.
class InstallerHelp : public InstallerWindow {
 protected:
  // The base must run first, since w() needs the window it makes. The dialog then answers with
  // whatever chosen holds at the time of the call, and opening a document only records its path.
  void SetUp() override {
    InstallerWindow::SetUp();
    w().ShowFileDialog = [this](const FileDialogRequest&) { return FileDialogResult::choice(chosen); };
    w().OpenDocument = [this](const QString& path) {
      opened << path;
      return true;
    };
  }

  QString chosen;
  QStringList opened;
};

TEST_F(InstallerHelp, CopiesGetFreeNamesAndOnlyDocumentsOpen) {
  const QString help = root.path() + "/TMP/APFLHELP2/";
  testsupport::writeFile(work() + "manual.pdf", "%PDF");
  chosen = work() + "manual.pdf";
  w().SpeedButton_HilfeClick();
  ASSERT_EQ(opened, QStringList({help + "manual.pdf"}));
  // A copy that cannot be replaced (here: a folder of that name) makes the
  // next copy take "(1)", then "(2)".
  QFile::remove(help + "manual.pdf");
  QDir().mkpath(help + "manual.pdf");
  w().SpeedButton_HilfeClick();
  QDir().mkpath(help + "manual(1).pdf");
  w().SpeedButton_HilfeClick();
  // The first entry is the plain name from the first click, so the comparison starts at the
  // second. With "manual.pdf" blocked the copy becomes "manual(1).pdf", and with that blocked too,
  // "manual(2).pdf".
  EXPECT_EQ(opened.mid(1), QStringList({help + "manual(1).pdf", help + "manual(2).pdf"})) << opened.join(" ").toStdString();
  EXPECT_FALSE(QFileInfo(help + "manual(2).pdf").isExecutable());

  for (const char* name : {"setup.sh", "viewer.desktop", "tool.exe"}) {
    testsupport::writeFile(work() + name, "#!/bin/sh\necho hi\n");
    // The owner's execute bit is set as well, so these files are runnable by permission and not
    // just by name.
    QFile::setPermissions(work() + name, QFile::permissions(work() + name) | QFileDevice::ExeOwner);
    chosen = work() + name;
    w().SpeedButton_HilfeClick();
    EXPECT_FALSE(QFileInfo::exists(help + name)) << name;
  }
  // One plain and two numbered copies make three; none of the program files may have been opened.
  EXPECT_EQ(opened.size(), 3);
}

TEST_F(InstallerHelp, AddReplacesAFileOfTheSameNameAndEnablesSave) {
  w().FormShow();
  // Written after FormShow(), which would otherwise have removed it, so that Add really meets a
  // file of the same name.
  testsupport::writeFile(work() + "notes.txt", "old");
  testsupport::writeFile(root.path() + "/elsewhere/notes.txt", "new");
  chosen = root.path() + "/elsewhere/notes.txt";
  // isEnabledTo() reads the button's state relative to the top panel, so a disabled panel would
  // not be mistaken for a disabled button.
  EXPECT_FALSE(w().SpeedButton_Speichern->isEnabledTo(w().Panel_Top));
  w().SpeedButton_AddClick();
  EXPECT_EQ(testsupport::readFile(work() + "notes.txt"), QByteArray("new"));
  EXPECT_TRUE(w().SpeedButton_Speichern->isEnabledTo(w().Panel_Top));
}

}  // namespace
