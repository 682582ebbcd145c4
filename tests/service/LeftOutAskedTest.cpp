// The way back tells the user that a printer may wait in its PC state only
// when the printer shows it: after one lost reply to a closing command, or a
// restart that ended its connection without an answer, the printer is asked
// once, and a printer that took the command gets no box. Over every way a
// printer takes connections that the field knows, and the field's firmware.
#include "common/PrinterConnectionKinds.h"
#include "common/ServiceFixture.h"
#include "common/WaitUntil.h"
#include "printers/PrinterWayBack.h"

#include <QElapsedTimer>

namespace {

using printersim::ConnectionKind;

struct AskedPrinter {
  const char* name;
  ConnectionKind kind;
  bool fieldFirmware;
  friend void PrintTo(const AskedPrinter& p, std::ostream* os) { *os << p.name; }
};

class LeftOutAsked : public ServiceFixture, public ::testing::WithParamInterface<AskedPrinter> {
 protected:
  void SetUp() override {
    timings.exchangeMs = kTimeoutMs;
    timings.storeMs = 3 * kTimeoutMs;
    if (GetParam().fieldFirmware) sim.setFirmware(printersim::Firmware::OneCommandAtATime);
    testsupport::takeConnectionsAs(sim, GetParam().kind);
    startPrinter(Line::Tcp);
    connect();
  }
  void TearDown() override {
    e_.reset();
    ServiceFixture::TearDown();
  }
  std::string shown() const {
    return (log().join(" | ") + " / boxes: " + boxTexts().join(" | ").toUtf8()).toStdString();
  }
  bool toldLeftOut() const {
    for (const QString& box : boxTexts())
      if (box.contains(printers::PrinterWayBack::LeftOutText())) return true;
    return false;
  }
  // The next case on a new connection the printer serves: a restart may
  // have ended the one before without the link having seen it yet.
  void reconnect() { ASSERT_TRUE(t.connectWhenServed(slot, 10000)) << "the printer took no new connection"; }
  static void controlPanel(service::ServiceUiStore& u) { u.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2); }
  static void operatorMenu(service::ServiceUiStore& u) { u.SetNumber("FormServiceBedienung.ChosenMode", 8); }
  std::unique_ptr<service::Thread_XCOM> e_;
};

}  // namespace

// The control panel's OK (a store, then the restart) and the operator menu's
// OK (a store, then the closing state), each with one reply lost: the
// store's, after which the restart goes on a new connection that the
// printer ends as it restarts, or the closing state's. The printer took
// everything: the restart reached it once and it is at 60, and no box says
// that it waits in its PC state. A restart silent for 2.5 s is asked once
// that silence allows.
TEST_P(LeftOutAsked, APrinterThatTookTheClosingCommandIsNotToldLeftOut) {
  struct Case {
    const char* what;
    int job;
    std::function<void(service::ServiceUiStore&)> choose;
    QByteArray lost;
    int restartSilenceMs;
    bool restarts;
    QStringList boxes;  // the job's own
  };
  const QStringList notStored{QStringLiteral("Einstellung konnte nicht auf den Drucker übertragen werden.")};
  const Case cases[] = {
      {"control panel, the store's answer lost", 70, controlPanel, "KONFIG/M 0", 0, true, notStored},
      {"control panel, the store's answer lost, a silent restart", 70, controlPanel, "KONFIG/M 0", 2500, true,
       notStored},
      {"operator menu, the closing state's answer lost", 70001, operatorMenu, "STATUS 0 60 " + word, 0, false, {}},
  };
  e_ = stepper();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The field's firmware answers the restart before it restarts.
    if (c.restartSilenceMs > 0 && GetParam().fieldFirmware) continue;
    state.edit([](auto& v) { v.state = 60; });
    sim.setRestartSilence(c.restartSilenceMs);
    const int resets = pages.get().resets;
    c.choose(ui);
    sim.loseReplyTo(c.lost);
    sim.clearLog();
    messages.clear();
    e_->RunJob(c.job);
    EXPECT_FALSE(toldLeftOut()) << shown();
    EXPECT_EQ(boxTexts(), c.boxes) << shown();
    EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << shown();
    // A printer slow to answer its restart restarts once it has.
    if (c.restarts) {
      EXPECT_TRUE(testsupport::waitUntil([&] { return pages.get().resets > resets; }, 10000)) << shown();
      EXPECT_EQ(pages.get().resets, resets + 1) << shown();
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return state.get().state == 60; }, 10000)) << shown();
    sim.clearFaults();
    ASSERT_NO_FATAL_FAILURE(reconnect());
  }
  sim.setRestartSilence(0);
}

