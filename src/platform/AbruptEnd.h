#pragma once
// Working files that only their owner's destructor removes (a report's new
// file beside the file it replaces) are named here while they exist. An end
// that runs no destructors (the display lost, an end that overstays its
// bound) removes them before the process goes, so that none outlives it.
#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Names the file for the life of this object. Removing the file stays the
// owner's work; a file that takes another name (renamed into its place) is
// released first.
class RemovedAtAbruptEnd {
 public:
  explicit RemovedAtAbruptEnd(const QString& path);
  ~RemovedAtAbruptEnd();
  RemovedAtAbruptEnd(const RemovedAtAbruptEnd&) = delete;
  RemovedAtAbruptEnd& operator=(const RemovedAtAbruptEnd&) = delete;
};

// A file a writer makes under a working name and, within the same call,
// renames into its place or removes (the whole-file writer's "NAME.~PID-N").
// The name is held here from before the file is made until this object ends,
// which the writer lets happen only once the name is gone, so the process's
// last end removes the file whenever it comes, even while the file is being
// made. Any thread.
class WorkingFileName {
 public:
  explicit WorkingFileName(const QByteArray& path);
  ~WorkingFileName();
  WorkingFileName(const WorkingFileName&) = delete;
  WorkingFileName& operator=(const WorkingFileName&) = delete;

  // Runs `make`, the call that gives the file this name (an open that
  // creates it, a link), and returns its result, errno kept. Once the
  // process's last end has begun nothing is made: -1 with ECANCELED.
  int Make(const std::function<int()>& make);
};

// Removes every file named by a RemovedAtAbruptEnd now; for an end that runs
// no destructors but still has work to do (the display lost). Working names
// stay with their writers, which go on. Any thread.
void RemoveFilesAtAbruptEnd();

// The last step before the process ends without destructors: every file
// named here goes, working names included, and from now on no working file
// is made. A working file being made just now is waited for a moment, so
// that its name is gone too. Any thread.
void RemoveFilesBeforeExit();

}  // namespace platform
