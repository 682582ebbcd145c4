// A whole installation through the window: the button starts the thread,
// which drives the protocol, the progress display and the final colour.
#include "firmware/InstallFixture.h"
#include "common/Pump.h"
#include "InstallerWindowParts.h"
#include "app/firmware/UnitFirmwareInstaller.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/ThreadShutdown.h"
#include "platform/WindowHelpers.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

using namespace fwtest;

namespace {

using testsupport::pumpUntil;

using namespace installerwindow;

// Joins the installation fixture with a real window, so a test can start from the button and then
// check both the display and the simulated units.
class WindowInstall : public InstallFixture {
 protected:
  void SetUp() override {
    // The window is made after the base fixture is ready, and TearDown() destroys it before the
    // base is taken down. Resetting parts also puts the step pause back to 500.
    InstallFixture::SetUp();
    parts = std::make_unique<WindowParts>();
  }
  void TearDown() override {
    parts.reset();
    InstallFixture::TearDown();
  }
  platform::ScopedMessageRecorder recorder;
  std::unique_ptr<WindowParts> parts;
};

TEST_F(WindowInstall, InstallButtonRunsTheThreadToTheEnd) {
  TFormFirmwareInstaller& w = *parts->window;
  w.FormShow();
  putImages(FirmwareKind::Application, 0xAAAA0001, 0xBBBB0002);
  addHeads(1);
  w.SpeedButton_DownloadoldClick();
  // The click handler returns while the installation is still running, so the busy state can be
  // checked before events are pumped.
  EXPECT_TRUE(w.Busy());
  EXPECT_FALSE(w.PageControl_FirmwareInstaller50->isEnabled());
  EXPECT_FALSE(w.FormClose());  // refused while it runs
  ASSERT_TRUE(pumpUntil([&] { return !w.Busy(); }, 60000));
  EXPECT_TRUE(w.Memo_Log->toPlainText().contains(
      QStringLiteral("Firmware (Application) was successfully installed on Printer :-)")))
      << w.Memo_Log->toPlainText().toStdString();
  // The colour is read in blue-green-red order: 0x008000 is green, and 0x0000FF in the failure
  // test is red.
  EXPECT_EQ(memoColour(w.Memo_Log), 0x008000u);
  EXPECT_EQ(w.PageControl_FirmwareInstaller50->currentIndex(), 1);
  EXPECT_EQ(states(w), QStringLiteral("1111111"));
  EXPECT_FALSE(w.Timer_Progress->isActive());
  EXPECT_EQ(fw.get().units[0].apCrc, 0xAAAA0001u);
  EXPECT_EQ(fw.get().units[1].apCrc, 0xBBBB0002u);
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(WindowInstall, FailedInstallationLeavesTheProtocolRed) {
  TFormFirmwareInstaller& w = *parts->window;
  // Mode 1 needs loader images, but only application images are put in place, so the run ends with
  // -5001 and unit 0 stays in mode 0.
  w.SetMode(1);
  w.FormShow();
  putImages(FirmwareKind::Application, 1, 2);  // no loader images: wrong project
  w.SpeedButton_DownloadoldClick();
  ASSERT_TRUE(pumpUntil([&] { return !w.Busy(); }, 60000));
  EXPECT_TRUE(w.Memo_Log->toPlainText().contains(QStringLiteral("Abort Error (-5001)")));
  EXPECT_EQ(memoColour(w.Memo_Log), 0x0000FFu);
  EXPECT_EQ(fw.get().units[0].mode, 0u);
}

}  // namespace

namespace {

TEST_F(WindowInstall, ProgramEndStopsARunningInstallationWithoutFurtherCommands) {
  TFormFirmwareInstaller& w = *parts->window;
  // A pause of 60000 ms holds the thread in the head search. Stopping it within 5000 ms therefore
  // shows that the pause is interrupted and not waited out.
  FirmwareTiming().headSearchPauseMs = 60000;
  w.FormShow();
  putImages(FirmwareKind::Application, 1, 2);
  addHeads(1);
  w.SpeedButton_DownloadoldClick();
  // Waiting for this protocol line makes sure the thread has reached the search before it is
  // stopped.
  ASSERT_TRUE(pumpUntil([&] { return w.Memo_Log->toPlainText().contains("Search RedeRada50..."); }, 10000));
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(platform::StopRegisteredThreads(5000), 0);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(indexOf("STATUS 1"), -1);
  EXPECT_EQ(indexOf("MAINUNIT.FL.CMD 0", true), -1);
  // Objects handed to deleteLater() are freed here, while the window and the fixture still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
