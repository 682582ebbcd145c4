#include "platform/WholeFile.h"

#include "platform/AbruptEnd.h"
#include "platform/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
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

// The folder part of a path, "." for a bare name.
QByteArray folderOf(const QByteArray& target) {
  const qsizetype slash = target.lastIndexOf('/');
  return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
}

// Makes what a rename in this folder did survive a power loss. The file is
// already in place when this fails, so it cannot undo the write.
void syncFolderOf(const QByteArray& target) {
  const int fd = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

struct Plan {
  QByteArray target, temp;
  mode_t createMode = 0666;
  bool keepMode = false;
  mode_t keep = 0600;
  bool durable = true;
};

// Fills the open file and puts it under the target's name; false, with the
// old file untouched and the failed step's system error in `error`, when any
// step fails. `unnamed`: for a file opened without a name, the working name
// it takes for the rename; null for one opened under that name.
bool fillAndPlace(int fd, const Plan& plan, const QByteArray& bytes, WorkingFileName* unnamed, int& error) {
  auto failed = [&error](bool ok) {
    if (!ok && error == 0) error = errno;
    return ok;
  };
  bool ok = writeAllBytes(fd, bytes.constData(), bytes.size(), &error);
  // The umask has no say over a mode kept from the old file or asked for.
  if (ok && plan.keepMode) ok = failed(::fchmod(fd, plan.keep) == 0);
  // Some file systems tell of a full disk only when the data goes to it.
  if (ok && plan.durable) ok = failed(::fsync(fd) == 0);
  bool named = !unnamed;
  if (ok && unnamed) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    named = failed(unnamed->Make([&] {
      return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, plan.temp.constData(), AT_SYMLINK_FOLLOW);
    }) == 0);
    ok = named;
  }
  if (::close(fd) != 0 && ok) ok = failed(false);
  if (ok) ok = failed(std::rename(plan.temp.constData(), plan.target.constData()) == 0);
  if (!ok) {
    if (named) ::unlink(plan.temp.constData());
    return false;
  }
  if (plan.durable) syncFolderOf(plan.target);
  return true;
}

// A unique temporary name beside the target (several download threads may
// write the same file at once), renamed over it only when every byte is
// written (and, for a durable file, synced). Nothing is buffered in user
// space, so no failed write can surface only after the rename. A durable
// file is written without any name first (where the file system and /proc
// allow it) and named only for the rename, so a process killed while it
// writes leaves no temporary file behind; one killed between the link and
// the rename does, and the start removes those of the files it keeps
// (removeCutOffWrites).
//
// A scratch file is created with the usual permissions (the umask applies),
// since working copies are later copied beside the group with their
// permissions. A file the user keeps takes the permissions of the file it
// replaces, as an editor's save would.
bool writeReplacing(const QString& path, const QByteArray& bytes, bool durable, FileAccess access, int& error) {
  static std::atomic<unsigned> serial{0};
  Plan plan;
  plan.durable = durable;
  plan.target = QFile::encodeName(path);
  plan.temp = plan.target + ".~" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++serial);
  plan.keepMode = access == FileAccess::OwnerOnly;
  struct stat old {};
  if (!plan.keepMode && durable && ::lstat(plan.target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
    plan.keep = old.st_mode & 0777;
    plan.keepMode = true;
  }
  plan.createMode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  // Held until the working name is renamed or removed: an end that runs no
  // destructors (the bound over a session's end) removes it meanwhile.
  WorkingFileName working(plan.temp);
#ifdef O_TMPFILE
  if (durable && ::access("/proc/self/fd", X_OK) == 0) {
    const int fd = ::open(folderOf(plan.target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, plan.createMode);
    if (fd >= 0) return fillAndPlace(fd, plan, bytes, &working, error);
  }
#endif
  const int fd = working.Make([&] {
    return ::open(plan.temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, plan.createMode);
  });
  if (fd < 0) {
    error = errno;
    return false;
  }
  return fillAndPlace(fd, plan, bytes, nullptr, error);
}

}  // namespace

