#include "platform/FileSync.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

bool syncPath(const QByteArray& path, int flags) {
  int fd;
  do fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  int r;
  do r = ::fsync(fd);
  while (r != 0 && errno == EINTR);
  // Some filesystems have nothing to sync for a folder and say so.
  const bool ok = r == 0 || ((flags & O_DIRECTORY) != 0 && (errno == EINVAL || errno == EROFS));
  ::close(fd);
  return ok;
}

}  // namespace

bool syncFile(const QString& path) { return !path.isEmpty() && syncPath(QFile::encodeName(path), 0); }

bool syncFolder(const QString& folder) {
  return syncPath(folder.isEmpty() ? QByteArray(".") : QFile::encodeName(folder), O_DIRECTORY);
}

bool replaceFileDurably(const QString& written, const QString& target) {
  if (written.isEmpty() || target.isEmpty() || !syncFile(written)) return false;
  const QByteArray to = QFile::encodeName(target);
  if (std::rename(QFile::encodeName(written).constData(), to.constData()) != 0) return false;
  const qsizetype slash = to.lastIndexOf('/');
  // The file is in place already; a folder that cannot be synced cannot undo it.
  syncFolder(slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : QFile::decodeName(to.left(slash)));
  return true;
}

}  // namespace platform
