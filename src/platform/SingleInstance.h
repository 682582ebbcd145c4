#pragma once
// One running program per data root: a lock on a file in the data root,
// which the system gives up when its holder releases it or when its process
// has ended, however it ends. The program hands its lock over to the
// process at its end, so that the data root stays locked while anything of
// the program may still run. The file itself stays behind (it names the
// last holder's process); removing it could let two starts hold locks on
// two different files.
#include <QString>

namespace platform {

class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Tries to become the one instance for this data root.
  bool acquire(const QString& dataRoot);
  void release();
  bool held() const { return fd_ >= 0; }
  // From now on the lock belongs to the process: neither release() nor the
  // end of this object gives it up, only the end of the process.
  void keepUntilProcessEnd();

  static QString lockPath(const QString& dataRoot);
  // The refusal shown to a second start.
  static QString refusalText();
  // The data root cannot hold the lock: it cannot be created or written.
  static QString unwritableText(const QString& dataRoot);
  // Why the last acquire failed, for the user.
  QString refusal() const;

 private:
  int fd_ = -1;
  QString root_;
  bool unwritable_ = false;
};

}  // namespace platform
