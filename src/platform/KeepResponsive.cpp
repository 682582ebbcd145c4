/*
 * Measures the time since the last pump on a clock handed in, and binds one process-wide throttle
 * to Qt's event processing.
 */
#include "platform/KeepResponsive.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace platform {

ResponsiveThrottle::ResponsiveThrottle(Clock clock, Pump pump)
    : clock_(std::move(clock)), pump_(std::move(pump)) {}

bool ResponsiveThrottle::tick() {
  if (!started_) {
    last_ = clock_();
    started_ = true;
  }
  const std::uint64_t elapsed = clock_() - last_;
  if (elapsed < 500) return false;
  pump_();
  // Read anew, so the pump's own time does not count: one running from 500 to 900 makes the next
  // due at 1400.
  last_ = clock_();
  return true;
}

void KeepResponsive() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  static ResponsiveThrottle throttle([] { return static_cast<std::uint64_t>(timer.elapsed()); },
                                     [] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  throttle.tick();
}

}  // namespace platform
