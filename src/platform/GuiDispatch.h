#pragma once
// Running work on the GUI thread from any thread, waiting for it to finish.
// Work queued here is served by the event loop and also by anyone on the GUI
// thread who waits for a worker (WorkerThread::WaitFor), so that a worker
// inside a synchronised step can never deadlock with a GUI thread waiting
// for it to end.
#include <functional>
#include <stdexcept>

namespace platform {

// What a worker gets from runOnGuiThread once the GUI thread is gone for
// good: its step did not run, or never ended.
class GuiThreadGone : public std::runtime_error {
 public:
  GuiThreadGone() : std::runtime_error("the window thread is gone") {}
};

bool isGuiThread();
// Runs fn on the GUI thread and blocks until it has run. Called on the GUI
// thread it runs fn at once. An exception thrown by fn is rethrown here;
// GuiThreadGone when the GUI thread will never run it or finish it.
void runOnGuiThread(const std::function<void()>& fn);
// Runs every queued job; GUI thread only. Returns how many ran.
int serveGuiJobs();

// The GUI thread will never come back to the jobs it serves, nor serve
// another (the process ends from inside its event loop, the display having
// gone). Every job waiting or running fails with GuiThreadGone, and so does
// every later one from another thread. Called on the GUI thread, for good.
void AbandonGuiJobs();
bool GuiJobsAbandoned();

}  // namespace platform
