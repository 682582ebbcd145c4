#pragma once
// Working files that only their owner's destructor removes (a report's new
// file beside the file it replaces) are named here while they exist. An end
// that runs no destructors (the display lost, an end that overstays its
// bound) removes them before the process goes, so that none outlives it.
#include <QString>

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

// Removes every file named now; for the end of a process that runs no
// destructors. Any thread.
void RemoveFilesAtAbruptEnd();

}  // namespace platform
