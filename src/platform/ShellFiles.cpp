#include "platform/ShellFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

QString stripOneSlash(QString p) {
  if (p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

// Everything up to and including the last "/"; "" when there is none.
QString folderPart(const QString& p) {
  const qsizetype i = p.lastIndexOf(QLatin1Char('/'));
  return i < 0 ? QString() : p.left(i + 1);
}

bool folderExists(const QString& folder) {
  // A bare name lives in the working folder.
  return folder.isEmpty() || QFileInfo(folder).isDir();
}

bool entryExists(const QString& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p.toStdString(), ec));
}

bool hasWildcard(const QString& p) {
  return p.contains(QLatin1Char('*')) || p.contains(QLatin1Char('?'));
}

// Entries of the folder that match the pattern of the last component.
// "*.*" matches every name, with or without a dot, as the original shell did.
QStringList matchEntries(const QString& path, bool filesOnly) {
  const QString folder = folderPart(path);
  QString pattern = path.mid(folder.size());
  if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
  const QRegularExpression re(
      QRegularExpression::wildcardToRegularExpression(pattern, QRegularExpression::UnanchoredWildcardConversion),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()), re.patternOptions());
  QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  if (!filesOnly) filters |= QDir::Dirs;
  QStringList out;
  for (const QString& name : dir.entryList(filters, QDir::Name)) {
    if (anchored.match(name).hasMatch()) out.append(dir.filePath(name));
  }
  return out;
}

bool removeEntry(const QString& p) {
  std::error_code ec;
  fs::remove_all(p.toStdString(), ec);
  return !ec;
}

bool copyEntry(const fs::path& src, const fs::path& dst) {
  std::error_code ec;
  const auto st = fs::symlink_status(src, ec);
  if (ec) return false;
  if (fs::is_directory(st)) {
    fs::create_directories(dst, ec);
    if (ec) return false;
    for (const auto& e : fs::directory_iterator(src, ec)) {
      if (!copyEntry(e.path(), dst / e.path().filename())) return false;
    }
    return !ec;
  }
  if (dst.has_parent_path()) fs::create_directories(dst.parent_path(), ec);
  ec.clear();
  if (fs::is_directory(fs::symlink_status(dst, ec))) return false;
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

// Each level of a work folder's tree holds a descriptor while it is taken
// apart; a deeper tree is left as it is and the emptying fails.
constexpr int kMaxWorkFolderDepth = 128;

int openFolderNoFollow(int at, const char* name) {
  int fd;
  do fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool removeEntryAt(int parent, const char* name, int depth);

// Removes every entry of the open folder, never through a link.
bool clearFolderAt(int folder, int depth) {
  if (depth > kMaxWorkFolderDepth) return false;
  const int listing = ::dup(folder);
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return false;
  }
  // Names first: a folder that changes while it is read may skip entries.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  bool ok = true;
  for (const std::string& name : names) ok = removeEntryAt(folder, name.c_str(), depth) && ok;
  return ok;
}

// Removes one entry: a real folder with its contents, anything else (a link
// to a folder too) as it is.
bool removeEntryAt(int parent, const char* name, int depth) {
  struct stat st {};
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    const int sub = openFolderNoFollow(parent, name);
    if (sub >= 0) {
      const bool emptied = clearFolderAt(sub, depth + 1);
      ::close(sub);
      return emptied && (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
    }
    // Replaced by something else since it was looked at: that goes as it is.
    if (errno != ELOOP && errno != ENOTDIR) return errno == ENOENT;
  }
  return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
}

}  // namespace

bool IsRealFolder(const QString& path) {
  struct stat st {};
  return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EmptyWorkFolder(const QString& folderIn) {
  const QString folder = stripOneSlash(folderIn);
  if (folder.isEmpty()) return false;
  const QByteArray path = QFile::encodeName(folder);
  int fd = openFolderNoFollow(AT_FDCWD, path.constData());
  if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
    // A link (or a file) in the folder's place goes itself; what it points to stays.
    if (::unlink(path.constData()) != 0 && errno != ENOENT) return false;
    errno = ENOENT;
  }
  if (fd < 0) {
    if (errno != ENOENT || !QDir().mkpath(folder)) return false;
    fd = openFolderNoFollow(AT_FDCWD, path.constData());
    if (fd < 0) return false;
  }
  const bool ok = clearFolderAt(fd, 0);
  ::close(fd);
  return ok;
}

bool RemoveWorkFolder(const QString& folderIn) {
  const QString folder = stripOneSlash(folderIn);
  return !folder.isEmpty() && removeEntryAt(AT_FDCWD, QFile::encodeName(folder).constData(), 0);
}