bool writeAllBytes(int fd, const char* data, qint64 size, int* error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = n == 0 ? ENOSPC : errno;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

bool writeAllBytes(int fd, const QByteArray& bytes) { return writeAllBytes(fd, bytes.constData(), bytes.size()); }

ReadResult openRegularFile(const QString& path, qint64 maxBytes, int& fd, qint64* size) {
  fd = -1;
  if (path.isEmpty()) return ReadResult::Missing;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int opened;
  do opened = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
  struct stat st {};
  ReadResult result = ReadResult::Ok;
  if (::fstat(opened, &st) != 0) result = ReadResult::Unreadable;
  else if (!S_ISREG(st.st_mode)) result = ReadResult::NotRegular;
  else if (qint64(st.st_size) > std::max<qint64>(maxBytes, 0)) result = ReadResult::TooLarge;
  if (result != ReadResult::Ok) {
    ::close(opened);
    return result;
  }
  fd = opened;
  if (size) *size = qint64(st.st_size);
  return ReadResult::Ok;
}

ReadResult openRegularFile(const QString& path, qint64 maxBytes, QFile& file) {
  int fd = -1;
  if (const ReadResult opened = openRegularFile(path, maxBytes, fd); opened != ReadResult::Ok) return opened;
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return ReadResult::Ok;
  ::close(fd);
  return ReadResult::Unreadable;
}

ReadResult readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes) {
  bytes.clear();
  if (maxBytes < 0) maxBytes = 0;
  int fd = -1;
  qint64 size = 0;
  if (const ReadResult opened = openRegularFile(path, maxBytes, fd, &size); opened != ReadResult::Ok) return opened;
  // The size is only a hint: read up to one byte past the bound to tell a
  // file that grew from one that fits.
  QByteArray buffer;
  buffer.resize(qsizetype(std::min<qint64>(size, maxBytes)) + 1);
  qint64 have = 0;
  ReadResult result = ReadResult::Ok;
  for (;;) {
    if (have == buffer.size()) {
      if (have > maxBytes) {
        result = ReadResult::TooLarge;
        break;
      }
      buffer.resize(qsizetype(std::min<qint64>(maxBytes + 1, std::max<qint64>(have * 2, 4096))));
    }
    const ssize_t n = ::read(fd, buffer.data() + have, size_t(buffer.size() - have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = ReadResult::Unreadable;
      break;
    }
    if (n == 0) break;
    have += n;
    if (have > maxBytes) {
      result = ReadResult::TooLarge;
      break;
    }
  }
  ::close(fd);
  if (result != ReadResult::Ok) return result;
  buffer.truncate(qsizetype(have));
  bytes = std::move(buffer);
  return ReadResult::Ok;
}

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool isScratchPath(const QString& path) {
  if (path.isEmpty()) return false;
  const QString tmp = dataRoot() + QLatin1Char('/') + pathTableFolderName(PathIndex::PathTmp) + QLatin1Char('/');
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(tmp);
}

QString cutOffWriteTarget(const QString& fileName) {
  // The form writeReplacing gives its temporary file.
  static const QRegularExpression suffix(QStringLiteral("\\.~[0-9]+-[0-9]+\\z"));
  const QRegularExpressionMatch m = suffix.match(fileName);
  return m.hasMatch() ? fileName.left(m.capturedStart()) : QString();
}

qint64 cutOffWriteProcess(const QString& fileName) {
  // Exactly as writeReplacing spells it: no sign, no leading zero, a serial
  // from 1 on, and a process number a process can have.
  static const QRegularExpression suffix(QStringLiteral("^.+\\.~([1-9][0-9]{0,9})-[1-9][0-9]{0,9}\\z"));
  const QRegularExpressionMatch m = suffix.match(fileName);
  if (!m.hasMatch()) return 0;
  const qint64 pid = m.captured(1).toLongLong();
  return pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

QStringList removeCutOffWrites(const QString& folder, const QStringList& targets) {
  return removeFilesOfEndedProcesses(folder, [&targets](const QString& name) {
    const qint64 pid = cutOffWriteProcess(name);
    return pid != 0 && targets.contains(cutOffWriteTarget(name)) ? pid : 0;
  });
}

namespace {

// A process's start on the wall clock: its start in clock ticks since the
// boot (the 22nd field of its stat) added to the boot's time on the wall
// clock (what /proc/stat gives as "btime", here not cut to the second).
// False when it cannot be read.
bool processStart(pid_t pid, struct timespec& start) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  // A line of some 50 numbers and a short name, given whole by one read:
  // anything longer is no stat.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char line[4096];
  ssize_t n = -1;
  do n = ::read(fd, line, sizeof line);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0 || size_t(n) >= sizeof line) return false;
  const QByteArray stat(line, qsizetype(n));
  // The name in parentheses may hold anything, spaces and ")" included:
  // the fields count from after its last ")", the state being field 3.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return false;
  const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
  if (fields.size() < 20) return false;
  bool ok = false;
  const qulonglong ticks = fields[19].toULongLong(&ok);
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (!ok || perSecond <= 0) return false;
  struct timespec now {}, sinceBoot {};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) return false;
  const qint64 bootNs = (qint64(now.tv_sec) - sinceBoot.tv_sec) * 1000000000 + (now.tv_nsec - sinceBoot.tv_nsec);
  const qint64 startNs = bootNs + qint64(ticks / qulonglong(perSecond)) * 1000000000 +
                         qint64(ticks % qulonglong(perSecond)) * (1000000000 / perSecond);
  start.tv_sec = time_t(startNs / 1000000000);
  start.tv_nsec = long(startNs % 1000000000);
  if (start.tv_nsec < 0) {
    start.tv_nsec += 1000000000;
    --start.tv_sec;
  }
  return true;
}

