#include "platform/WholeFile.h"

#include "platform/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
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

// A unique temporary name beside the target (several download threads may
// write the same file at once), renamed over it without a sync. Created with
// the usual permissions (the umask applies), since working copies are later
// copied beside the group with their permissions.
bool writeScratch(const QString& path, const QByteArray& bytes) {
  reportWrite(path, false);
  static std::atomic<unsigned> serial{0};
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temp = target + ".~" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++serial);
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= n;
  }
  const bool written = ::close(fd) == 0 && left == 0;
  if (!written || std::rename(temp.constData(), target.constData()) != 0) {
    ::unlink(temp.constData());
    return false;
  }
  return true;
}

bool writeDurable(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  // The commit syncs the temporary file before it renames it.
  reportWrite(path, true);
  return f.commit();
}

}  // namespace

bool isScratchPath(const QString& path) {
  if (path.isEmpty()) return false;
  const QString tmp = dataRoot() + QLatin1Char('/') + pathTableFolderName(PathIndex::PathTmp) + QLatin1Char('/');
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(tmp);
}

bool writeWholeFile(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return false;
  return isScratchPath(path) ? writeScratch(path, bytes) : writeDurable(path, bytes);
}

void setFileWriteObserver(std::function<void(const QString& path, bool synced)> o) {
  std::lock_guard<std::mutex> lock(observerLock);
  observer() = std::move(o);
}

}  // namespace platform
