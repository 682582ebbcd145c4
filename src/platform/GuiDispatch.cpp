#include "platform/GuiDispatch.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct Job {
  std::function<void()> fn;
  bool done = false;
  std::exception_ptr error;
};

std::mutex gJobsMutex;
std::condition_variable gDone;
std::deque<std::shared_ptr<Job>> gQueue;

}  // namespace

bool isGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no GUI thread to protect.
  return app == nullptr || QThread::currentThread() == app->thread();
}

int serveGuiJobs() {
  int count = 0;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::lock_guard<std::mutex> lock(gJobsMutex);
      if (gQueue.empty()) break;
      job = gQueue.front();
      gQueue.pop_front();
    }
    try {
      job->fn();
    } catch (...) {
      job->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(gJobsMutex);
      job->done = true;
    }
    gDone.notify_all();
    ++count;
  }
  return count;
}

void runOnGuiThread(const std::function<void()>& fn) {
  if (isGuiThread()) {
    fn();
    return;
  }
  auto job = std::make_shared<Job>();
  job->fn = fn;
  {
    std::lock_guard<std::mutex> lock(gJobsMutex);
    gQueue.push_back(job);
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { serveGuiJobs(); }, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(gJobsMutex);
  gDone.wait(lock, [&] { return job->done; });
  if (job->error) std::rethrow_exception(job->error);
}

}  // namespace platform
