#include "platform/GuiDispatch.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Job {
  std::function<void()> fn;
  bool done = false;
  bool abandoned = false;
  std::exception_ptr error;
};

// Never destroyed: the process may end (exit() from inside the event loop)
// while a worker still waits here, and destroying a condition variable that
// a thread waits on blocks for ever.
struct Dispatch {
  std::mutex mutex;
  std::condition_variable done;
  std::deque<std::shared_ptr<Job>> queue;
  // Jobs the GUI thread has taken and not finished (a box it shows).
  std::vector<std::shared_ptr<Job>> running;
  bool abandoned = false;
};

Dispatch& dispatch() {
  static Dispatch* d = new Dispatch;
  return *d;
}

}  // namespace

bool isGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no GUI thread to protect.
  return app == nullptr || QThread::currentThread() == app->thread();
}

int serveGuiJobs() {
  Dispatch& d = dispatch();
  int count = 0;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      if (d.abandoned || d.queue.empty()) break;
      job = d.queue.front();
      d.queue.pop_front();
      d.running.push_back(job);
    }
    try {
      job->fn();
    } catch (...) {
      job->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      job->done = true;
      std::erase(d.running, job);
    }
    d.done.notify_all();
    ++count;
  }
  return count;
}

void runOnGuiThread(const std::function<void()>& fn) {
  if (isGuiThread()) {
    fn();
    return;
  }
  Dispatch& d = dispatch();
  auto job = std::make_shared<Job>();
  job->fn = fn;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.abandoned) throw GuiThreadGone();
    d.queue.push_back(job);
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { serveGuiJobs(); }, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(d.mutex);
  d.done.wait(lock, [&] { return job->done || job->abandoned; });
  if (job->abandoned && !job->done) throw GuiThreadGone();
  if (job->error) std::rethrow_exception(job->error);
}

void AbandonGuiJobs() {
  Dispatch& d = dispatch();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.abandoned = true;
    for (const auto& job : d.queue) job->abandoned = true;
    for (const auto& job : d.running) job->abandoned = true;
    d.queue.clear();
    d.running.clear();
  }
  d.done.notify_all();
}

bool GuiJobsAbandoned() {
  Dispatch& d = dispatch();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.abandoned;
}

}  // namespace platform
