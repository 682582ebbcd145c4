#include "common/SmallDisk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Why the child could not set up its disk, or empty when it could.
QString enterSmallDiskNamespace() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  bool entered = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0;
  if (!entered) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // The same ids inside as outside: the files the run makes have the owner they have outside.
    auto put = [](const char* file, const QByteArray& text) {
      const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
      const bool ok = fd >= 0 && ::write(fd, text.constData(), std::size_t(text.size())) == text.size();
      if (fd >= 0) ::close(fd);
      return ok;
    };
    if (!put("/proc/self/setgroups", "deny") ||
        !put("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1") ||
        !put("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
      return QStringLiteral("the user namespace's ids cannot be set");
  }
  // Nothing mounted from here on may reach the namespace the child came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return QStringLiteral("the mounts cannot be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
  return QString();
}

// Mounts a disk of the kind and `size` bytes over `mountPoint` in the
// child. Why not, or empty.
QByteArray mountSmallDisk(DiskKind kind, const QString& mountPoint, qint64 size) {
  const QByteArray point = QFile::encodeName(mountPoint);
  if (kind == DiskKind::Memory) {
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0700";
    if (::mount("rivezu50-test", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
      return "a memory file system cannot be mounted: " + QByteArray(std::strerror(errno));
    return {};
  }
  if (::geteuid() != 0) return "an ext4 image is mounted by root only";
  if (QStandardPaths::findExecutable("mkfs.ext4", {"/sbin", "/usr/sbin"}).isEmpty()) return "no mkfs.ext4";
  const QByteArray image = point + ".img";
  // The image lives as long as the mount: the loop device holds it, and
  // lets it go with the mount when the child's namespace ends.
  const QByteArray blockSize = kind == DiskKind::Ext4SmallBlocks ? "1024" : "4096";
  const QByteArray mkfs = "mkfs.ext4 -q -F -m 0 -b " + blockSize + " -E nodiscard '" + image + "' " +
                          QByteArray::number(size / 1024) + "k >/dev/null 2>&1 && mount -o loop,nosuid,nodev '" +
                          image + "' '" + point + "' >/dev/null 2>&1";
  const int status = std::system(("PATH=/usr/sbin:/sbin:$PATH; " + mkfs).constData());
  ::unlink(image.constData());
  if (status != 0) return "an ext4 image cannot be made or mounted here";
  ::chmod(point.constData(), 0700);
  // Nothing but the run's own files: the folder ext4 makes for lost files goes.
  ::rmdir((point + "/lost+found").constData());
  return {};
}

// Threads that end (the pool's, those the caller stopped) still unmap their
// stacks and give back their memory for a while after they said they are
// done; the others should sleep on a futex, with no lock in hand. Waits for
// that, for at most a few seconds: a thread that keeps working is the
// caller's to stop, and the child's time limit tells of it.
void waitForOtherThreadsAsleep() {
  const QString self = QString::number(::gettid());
  QDeadlineTimer deadline{std::chrono::seconds(5)};
  int quietRounds = 0;
  while (quietRounds < 2 && !deadline.hasExpired()) {
    bool quiet = true;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (task == self) continue;
      QFile wchan(QStringLiteral("/proc/self/task/%1/wchan").arg(task));
      // A thread gone meanwhile is quiet.
      if (!wchan.open(QIODevice::ReadOnly)) continue;
      if (!wchan.read(64).startsWith("futex")) quiet = false;
    }
    quietRounds = quiet ? quietRounds + 1 : 0;
    if (quietRounds < 2) ::usleep(10000);
  }
}

}  // namespace

const char* diskName(DiskKind kind) {
  switch (kind) {
    case DiskKind::Memory: return "tmpfs";
    case DiskKind::Ext4: return "ext4";
    case DiskKind::Ext4SmallBlocks: return "ext4 of 1 KiB blocks";
  }
  return "?";
}

bool takeAllFilesOn(const QString& disk) {
  struct statvfs st {};
  if (::statvfs(QFile::encodeName(disk).constData(), &st) != 0 || st.f_files == 0 || st.f_favail > 100000)
    return false;
  for (int k = 1;; ++k) {
    const int fd = ::open(QFile::encodeName(disk + "/nofile-" + QString::number(k)).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == ENOSPC;
    ::close(fd);
  }
}

qint64 freeOn(const QString& path) {
  struct statvfs st {};
  if (::statvfs(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool leaveFreeOn(const QString& disk, qint64 bytes, QString* filler) {
  static int fillers = 0;
  const qint64 free = freeOn(disk);
  if (free < bytes) return false;
  if (free == bytes) return true;
  const QString name = disk + "/filler-" + QString::number(++fillers);
  const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Most of it at once, then block by block: on a file system whose large
  // files take blocks for the lists of their blocks, one call for all of it
  // finds too little room.
  const qint64 block = 4096;
  const qint64 bulk = free - bytes - 64 * block;
  bool ok = bulk <= 0 || ::posix_fallocate(fd, 0, bulk) == 0;
  for (qint64 at = std::max<qint64>(0, bulk); ok && freeOn(disk) - bytes >= block; at += block)
    ok = ::posix_fallocate(fd, at, block) == 0;
  if (filler) *filler = name;
  return ::close(fd) == 0 && ok && freeOn(disk) >= bytes;
}

SmallDiskRun onSmallDisk(const QString& mountPoint, qint64 size, const std::function<QByteArray()>& work,
                         DiskKind kind, int limitSeconds) {
  SmallDiskRun run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    run.failed = "no pipe";
    return run;
  }
  // The child has the forking thread only: a lock another thread held at the
  // fork (the sanitizers' allocator takes one) would hold the child for ever.
  // A caller with threads at work stops them before it comes here.
  QThreadPool::globalInstance()->waitForDone();
  waitForOtherThreadsAsleep();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto send = [&](char kind, const QByteArray& body) {
      const QByteArray all = kind + body;
      for (qsizetype done = 0; done < all.size();) {
        const ssize_t n = ::write(fds[1], all.constData() + done, std::size_t(all.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
      }
      ::_exit(0);
    };
    if (const QString why = enterSmallDiskNamespace(); !why.isEmpty()) send('S', why.toUtf8());
    if (const QByteArray why = mountSmallDisk(kind, mountPoint, size); !why.isEmpty()) send('S', why);
    send('R', work());
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    run.failed = "no child";
    return run;
  }
  QByteArray got;
  QDeadlineTimer deadline{std::chrono::seconds(limitSeconds)};
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // Where the child waits, for a report that can be read: the kernel's
      // word for each of its threads' waits and its system call.
      QString where;
      const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
      for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks + "/" + task + "/wchan"), syscall(tasks + "/" + task + "/syscall");
        where += QStringLiteral("; thread %1: %2, %3")
                     .arg(task,
                          wchan.open(QIODevice::ReadOnly) ? QString::fromLatin1(wchan.read(200)) : QString("?"),
                          syscall.open(QIODevice::ReadOnly) ? QString::fromLatin1(syscall.read(200)).trimmed()
                                                            : QString("?"));
      }
      ::kill(pid, SIGKILL);
      run.failed = QStringLiteral("the child took longer than %1 s%2").arg(limitSeconds).arg(where);
      break;
    }
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, n);
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!run.failed.isEmpty()) return run;
  if (got.startsWith('S')) run.skipped = QString::fromUtf8(got.mid(1));
  else if (got.startsWith('R')) run.report = got.mid(1);
  else run.failed = QStringLiteral("the child sent nothing (status %1)").arg(status);
  return run;
}

}  // namespace testsupport
