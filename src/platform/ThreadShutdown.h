#pragma once
// Worker threads that must not outlive the application object (the printer
// threads) are stopped and joined here, with a bound, before the application
// ends. A Qt thread object destroyed while its thread still runs aborts the
// program.
//
// Only one owner waits for and deletes a thread. A thread that others may
// stop and delete on their own threads (the printer threads) is never
// registered itself: its owner registers, and the exit asks the owner. A
// thread registered itself is one that only the GUI thread deletes (it frees
// itself, or a window deletes it).
#include <QDeadlineTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

class WorkerThread;

class ThreadOwner {
 public:
  // Asks every thread of the owner to stop; from now on the owner starts no
  // new one. GUI thread, quick.
  virtual void StopThreadsForExit() = 0;
  // Waits for the owner's threads to end, at most until `deadline`, serving
  // synchronised steps meanwhile, and deletes those that ended. GUI thread.
  // Returns how many still run.
  virtual int AwaitThreadsForExit(const QDeadlineTimer& deadline) = 0;

 protected:
  ~ThreadOwner() = default;
};

// Registration of a thread ends by itself when the thread object is
// destroyed; an owner ends its own before it is destroyed.
void RegisterForShutdown(WorkerThread* thread);
void RegisterForShutdown(ThreadOwner* owner);
void UnregisterForShutdown(ThreadOwner* owner);

// Asks every registered thread and owner to stop, and returns at once (GUI
// thread): the end's first step, so that nothing it does before its wait
// (the lists written to a slow disk) lets a job go on with its work.
void AskRegisteredThreadsToStop();

// Asks every registered thread and owner to stop, then waits for all of them
// together, at most timeoutMs (GUI thread). Returns how many threads still run.
int StopRegisteredThreads(int timeoutMs);

// At exit: StopRegisteredThreads(timeoutMs); threads still running get graceMs
// more (a printer thread ends at its next step, which its link time-outs
// bound). If one still runs, the process ends at once with `code` (never 0), before
// anything that thread uses (windows, the GUI job queue, static tables) is
// destroyed under it. The whole call is bounded by timeoutMs + graceMs even
// when a synchronised step it serves never returns.
void StopRegisteredThreadsBeforeExit(int timeoutMs, int graceMs, int code);

// Ends the process now, without running destructors: the way out when a
// thread would otherwise outlive what it uses. The status is `code`, or
// EXIT_FAILURE when `code` is 0: an end without clean-up never reports success.
// The working files named for such an end (AbruptEnd.h) go first.
[[noreturn]] void EndProcessWithThreadsRunning(int code);

// Ends the process (EndProcessWithThreadsRunning(code)) unless destroyed
// within ms: the bound over a step of the end that serves or awaits other
// threads, any of which may wait for something that never comes.
class ExitBound {
 public:
  ExitBound(int ms, int code);
  ~ExitBound();
  ExitBound(const ExitBound&) = delete;
  ExitBound& operator=(const ExitBound&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watch_;
};

}  // namespace platform
