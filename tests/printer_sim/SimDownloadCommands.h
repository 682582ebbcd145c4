#pragma once
// The printer's side of a group download: "MASCHINE", "DATE", "TIME", the
// state change "STATUS 0 <n> <word>", "DEL", "TYPE", "UNZIP1", "COPY",
// "MAXDT", "KONFIG/M", "DT" and "RELOAD". Registered on top of a
// SimPrinterState (whose state and service word it uses and changes).
#include "PrinterSim.h"
#include "SimPrinterState.h"

#include <QByteArray>

#include <chrono>
#include <mutex>

namespace printersim {

class SimDownloadCommands {
 public:
  SimDownloadCommands(PrinterSim& sim, SimPrinterState& state);

  struct Values {
    QByteArray machine = "0 1";  // reply to "MASCHINE"
    int clockOffsetSec = 0;      // the printer's clock against the PC's
    int maxdt = 0;               // print-text count; reply to "MAXDT"
    bool ignoreStateChange = false;  // "STATUS 0 n word" accepted but not carried out
    int stateSwitchMs = 0;  // a state change takes effect this long after it was accepted (one
                          // back to the state not yet left cancels it at once)
    int reloads = 0;
  };
  Values get() const;
  // Carries out a state change whose time has come (it is otherwise carried
  // out when the next command reads the state).
  void settle();
  template <typename F>
  void edit(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    f(v_);
  }

 private:
  mutable std::mutex mutex_;
  Values v_;
  // A state change accepted but not yet carried out, and when it takes effect.
  SimPrinterState& state_;
  int pendingState_ = -1;
  std::chrono::steady_clock::time_point pendingAt_;
};

}  // namespace printersim
