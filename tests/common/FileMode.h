#pragma once
// The permission bits of a file, and the names a folder saw deleted: a file
// replaced in one rename is never deleted first.
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// The permission bits (0600, 0644, ...); -1 when there is no such file.
inline int fileMode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

inline bool setFileMode(const QString& path, int mode) {
  return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Watches one folder from its construction on.
class FolderDeletions {
 public:
  explicit FolderDeletions(const QString& folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_DELETE);
  }
  ~FolderDeletions() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderDeletions(const FolderDeletions&) = delete;
  FolderDeletions& operator=(const FolderDeletions&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Every name deleted in the folder since the last call.
  QStringList names() {
    QStringList out;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
        if ((e->mask & IN_DELETE) && e->len > 0) out << QFile::decodeName(e->name);
        i += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    return out;
  }

 private:
  int fd_ = -1;
};

}  // namespace testsupport
