#pragma once
// Running work on the GUI thread from any thread, waiting for it to finish.
// Work queued here is served by the event loop and also by anyone on the GUI
// thread who waits for a worker (WorkerThread::WaitFor), so that a worker
// inside a synchronised step can never deadlock with a GUI thread waiting
// for it to end.
#include <functional>

namespace platform {

bool isGuiThread();
// Runs fn on the GUI thread and blocks until it has run. Called on the GUI
// thread it runs fn at once. An exception thrown by fn is rethrown here.
void runOnGuiThread(const std::function<void()>& fn);
// Runs every queued job; GUI thread only. Returns how many ran.
int serveGuiJobs();

}  // namespace platform
