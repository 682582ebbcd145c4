/*
 * Runs the file dialog inside the program's real windows instead of a bare dialog. Each test
 * creates the windows under a data root of its own, replaces a hook of the main window with a
 * lambda that notes what it finds at that moment, acts, and then destroys the windows again.
 */
#include "app/main/MainServices.h"
#include "app/main/ProcessEntry.h"
#include "app/main/UnitMain.h"
#include "common/MainWindowAccess.h"
#include "app/reports/PrintTarget.h"
#include "common/TempDir.h"
#include "files/TForm_FileDialog.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

TEST(FileDialogInProgram, CtrlPInTheListPrintsWithThePrintScreenTagSet) {
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  CreateWindows();
  ASSERT_NE(Form_FileDialog, nullptr);
  EXPECT_EQ(Form_FileDialog->objectName(), QStringLiteral("Form_FileDialog"));
  // The print dialog notes the PrintScreen tag and cancels.
  int tagDuringPrint = -1;
  mainWindow().ReportClosePauseMs() = 0;
  // The tag is read in the middle of the print, since it is back at 0 afterwards even when the
  // print is cancelled; the empty pointer returned is the cancel.
  mainWindow().PrintDialog() = [&tagDuringPrint](int&) {
    tagDuringPrint = platform::tagOf(Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen")));
    return std::shared_ptr<reports::PrintTarget>();
  };
  EXPECT_TRUE(Form_FileDialog->lstvwVirtualListKeyDown(Qt::Key_P, Qt::ControlModifier));
  EXPECT_EQ(tagDuringPrint, 1);
  EXPECT_EQ(platform::tagOf(Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen"))), 0);
  // A cancelled print shows nothing.
  EXPECT_TRUE(recorder.boxes().empty());
  DestroyWindows();
  // No event loop runs here, so deferred deletions must be delivered by hand; only then is
  // Form_FileDialog expected to be null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form_FileDialog, nullptr);
}

// Windows ask through the environment; the main window prepares its dialog
// for the request, centred over itself, before its seam answers; a start
// place that cannot be opened never reaches the seam.
TEST(FileDialogInProgram, ARequestIsPreparedCentredOverTheMainWindowAndAnswered) {
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  CreateWindows();
  const QString folder = root.path() + QStringLiteral("/Daten");
  QDir().mkpath(folder);
  int asked = 0;
  QWidget* centre = nullptr;
  QString title;
  mainWindow().ShowFileDialog() = [&](const FileDialogRequest& r) {
    ++asked;
    centre = r.CentreOver;
    // Reading the title here shows that the dialog was prepared before the hook ran; the expected
    // "Öffnen - Daten" is the request's title and the name of its place.
    title = Form_FileDialog->windowTitle();
    return FileDialogResult::choice(folder + QStringLiteral("/a.gw5"), Form_FileDialog->GetRootFolder());
  };
  FileDialogRequest request;
  request.Title = QStringLiteral("Öffnen");
  request.Places = {{QStringLiteral("Daten"), folder}};
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  EXPECT_TRUE(chosen.chosen());
  EXPECT_EQ(chosen.Path, folder + QStringLiteral("/a.gw5"));
  EXPECT_EQ(chosen.Root, folder);
  EXPECT_EQ(centre, static_cast<QWidget*>(Form_Main));
  EXPECT_EQ(title, QStringLiteral("Öffnen - Daten"));

  // This folder was never created, so the count of calls must stay at 1.
  request.Places = {{QStringLiteral("Weg"), folder + QStringLiteral("/weg")}};
  EXPECT_TRUE(mainwindow::showFileDialog(request).startFailed());
  EXPECT_EQ(asked, 1);
  DestroyWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
