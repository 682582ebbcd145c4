#pragma once
// The printer's state as the status poller and the search see it: its
// state code and service word, the enable and standby switches, the error
// numbers, the limits, the host name and the counter object. Attached to a
// simulated printer, it answers "STATUS 0", "ENABLE", "STANDBY", "ERROR 0",
// "MAXDF", "ZEVU.HOSTNAME" and "COUNTER.OBJEKT" (queries and settings) from
// the printer's side.
#include "PrinterSim.h"

#include <QByteArray>

#include <cstdint>
#include <mutex>

namespace printersim {

class SimPrinterState {
 public:
  // Registers the commands on sim; the state must outlive the sim's serving.
  explicit SimPrinterState(PrinterSim& sim);

  struct Values {
    int state = 5;
    QByteArray word = "ABCDEF";
    QByteArray statusExtra;  // a third field after the word, when not empty
    int enable = 0;
    int standby = 0;
    int errorA = 0, errorB = 0;
    QByteArray maxdf = "1 1 490";  // empty: the printer refuses "MAXDF"
    QByteArray hostName = "EIER1";  // empty: refuses "ZEVU.HOSTNAME"
    bool hasCounterObject = true;
    std::uint32_t objectOwner = 0;
    std::uint32_t objectCount = 0;
    std::int32_t objectTarget = 0;
    std::int32_t objectPrinted = 0;
  };
  Values get() const;
  void set(const Values& v);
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
