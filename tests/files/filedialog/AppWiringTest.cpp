#include "app/main/ProcessEntry.h"
#include "app/main/UnitMain.h"
#include "app/reports/PrintTarget.h"
#include "common/TempDir.h"
#include "files/TForm_FileDialog.h"
#include "platform/MessageService.h"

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
  Form_Main->ReportClosePauseMs = 0;
  Form_Main->PrintDialog = [&tagDuringPrint](int&) {
    tagDuringPrint = TForm_Main::Tag(Form_Main->Item(QStringLiteral("PrintScreen")));
    return std::shared_ptr<reports::PrintTarget>();
  };
  EXPECT_TRUE(Form_FileDialog->lstvwVirtualListKeyDown(Qt::Key_P, Qt::ControlModifier));
  EXPECT_EQ(tagDuringPrint, 1);
  EXPECT_EQ(TForm_Main::Tag(Form_Main->Item(QStringLiteral("PrintScreen"))), 0);
  // A cancelled print shows nothing.
  EXPECT_TRUE(recorder.boxes().empty());
  DestroyWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form_FileDialog, nullptr);
}
