#include "platform/AbruptEnd.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace platform {
namespace {

struct Named {
  const void* owner;
  std::string path;
  bool working;  // a WorkingFileName's: its writer removes or renames it
};

// Never destroyed: a watchdog may end the process while static objects are
// being destroyed.
struct Registry {
  std::mutex mutex;
  std::condition_variable made;
  std::vector<Named> files;
  int making = 0;      // working files being made now
  bool ending = false;  // the process's last end has begun: nothing is made
};

Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

void add(const void* owner, std::string path, bool working) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.files.push_back(Named{owner, std::move(path), working});
}

void drop(const void* owner) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto it = r.files.begin(); it != r.files.end(); ++it)
    if (it->owner == owner) {
      r.files.erase(it);
      return;
    }
}

// A name being made when the end comes is waited for this long: the call that
// makes it returns at once unless the disk does not answer, and then the end
// does not wait for it.
constexpr std::chrono::milliseconds kWaitForMaking{2000};

}  // namespace

RemovedAtAbruptEnd::RemovedAtAbruptEnd(const QString& path) { add(this, QFile::encodeName(path).toStdString(), false); }

RemovedAtAbruptEnd::~RemovedAtAbruptEnd() { drop(this); }

WorkingFileName::WorkingFileName(const QByteArray& path) { add(this, path.toStdString(), true); }

WorkingFileName::~WorkingFileName() { drop(this); }

int WorkingFileName::Make(const std::function<int()>& make) {
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.ending) {
      errno = ECANCELED;
      return -1;
    }
    ++r.making;
  }
  const int result = make();
  const int saved = errno;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.making;
  }
  r.made.notify_all();
  errno = saved;
  return result;
}

void RemoveFilesAtAbruptEnd() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto it = r.files.begin(); it != r.files.end();) {
    if (it->working) {
      ++it;
      continue;
    }
    ::unlink(it->path.c_str());
    it = r.files.erase(it);
  }
}

void RemoveFilesBeforeExit() {
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.mutex);
  r.ending = true;
  // Removed only once made: a name removed before its link or open would
  // come back with it.
  r.made.wait_for(lock, kWaitForMaking, [&r] { return r.making == 0; });
  for (const Named& file : r.files) ::unlink(file.path.c_str());
  r.files.clear();
}

}  // namespace platform
