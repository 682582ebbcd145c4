#pragma once
// Waiting on a thread that serves no event loop, for what other threads
// (a printer, a link, a poller) bring about.
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Whether done() came true within ms, looked at every 2 ms.
inline bool waitUntil(const std::function<bool()>& done, qint64 ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace testsupport
