#pragma once
// Base of every worker thread: a name for the debugger, a stop flag the
// thread polls, bounded waiting for its end and synchronised steps on the GUI
// thread.
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

class WorkerThread : public QThread {
  Q_OBJECT
 public:
  explicit WorkerThread(const QString& name, QObject* parent = nullptr);
  ~WorkerThread() override;

  // Starts the thread at the given priority.
  void Resume(QThread::Priority priority = QThread::NormalPriority);
  // Lets the thread object delete itself when Execute has returned.
  void SetFreeOnTerminate(bool free);
  // Asks the thread to stop; Execute polls Terminated(). A Pause in progress
  // ends at once.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // When Terminate() was first called, on platform::steadyNowMs(); -1 before.
  // Threads stopped together share their end's bounds from this moment.
  std::int64_t TerminatedAtMs() const { return terminatedAtMs_.load(); }
  // Where this thread's stop stands among all stops of the process: 1 for
  // the first thread ever asked to stop, and so on; 0 before its stop. Two
  // stops never share a number, so "stopped no later than" is exact even
  // for stops that fall into one millisecond.
  std::uint64_t StopSequence() const { return stopSequence_.load(); }
  // The number of the latest stop so far (0: none yet).
  static std::uint64_t LatestStopSequence();
  // Sleeps for ms, or less when the thread is asked to stop meanwhile: one
  // timed wait, not a loop of short sleeps. False when it ended by a stop.
  bool Pause(int ms) const;
  // Waits for the end of the thread, at most timeoutMs (negative: no bound).
  // On the GUI thread it keeps serving synchronised steps meanwhile.
  // Returns true when the thread has ended.
  bool WaitFor(int timeoutMs = -1);
  // Runs fn on the GUI thread and waits until it has run.
  void Synchronize(const std::function<void()>& fn);

  const QString& threadName() const { return name_; }

 protected:
  virtual void Execute() = 0;

 private:
  void run() final;
  QString name_;
  std::atomic<bool> terminated_{false};
  std::atomic<std::int64_t> terminatedAtMs_{-1};
  std::atomic<std::uint64_t> stopSequence_{0};
  mutable std::mutex stopMutex_;
  mutable std::condition_variable stopped_;
};

}  // namespace platform
