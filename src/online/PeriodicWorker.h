#pragma once
// A background thread that runs a pass at once and then again after every
// period, until it is stopped. A stop wakes the wait at once and is visible
// to the pass through its flag, so an FTP request in progress ends too.
// The program's end stops it and waits for it within the end's bound, as it
// does the printer threads; from then on it starts no new thread.
#include "platform/ThreadShutdown.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace online {

class PeriodicWorker : public platform::ThreadOwner {
 public:
  PeriodicWorker() = default;
  ~PeriodicWorker() {
    platform::UnregisterForShutdown(this);
    Stop();
  }
  PeriodicWorker(const PeriodicWorker&) = delete;
  PeriodicWorker& operator=(const PeriodicWorker&) = delete;

  // `pass` runs on the worker thread; an exception ends only the worker
  // (`failed` is then called with nothing held).
  void Start(std::function<void()> pass, std::chrono::milliseconds period, std::function<void()> failed = {}) {
    Stop();
    if (exiting_) return;
    stop_ = false;
    ended_ = false;
    platform::RegisterForShutdown(this);
    thread_ = std::thread([this, pass = std::move(pass), period, failed = std::move(failed)] {
      try {
        while (!stop_) {
          pass();
          std::unique_lock<std::mutex> lock(mutex_);
          cv_.wait_for(lock, period, [this] { return stop_.load(); });
        }
      } catch (...) {
        stop_ = true;
        if (failed) failed();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
      }
      cv_.notify_all();
    });
  }
  // Asks the thread to end and waits for it.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool Running() const { return thread_.joinable() && !stop_; }

  void StopThreadsForExit() override {
    exiting_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
  }
  // The pass never waits for the GUI thread, so nothing needs serving here.
  int AwaitThreadsForExit(const QDeadlineTimer& deadline) override {
    if (!thread_.joinable()) return 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (deadline.isForever())
        cv_.wait(lock, [this] { return ended_; });
      else if (!cv_.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()), [this] { return ended_; }))
        return 1;
    }
    thread_.join();
    return 0;
  }
  const std::atomic<bool>* StopFlag() const { return &stop_; }

 private:
  std::atomic<bool> stop_{true};
  bool exiting_ = false;
  bool ended_ = true;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
};

}  // namespace online
