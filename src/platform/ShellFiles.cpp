#include "platform/ShellFiles.h"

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

bool MoveToTrash(const QString& path) {
  if (!entryExists(path)) return false;
  // Without the user's data folder Qt cannot set up the home Trash and puts
  // the entry into "files" below the working folder instead.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  QString where;
  if (!QFile::moveToTrash(path, &where)) return false;
  if (QFileInfo(where).isAbsolute()) return true;
  // Still landed in the working folder: put it back and report the failure.
  const QFileInfo stray(where);
  const QString info = stray.absoluteDir().absoluteFilePath(QStringLiteral("../info/") + stray.fileName() +
                                                            QStringLiteral(".trashinfo"));
  std::error_code ec;
  fs::rename(stray.absoluteFilePath().toStdString(), path.toStdString(), ec);
  if (!ec) QFile::remove(info);
  return false;
}

}  // namespace platform
