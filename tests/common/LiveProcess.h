#pragma once
// A process that runs for as long as the object lives, to stand under a
// process number a file names: either the file's writer, still at work
// (started before the file is written), or a process that took the number
// after the writer had ended (started after the file was written, as after
// a restart or on a busy machine).
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class LiveProcess {
 public:
  LiveProcess() : pid_(::fork()) {
    if (pid_ == 0) {
      for (;;) ::pause();
    }
  }
  ~LiveProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;
  bool running() const { return pid_ > 0; }
  qint64 pid() const { return qint64(pid_); }

 private:
  pid_t pid_;
};

// The file (or link) looks written `seconds` earlier than it was last: one
// left before a restart.
inline bool writtenEarlier(const QString& path, int seconds) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0) return false;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec -= seconds;
  return ::utimensat(AT_FDCWD, name.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace testsupport
