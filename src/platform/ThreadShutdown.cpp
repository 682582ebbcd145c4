#include "platform/ThreadShutdown.h"

#include "platform/AbruptEnd.h"
#include "platform/GuiDispatch.h"
#include "platform/WorkerThread.h"

#include <QList>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform {
namespace {
std::mutex gThreadsMutex;
QList<QPointer<WorkerThread>> gThreads;
QList<ThreadOwner*> gOwners;

bool ownerRegistered(ThreadOwner* owner) {
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  return gOwners.contains(owner);
}

// Only the GUI thread deletes a thread registered itself, so the guarded
// pointer is looked at between the waits, never while another thread could
// be deleting the object.
bool awaitRegisteredThread(const QPointer<WorkerThread>& t, const QDeadlineTimer& deadline) {
  const bool gui = isGuiThread();
  for (;;) {
    if (!t || t->wait(gui ? QDeadlineTimer(5) : deadline)) return true;
    if (gui) serveGuiJobs();
    if (!t) return true;
    if (deadline.hasExpired()) return t->isFinished();
  }
}

}  // namespace

void RegisterForShutdown(WorkerThread* thread) {
  if (!thread) return;
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  gThreads.removeAll(nullptr);
  gThreads.append(thread);
}

void RegisterForShutdown(ThreadOwner* owner) {
  if (!owner) return;
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  if (!gOwners.contains(owner)) gOwners.append(owner);
}

void UnregisterForShutdown(ThreadOwner* owner) {
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  gOwners.removeAll(owner);
}

namespace {

void askToStop(const QList<ThreadOwner*>& owners, const QList<QPointer<WorkerThread>>& threads) {
  for (ThreadOwner* o : owners)
    if (ownerRegistered(o)) o->StopThreadsForExit();
  for (const auto& t : threads)
    if (t && t->isRunning()) t->Terminate();
}

void registered(QList<ThreadOwner*>& owners, QList<QPointer<WorkerThread>>& threads) {
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  gThreads.removeAll(nullptr);
  threads = gThreads;
  owners = gOwners;
}

}  // namespace

void AskRegisteredThreadsToStop() {
  QList<QPointer<WorkerThread>> threads;
  QList<ThreadOwner*> owners;
  registered(owners, threads);
  askToStop(owners, threads);
}

int StopRegisteredThreads(int timeoutMs) {
  QList<QPointer<WorkerThread>> threads;
  QList<ThreadOwner*> owners;
  registered(owners, threads);
  // Every stop is asked for before the first wait, so that the threads end
  // side by side and no owner starts a thread while another one is awaited.
  askToStop(owners, threads);
  const QDeadlineTimer deadline(timeoutMs);
  int running = 0;
  for (ThreadOwner* o : owners)
    if (ownerRegistered(o)) running += o->AwaitThreadsForExit(deadline);
  for (const auto& t : threads)
    if (!awaitRegisteredThread(t, deadline)) ++running;
  return running;
}

void StopRegisteredThreadsBeforeExit(int timeoutMs, int graceMs, int code) {
  const ExitBound bound(timeoutMs + graceMs, code);
  if (StopRegisteredThreads(timeoutMs) == 0) return;
  if (StopRegisteredThreads(graceMs) == 0) return;
  EndProcessWithThreadsRunning(code);
}

ExitBound::ExitBound(int ms, int code)
    : watch_([this, ms, code] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; }))
          EndProcessWithThreadsRunning(code);
      }) {}

ExitBound::~ExitBound() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  ended_.notify_all();
  watch_.join();
}

void EndProcessWithThreadsRunning(int code) {
  RemoveFilesBeforeExit();
  std::fputs("Rivezu50: a worker thread did not stop; ending without clean-up\n", stderr);
  std::fflush(nullptr);
  // Whoever watches the process must not take this end for a clean one.
  std::_Exit(code != 0 ? code : EXIT_FAILURE);
}

}  // namespace platform
