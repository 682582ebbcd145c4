#pragma once
// The service engine against the simulated printer: a printer table with one
// present and marked printer on a pseudo-terminal or loopback TCP, the
// printer's settings pages, a widget-free service page and a message
// recorder. Readers and writes can run on the test thread (the link opened
// directly), the engine itself as the printer-thread manager runs it.
#include "common/MgmtFixture.h"
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "SimServiceCommands.h"
#include "common/Pump.h"
#include "common/TempDir.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/PortMap.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/UnitServiceEthernet.h"
#include "service/ServiceUi.h"
#include "service/Thread_XCOM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>

enum class Line { Serial, Tcp };

using testsupport::pumpUntil;

// The page's store as the engine meets it. From progress position
// `lostFrom` on, every progress step throws, as a step through a display
// that has gone does.
class LosableServiceUi : public service::ServiceUiStore {
 public:
  int lostFrom = INT_MAX;
  void SetProgress(int position) override {
    if (position >= lostFrom) throw std::runtime_error("the display is gone");
    ServiceUiStore::SetProgress(position);
  }
};

class ServiceFixture : public ::testing::Test {
 protected:
  void startPrinter(Line line = Line::Tcp) {
    LinkLockCreate();
    LinkKind = -1;
    word = platform::Settings::instance().serviceWord().toLatin1();
    state.edit([&](printersim::SimPrinterState::Values& v) {
      v.word = word;
      v.state = 60;
    });
    if (line == Line::Serial) {
      ASSERT_TRUE(sim.startPty());
      ASSERT_TRUE(sim.linkAsComPort(platform::portLinkFolder(), 12));
      t.present(slot, "COM", "EIER1", 12);
    } else {
      FormServiceEthernet().setDataReadTimeoutMs(kTimeoutMs);
      ASSERT_TRUE(sim.startTcp());
      t.present(slot, "LAN1", "127.0.0.1", sim.tcpPort());
    }
    t.Printers[slot].Marked = 1;
    started_ = true;
  }

  // The link as the engine finds it after its connect step.
  void connect() { ASSERT_EQ(t.ConnectPrinter(slot), 1); }

  static service::XcomTimings fast() {
    service::XcomTimings f;
    f.exchangeMs = kTimeoutMs;
    f.storeMs = kTimeoutMs;
    f.storeLongMs = kTimeoutMs;
    f.statusPauseMs = 2;
    f.connectRetryPauseMs = 20;
    f.unknownCodePauseMs = 5;
    return f;
  }

  // An engine object driven step by step on the test thread, writing into
  // the widget-free page or into the user interface given.
  std::unique_ptr<service::Thread_XCOM> stepper() { return stepper(ui); }
  std::unique_ptr<service::Thread_XCOM> stepper(service::ServiceUi& on) {
    auto e = std::make_unique<service::Thread_XCOM>(t, on);
    e->Timings = timings;
    // As after the engine's choice of the printer.
    e->Slot = slot;
    return e;
  }

  // Starts the engine through the printer-thread manager.
  service::Thread_XCOM* startEngine(int pollPeriodMs = 5) {
    t.SetThreadFactory(WorkerThreadKind::Xcom, [this, pollPeriodMs] {
      auto* e = new service::Thread_XCOM(t, ui);
      e->Timings = timings;
      e->PollPeriod = pollPeriodMs;
      return e;
    });
    EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 1), 1);
    return engine();
  }
  service::Thread_XCOM* engine() const {
    return static_cast<service::Thread_XCOM*>(t.ThreadOf(WorkerThreadKind::Xcom));
  }
  // Waits for `n` more passes of the running engine.
  bool passes(int n, int ms = 10000) {
    const int target = engine()->Passes.load() + n;
    return pumpUntil([&] { return engine()->Passes.load() >= target; }, ms);
  }

  void TearDown() override {
    t.ControlThread(WorkerThreadKind::Xcom, 0);
    if (!started_) return;
    t.DisconnectPrinter();
    sim.stop();
    FormServiceEthernet().setDataReadTimeoutMs(30000);
  }

  QList<QByteArray> log() const { return sim.commandLog(); }
  // The commands from the first one equal to `from` on, `count` of them
  // (fewer when the log ends).
  QList<QByteArray> from(const QByteArray& first, int count = 1000) const {
    const auto l = log();
    const qsizetype i = l.indexOf(first);
    return i < 0 ? QList<QByteArray>() : l.mid(i, count);
  }
  int count(const QByteArray& line) const { return static_cast<int>(log().count(line)); }
  QStringList boxTexts() const {
    QStringList out;
    for (const auto& b : messages.boxes()) out << b.text;
    return out;
  }

  static constexpr int kTimeoutMs = 300;
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder messages;
  TestTable t;
  printersim::PrinterSim sim;
  printersim::SimPrinterState state{sim};
  printersim::SimServiceCommands pages{sim, state};
  LosableServiceUi ui;
  service::XcomTimings timings = fast();
  QByteArray word;
  int slot = 3;

 private:
  bool started_ = false;
};

// The engine driven step by step on the test thread against the printer on
// loopback TCP, the link open as after the engine's connect step. A test
// that sets `engineUi` or `timings` before this SetUp gets them in the engine.
class SteppedEngineFixture : public ServiceFixture {
 protected:
  void SetUp() override {
    startPrinter(Line::Tcp);
    connect();
    e = stepper(*engineUi);
  }
  void TearDown() override {
    e.reset();
    ServiceFixture::TearDown();
  }
  // Runs a job on the test thread as the engine's dispatch would, after
  // clearing the command log and the messages.
  void run(int code) {
    sim.clearLog();
    messages.clear();
    e->RunJob(code);
  }

  service::ServiceUi* engineUi = &ui;
  std::unique_ptr<service::Thread_XCOM> e;
};
