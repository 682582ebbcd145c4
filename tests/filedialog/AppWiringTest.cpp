/*
 * Creates the program's windows and sends Ctrl+P to the file dialog's list, to show that the
 * dialog reaches the main window's print command. The recorder stands in for the message box and
 * reads the tag while the print is still running, since it is back at 0 afterwards.
 */
#include "app/main/ProcessEntry.h"
#include "app/main/StandIns.h"
#include "app/main/UnitMain.h"
#include "common/TempDir.h"
#include "files/TForm_FileDialog.h"
#include "platform/MessageService.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Notes the PrintScreen tag at the moment the print shows its box.
class TagRecorder : public platform::ScopedMessageRecorder {
 public:
  platform::MessageAnswer show(platform::MessageKind kind, const QString& text, const QString& caption) override {
    tagDuringPrint = TForm_Main::Tag(Form_Main->Item(QStringLiteral("PrintScreen")));
    return MessageRecorder::show(kind, text, caption);
  }
  // Neither tag value, so a print that shows no box fails the test.
  int tagDuringPrint = -1;
};

}  // namespace

TEST(FileDialogInProgram, CtrlPInTheListPrintsWithThePrintScreenTagSet) {
  testsupport::ScopedDataRoot root;
  TagRecorder recorder;
  CreateWindows();
  ASSERT_NE(Form_FileDialog, nullptr);
  EXPECT_EQ(Form_FileDialog->objectName(), QStringLiteral("Form_FileDialog"));
  EXPECT_TRUE(Form_FileDialog->lstvwVirtualListKeyDown(Qt::Key_P, Qt::ControlModifier));
  EXPECT_EQ(recorder.tagDuringPrint, 1);
  EXPECT_EQ(TForm_Main::Tag(Form_Main->Item(QStringLiteral("PrintScreen"))), 0);
  EXPECT_EQ(recorder.boxes().size(), 1u);
  DestroyWindows();
  // Objects given to deleteLater die only when this event is delivered, and no event loop runs
  // here to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form_FileDialog, nullptr);
}
