#pragma once
// The printer's side of a firmware installation: the main unit (0) and up to
// sixteen head units with their modes (0 application, 1 application loader,
// 2 firmware loader; a head may report 11 for 1), the installed application
// and loader CRCs of every unit, the state change "STATUS 0 <n> <word>", the
// state query "STATUS 0", the head query "STATUS <h>", and the commands
// "MAINUNIT.FL.CMD", "HEADUNIT.FL.CMD", "*.AP.CRC", "*.FL.CRC",
// "*.AP.INSTALL" and "*.FL.INSTALL". Installing takes the CRC from the
// trailer digits of the file in the store. Registered on top of a
// SimPrinterState, whose state, word and error numbers it uses.
#include "PrinterSim.h"
#include "SimPrinterState.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <mutex>

namespace printersim {

class SimFirmware {
 public:
  SimFirmware(PrinterSim& sim, SimPrinterState& state);

  struct Unit {
    bool present = false;
    unsigned flags = 0x21;     // head status flags; 0x20 marks a head unit
    unsigned mode = 0;
    bool reports11 = false;    // a head in mode 1 answers 11
    std::uint32_t apCrc = 0, flCrc = 0;
    int installs = 0;          // installs carried out
  };
  struct Values {
    QByteArray guardWord = "REDADI";
    QByteArray loaderNumber = "5050";
    std::array<Unit, 17> units{};  // [0] the main unit (always present)
    int installDelayMs = 0;
    bool oneValueCrc = false;  // CRC replies carry one value only
  };
  Values get() const;
  template <typename F>
  void edit(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    f(v_);
  }

 private:
  mutable std::mutex mutex_;
  Values v_;
};

}  // namespace printersim