// The program's end while the way back asks the printer whether it took a
// closing command, the printer off the network meanwhile (its calls
// unanswered): the question, and the connect made for it, end at once.
// The restart's question waits through its silence, the closing state's
// is asked once the command's own bound has passed.
TEST_P(LeftOutAsked, AnEndEndsTheQuestionAtOnce) {
  struct Case {
    const char* what;
    int job;
    std::function<void(service::ServiceUiStore&)> choose;
    QByteArray lost;
    // How long after the lost line the end comes: inside the question.
    int endAfterMs;
  };
  const QByteArray closingState = "STATUS 0 60 " + word;
  const Case cases[] = {
      {"control panel, the store's answer lost, the restart off the network", 70, controlPanel, "KONFIG/M 0",
       kTimeoutMs},
      {"operator menu, the closing state's answer lost, then off the network", 70001, operatorMenu, closingState,
       3 * kTimeoutMs + 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The field's firmware answers the restart before it restarts. A
    // printer that closes a second call at once closes the restart's new
    // connection unread (the store's connection is still open on its
    // side): the question finds it in its PC state at once, and there is
    // no question under way for an end.
    if (c.job == 70 && (GetParam().fieldFirmware || GetParam().kind == ConnectionKind::ClosesSecond)) continue;
    state.edit([](auto& v) { v.state = 60; });
    c.choose(ui);
    sim.clearLog();
    messages.clear();
    sim.loseReplyTo(c.lost);
    const QByteArray away = c.job == 70 ? QByteArray("RESET 0") : c.lost;
    if (c.job == 70) sim.setRestartSilence(60000, printersim::Away::LeavesUnanswered);
    else sim.awayAfter(away, printersim::Away::LeavesUnanswered, 60000);
    e_.reset();
    // The store's wait within the network's read limit, as in the field:
    // a reply the limit cut would leave the printer taken as busy, and a
    // busy printer is waited for at an end.
    FormServiceEthernet().setDataReadTimeoutMs(30000);
    auto* engine = startEngine();
    ASSERT_TRUE(passes(1));
    engine->JobCode = c.job;
    ASSERT_TRUE(pumpUntil([&] { return count(away) == 1; }, 20000)) << shown();
    // A moment, not a condition: nothing the printer shows tells that the
    // question has begun.
    pumpUntil([] { return false; }, c.endAfterMs);
    QElapsedTimer ending;
    ending.start();
    EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
    // Without the question the end takes the stop's own steps, a few
    // milliseconds; the question's connect alone would take seconds.
    EXPECT_LT(ending.elapsed(), 2000) << shown();
    EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << shown();
    sim.setRestartSilence(0);
    sim.comeBack();
    FormServiceEthernet().setDataReadTimeoutMs(kTimeoutMs);
    ASSERT_NO_FATAL_FAILURE(reconnect());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Printers, LeftOutAsked,
    ::testing::Values(AskedPrinter{"AtOnce", ConnectionKind::AtOnce, false},
                      AskedPrinter{"RefusesSecond", ConnectionKind::RefusesSecond, false},
                      AskedPrinter{"QueuesSecond", ConnectionKind::QueuesSecond, false},
                      AskedPrinter{"ClosesSecond", ConnectionKind::ClosesSecond, false},
                      AskedPrinter{"LeavesSecondUnanswered", ConnectionKind::LeavesSecondUnanswered, false},
                      AskedPrinter{"FieldFirmware", ConnectionKind::AtOnce, true}),
    [](const auto& info) { return std::string(info.param.name); });
