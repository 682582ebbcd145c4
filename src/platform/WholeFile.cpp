#include "platform/WholeFile.h"

#include "platform/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex observerLock;
std::function<void(const QString&, bool)>& observer() {
  static std::function<void(const QString&, bool)> o;
  return o;
}

void reportWrite(const QString& path, bool synced) {
  std::lock_guard<std::mutex> lock(observerLock);
  if (observer()) observer()(path, synced);
}

// Writes every byte of `bytes` to `fd`; false at the first failed write (a
// full disk or a file-size limit fails here, not later).
bool writeAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

// Makes what a rename in this folder did survive a power loss. The file is
// already in place when this fails, so it cannot undo the write.
void syncFolderOf(const QByteArray& target) {
  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A unique temporary name beside the target (several download threads may
// write the same file at once), renamed over it only when every byte is
// written (and, for a durable file, synced). Nothing is buffered in user
// space, so no failed write can surface only after the rename.
//
// A scratch file is created with the usual permissions (the umask applies),
// since working copies are later copied beside the group with their
// permissions. A file the user keeps takes the permissions of the file it
// replaces, as an editor's save would.
bool writeReplacing(const QString& path, const QByteArray& bytes, bool durable, FileAccess access) {
  static std::atomic<unsigned> serial{0};
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temp = target + ".~" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++serial);
  mode_t keep = 0600;
  bool keepMode = access == FileAccess::OwnerOnly;
  struct stat old {};
  if (!keepMode && durable && ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
    keep = old.st_mode & 0777;
    keepMode = true;
  }
  const mode_t createMode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  // The umask has no say over a mode kept from the old file or asked for.
  if (ok && keepMode) ok = ::fchmod(fd, keep) == 0;
  if (ok && durable) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok || std::rename(temp.constData(), target.constData()) != 0) {
    ::unlink(temp.constData());
    return false;
  }
  if (durable) syncFolderOf(target);
  return true;
}

}  // namespace

bool isScratchPath(const QString& path) {
  if (path.isEmpty()) return false;
  const QString tmp = dataRoot() + QLatin1Char('/') + pathTableFolderName(PathIndex::PathTmp) + QLatin1Char('/');
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(tmp);
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, FileAccess access) {
  if (path.isEmpty()) return false;
  const bool durable = !isScratchPath(path);
  reportWrite(path, durable);
  return writeReplacing(path, bytes, durable, access);
}

void setFileWriteObserver(std::function<void(const QString& path, bool synced)> o) {
  std::lock_guard<std::mutex> lock(observerLock);
  observer() = std::move(o);
}

}  // namespace platform
