#pragma once
// Waiting on the window thread for another thread (a printer thread's end,
// a start or stop that another caller has in hand) while the window lives
// on: it repaints, its timers run, the synchronised steps of workers are
// served, and a box opened meanwhile (a worker's question) takes its
// answer. The windows that were on screen when the wait began take no clicks
// or keys until it ends: what the user does there meanwhile is dropped, not
// queued up for afterwards, so it can never start again what is being
// waited for. The program's end (a signal, a logout) is served too and cuts
// the wait at once.
//
// A wait inside the end itself (the exit's bounded joins, a destructor) must
// not serve the window: it uses WorkerThread::WaitFor.
#include <functional>

namespace platform {

class WorkerThread;

enum class ServedWaitEnd {
  Done,
  TimedOut,
  // The program's end has begun: the caller gives up and starts nothing new.
  ProgramEnds,
};

// Waits until done() holds, at most timeoutMs (negative: no bound). done()
// is looked at every few milliseconds and must be quick. Off the window
// thread it only polls (and never returns ProgramEnds).
ServedWaitEnd WaitServingWindow(const std::function<bool()>& done, int timeoutMs);

// The end of a thread, the same way. A thread that frees itself may be
// gone when this returns Done.
ServedWaitEnd WaitForThreadServingWindow(WorkerThread& thread, int timeoutMs);

// For a command that serves the window while it runs (a report painting its
// pages): while it lives, the user's keys and clicks aimed at the program's
// windows are dropped, as in a served wait, both at the windows on screen
// when it began and at those shown meanwhile; only a box opened meanwhile
// (a modal window, with its menus and lists) takes its answer. Nothing done
// meanwhile can start the command again inside itself, nor wait to act
// after it: input that a wait left waiting meanwhile is taken and dropped
// as the hold ends. On the window thread only; elsewhere it holds nothing.
class HeldInput {
 public:
  HeldInput();
  ~HeldInput();
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

 private:
  bool held_ = false;
};

}  // namespace platform
