#pragma once
// Worker threads that must not outlive the application object (the printer
// threads) register here; the process entry stops and joins them, with a
// bound, before the application ends. A Qt thread object destroyed while its
// thread still runs aborts the program.
namespace platform {

class WorkerThread;

// Registration ends by itself when the thread object is destroyed.
void RegisterForShutdown(WorkerThread* thread);
// Asks every registered thread that still runs to stop and waits for all of
// them together, at most timeoutMs. Returns how many are still running.
int StopRegisteredThreads(int timeoutMs);

}  // namespace platform