int ShellDeletePath(const QString& pathIn, unsigned char filesOnly) {
  const QString path = stripOneSlash(pathIn);
  if (path.size() > kMaxShellPath || path.isEmpty()) return -2;
  if (!folderExists(folderPart(path))) return -1;
  const bool wildcard = hasWildcard(path);
  if (!path.contains(QLatin1Char('*')) && !entryExists(path)) return 0;
  if (!wildcard) return removeEntry(path) ? 1 : -2;
  bool ok = true;
  for (const QString& entry : matchEntries(path, filesOnly == 1)) ok = removeEntry(entry) && ok;
  return ok ? 1 : -2;
}

int ShellCopyPath(const QString& sourceIn, const QString& destinationIn, unsigned char filesOnly) {
  const QString source = stripOneSlash(sourceIn);
  const QString destination = stripOneSlash(destinationIn);
  if (source == destination) return 1;
  if (source.size() > kMaxShellPath || destination.size() > kMaxShellPath || source.isEmpty() ||
      destination.isEmpty())
    return -2;
  if (!folderExists(folderPart(source))) return -1;
  if (!source.contains(QLatin1Char('*')) && !entryExists(source)) return 0;

  const fs::path dst = destination.toStdString();
  if (hasWildcard(source)) {
    // Matches go into the destination folder, which is created when missing.
    std::error_code ec;
    fs::create_directories(dst, ec);
    if (ec || !fs::is_directory(dst)) return -2;
    bool ok = true;
    for (const QString& entry : matchEntries(source, filesOnly == 1)) {
      const fs::path src = entry.toStdString();
      ok = copyEntry(src, dst / src.filename()) && ok;
    }
    return ok ? 1 : -2;
  }
  const fs::path src = source.toStdString();
  std::error_code ec;
  // Onto an existing folder the source goes inside it; otherwise the
  // destination is the copy's own name.
  fs::path target = dst;
  if (fs::is_directory(dst, ec)) target = dst / src.filename();
  // Copying a folder into itself would never end.
  const QString t = QDir::cleanPath(QString::fromStdString(target.string()));
  const QString s = QDir::cleanPath(QFileInfo(source).absoluteFilePath());
  if (QFileInfo(source).isDir() && (QDir::cleanPath(QFileInfo(t).absoluteFilePath()) + QLatin1Char('/')).startsWith(s + QLatin1Char('/')))
    return -2;
  return copyEntry(src, target) ? 1 : -2;
}

int ShellRenamePath(const QString& sourceIn, const QString& destinationIn) {
  const QString source = stripOneSlash(sourceIn);
  const QString destination = stripOneSlash(destinationIn);
  if (source == destination) return 1;
  if (source.size() > kMaxShellPath || destination.size() > kMaxShellPath || destination.isEmpty())
    return -1;
  if (hasWildcard(source)) return -1;
  if (!entryExists(source)) return 0;
  std::error_code ec;
  const fs::path src = source.toStdString();
  const fs::path dst = destination.toStdString();
  // Every question answered with yes: an existing file of that name is
  // replaced; a folder never is.
  if (fs::is_directory(fs::symlink_status(dst, ec))) return -1;
  ec.clear();
  fs::rename(src, dst, ec);
  return ec ? -1 : 1;
}

