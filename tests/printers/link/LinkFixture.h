#pragma once
// A simulated printer wired to the program's link, over a pseudo-terminal
// (as COM<n> in a temporary data root) or over loopback TCP.
#include "PrinterSim.h"
#include "common/TempDir.h"
#include "common/WaitUntil.h"
#include "platform/PortMap.h"
#include "printers/PrinterLink.h"
#include "printers/UnitServiceEthernet.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

enum class Transport { Serial, Tcp };

// A fetch bound above every file the link tests move.
constexpr qint64 kAnyFileBytes = 1 << 24;

using testsupport::waitUntil;

inline const char* transportName(Transport t) { return t == Transport::Serial ? "Serial" : "Tcp"; }

class LinkFixture {
 public:
  // The time-out of an exchange whose answer is to come. A starved printer
  // thread may take far longer than a real printer to answer: only a wait
  // that is not the thing tested is this long, and it costs nothing when the
  // answer comes at once. The network's read limit is as long, so that it
  // cuts no such wait either; a test of the limit shortens it.
  static constexpr int kAnswerMs = 10000;

  // Opens the link like a connect would; failures end the test.
  void open(Transport t) {
    transport = t;
    LinkLockCreate();
    saved = LinkTiming();
    LinkTiming().failurePauseMs = 0;
    LinkTiming().retryPauseMs = 1;
    if (t == Transport::Serial) {
      ASSERT_TRUE(sim.startPty());
      ASSERT_TRUE(sim.linkAsComPort(platform::portLinkFolder(), 7));
      const std::int32_t h = ComPortOpen(7);
      ASSERT_GT(h, 0);
      ASSERT_EQ(ComPortConfigure(h, 115200), 0);
      LinkHandle = h;
      LinkKind = 0;
    } else {
      ASSERT_TRUE(sim.startTcp());
      FormServiceEthernet().setDataReadTimeoutMs(kAnswerMs);
      ASSERT_EQ(FormServiceEthernet().Connect(QStringLiteral("127.0.0.1"), sim.tcpPort()), 0);
      LinkKind = 1;
    }
  }

  void close() {
    // The simulated printer goes with the test: nothing it owes is owed to
    // the next test's printer, whatever port it gets.
    LinkOwedReplySettled();
    if (transport == Transport::Serial) {
      ComPortClose(LinkHandle.load());
      LinkHandle = 0;
    } else {
      FormServiceEthernet().Disconnect();
      FormServiceEthernet().setDataReadTimeoutMs(30000);
    }
    LinkKind = -1;
    sim.stop();
    LinkTiming() = saved;
  }

  // The time-out of an exchange that is to get no answer: short, as the test
  // waits all of it.
  int silenceMs() const { return 300; }

  std::int32_t send(const QByteArray& command, QByteArray& reply, int timeoutMs = kAnswerMs) {
    LinkLockGuard lock;
    return LinkSendCommand(LinkHandle.load(), command, reply, timeoutMs);
  }

  testsupport::ScopedDataRoot root;
  printersim::PrinterSim sim;
  Transport transport = Transport::Serial;
  LinkTimings saved;
};
