#include "app/printers/LayoutFile.h"

#include "platform/AbruptEnd.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QDirIterator>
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

const QLatin1String kRecordHead("RIVEZU50 LAYOUT SAVE 1");
const QLatin1String kRecordPrefix(".~journal~");
const QLatin1String kFormerPrefix(".~old~");
const QLatin1String kNoPicture("-");
// Four names of at most 255 bytes each and a little more: anything larger
// is no record of ours.
constexpr qint64 kMaxRecordBytes = 4096;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// An entry of any kind under the name, a dangling link included.
bool present(const QString& path) {
  struct stat st {};
  return ::lstat(encoded(path).constData(), &st) == 0;
}

bool isFolder(const QString& path) {
  struct stat st {};
  return ::lstat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file the save may have made or set aside (it never makes folders).
bool isFile(const QString& path) {
  struct stat st {};
  return ::lstat(encoded(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void syncFolder(const QString& folder) {
  const int fd = ::open(encoded(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Every step of a save or of settling it: a test's fault first, then the
// system's answer; the error of a failed step in `error`.
bool step(LayoutSaveStep which, int& error, const std::function<bool()>& run) {
  if ((error = injected(which)) != 0) return false;
  errno = 0;
  if (run()) return true;
  error = errno != 0 ? errno : EIO;
  return false;
}
bool moveFile(const QString& from, const QString& to) {
  return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}
bool removeFile(const QString& path) {
  if (isFolder(path)) return true;  // no file of a save
  return ::unlink(encoded(path).constData()) == 0 || errno == ENOENT;
}

QString folderOf(const QString& path) {
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  return cut < 0 ? QString() : path.left(cut + 1);
}

// False for a layout file's name whose working names could be another
// layout's files, or that a record cannot hold.
bool ownName(const QString& fileName) {
  return !fileName.isEmpty() && !fileName.startsWith(QLatin1String(".~")) && !fileName.contains(QLatin1Char('\n')) &&
         !fileName.contains(QLatin1Char('\r'));
}

// What a save does, as its record names it. Names are bare, in `folder`.
struct SavePlan {
  QString folder;  // with a trailing "/", or empty for the current folder
  QString layout, picture;
  QString newLayout, newPicture;  // working names; newPicture empty: no picture
  bool hadLayout = false, hadPicture = false;

  explicit SavePlan(const QString& layoutPath) : folder(folderOf(layoutPath)), layout(layoutPath.mid(folder.size())) {
    picture = PicturePathOf(layoutPath).mid(folder.size());
  }
  QString at(const QString& name) const { return folder + name; }
  QString record() const { return folder + kRecordPrefix + layout; }
  QString formerLayout() const { return folder + kFormerPrefix + layout; }
  QString formerPicture() const { return folder + kFormerPrefix + picture; }

  QByteArray text() const {
    QByteArray t = QByteArray(kRecordHead.data(), kRecordHead.size()) + '\n';
    t += layout.toUtf8() + '\n' + picture.toUtf8() + '\n';
    t += (hadLayout ? "1 " : "0 ") + newLayout.toUtf8() + '\n';
    t += (hadPicture ? "1 " : "0 ") + (newPicture.isEmpty() ? QByteArray("-") : newPicture.toUtf8()) + '\n';
    return t + "-\n";
  }

  // The record on disk, when it is this layout's own: it names the layout
  // beside it, that layout's picture, and working names of the form the save
  // gives them, each for its own file.
  bool read() {
    QByteArray bytes;
    if (platform::readWholeFile(record(), kMaxRecordBytes, bytes) != platform::ReadResult::Ok) return false;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 6 || lines[0] != QByteArray(kRecordHead.data(), kRecordHead.size()) || lines[5] != "-")
      return false;
    if (QString::fromUtf8(lines[1]) != layout || QString::fromUtf8(lines[2]) != picture) return false;
    auto entry = [](const QByteArray& line, bool& had, QString& name) {
      if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') return false;
      had = line[0] == '1';
      name = QString::fromUtf8(line.mid(2));
      return true;
    };
    if (!entry(lines[3], hadLayout, newLayout) || !entry(lines[4], hadPicture, newPicture)) return false;
    if (newPicture == kNoPicture) newPicture.clear();
    auto workingFor = [](const QString& name, const QString& target) {
      return platform::cutOffWriteTarget(name) == target && platform::cutOffWriteProcess(name) != 0;
    };
    return workingFor(newLayout, layout) && (newPicture.isEmpty() || workingFor(newPicture, picture));
  }

  // Each new file has taken its name: what is left of the save is only to
  // finish. The record is written only once both are on disk, and the way
  // back removes them only after every former file is back.
  bool placed() const { return !present(at(newLayout)) && (newPicture.isEmpty() || !present(at(newPicture))); }

  // The former files go, then the record.
  bool complete(int& error) const {
    error = 0;
    bool ok = true;
    for (const QString& former : {formerLayout(), formerPicture()})
      if (!removeFile(former)) ok = false, error = errno;
    syncFolder(folder);
    return ok && finish(error);
  }

  // The former files come back (or a file this save placed where none was
  // goes); the new files' working names go only then, so that a record
  // found with one of them still there is undone again; the record last.
  bool rollBack(int& error) const {
    error = 0;
    int e = 0;
    bool ok = true;
    const auto back = [&](LayoutSaveStep which, bool had, const QString& former, const QString& name,
                          const QString& made) {
      if (had) {
        if (isFile(former) && !step(which, e, [&] { return moveFile(former, at(name)); })) ok = false, error = e;
      } else if (!made.isEmpty() && !present(at(made))) {
        if (!step(which, e, [&] { return removeFile(at(name)); })) ok = false, error = e;
      }
    };
    back(LayoutSaveStep::PutBackLayout, hadLayout, formerLayout(), layout, newLayout);
    back(LayoutSaveStep::PutBackPicture, hadPicture, formerPicture(), picture, newPicture);
    syncFolder(folder);
    if (!ok) return false;
    for (const QString& made : {newLayout, newPicture})
      if (!made.isEmpty() && !removeFile(at(made))) {
        error = errno;
        return false;
      }
    syncFolder(folder);
    return finish(error);
  }

  bool finish(int& error) const {
    if (!removeFile(record())) {
      error = errno;
      return false;
    }
    syncFolder(folder);
    return true;
  }
};

// A file written under a working name beside its target, of the form the
// whole-file writer gives its own ("NAME.~PID-N"), so that what a kill
// leaves is known for what it is. The name is held for an end that runs no
// destructors until the save's record owns the file; till then the file
// goes with this object.
class WorkingFile {
 public:
  explicit WorkingFile(const QString& target) : target_(encoded(target)) {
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

  QString name() const {
    const QString path = QFile::decodeName(path_);
    return path.mid(folderOf(path).size());
  }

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

  // The save's record is to name the file: from now on the save removes
  // it, and no end does.
  void handOver() {
    made_ = false;
    name_.reset();
  }

 private:
  QByteArray target_, path_;
  std::unique_ptr<platform::WorkingFileName> name_;
  bool made_ = false;
};

}  // namespace

void SetLayoutSaveFault(std::function<int(LayoutSaveStep)> f) {
  std::lock_guard<std::mutex> lock(faultLock);
  fault() = std::move(f);
}

QString LayoutSaveRecordOf(const QString& layoutPath) { return SavePlan(layoutPath).record(); }

LayoutRecovery RecoverLayoutSave(const QString& layoutPath) {
  SavePlan plan(layoutPath);
  if (!ownName(plan.layout) || !present(plan.record())) return LayoutRecovery::Nothing;
  if (!plan.read()) return LayoutRecovery::Refused;
  int error = 0;
  if (plan.placed()) return plan.complete(error) ? LayoutRecovery::Completed : LayoutRecovery::Failed;
  return plan.rollBack(error) ? LayoutRecovery::RolledBack : LayoutRecovery::Failed;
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
  SavePlan plan(layoutPath);
  if (!ownName(plan.layout) || plan.picture == plan.layout) return fail(layoutPath, layoutPath.isEmpty() ? ENOENT : EINVAL);
  for (const QString& target : {layoutPath, picturePath})
    if (isFolder(target)) return fail(target, EISDIR);

  // A save of this layout cut off earlier is settled first; one whose
  // record cannot be is not saved over.
  const LayoutRecovery earlier = RecoverLayoutSave(layoutPath);
  if (earlier == LayoutRecovery::Refused || earlier == LayoutRecovery::Failed) {
    f.record = plan.record();
    return fail(plan.record(), EBUSY);
  }

  WorkingFile newLayout(layoutPath);
  std::unique_ptr<WorkingFile> newPicture;
  if (picture) newPicture = std::make_unique<WorkingFile>(picturePath);
  plan.newLayout = newLayout.name();
  if (newPicture) plan.newPicture = newPicture->name();
  f.recordBytes = plan.text().size();
  int error = 0;
  if (!newLayout.write(layout, LayoutSaveStep::WriteLayout, error)) return fail(layoutPath, error);
  if (newPicture && !newPicture->write(*picture, LayoutSaveStep::WritePicture, error))
    return fail(picturePath, error);

  // Both are on the disk: the record names them, and from then on a kill
  // leaves what the next start settles.
  plan.hadLayout = present(layoutPath);
  plan.hadPicture = present(picturePath);
  syncFolder(plan.folder);
  const QByteArray record = plan.text();
  // Let go before the record names them: an end that runs no destructors
  // must not remove a file that a record on disk counts on. One that comes
  // before the record is there leaves them to the start's clean-up.
  newLayout.handOver();
  if (newPicture) newPicture->handOver();
  if (!step(LayoutSaveStep::WriteRecord, error, [&] {
        int e = 0;
        if (platform::writeWholeFile(plan.record(), record, platform::FileAccess::Usual, &e)) return true;
        errno = e;
        return false;
      })) {
    for (const QString& made : {plan.newLayout, plan.newPicture})
      if (!made.isEmpty()) removeFile(plan.at(made));
    return fail(layoutPath, error);
  }

  // The former files step aside, then both new ones take their names.
  QString failedFile;
  const bool done =
      (!plan.hadLayout || (failedFile = layoutPath,
                           step(LayoutSaveStep::SetAsideLayout, error,
                                [&] { return moveFile(layoutPath, plan.formerLayout()); }))) &&
      (!plan.hadPicture || (failedFile = picturePath,
                            step(LayoutSaveStep::SetAsidePicture, error,
                                 [&] { return moveFile(picturePath, plan.formerPicture()); }))) &&
      (failedFile = layoutPath,
       step(LayoutSaveStep::PlaceLayout, error, [&] { return moveFile(plan.at(plan.newLayout), layoutPath); })) &&
      (!newPicture || (failedFile = picturePath, step(LayoutSaveStep::PlacePicture, error, [&] {
                         return moveFile(plan.at(plan.newPicture), picturePath);
                       })));
  if (!done) {
    int back = 0;
    if (!plan.rollBack(back)) {
      // The record stays: the next start puts the former pair back.
      f.formerKept = false;
      f.record = plan.record();
    }
    return fail(failedFile, error);
  }
  syncFolder(plan.folder);
  // Saved: a former file that cannot be removed now goes at the next start.
  int left = 0;
  plan.complete(left);
  return true;
}

namespace {

// What the program writes in the layout folders under a working name first:
// layout files (".ly5" in any case, as a name typed in the file dialog
// keeps it) and the records beside them, pictures (always ".jpg", the
// picture's name is made from the layout's), "Startup.ini" at the top.
bool writtenByLayoutSaves(const QString& target, bool top) {
  return target.endsWith(QLatin1String(".ly5"), Qt::CaseInsensitive) || target.endsWith(QLatin1String(".jpg")) ||
         (top && target == QLatin1String("Startup.ini"));
}

}  // namespace

QStringList SettleLayoutFilesAtStart(const QString& folder) {
  QStringList refused, failed;
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
  const QString top = QDir::cleanPath(folder);
  QStringList folders{top};
  QDirIterator dirs(top, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
  while (dirs.hasNext()) {
    dirs.next();
    if (!dirs.fileInfo().isSymLink()) folders << dirs.filePath();
  }
  for (const QString& dir : folders) {
    const QString base = dir + QLatin1Char('/');
    // The files of a record left are its own, working names included.
    QStringList kept;
    const QStringList records = QDir(dir).entryList({kRecordPrefix + QLatin1Char('*')},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& record : records) {
      if (!platform::cutOffWriteTarget(record).isEmpty()) continue;  // a record's own cut-off write
      const QString layout = base + record.mid(kRecordPrefix.size());
      const LayoutRecovery settled = RecoverLayoutSave(layout);
      if (settled != LayoutRecovery::Refused && settled != LayoutRecovery::Failed) continue;
      (settled == LayoutRecovery::Refused ? refused : failed) << base + record;
      const SavePlan plan(layout);
      kept << plan.layout << plan.picture << kRecordPrefix + plan.layout;
    }
    QStringList targets;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
      const QString target = platform::cutOffWriteTarget(name);
      if (!target.isEmpty() && writtenByLayoutSaves(target, dir == top) && !kept.contains(target))
        targets << target;
    }
    if (!targets.isEmpty()) platform::removeCutOffWrites(dir, targets);
  }
  if (refused.isEmpty() && failed.isEmpty()) return {};
  // Told at every start while such a record stays: it keeps its layout from
  // being saved, and only a person can tell what it stands for.
  auto listed = [](const QStringList& records) {
    QString list;
    for (const QString& r : records) list += QDir::toNativeSeparators(r) + QLatin1Char('\n');
    return list;
  };
  QString text;
  if (!refused.isEmpty())
    text += QStringLiteral(
                "Diese Aufzeichnungen unterbrochener Speichervorgänge passen nicht zu ihrem Layout. Sie wurden "
                "nicht ausgeführt, und an den Dateien wurde nichts geändert:\n\n%1\n"
                "These records of interrupted saves do not fit their layouts. They were not carried out, and no "
                "file was changed.\n\n")
                .arg(listed(refused));
  if (!failed.isEmpty())
    text += QStringLiteral(
                "Diese unterbrochenen Speichervorgänge konnten nicht zu Ende geführt werden; der nächste Start "
                "versucht es wieder:\n\n%1\n"
                "These interrupted saves could not be settled; the next start tries again.\n\n")
                .arg(listed(failed));
  text += QStringLiteral(
      "Solange eine solche Aufzeichnung neben ihrem Layout liegt, kann das Layout nicht gespeichert werden. "
      "Bitte prüfen Sie das Layout und entfernen Sie die Aufzeichnung.\n\n"
      "While such a record lies beside its layout, the layout cannot be saved. Please check the layout and "
      "remove the record.");
  platform::ShowMessage(platform::MessageKind::Warning, text);
  return refused + failed;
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