namespace {

// Name tries in one trash before the move gives up: a trash holding that many
// items of one name is as full as one that cannot take the item at all.
constexpr int kMaxTrashNameTries = 1000;

// A folder of the trash: made when missing (owner-only), and only ever a real
// folder, never something a link points to.
bool trashFolder(const QByteArray& path) {
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

dev_t deviceOf(const QByteArray& path, bool& ok) {
  struct stat st {};
  ok = ::stat(path.constData(), &st) == 0;
  return st.st_dev;
}

// The trash an item on `device` goes to: the user's own one when it lies on
// that file system, else the one at the top of the item's file system
// (".Trash/<uid>" in a shared, sticky ".Trash", or ".Trash-<uid>"). `top` is
// empty for the user's own trash. False when none can be had.
bool trashFor(const QByteArray& folder, dev_t device, QByteArray& trash, QByteArray& top) {
  // Without the user's data folder it is not known where the item's own
  // trash would be: nothing is put anywhere else.
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) return false;
  bool ok = false;
  const QByteArray home = QFile::encodeName(dataHome);
  const dev_t homeDevice = deviceOf(home, ok);
  if (!ok) return false;
  if (homeDevice == device) {
    trash = home + "/Trash";
    top.clear();
    return trashFolder(trash);
  }
  // The top of the item's file system: the last folder upwards on its device.
  top = folder;
  while (top.size() > 1) {
    const qsizetype cut = top.lastIndexOf('/');
    const QByteArray up = cut <= 0 ? QByteArray("/") : top.left(cut);
    if (deviceOf(up, ok) != device || !ok) break;
    top = up;
  }
  const QByteArray base = top == "/" ? QByteArray() : top;
  const QByteArray uid = QByteArray::number(::getuid());
  struct stat st {};
  const QByteArray shared = base + "/.Trash";
  if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    trash = shared + '/' + uid;
    if (trashFolder(trash)) return true;
  }
  trash = base + "/.Trash-" + uid;
  return trashFolder(trash) && ::lstat(trash.constData(), &st) == 0 && st.st_uid == ::getuid();
}

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Renames without ever replacing what stands at the destination. Errno is
// EEXIST when something does.
bool renameNoReplace(const QByteArray& from, const QByteArray& to) {
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a file is linked (which never replaces)
  // and then unlinked; where that cannot be, the name is checked first.
  struct stat st {};
  if (::lstat(from.constData(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.constData(), to.constData()) == 0) {
      if (::unlink(from.constData()) == 0) return true;
      const int error = errno;
      ::unlink(to.constData());
      errno = error;
      return false;
    }
    if (errno == EEXIST) return false;
  }
  if (::lstat(to.constData(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.constData(), to.constData()) == 0;
}

}  // namespace

int ShellRenamePathNoReplace(const QString& sourceIn, const QString& destinationIn) {
  const QString source = stripOneSlash(sourceIn);
  const QString destination = stripOneSlash(destinationIn);
  if (source == destination) return entryExists(source) ? 1 : 0;
  if (source.size() > kMaxShellPath || destination.size() > kMaxShellPath || destination.isEmpty())
    return -1;
  if (hasWildcard(source)) return -1;
  if (!entryExists(source)) return 0;
  if (renameNoReplace(QFile::encodeName(source), QFile::encodeName(destination))) return 1;
  return errno == EEXIST || errno == ENOTEMPTY ? -2 : -1;
}

// The freedesktop trash, made here rather than by Qt: Qt 6.4 tries info file
// names for ever when the info file cannot be made at all (a name too long
// for ".trashinfo", a trash it may not write). Every failure here ends the
// move at once, with the item where it was.
bool MoveToTrash(const QString& pathIn) {
  const QString path = stripOneSlash(pathIn);
  if (path.isEmpty() || !entryExists(path)) return false;
  const QFileInfo info(path);
  const QString folder = QDir(info.absolutePath()).canonicalPath();
  const QString name = info.fileName();
  if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return false;
  const QByteArray folderBytes = QFile::encodeName(folder);
  const QByteArray item = (folder == QLatin1String("/") ? QByteArray() : folderBytes) + '/' + QFile::encodeName(name);
  struct stat st {};
  if (::lstat(item.constData(), &st) != 0) return false;
  QByteArray trash, top;
  if (!trashFor(folderBytes, st.st_dev, trash, top)) return false;
  const QByteArray files = trash + "/files/";
  const QByteArray infos = trash + "/info/";
  if (!trashFolder(trash + "/files") || !trashFolder(trash + "/info")) return false;
  // The trash's own file system must be the item's: a move, never a copy.
  bool ok = false;
  if (deviceOf(files, ok) != st.st_dev || !ok) return false;

  // The original place: relative to the top of the file system for a trash
  // there, so that the medium can be mounted elsewhere.
  QByteArray original = item;
  if (!top.isEmpty() && top != "/") original = item.mid(top.size() + 1);
  else if (top == "/") original = item.mid(1);
  const QByteArray record = "[Trash Info]\nPath=" + original.toPercentEncoding("/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss")).toLatin1() +
                            "\n";
  const QByteArray stem = QFile::encodeName(name);
  for (int n = 1; n <= kMaxTrashNameTries; ++n) {
    const QByteArray entry = n == 1 ? stem : stem + '.' + QByteArray::number(n);
    const QByteArray infoFile = infos + entry + ".trashinfo";
    int fd;
    do fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;  // too long a name, a trash that may not be written: no other name helps
    }
    const bool written = writeAll(fd, record);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      ::unlink(infoFile.constData());
      return false;
    }
    if (renameNoReplace(item, files + entry)) return true;
    const int error = errno;
    ::unlink(infoFile.constData());
    if (error != EEXIST && error != ENOTEMPTY) return false;
  }
  return false;
}

}  // namespace platform
