#pragma once
// SIGTERM, SIGHUP and SIGINT (a desktop logout, a service stop, kill, Ctrl+C
// in the terminal) as a request to the GUI thread: the signal handler counts
// the signal and writes one byte into a pipe (async-signal-safe); the event
// loop reads it and calls the handler there for each signal counted.
#include <functional>

namespace platform {

// Puts /dev/null on each of standard input, output and error that is closed
// (a launcher or script that closed them), so that no descriptor the
// process makes later takes their place: a pipe, socket or file that became
// descriptor 2 would get every line written to standard error. Called as
// the very first thing in the process, before anything opens a descriptor.
// False when one of them could not be taken.
bool TakeStandardDescriptors();

// Installs the handlers for SIGTERM, SIGHUP and SIGINT (the latter two only
// when they were not ignored when the process started, as under nohup); a
// signal received from now on waits in the pipe until OnTerminationSignals
// takes it. Called first thing in the process, so that a session ending
// during the start is not lost (nor ends the process on the spot). Keeps
// broken pipes from ending the process too (below), whatever it returns.
bool CatchTerminationSignals();

// A write into a pipe or socket whose reader is gone (the session manager
// crashed, the display or a printer gone, a child's pipe or the terminal the
// output went to closed) fails with EPIPE instead of ending the process with
// SIGPIPE: each of those links has its way of going on without its peer.
// The signal is caught by a handler that does nothing, not ignored: an
// ignored signal stays ignored through exec in a program started from here
// by whatever does not set it back itself, a caught one is back to its
// default there by exec alone. A process that found SIGPIPE ignored at its
// start keeps it so, as its starter chose (a service manager does so by
// default): the writes fail with EPIPE all the same. True once a broken pipe
// can no longer end the process; for the whole process, every thread.
bool KeepBrokenPipesFromEnding();

// The callback runs on the GUI thread with the signal number, once per
// signal received, also for one received since CatchTerminationSignals. A
// byte in the pipe that no handler wrote calls nothing.
// Installs the handlers if that has not been done. Call once, with the
// application object in place.
bool OnTerminationSignals(std::function<void(int signal)> callback);

}  // namespace platform
