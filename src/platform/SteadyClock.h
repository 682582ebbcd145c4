#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Milliseconds of a clock that never jumps: time-outs of the serial and TCP
// links are measured on it, so a change of the wall clock cuts none short.
// A wait that may be cancelled looks at its caller's test this often.
inline constexpr std::int64_t kCancelSliceMs = 50;

inline std::int64_t steadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace platform
