#include "platform/SingleInstance.h"

#include <QDir>

namespace platform {

QString SingleInstance::lockPath(const QString& dataRoot) {
  return QDir(dataRoot).filePath(QStringLiteral(".Rivezu50.lock"));
}

QString SingleInstance::refusalText() {
  return QStringLiteral(
      "Das Programm 'Rivezu50' wird bereits ausgeführt...\n\nThe 'Rivezu50' program is already running...\n\n");
}

bool SingleInstance::acquire(const QString& dataRoot) {
  QDir().mkpath(dataRoot);
  lock_ = std::make_unique<QLockFile>(lockPath(dataRoot));
  lock_->setStaleLockTime(0);  // only a dead holder's lock is stale
  return lock_->tryLock(0);
}

void SingleInstance::release() {
  if (lock_) lock_->unlock();
  lock_.reset();
}

}  // namespace platform
