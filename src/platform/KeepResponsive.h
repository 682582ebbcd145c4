#pragma once
// Lets a long loop on the GUI thread keep the window alive without paying for
// event processing on every iteration: pending events are processed at most
// once every 500 ms, and never on the very first call.
#include <cstdint>
#include <functional>

namespace platform {

class ResponsiveThrottle {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds, monotonic
  using Pump = std::function<void()>;
  ResponsiveThrottle(Clock clock, Pump pump);
  // Returns true when it processed events.
  bool tick();

 private:
  Clock clock_;
  Pump pump_;
  bool started_ = false;
  std::uint64_t last_ = 0;
};

// The program-wide throttle over QCoreApplication::processEvents and a
// monotonic clock. GUI thread only.
void KeepResponsive();

}  // namespace platform
