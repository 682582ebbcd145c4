#include "platform/AbruptEnd.h"

#include <QFile>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace platform {
namespace {

std::mutex gAbruptEndMutex;

// Never destroyed: a watchdog may end the process while static objects are
// being destroyed.
std::vector<std::pair<const RemovedAtAbruptEnd*, std::string>>& abruptEndFiles() {
  static auto* files = new std::vector<std::pair<const RemovedAtAbruptEnd*, std::string>>;
  return *files;
}

}  // namespace

RemovedAtAbruptEnd::RemovedAtAbruptEnd(const QString& path) {
  std::string name = QFile::encodeName(path).toStdString();
  std::lock_guard<std::mutex> lock(gAbruptEndMutex);
  abruptEndFiles().emplace_back(this, std::move(name));
}

RemovedAtAbruptEnd::~RemovedAtAbruptEnd() {
  std::lock_guard<std::mutex> lock(gAbruptEndMutex);
  auto& files = abruptEndFiles();
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it->first == this) {
      files.erase(it);
      return;
    }
}

void RemoveFilesAtAbruptEnd() {
  std::lock_guard<std::mutex> lock(gAbruptEndMutex);
  for (const auto& file : abruptEndFiles()) ::unlink(file.second.c_str());
  abruptEndFiles().clear();
}

}  // namespace platform
