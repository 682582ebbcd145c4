// The configuration editor in the running program: it transfers over the
// printer page's link, with the printer that page is connected to, and its
// way back connects that printer again when the line is lost.
#include <QPlainTextEdit>

#include "ServicePageFixture.h"

using namespace servicepagetest;

namespace {

class EditorInProgram : public ServicePageFixture {
 protected:
  void SetUp() override {
    EditorTransferThread::StepPauseMs = 1;
    startProgram();
    ASSERT_NE(Form_Editor, nullptr);
    printerOnSim(3, QStringLiteral("Halle"));
    ASSERT_EQ(d->ConnectPrinter(3), 1);
  }
  void TearDown() override {
    if (d) d->DisconnectPrinter();
    EditorTransferThread::StepPauseMs = keptPause_;
    ServicePageFixture::TearDown();
  }
  int fetch() {
    Form_Editor->CurrentFile = QStringLiteral("KONFIG");
    Form_Editor->FormShow();
    EXPECT_TRUE(apptest::pumpUntil([] { return Form_Editor->LastResult != 1 && !Form_Editor->Busy(); }, 15000));
    return Form_Editor->LastResult;
  }
  const int keptPause_ = EditorTransferThread::StepPauseMs;
};

TEST_F(EditorInProgram, FetchesFromThePrinterThePrinterPageIsConnectedTo) {
  sim.setFile("SYSTEM\\KONFIG.SYS", "A=1\r\nB=2\r\n");
  EXPECT_EQ(fetch(), 0);
  EXPECT_EQ(Form_Editor->Memo_Editor->toPlainText(), QStringLiteral("A=1\nB=2"));
  EXPECT_EQ(state.get().state, 60);
}

TEST_F(EditorInProgram, AFetchCutByThePrinterGivesItBackOverANewConnectionOfThePage) {
  sim.setFile("SYSTEM\\KONFIG.SYS", QByteArray(4000, 'A'));
  sim.addFault({"UPLOADB.DATA", printersim::FaultAction::Cut, 1, 1, {}, 100});
  sim.clearLog();
  EXPECT_EQ(fetch(), -51);
  const QByteArray word = platform::Settings::instance().serviceWord().toLatin1();
  ASSERT_FALSE(sim.commandLog().isEmpty());
  EXPECT_EQ(sim.commandLog().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
  EXPECT_EQ(sim.connectionCount(), 2);
}

}  // namespace
