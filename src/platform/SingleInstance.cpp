#include "platform/SingleInstance.h"
#include "platform/WorkingNames.h"

#include <QDir>

#include <vector>

namespace platform {

QString SingleInstance::lockPath(const QString& dataRoot) {
  return QDir(dataRoot).filePath(QStringLiteral(".Rivezu50.lock"));
}

QString SingleInstance::refusalText() {
  return QStringLiteral(
      "Das Programm 'Rivezu50' wird bereits ausgeführt...\n\nThe 'Rivezu50' program is already running...\n\n");
}

QString SingleInstance::unwritableText(const QString& dataRoot) {
  const QString path = QDir::toNativeSeparators(dataRoot);
  return QStringLiteral(
             "Der Datenordner '%1' kann nicht angelegt oder beschrieben werden...\n\n"
             "The data folder '%1' cannot be created or written...\n\n")
      .arg(path);
}

QString SingleInstance::refusal() const { return unwritable_ ? unwritableText(root_) : refusalText(); }

bool SingleInstance::acquire(const QString& dataRoot) {
  root_ = dataRoot;
  unwritable_ = false;
  // The data root holds the site's settings and secrets: owner-only when made here.
  MakePrivatePath(dataRoot);
  lock_ = std::make_unique<QLockFile>(lockPath(dataRoot));
  lock_->setStaleLockTime(0);  // only a dead holder's lock is stale
  if (lock_->tryLock(0)) return true;
  // Only a lock another program holds means "already running"; a folder
  // that cannot take the lock file is a different fault with its own words.
  unwritable_ = lock_->error() != QLockFile::LockFailedError;
  return false;
}

namespace {
// Never freed, so still reachable (no leak) when the process ends.
std::vector<QLockFile*>* gKeptInstanceLocks = nullptr;
}  // namespace

void SingleInstance::keepUntilProcessEnd() {
  if (!lock_) return;
  // Never unlocked: the lock file and the system's lock on it stay until the
  // process has ended, however it ends. The next start takes over a lock
  // whose holder is gone, as after a crash.
  if (!gKeptInstanceLocks) gKeptInstanceLocks = new std::vector<QLockFile*>();
  gKeptInstanceLocks->push_back(lock_.release());
}

void SingleInstance::release() {
  if (lock_) lock_->unlock();
  lock_.reset();
}

}  // namespace platform
