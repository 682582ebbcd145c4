#pragma once
// A file that cannot be deleted while the object lives, for tests of what a
// half-done delete leaves: root is stopped only by the file's immutable flag,
// anyone else by a folder without write permission. The file and its folder
// are as before when the object goes.
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class Undeletable {
 public:
  explicit Undeletable(const QString& file)
      : file_(QFile::encodeName(file)), folder_(QFile::encodeName(QFileInfo(file).absolutePath())) {
    if (::geteuid() == 0) {
      active_ = setImmutable(true);
    } else {
      struct stat st {};
      if (::stat(folder_.constData(), &st) == 0) {
        mode_ = st.st_mode & 07777;
        active_ = ::chmod(folder_.constData(), mode_ & ~0222) == 0;
      }
    }
  }
  ~Undeletable() {
    if (!active_) return;
    if (::geteuid() == 0) setImmutable(false);
    else ::chmod(folder_.constData(), mode_);
  }
  Undeletable(const Undeletable&) = delete;
  Undeletable& operator=(const Undeletable&) = delete;
  bool active() const { return active_; }

 private:
  bool setImmutable(bool on) const {
    const int fd = ::open(file_.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }
  QByteArray file_, folder_;
  mode_t mode_ = 0;
  bool active_ = false;
};

}  // namespace testsupport
