#pragma once
// SIGTERM, SIGHUP and SIGINT (a desktop logout, a service stop, kill, Ctrl+C
// in the terminal) as a request to the GUI thread: the signal handler only
// writes one byte into a pipe (async-signal-safe); the event loop reads it
// and calls the handler there.
#include <functional>

namespace platform {

// Installs the handlers for SIGTERM, SIGHUP and SIGINT (the latter two only
// when they were not ignored when the process started, as under nohup); a
// signal received from now on waits in the pipe until OnTerminationSignals
// takes it. Called first thing in the process, so that a session ending
// during the start is not lost (nor ends the process on the spot).
bool CatchTerminationSignals();

// The callback runs on the GUI thread with the signal number, once per
// signal received, also for one received since CatchTerminationSignals.
// Installs the handlers if that has not been done. Call once, with the
// application object in place.
bool OnTerminationSignals(std::function<void(int signal)> callback);

}  // namespace platform
