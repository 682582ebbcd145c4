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
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form_FileDialog, nullptr);
}
