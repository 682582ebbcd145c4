#include "platform/WorkerThread.h"

#include "platform/GuiDispatch.h"
#include "platform/SteadyClock.h"

#include <QDeadlineTimer>
#include <pthread.h>

namespace platform {

namespace {
std::atomic<std::uint64_t> stopsSoFar{0};
}  // namespace

std::uint64_t WorkerThread::LatestStopSequence() { return stopsSoFar.load(); }

WorkerThread::WorkerThread(const QString& name, QObject* parent) : QThread(parent), name_(name) {
  setObjectName(name);
}

WorkerThread::~WorkerThread() {
  // A thread object must never be destroyed while its thread still runs.
  if (isRunning()) {
    Terminate();
    WaitFor(-1);
  }
}

void WorkerThread::Terminate() {
  {
    // Under the lock, so that a Pause between its check and its wait cannot
    // miss the notification.
    std::lock_guard<std::mutex> lock(stopMutex_);
    std::int64_t unset = -1;
    if (terminatedAtMs_.compare_exchange_strong(unset, steadyNowMs())) stopSequence_ = ++stopsSoFar;
    terminated_.store(true);
  }
  stopped_.notify_all();
}

bool WorkerThread::Pause(int ms) const {
  std::unique_lock<std::mutex> lock(stopMutex_);
  if (ms <= 0) return !terminated_.load();
  return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_.load(); });
}

void WorkerThread::Resume(QThread::Priority priority) { start(priority); }

void WorkerThread::SetFreeOnTerminate(bool free) {
  if (free)
    connect(this, &QThread::finished, this, &QObject::deleteLater, Qt::UniqueConnection);
  else
    disconnect(this, &QThread::finished, this, &QObject::deleteLater);
}

bool WorkerThread::WaitFor(int timeoutMs) {
  if (QThread::currentThread() == this) return false;
  QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  if (!isGuiThread()) return wait(deadline);
  for (;;) {
    serveGuiJobs();
    if (wait(QDeadlineTimer(5))) {
      serveGuiJobs();
      return true;
    }
    if (deadline.hasExpired()) return false;
  }
}

void WorkerThread::Synchronize(const std::function<void()>& fn) { runOnGuiThread(fn); }

void WorkerThread::run() {
  const QByteArray n = name_.toUtf8().left(15);
  pthread_setname_np(pthread_self(), n.constData());
  try {
    Execute();
  } catch (...) {
    // An escaped exception ends the thread, never the program.
  }
}

}  // namespace platform
