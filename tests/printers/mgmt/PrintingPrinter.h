#pragma once
// A network or serial printer as the status poll meets it printing: state 70
// with the service word, its switch on, command level 4 and a group file
// named "Sonntag".
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/UnitServiceEthernet.h"

inline void makePrintingPrinter(printersim::PrinterSim& sim, printersim::SimPrinterState& state) {
  state.edit([](printersim::SimPrinterState::Values& v) {
    v.word = platform::Settings::instance().serviceWord().toLatin1();
    v.state = 70;
    v.enable = 1;
  });
  sim.setCliLevel(4);
  sim.setFile("BACKUP0\\GROUP.ZIP", "V06.00\r\na\r\nb\r\nSonntag\r\n");
}

// The link's own time-outs for the printers a fixture polls, with no pause
// after a failure and the network's read limit at `readLimitMs` (well above a
// command's time-out, as on the real link); the link's settings outlive a
// test, so they are given back as found when the fixture ends.
class RealLinkTimeouts {
 public:
  explicit RealLinkTimeouts(int readLimitMs) {
    LinkTiming().failurePauseMs = 0;
    FormServiceEthernet().setDataReadTimeoutMs(readLimitMs);
  }
  ~RealLinkTimeouts() {
    LinkTiming() = saved_;
    FormServiceEthernet().setDataReadTimeoutMs(savedReadLimitMs_);
  }
  RealLinkTimeouts(const RealLinkTimeouts&) = delete;
  RealLinkTimeouts& operator=(const RealLinkTimeouts&) = delete;

 private:
  LinkTimings saved_ = LinkTiming();
  int savedReadLimitMs_ = FormServiceEthernet().dataReadTimeoutMs();
};
