#include "platform/ThreadShutdown.h"

#include "platform/WorkerThread.h"

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {
std::mutex gThreadsMutex;
QList<QPointer<WorkerThread>> gThreads;
}  // namespace

void RegisterForShutdown(WorkerThread* thread) {
  if (!thread) return;
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  gThreads.removeAll(nullptr);
  gThreads.append(thread);
}

int StopRegisteredThreads(int timeoutMs) {
  QList<QPointer<WorkerThread>> threads;
  {
    std::lock_guard<std::mutex> lock(gThreadsMutex);
    gThreads.removeAll(nullptr);
    threads = gThreads;
  }
  for (const auto& t : threads)
    if (t && t->isRunning()) t->Terminate();
  QDeadlineTimer deadline(timeoutMs);
  int running = 0;
  for (const auto& t : threads) {
    // A thread that frees itself may be gone after any wait.
    if (!t || !t->isRunning()) continue;
    if (!t->WaitFor(int(std::max<qint64>(0, deadline.remainingTime())))) ++running;
  }
  return running;
}

void StopRegisteredThreadsBeforeExit(int timeoutMs, int graceMs, int code) {
  if (StopRegisteredThreads(timeoutMs) == 0) return;
  if (StopRegisteredThreads(graceMs) == 0) return;
  EndProcessWithThreadsRunning(code);
}

void EndProcessWithThreadsRunning(int code) {
  std::fputs("Rivezu50: a worker thread did not stop; ending without clean-up\n", stderr);
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace platform
