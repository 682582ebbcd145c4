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

// At exit: StopRegisteredThreads(timeoutMs); threads still running get graceMs
// more (a printer thread ends at its next step, which its link time-outs
// bound). If one still runs, the process ends at once with `code`, before
// anything that thread uses (windows, the GUI job queue, static tables) is
// destroyed under it.
void StopRegisteredThreadsBeforeExit(int timeoutMs, int graceMs, int code);

// Ends the process now, without running destructors: the way out when a
// thread would otherwise outlive what it uses.
[[noreturn]] void EndProcessWithThreadsRunning(int code);

}  // namespace platform
