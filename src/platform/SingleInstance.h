#pragma once
// One running program per data root. The lock is released when the holder
// closes it or when its process dies (a stale lock is taken over). The
// program hands its lock over to the process at its end, so that the data
// root stays locked while anything of the program may still run.
#include <QLockFile>
#include <QString>

#include <memory>

namespace platform {

class SingleInstance {
 public:
  // Tries to become the one instance for this data root.
  bool acquire(const QString& dataRoot);
  void release();
  bool held() const { return lock_ && lock_->isLocked(); }
  // From now on the lock belongs to the process: neither release() nor the
  // end of this object gives it up, only the end of the process. Its file
  // stays behind; the next start takes it over.
  void keepUntilProcessEnd();

  static QString lockPath(const QString& dataRoot);
  // The refusal shown to a second start.
  static QString refusalText();
  // The data root cannot hold the lock: it cannot be created or written.
  static QString unwritableText(const QString& dataRoot);
  // Why the last acquire failed, for the user.
  QString refusal() const;

 private:
  std::unique_ptr<QLockFile> lock_;
  QString root_;
  bool unwritable_ = false;
};

}  // namespace platform
