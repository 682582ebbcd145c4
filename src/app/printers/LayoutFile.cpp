#include "app/printers/LayoutFile.h"

#include "platform/AbruptEnd.h"
#include "platform/TextList.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace layoutfile {

namespace {
const QString kLayoutVersion = QStringLiteral("V01.01");
const QString kStartupVersion = QStringLiteral("V01.00");
const QString kSeparator = QStringLiteral("-");
// Version, separator, then four blocks of 31 values each closed by a separator;
// the last separator is not needed for reading.
constexpr int kLinesNeeded = 2 + 4 * (kEntries + 1) - 1;

bool wholeNumber(const QString& line, int& value) {
  bool ok = false;
  const int v = line.trimmed().toInt(&ok, 10);
  if (ok) value = v;
  return ok;
}
}  // namespace

LayoutPositions DefaultPositions() {
  LayoutPositions p;
  p.Left[0] = 10;
  p.Top[0] = 10;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 10; ++c) {
      const int k = 10 * r + c + 1;
      p.Left[k] = 20 + 210 * c;
      p.Top[k] = 20 + 150 * r;
      p.Width[k] = 190;
      p.Height[k] = 0;
    }
  }
  return p;
}

ReadResult ReadLayoutFile(const QString& path, LayoutPositions& positions) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return ReadResult::Missing;
  QStringList lines;
  if (!platform::loadTextList(path, lines, kMaxFileBytes) || lines.isEmpty()) return ReadResult::Damaged;
  if (lines.first() != kLayoutVersion) return ReadResult::WrongVersion;
  if (lines.size() < kLinesNeeded) return ReadResult::Damaged;
  LayoutPositions read;
  std::array<int, kEntries>* blocks[] = {&read.Left, &read.Top, &read.Width, &read.Height};
  int line = 2;
  for (auto* block : blocks) {
    for (int k = 0; k < kEntries; ++k) {
      if (!wholeNumber(lines.at(line++), (*block)[k])) return ReadResult::Damaged;
    }
    ++line;  // separator
  }
  positions = read;
  return ReadResult::Ok;
}

QStringList LayoutFileLines(const LayoutPositions& positions) {
  QStringList lines{kLayoutVersion, kSeparator};
  for (const auto* block : {&positions.Left, &positions.Top, &positions.Width, &positions.Height}) {
    for (int v : *block) lines << QString::number(v);
    lines << kSeparator;
  }
  return lines;
}

bool WriteLayoutFile(const QString& path, const LayoutPositions& positions) {
  if (path.isEmpty()) return false;
  return platform::saveTextList(path, LayoutFileLines(positions));
}

