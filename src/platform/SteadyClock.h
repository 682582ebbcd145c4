#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Milliseconds of a clock that never jumps: time-outs of the serial and TCP
// links are measured on it, so a change of the wall clock cuts none short.
inline std::int64_t steadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace platform