// How much earlier than its write a file's time may read: the coarsest
// steps a disk the files may be on keeps (FAT's 2 s, rounded down) and a
// tick of the clock that stamps them. A fixed step of the clocks, not a
// margin for a slow machine: the writer's start comes before its write
// however long it takes.
constexpr qint64 kStampSlackNs = 3000000000LL;

bool writerMayRun(qint64 pid, const struct stat& written) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == qint64(::getpid())) return false;
  if (::kill(pid_t(pid), 0) != 0) {
    if (errno == ESRCH) return false;
    // Another user's: signals are refused between users only.
    if (errno == EPERM && written.st_uid == ::geteuid()) return false;
  }
  struct timespec started {};
  if (!processStart(pid_t(pid), started)) return true;
  const qint64 startNs = qint64(started.tv_sec) * 1000000000 + started.tv_nsec;
  const qint64 writtenNs = qint64(written.st_mtim.tv_sec) * 1000000000 + written.st_mtim.tv_nsec;
  return startNs <= writtenNs + kStampSlackNs;
}

}  // namespace

bool writerMayRun(qint64 pid, const QString& writtenFile) {
  struct stat st {};
  if (::lstat(QFile::encodeName(writtenFile).constData(), &st) != 0) {
    // Nothing to tell its time by: any process of the number may be it.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == qint64(::getpid())) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
  }
  return writerMayRun(pid, st);
}

QStringList filesOfEndedProcesses(const QString& folder, const std::function<qint64(const QString&)>& processOf) {
  QStringList found;
  const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  const QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const qint64 pid = processOf(name);
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
    // Only a file as the writer makes it: a regular file of this user.
    const QByteArray path = QFile::encodeName(dir + name);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // A process that runs now and may be the writer keeps its file; a later
    // start, after that process, removes it. One of this process's own
    // number is from an earlier process that had it (this one writes
    // nothing there before the start is through), and it would stand in
    // the way of this process's own write of that name.
    if (writerMayRun(pid, st)) continue;
    found << name;
  }
  return found;
}

QStringList removeFilesOfEndedProcesses(const QString& folder, const std::function<qint64(const QString&)>& processOf) {
  QStringList removed;
  const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  for (const QString& name : filesOfEndedProcesses(folder, processOf))
    if (::unlink(QFile::encodeName(dir + name).constData()) == 0) removed << name;
  return removed;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, FileAccess access, int* error) {
  int failure = 0;
  if (error) *error = 0;
  if (path.isEmpty()) {
    if (error) *error = ENOENT;
    return false;
  }
  const bool durable = !isScratchPath(path);
  reportWrite(path, durable);
  const bool ok = writeReplacing(path, bytes, durable, access, failure);
  if (!ok && error) *error = failure != 0 ? failure : EIO;
  return ok;
}

void setFileWriteObserver(std::function<void(const QString& path, bool synced)> o) {
  std::lock_guard<std::mutex> lock(observerLock);
  observer() = std::move(o);
}

}  // namespace platform
