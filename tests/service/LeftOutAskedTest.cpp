// The way back tells the user that a printer may wait in its PC state only
// when the printer shows it: after one lost reply to a closing command, or a
// restart that ended its connection without an answer, the printer is asked
// once, and a printer that took the command gets no box. Over every way a
// printer takes connections that the field knows, and the field's firmware.
#include "common/PrinterConnectionKinds.h"
#include "common/ServiceFixture.h"
#include "common/WaitUntil.h"
#include "printers/PrinterWayBack.h"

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
  };
  const auto controlPanel = [](service::ServiceUiStore& u) { u.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2); };
  const auto operatorMenu = [](service::ServiceUiStore& u) { u.SetNumber("FormServiceBedienung.ChosenMode", 8); };
  const Case cases[] = {
      {"control panel, the store's answer lost", 70, controlPanel, "KONFIG/M 0", 0, true},
      {"control panel, the store's answer lost, a silent restart", 70, controlPanel, "KONFIG/M 0", 2500, true},
      {"operator menu, the closing state's answer lost", 70001, operatorMenu, "STATUS 0 60 " + word, 0, false},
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

INSTANTIATE_TEST_SUITE_P(
    Printers, LeftOutAsked,
    ::testing::Values(AskedPrinter{"AtOnce", ConnectionKind::AtOnce, false},
                      AskedPrinter{"RefusesSecond", ConnectionKind::RefusesSecond, false},
                      AskedPrinter{"QueuesSecond", ConnectionKind::QueuesSecond, false},
                      AskedPrinter{"FieldFirmware", ConnectionKind::AtOnce, true}),
    [](const auto& info) { return std::string(info.param.name); });
