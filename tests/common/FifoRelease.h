#pragma once
// A reader that opens a FIFO waits for a writer, for ever if none comes. A
// test that hands FIFOs to code that must not wait on them keeps one of
// these beside the call: once `bound` has passed it opens and closes the
// writing end of each FIFO, again and again until stopped, so that a reader
// caught waiting meets the end of the file and the test ends either way.
// released() then tells whether a reader had to be let go.
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

class FifoRelease {
 public:
  explicit FifoRelease(const QStringList& fifos, std::chrono::milliseconds bound = std::chrono::seconds(3))
      : thread_([this, fifos, bound] { watch(fifos, bound); }) {}
  ~FifoRelease() { stop(); }
  FifoRelease(const FifoRelease&) = delete;
  FifoRelease& operator=(const FifoRelease&) = delete;

  // Ends the watch; true when a reader had waited past the bound.
  bool stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return released_;
  }
  bool released() const { return released_; }

 private:
  void watch(const QStringList& fifos, std::chrono::milliseconds bound) {
    const auto start = std::chrono::steady_clock::now();
    while (!done_) {
      if (std::chrono::steady_clock::now() - start >= bound) {
        for (const QString& fifo : fifos) {
          // Fails (ENXIO) unless a reader has it open or waits in its open.
          const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) {
            released_ = true;
            ::close(fd);
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::atomic<bool> done_{false};
  std::atomic<bool> released_{false};
  std::thread thread_;  // last: the flags are made before it starts
};

}  // namespace testsupport
