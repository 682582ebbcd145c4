#pragma once
// Base of every worker thread: a name for the debugger, a stop flag the
// thread polls, bounded waiting for its end and synchronised steps on the GUI
// thread.
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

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
  // Asks the thread to stop; Execute polls Terminated().
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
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
};

}  // namespace platform
