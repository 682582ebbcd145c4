#include "platform/SingleInstance.h"
#include "platform/WorkingNames.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire(const QString& dataRoot) {
  release();
  root_ = dataRoot;
  unwritable_ = false;
  // The data root holds the site's settings and secrets: owner-only when made here.
  MakePrivatePath(dataRoot);
  // Not through a link: the file is cut to the holder's id below. Not
  // handed on to the programs this one starts, which may outlive it.
  const QByteArray path = QFile::encodeName(lockPath(dataRoot));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A folder that cannot take the lock file is not "already running":
    // that fault has its own words.
    if (fd >= 0) ::close(fd);
    unwritable_ = true;
    return false;
  }
  int r = 0;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return false;
  }
  // A file system that keeps no locks at all lets the start go on unguarded
  // rather than refuse it for ever.
  const QByteArray id = QByteArray::number(qint64(::getpid())) + '\n';
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, id.constData(), size_t(id.size()), 0);
  }
  fd_ = fd;
  return true;
}

void SingleInstance::keepUntilProcessEnd() {
  // The descriptor stays open, and with it the lock, until the process has
  // ended; it is never handed to a program this one starts.
  fd_ = -1;
}

void SingleInstance::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