namespace {

std::mutex faultLock;
std::function<int(LayoutSaveStep)>& fault() {
  static std::function<int(LayoutSaveStep)> f;
  return f;
}
int injected(LayoutSaveStep step) {
  std::lock_guard<std::mutex> lock(faultLock);
  return fault() ? fault()(step) : 0;
}

// A file written under a working name beside its target, of the form the
// whole-file writer gives its own ("NAME.~PID-N"), so that what a kill
// leaves is known for what it is. The name is held for an end that runs no
// destructors; the file goes with this object unless it took its target's
// name.
class WorkingFile {
 public:
  explicit WorkingFile(const QString& target) : target_(QFile::encodeName(target)) {
    static std::atomic<unsigned> serial{0};
    path_ = target_ + ".~" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++serial);
    name_ = std::make_unique<platform::WorkingFileName>(path_);
  }
  ~WorkingFile() {
    if (made_) ::unlink(path_.constData());
    name_.reset();
  }
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  // Every byte on the disk, with the permissions of the file it replaces.
  bool write(const QByteArray& bytes, LayoutSaveStep step, int& error) {
    struct stat old {};
    const bool keep = ::lstat(target_.constData(), &old) == 0 && S_ISREG(old.st_mode);
    const int fd = name_->Make([&] {
      return ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (fd < 0) {
      error = errno;
      return false;
    }
    made_ = true;
    bool ok = platform::writeAllBytes(fd, bytes.constData(), bytes.size(), &error);
    if (ok && keep && ::fchmod(fd, old.st_mode & 0777) != 0) ok = false, error = errno;
    // Some file systems tell of a full disk only when the data goes to it.
    if (ok && ::fsync(fd) != 0) ok = false, error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && (error = injected(step)) != 0) ok = false;
    if (!ok && error == 0) error = EIO;
    return ok;
  }
  bool place(LayoutSaveStep step, int& error) {
    if ((error = injected(step)) != 0) return false;
    if (std::rename(path_.constData(), target_.constData()) != 0) {
      error = errno;
      return false;
    }
    made_ = false;
    return true;
  }

 private:
  QByteArray target_, path_;
  std::unique_ptr<platform::WorkingFileName> name_;
  bool made_ = false;
};

void syncFolderOf(const QString& path) {
  const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void SetLayoutSaveFault(std::function<int(LayoutSaveStep)> f) {
  std::lock_guard<std::mutex> lock(faultLock);
  fault() = std::move(f);
}

bool WriteLayoutWithPicture(const QString& layoutPath, const LayoutPositions& positions, const QByteArray* picture,
                            LayoutSaveFailure* failure) {
  LayoutSaveFailure f;
  const QString picturePath = PicturePathOf(layoutPath);
  const QByteArray layout = platform::textListBytes(LayoutFileLines(positions));
  f.layoutBytes = layout.size();
  f.pictureBytes = picture ? picture->size() : 0;
  auto fail = [&](const QString& file, int error) {
    f.file = file;
    f.error = error != 0 ? error : EIO;
    if (failure) *failure = f;
    return false;
  };
  if (layoutPath.isEmpty()) return fail(layoutPath, ENOENT);

  // The layout file it replaces, for the way back; one that cannot be read
  // is not replaced by a save that could not put it back.
  QByteArray former;
  const platform::ReadResult held = platform::readWholeFile(layoutPath, 64 * kMaxFileBytes, former);
  const bool hadLayout = held == platform::ReadResult::Ok;
  if (!hadLayout && held != platform::ReadResult::Missing) return fail(layoutPath, EACCES);

  WorkingFile newLayout(layoutPath);
  int error = 0;
  if (!newLayout.write(layout, LayoutSaveStep::WriteLayout, error)) return fail(layoutPath, error);
  std::unique_ptr<WorkingFile> newPicture;
  if (picture) {
    newPicture = std::make_unique<WorkingFile>(picturePath);
    if (!newPicture->write(*picture, LayoutSaveStep::WritePicture, error)) return fail(picturePath, error);
  }

  // Both are on the disk: now both take their names.
  if (!newLayout.place(LayoutSaveStep::PlaceLayout, error)) return fail(layoutPath, error);
  const bool placed = picture ? newPicture->place(LayoutSaveStep::PlacePicture, error) : [&] {
    // A layout without a picture must not keep the picture of an earlier one.
    if ((error = injected(LayoutSaveStep::RemovePicture)) != 0) return false;
    if (::unlink(QFile::encodeName(picturePath).constData()) == 0 || errno == ENOENT) return true;
    error = errno;
    return false;
  }();
  if (!placed) {
    // The way back: the picture's working file goes first, so that the
    // former layout file finds the room it had.
    newPicture.reset();
    if (hadLayout)
      platform::writeWholeFile(layoutPath, former);
    else
      ::unlink(QFile::encodeName(layoutPath).constData());
    return fail(picturePath, error);
  }
  syncFolderOf(layoutPath);
  return true;
}

void RemoveCutOffLayoutWrites(const QString& folder) {
  QStringList targets;
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    const QString target = platform::cutOffWriteTarget(name);
    if (target.endsWith(QLatin1String(".ly5"), Qt::CaseInsensitive) ||
        target.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) || target == QLatin1String("Startup.ini"))
      targets << target;
  }
  if (!targets.isEmpty()) platform::removeCutOffWrites(folder, targets);
}

bool ReadStartupFile(const QString& path, StartupPaths& paths) {
  paths = {};
  QStringList lines;
  if (!QFileInfo(path).isFile() || !platform::loadTextList(path, lines, kMaxFileBytes)) return false;
  if (lines.size() < 3 || lines.at(0) != kStartupVersion) return false;
  paths.Layout = lines.at(1);
  paths.Picture = lines.at(2);
  return true;
}

QStringList StartupFileLines(const StartupPaths& paths) {
  return {kStartupVersion, paths.Layout, paths.Picture, kSeparator};
}

bool WriteStartupFile(const QString& path, const StartupPaths& paths, int* error) {
  return platform::saveTextList(path, StartupFileLines(paths), platform::FileAccess::Usual, error);
}

QString PicturePathOf(const QString& layoutPath) {
  if (layoutPath.isEmpty()) return {};
  const QFileInfo info(layoutPath);
  const QString suffix = info.suffix();
  const QString stem = suffix.isEmpty() || info.fileName() == QLatin1Char('.') + suffix
                           ? layoutPath
                           : layoutPath.left(layoutPath.size() - suffix.size() - 1);
  return stem + QStringLiteral(".jpg");
}

QString LayoutTitleOf(const QString& layoutPath) { return QFileInfo(layoutPath).completeBaseName(); }

}  // namespace layoutfile
