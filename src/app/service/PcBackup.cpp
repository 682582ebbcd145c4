#include "app/service/PcBackup.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "model/UnitZipUnzip.h"
#include "platform/AbruptEnd.h"
#include "platform/DataRoot.h"
#include "platform/DiskRoom.h"
#include "platform/FileSync.h"
#include "platform/MessageService.h"
#include "platform/ShellFiles.h"
#include "platform/WholeFile.h"
#include "platform/WorkingNames.h"

namespace pcbackup {

namespace {

QString slash(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'); }

bool hasFiles(const QString& folder) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  return it.hasNext();
}

// A file's SHA-256 and size, read in pieces so that a stop is heeded within
// one piece: a large backup takes seconds to read. Empty when the file
// cannot be read or `stopped` says so on the way.
QByteArray digest(const QString& path, qint64* size, const std::function<bool()>& stopped) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  std::vector<char> buf(1 << 20);
  qint64 total = 0;
  for (;;) {
    if (stopped && stopped()) return {};
    const qint64 n = f.read(buf.data(), qint64(buf.size()));
    if (n < 0) return {};
    if (n == 0) break;
    h.addData(QByteArrayView(buf.data(), n));
    total += n;
  }
  if (size) *size = total;
  return h.result();
}

// A fresh folder of this run only (mode 0700) under TMP, deleted with all it
// holds when the run ends. One that cannot be made keeps the system's error,
// so that a full disk is told as such.
class WorkFolder {
 public:
  WorkFolder(const QString& tmpFolder, const QString& prefix) {
    if (!platform::MakePrivatePath(tmpFolder)) {
      // Made again here only to learn why it cannot be.
      error_ = ::mkdir(QFile::encodeName(QDir::cleanPath(tmpFolder)).constData(), 0700) == 0 ? 0 : errno;
      return;
    }
    QByteArray name = QFile::encodeName(slash(tmpFolder) + prefix + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(name.data())) {
      error_ = errno;
      return;
    }
    path_ = QFile::decodeName(name);
  }
  ~WorkFolder() {
    if (!path_.isEmpty()) QDir(path_).removeRecursively();
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  bool isValid() const { return !path_.isEmpty(); }
  int error() const { return error_; }
  QString path() const { return path_; }
  QString filePath(const QString& name) const { return slash(path_) + name; }

 private:
  QString path_;
  int error_ = 0;
};

// A backup's work folder under TMP ("SICHERN-XXXXXX"), the record in it that
// names the target, and the copy beside the target named after the folder.
const QString kBackupWorkPrefix = QStringLiteral("SICHERN");
const QString kBackupTargetRecord = QStringLiteral("ZIEL");
constexpr qint64 kTargetRecordMaxBytes = 64 * 1024;

QString backupBeside(const QString& target, const QString& work) {
  return target + QStringLiteral(".neu-") + QFileInfo(work).fileName().mid(kBackupWorkPrefix.size() + 1);
}

bool removeAny(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

// What the disk holding `path` has room for: free bytes (-1 when unknown)
// and the size of its blocks, by which every file takes its room.
using Room = platform::DiskRoom;

// The path itself, or the nearest folder above it that is there (a folder
// the run is yet to make lies on that one's disk).
QString existingAt(const QString& path) {
  QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  for (;;) {
    struct stat st;
    if (::stat(QFile::encodeName(p).constData(), &st) == 0) return p;
    const QString up = QFileInfo(p).absolutePath();
    if (up == p) return p;
    p = up;
  }
}

// Whether two paths (or the folders they are to be made in) lie on one disk.
bool sameDisk(const QString& a, const QString& b) {
  struct stat sa, sb;
  return ::stat(QFile::encodeName(existingAt(a)).constData(), &sa) == 0 &&
         ::stat(QFile::encodeName(existingAt(b)).constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

Room roomAt(const QString& path) { return platform::RoomAt(existingAt(path)); }

qint64 onDisk(qint64 bytes, qint64 block) { return platform::RoomForFile(bytes, block); }

bool diskFull(int error) { return platform::IsDiskFull(error); }

enum class CopyFailure { None, Read, Write, Full, Stopped };

// The mode of a new copy: the owner's only, or the source's own.
enum class CopyMode { Private, Source };

// Copies a file into a new file (mode 0600, or the source's) that only this
// run names; on a failure the new file is gone again. A failed read of the
// source and a failed write of the copy are told apart: a disk too full for
// the copy must not pass for a source that cannot be read. Stopped too when
// `stopped` says so on the way.
// `working`, when given, holds the copy's name for an end that runs no
// destructors, and makes the file.
CopyFailure copyNew(const QString& from, const QString& to, const std::function<bool()>& stopped = {},
                    CopyMode mode = CopyMode::Private, platform::WorkingFileName* working = nullptr) {
  const QByteArray name = QFile::encodeName(to);
  const auto create = [&] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); };
  const int out = working ? working->Make(create) : create();
  if (out < 0) return diskFull(errno) ? CopyFailure::Full : CopyFailure::Write;
  CopyFailure failure = CopyFailure::None;
  // Not blocking: a FIFO put in the source's place has no writer to wait for.
  const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) failure = CopyFailure::Read;
  std::vector<char> buf(1 << 16);
  while (failure == CopyFailure::None) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = CopyFailure::Read;
    if (n <= 0) break;
    if (int error = 0; !platform::writeAllBytes(out, buf.data(), n, &error))
      failure = diskFull(error) ? CopyFailure::Full : CopyFailure::Write;
    if (failure == CopyFailure::None && stopped && stopped()) failure = CopyFailure::Stopped;
  }
  if (failure == CopyFailure::None && mode == CopyMode::Source && ::fchmod(out, st.st_mode & 07777) != 0)
    failure = CopyFailure::Write;
  if (in >= 0) ::close(in);
  // Some file systems tell of a full disk only when the file is closed.
  if (::close(out) != 0 && failure == CopyFailure::None)
    failure = diskFull(errno) ? CopyFailure::Full : CopyFailure::Write;
  if (failure != CopyFailure::None) ::unlink(name.constData());
  return failure;
}

// A folder made for a copy (0777 less the umask, as the usual copy makes
// it), or one that is there already.
CopyFailure makeFolder(const QString& path) {
  if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return CopyFailure::None;
  if (errno == EEXIST && platform::IsRealFolder(path)) return CopyFailure::None;
  return diskFull(errno) ? CopyFailure::Full : CopyFailure::Write;
}

// Copies a folder with its files and sub-folders (each file with its mode),
// or a file. What cannot be written says why, a full disk apart.
CopyFailure copyTree(const QString& from, const QString& to) {
  const QFileInfo info(from);
  if (info.isSymLink()) return CopyFailure::None;  // a link is not data of the program
  if (info.isFile()) return copyNew(from, to, {}, CopyMode::Source);
  // Nor is a FIFO, a socket or a device; opening a FIFO would wait for a writer.
  if (info.exists() && !info.isDir()) return CopyFailure::None;
  if (!info.isDir()) return CopyFailure::Read;
  if (const CopyFailure made = makeFolder(to); made != CopyFailure::None) return made;
  const QDir dir(from);
  for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System))
    if (const CopyFailure f = copyTree(e.absoluteFilePath(), slash(to) + e.fileName()); f != CopyFailure::None) return f;
  return CopyFailure::None;
}

// ------------------------------------------------------------ the restore
//
// A restore replaces several items of the live data, one rename pair each;
// a kill or a power loss between two renames must not leave some items new
// and some old, or an item only under its working name. So the run keeps a
// journal in the data root (kJournalName) that names the run's token and
// every item, by its path below the data root, with what the item holds:
//
//   <live>.neu-<token>  the new copy, staged beside the live item
//   <live>.alt-<token>  the live item set aside (reserved empty beforehand
//                       where a new copy takes the live name)
//
// The journal is replaced as a whole (written beside, synced, renamed, the
// folder synced) and goes through these phases:
//
//   STAGING     the working names are made; nothing live has changed
//   SWAPPING    every new copy is on the disk; the items are swapped one by
//               one, each marked MOVING before its first rename and NEW once
//               both are done, so that an item still OLD is known untouched
//   ROLLEDBACK  every item holds what it held before the run
//   COMPLETED   every item holds its new copy
//
// Only the last two, and STAGING, delete anything, and each is written
// before its first deletion: a kill while the working names go leaves the
// direction on the disk, and the next start deletes the rest. Settling a
// stopped swap completes it when every item holds its new copy and puts the
// swapped ones back otherwise. Before it acts, settling checks that the
// names on the disk fit the journal; a journal that does not fit (or that
// cannot be read) touches nothing.
//
// What an item holds is read from the journal's steps and the working names
// alone, never from the live name: once the swap has reached an item, its
// live name belongs to the program again. A run whose end could not be
// recorded leaves the session on the new data, and its close writes the
// settings files (one the backup lacked among them); the next start must
// still finish that run, not put it back over what the session saved.

const QString kJournalName = QStringLiteral("~HERSTELLEN.JNL");
const QString kJournalHead = QStringLiteral("RIVEZU50 HERSTELLEN 2");
// The first form named the work folder by its absolute path and did not
// record what each item held.
const QString kJournalHeadFirst = QStringLiteral("RIVEZU50 HERSTELLEN 1");
const QString kWorkPrefix = QStringLiteral("HERSTELLEN-");
constexpr qint64 kJournalMaxBytes = 64 * 1024;

enum class Kind {
  Replace,  // live item set aside, new copy put in its place
  Add,      // no live item: the new copy is put in place
  Remove,   // the backup has no copy: the live item is set aside
};

// How far the swap of one item has come.
enum class Step { Old, Moving, New };

struct Entry {
  Kind kind = Kind::Replace;
  QString rel;     // below the data root ("GROUPS", "CONFIG/Rivezu50.ini")
  QString source;  // in the extract folder (only while the run stages)
  Step step = Step::Old;
};

enum class Phase { Staging, Swapping, RolledBack, Completed };

struct Run {
  QString root;  // with a trailing "/"
  QString token;
  Phase phase = Phase::Staging;
  std::vector<Entry> entries;

  QString journal() const { return root + kJournalName; }
  QString work() const {
    return root + platform::pathTableFolderName(platform::PathIndex::PathTmp) + QLatin1Char('/') + kWorkPrefix + token;
  }
  QString live(const Entry& e) const { return root + e.rel; }
  QString staged(const Entry& e) const { return live(e) + QStringLiteral(".neu-") + token; }
  QString old(const Entry& e) const { return live(e) + QStringLiteral(".alt-") + token; }
  bool hasNew(const Entry& e) const { return e.kind != Kind::Remove; }
  bool hasOld(const Entry& e) const { return e.kind != Kind::Add; }
  // The set-aside name is made empty while staging, so that the swap's
  // rename only replaces it. Not for an item the backup lacks: its set-aside
  // name appears by the swap's one rename and tells that the swap was made.
  bool reservesOld(const Entry& e) const { return e.kind == Kind::Replace; }
};

RenameFunction& renameFunction() {
  static RenameFunction f;
  return f;
}

bool renamePath(const QString& from, const QString& to) {
  if (renameFunction()) return renameFunction()(from, to);
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Present on the disk, a dangling link included.
bool present(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Nothing there, or only what a run reserves: an empty folder or file.
bool absentOrEmpty(const QString& path) {
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode)) return st.st_size == 0;
  return S_ISDIR(st.st_mode) &&
         QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool syncPath(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ELOOP;  // a link: nothing of ours to sync
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool syncFolderOf(const QString& path) { return platform::syncFolder(QFileInfo(path).absolutePath()); }

// Every file and folder below `path` and itself.
bool syncTree(const QString& path) {
  if (platform::IsRealFolder(path)) {
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
      if (!syncPath(it.next())) return false;
  }
  return syncPath(path);
}

const char* const kKindNames[] = {"REPLACE", "ADD", "DELETE"};
const char* const kStepNames[] = {"OLD", "MOVING", "NEW"};
const char* const kPhaseNames[] = {"STAGING", "SWAPPING", "ROLLEDBACK", "COMPLETED"};

template <typename E, std::size_t N>
bool nameToValue(const QString& name, const char* const (&names)[N], E& value) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == QLatin1String(names[i])) {
      value = E(i);
      return true;
    }
  return false;
}

// Writes the run's journal as a whole: every byte on the disk and the name in
// its folder before this returns true.
bool writeJournal(const Run& run, int* error = nullptr) {
  QStringList lines = {kJournalHead, QStringLiteral("PHASE\t") + QLatin1String(kPhaseNames[int(run.phase)]),
                       QStringLiteral("TOKEN\t") + run.token};
  const QString none = QStringLiteral("-");
  for (const Entry& e : run.entries) {
    lines << QStringLiteral("ITEM\t%1\t%2\t%3\t%4\t%5")
                 .arg(QLatin1String(kKindNames[int(e.kind)]), e.rel, QLatin1String(kStepNames[int(e.step)]),
                      run.hasNew(e) ? e.rel + QStringLiteral(".neu-") + run.token : none,
                      run.hasOld(e) ? e.rel + QStringLiteral(".alt-") + run.token : none);
  }
  lines << QStringLiteral("END");
  const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
  int failed = 0;
  // The system's error of the step that failed, for a caller that tells a
  // full disk apart.
  auto fail = [&](int e) {
    if (!failed) failed = e;
    if (error) *error = failed;
    return false;
  };
  const QString beside = platform::CreateFileBeside(run.journal(), QStringLiteral("neu"));
  if (beside.isEmpty()) return fail(errno);
  const int fd = ::open(QFile::encodeName(beside).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) failed = errno;
  bool ok = fd >= 0 && platform::writeAllBytes(fd, bytes.constData(), bytes.size(), &failed);
  if (ok && ::fsync(fd) != 0) {
    failed = errno;
    ok = false;
  }
  if (fd >= 0 && ::close(fd) != 0) {
    if (ok) failed = errno;
    ok = false;
  }
  if (ok && !renamePath(beside, run.journal())) {
    failed = errno;
    ok = false;
  }
  if (!ok) {
    if (error) *error = failed;
    QFile::remove(beside);
    return false;
  }
  return syncFolderOf(run.journal());
}

// The journal in a new phase, each item's step following from it.
bool enterPhase(Run& run, Phase phase) {
  run.phase = phase;
  for (Entry& e : run.entries) e.step = phase == Phase::Completed ? Step::New : Step::Old;
  return writeJournal(run);
}

bool removeJournal(const Run& run) {
  if (present(run.journal()) && !QFile::remove(run.journal())) return false;
  return syncFolderOf(run.journal());
}

// The items a journal may name: nothing else below the data root is ever
// renamed or deleted by settling.
bool isRestoreItem(const QString& rel) {
  if (rel == QLatin1String("GROUPS") || rel == QLatin1String("BMP") || rel == QLatin1String("LAYOUT") ||
      rel == QLatin1String("SERVICE"))
    return true;
  return rel.startsWith(QLatin1String("CONFIG/")) && SettingsFiles().contains(rel.mid(7));
}

bool isToken(const QString& t) {
  if (t.size() < 6 || t.size() > 32) return false;
  return std::all_of(t.begin(), t.end(), [](QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
  });
}

QString newToken() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString t;
  for (int i = 0; i < 10; ++i) t += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
  return t;
}

enum class JournalRead {
  Ok,
  Damaged,  // not a journal this program wrote whole
  Unfit,    // whole, but it cannot tell what each item holds
};

// Reads a journal back. Only a regular file is read, and only up to its bound.
// `root` is taken as a copy: callers pass run.root itself.
JournalRead readJournal(const QString root, Run& run) {
  run = Run();
  run.root = root;
  QByteArray bytes;
  if (platform::readWholeFile(run.journal(), kJournalMaxBytes, bytes) != platform::ReadResult::Ok)
    return JournalRead::Damaged;
  const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  const bool first = lines.value(0) == kJournalHeadFirst;
  if ((!first && lines.value(0) != kJournalHead) || lines.size() < 5 || lines.last() != QString() ||
      lines.at(lines.size() - 2) != QLatin1String("END"))
    return JournalRead::Damaged;
  const QStringList phase = lines.at(1).split(QLatin1Char('\t'));
  const QStringList token = lines.at(2).split(QLatin1Char('\t'));
  if (phase.size() != 2 || phase.at(0) != QLatin1String("PHASE") || !nameToValue(phase.at(1), kPhaseNames, run.phase) ||
      token.size() != 2 || token.at(0) != QLatin1String("TOKEN") || !isToken(token.at(1)))
    return JournalRead::Damaged;
  run.token = token.at(1);
  int at = 3;
  if (first) {
    // The first form knew two phases and named its work folder below the
    // data root's TMP, spelled as the root was then.
    const QStringList work = lines.at(at++).split(QLatin1Char('\t'));
    if (run.phase > Phase::Swapping || work.size() != 2 || work.at(0) != QLatin1String("WORK") ||
        !QDir::cleanPath(work.at(1)).endsWith(QStringLiteral("/TMP/") + kWorkPrefix + run.token))
      return JournalRead::Damaged;
  }
  const QString none = QStringLiteral("-");
  QStringList seen;
  for (; at < lines.size() - 2; ++at) {
    QStringList f = lines.at(at).split(QLatin1Char('\t'));
    // The first form's items carry no step: they are as old as their phase says.
    if (first && f.size() == 5) f.insert(3, QLatin1String(kStepNames[int(Step::Old)]));
    Entry e;
    if (f.size() != 6 || f.at(0) != QLatin1String("ITEM") || !nameToValue(f.at(1), kKindNames, e.kind) ||
        !nameToValue(f.at(3), kStepNames, e.step))
      return JournalRead::Damaged;
    e.rel = f.at(2);
    if (!isRestoreItem(e.rel) || seen.contains(e.rel)) return JournalRead::Damaged;
    seen << e.rel;
    // The working names are the ones the token makes, or nothing is trusted.
    if (f.at(4) != (run.hasNew(e) ? e.rel + QStringLiteral(".neu-") + run.token : none) ||
        f.at(5) != (run.hasOld(e) ? e.rel + QStringLiteral(".alt-") + run.token : none))
      return JournalRead::Damaged;
    // The steps follow the phase: all old before the swap and after putting
    // back, all new once completed; while swapping, the items before the
    // moving one are new and those after it old.
    const Step before = run.entries.empty() ? Step::New : run.entries.back().step;
    const bool inOrder = run.phase == Phase::Swapping ? int(e.step) <= int(before) && !(e.step == Step::Moving && before == Step::Moving)
                         : run.phase == Phase::Completed ? e.step == Step::New
                                                         : e.step == Step::Old;
    if (!inOrder) return JournalRead::Damaged;
    run.entries.push_back(e);
  }
  // A stop in the first form's swap cannot be told from one in its clean-up
  // after putting back: which items hold what is not on the disk.
  if (first && run.phase == Phase::Swapping) return JournalRead::Unfit;
  return JournalRead::Ok;
}

// What the names on the disk show an item to hold while it is swapped or put
// back: each rename of either direction turns one of these into another.
// The working names decide; the live name only tells the two states before
// the new copy has taken it, in which no session has run.
enum class Holds { Old, Half, New, Unfit };

Holds holds(const Run& run, const Entry& e) {
  const bool neu = run.hasNew(e) && present(run.staged(e));
  const bool alt = run.hasOld(e) && present(run.old(e));
  switch (e.kind) {
    case Kind::Replace:
      if (!neu) return alt ? Holds::New : Holds::Unfit;
      if (present(run.live(e))) return Holds::Old;  // the set-aside name reserved, or gone once put back
      return alt ? Holds::Half : Holds::Unfit;
    case Kind::Add:
      if (!neu) return Holds::New;
      return present(run.live(e)) ? Holds::Unfit : Holds::Old;
    case Kind::Remove:
      if (alt) return Holds::New;
      return present(run.live(e)) ? Holds::Old : Holds::Unfit;
  }
  return Holds::Unfit;
}

// Whether the names on the disk are what the journal's phase and steps leave.
// An item's live copy counts as the restore's only when its step says the
// swap reached it.
bool fitsJournal(const Run& run, const Entry& e) {
  switch (run.phase) {
    case Phase::Staging:
    case Phase::RolledBack:
      // The live item as before the run; its set-aside name holds nothing
      // (reserved empty, or gone).
      return present(run.live(e)) == run.hasOld(e) && (!run.hasOld(e) || absentOrEmpty(run.old(e)));
    case Phase::Completed:
      // The live name may have changed since (a session that ran on).
      return !(run.hasNew(e) && present(run.staged(e)));
    case Phase::Swapping: {
      const Holds h = holds(run, e);
      if (e.step != Step::Old) return h != Holds::Unfit;
      return h == Holds::Old && (!run.reservesOld(e) || present(run.old(e)));
    }
  }
  return false;
}

// Puts every item the swap reached back, the last first. Each rename is the
// reverse of one of the swap, so a stop in between leaves names that a second
// call reads the same way. False (with the item in `failed`) when a rename
// fails.
bool rollBack(const Run& run, QString* failed) {
  for (auto it = run.entries.rbegin(); it != run.entries.rend(); ++it) {
    const Entry& e = *it;
    if (e.step == Step::Old) continue;
    const QString live = run.live(e);
    if (run.hasNew(e) && holds(run, e) == Holds::New && present(live) && !renamePath(live, run.staged(e))) {
      if (failed) *failed = e.rel;
      return false;
    }
    if (run.hasOld(e) && !present(live) && !renamePath(run.old(e), live)) {
      if (failed) *failed = e.rel;
      return false;
    }
  }
  return true;
}

// The folders holding live items, synced so that what changed in them is on
// the disk before the journal changes.
void syncItemFolders(const Run& run) {
  QStringList folders;
  for (const Entry& e : run.entries) {
    const QString f = QFileInfo(run.live(e)).absolutePath();
    if (!folders.contains(f)) folders << f;
  }
  for (const QString& f : folders) syncPath(f);
}

// Deletes every working name of the run beside the live data and its work
// folder; then the journal. Only once the journal's phase says which way
// the run went (or that nothing live was touched).
bool dropRun(const Run& run) {
  bool ok = true;
  for (const Entry& e : run.entries) {
    if (run.hasNew(e)) ok = removeAny(run.staged(e)) && ok;
    if (run.hasOld(e)) ok = removeAny(run.old(e)) && ok;
  }
  ok = platform::RemoveWorkFolder(run.work()) && ok;
  syncItemFolders(run);
  return ok && removeJournal(run);
}

// Journal files left half-written by a stopped run.
void dropJournalLeftovers(const QString& root) {
  const QDir dir(root);
  for (const QString& name :
       dir.entryList({kJournalName + QStringLiteral(".neu-*")}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive))
    QFile::remove(dir.filePath(name));
}

QString bytesText(qint64 n) { return QString::number(n); }

// A refusal for want of room on the disk that holds `folder`, with the room
// the run needs there.
// `files`: the files and folders the run makes there; a disk whose count of
// files runs out is told as such.
QString noRoomIn(const QString& folder, qint64 bytes, qint64 files) {
  return platform::NoRoomText(folder, bytes, files);
}

// What a restore takes of the disks it works on, counted before it writes
// anything. In its work folder under TMP: the copy of the source, its
// unlocked form and the unpacked backup. Beside the live data: its journal
// (twice while a new one replaces it), the staged copy of every item taken
// and the names reserved for the items set aside. Each file takes its
// blocks, each folder one, and each name its room in its folder's list
// (twice: an unpacked file is written under a name of its own first).
struct RestoreNeed {
  qint64 work = 0;
  qint64 live = 0;
  // The files and folders it makes there.
  qint64 workFiles = 0;
  qint64 liveFiles = 0;
  bool oneDisk = true;  // the work folder on the disk of the data root
};

// Whether an entry of the backup (its name below the archive's top) is
// staged beside the live data when these items are restored.
bool takenBy(const pcbackup::Items& items, const QString& name) {
  auto under = [&name](const char* folder) {
    return name.startsWith(QLatin1String(folder) + QLatin1Char('/'));
  };
  if (under("GROUPS")) return items.groups;
  if (under("BMP")) return items.graphics;
  if (under("LAYOUT")) return items.layout;
  if (under("SERVICE")) return items.settings;
  return items.settings && name.startsWith(QLatin1String("CONFIG/")) &&
         SettingsFiles().contains(name.mid(7));
}

RestoreNeed restoreNeed(qint64 sourceBytes, const std::vector<ZipEntrySize>& entries, const Items& items,
                        const QString& tmpPath, const QString& rootPath) {
  RestoreNeed need;
  need.oneDisk = sameDisk(tmpPath, rootPath);
  const qint64 wb = roomAt(tmpPath).block;
  const qint64 lb = roomAt(rootPath).block;
  qint64 workNames = 0;
  qint64 liveNames = 0;
  // TMP when it is to be made, the work folder and its folder of the
  // unpacked backup; the copy of the source and its unlocked form.
  need.work = 3 * wb + onDisk(sourceBytes, wb) + onDisk(sourceBytes - 19, wb);
  need.workFiles = 5;
  // The journal and its next form; the folder of the settings files when it
  // is to be made, and a name reserved for each item.
  need.live = 3 * lb + (SettingsFiles().size() + 4) * lb;
  need.liveFiles = 3;
  for (const ZipEntrySize& e : entries) {
    const bool folder = e.name.endsWith(QLatin1Char('/'));
    const qint64 nameRoom = (QFileInfo(e.name.chopped(folder ? 1 : 0)).fileName().toUtf8().size() + 32) & ~qint64(3);
    need.work += folder ? wb : onDisk(e.size, wb);
    ++need.workFiles;
    workNames += 2 * nameRoom;
    if (takenBy(items, e.name)) {
      need.live += folder ? lb : onDisk(e.size, lb);
      ++need.liveFiles;
      liveNames += nameRoom;
    }
  }
  need.work += onDisk(workNames, wb);
  need.live += onDisk(liveNames, lb);
  return need;
}

// A line naming the bound that a count exceeds.
QString boundText(UnzipExceeded what, const UnzipTally& tally, const UnzipBounds& bounds, const QString& largest) {
  switch (what) {
    case UnzipExceeded::Entries:
      return QStringLiteral("Zu viele Dateien und Ordner: %1 (höchstens %2).")
          .arg(bytesText(tally.entries), bytesText(bounds.entries));
    case UnzipExceeded::FileBytes:
      return QStringLiteral("Datei zu groß%1: %2 Bytes (höchstens %3 Bytes).")
          .arg(largest.isEmpty() ? QString() : QStringLiteral(" (") + largest + QLatin1Char(')'),
               bytesText(tally.largestFile), bytesText(bounds.fileBytes));
    case UnzipExceeded::TotalBytes:
      return QStringLiteral("Zu viele Daten: %1 Bytes (höchstens %2 Bytes).")
          .arg(bytesText(tally.totalBytes), bytesText(bounds.totalBytes));
    case UnzipExceeded::None: break;
  }
  return QString();
}

// What a backup takes of the disk it works on, counted from the sizes to be
// packed before anything is written: at most the archive's bound (every
// entry's bytes as deflate may grow them, its encryption, its headers and
// its name, twice, in the local header and the central directory), and the
// copy of CONFIG staged beside it.
struct PackedSize {
  qint64 archive = 128;  // the archive's end records
  qint64 stageBytes = 0;
  qint64 stageItems = 0;  // files and folders staged, a block each to spare
};

void addEntry(PackedSize& size, const QString& name, qint64 bytes, bool staged) {
  size.archive += 256 + 2 * qint64(name.toUtf8().size() + 1);
  if (bytes > 0) size.archive += bytes + (bytes >> 11) + 64;
  if (staged) {
    size.stageBytes += bytes;
    ++size.stageItems;
  }
}

// Counts what packing `folder` (below `root`) adds to the archive, the way
// the zip service walks it: the folder, its sub-folders and regular files; no
// links, no special files. A folder that is staged first counts its copy too.
void tallyFolder(const QString& root, const QString& folder, UnzipTally& tally, QString& largest, PackedSize& size,
                 bool staged) {
  tally.Add(0);
  addEntry(size, QDir(root).relativeFilePath(folder), 0, staged);
  QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    const qint64 bytes = fi.isDir() ? 0 : fi.size();
    const QString rel = QDir(root).relativeFilePath(fi.absoluteFilePath());
    if (bytes > tally.largestFile) largest = rel;
    tally.Add(bytes);
    addEntry(size, rel, bytes, staged);
  }
}

void say(QString* reason, const QString& text) {
  if (reason) *reason = text;
}

QString withWhy(const QString& line, const QString& why) {
  return why.isEmpty() ? line : line + QStringLiteral("\n\n") + why;
}

}  // namespace

void SetRenameFunction(RenameFunction rename) { renameFunction() = std::move(rename); }

const QStringList& Folders() {
  static const QStringList f = {"GROUPS", "BMP", "CONFIG", "SERVICE", "LAYOUT"};
  return f;
}

const QStringList& SettingsFiles() {
  static const QStringList f = {"Rivezu50.ini",   "Rivezu50_0.ini", "Rivezu50_1.ini", "Rivezu50_2.ini",
                                "Rivezu50_3.ini", "Rivezu50_4.ini", "Rivezu50_5.ini"};
  return f;
}

QString DefaultFileName(const QDateTime& t) {
  const QDate d = t.date();
  const QTime c = t.time();
  return QString::asprintf("D%04d%02d%02d_T%02d%02d", d.year(), d.month(), d.day(), c.hour(), c.minute());
}

int CreateBackup(const QString& dataRoot, const QString& tmpFolder, const QString& target, QString* reason,
                 const std::function<bool()>& stopped) {
  const QString stoppedText = QStringLiteral("Die Sicherung wurde abgebrochen.");
  auto stop = [&] { return stopped && stopped(); };
  const QString root = slash(dataRoot);
  // What goes in: the five folders, CONFIG without the site's settings file.
  // The restore's bounds are checked on that before anything is written.
  const UnzipBounds bounds = UnzipBounds::FromSettings();
  UnzipTally tally;
  QString largest;
  PackedSize packedSize;
  for (const QString& folder : Folders()) {
    const QString source = root + folder;
    if (!hasFiles(source)) continue;
    tallyFolder(root, source, tally, largest, packedSize, folder == QLatin1String("CONFIG"));
    if (folder == QLatin1String("CONFIG")) {
      const QFileInfo settings(source + QLatin1Char('/') + kSiteSettingsFile);
      if (settings.isFile() && !settings.isSymLink()) {
        --tally.entries;
        tally.totalBytes -= settings.size();
      }
    }
  }
  if (const UnzipExceeded what = tally.Check(bounds); what != UnzipExceeded::None) {
    say(reason, boundText(what, tally, bounds, largest));
    return -6;
  }

  // A data disk too full for the run's working copies: the operator hears
  // where and how much the run needs, counted from before it began, so that
  // freeing that much lets the same backup through. Its peak is the work
  // folder (and TMP, when it is to be made) with its record, the staged copy
  // of CONFIG, and three copies of the archive in the moment a folder is
  // added (the archive, its copy taken over, and the new archive written
  // beside that copy); or the archive, the locked file, and, when the
  // target lies on the same disk, the new file beside the target.
  const QString tmpPath = QDir::cleanPath(tmpFolder);
  const QString targetFolder = QFileInfo(target).absolutePath();
  const bool targetOnWorkDisk = sameDisk(tmpPath, targetFolder);
  const qint64 workBlock = roomAt(tmpPath).block;
  const qint64 packedOnDisk = onDisk(packedSize.archive, workBlock);
  const qint64 lockedOnDisk = onDisk(packedSize.archive + 19, workBlock);
  const qint64 workNeed = 2 * workBlock + onDisk(target.toUtf8().size(), workBlock) + packedSize.stageBytes +
                          (packedSize.stageItems + 1) * workBlock +
                          std::max(3 * packedOnDisk,
                                   packedOnDisk + lockedOnDisk + (targetOnWorkDisk ? lockedOnDisk : 0));
  // TMP, the work folder, its record, the stage with its items, and the
  // archive, its copy and the locked file; and the new file beside the target.
  const qint64 workFiles = 7 + packedSize.stageItems + (targetOnWorkDisk ? 1 : 0);
  auto workDiskFull = [&] { return noRoomIn(tmpPath, workNeed, workFiles); };

  // The work folder names the target before anything is written beside it,
  // and the copy beside the target carries the folder's random part: a start
  // after a stopped backup finds both as this run's own.
  // The record is on the disk before the copy is begun: after a power loss
  // the copy must not be left without it. It is the first thing the run
  // writes, and a disk without room for it is told as such.
  const QString cannotWrite = QStringLiteral("Das Ziel kann nicht geschrieben werden.");
  const WorkFolder workFolder(tmpFolder, kBackupWorkPrefix);
  const WorkFolder* const work = &workFolder;
  int recordError = workFolder.error();
  const bool recorded = [&] {
    if (!workFolder.isValid()) return false;
    const QByteArray bytes = target.toUtf8();
    const int fd = ::open(QFile::encodeName(work->filePath(kBackupTargetRecord)).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      recordError = errno;
      return false;
    }
    bool ok = platform::writeAllBytes(fd, bytes.constData(), bytes.size(), &recordError);
    if (ok && ::fsync(fd) != 0) {
      recordError = errno;
      ok = false;
    }
    if (::close(fd) != 0 && ok) {
      recordError = errno;
      ok = false;
    }
    return ok && platform::syncFolder(work->path()) && syncFolderOf(work->path());
  }();
  if (!recorded) {
    say(reason, diskFull(recordError) ? workDiskFull() : QStringLiteral("Der Arbeitsordner kann nicht angelegt werden."));
    return -1;
  }
  const QString beside = backupBeside(target, work->path());
  const QString archive = work->filePath(QStringLiteral("BACKUP.ZIP"));
  const QString locked = work->filePath(QStringLiteral("BACKUP.BAK50"));
  const QString stage = work->filePath(QStringLiteral("STAGE"));
  const QString cannotPack = QStringLiteral("Die Daten können nicht gepackt werden.");
  TForm_ZipUnzip zip;
  zip.Stopped = stopped;
  bool first = true;
  for (const QString& folder : Folders()) {
    if (stop()) {
      say(reason, stoppedText);
      return -7;
    }
    QString source = root + folder;
    if (folder == QLatin1String("CONFIG") && QFileInfo(source).isDir()) {
      // Packed from a copy without the settings file, in this run's folder.
      const QString copy = slash(stage) + folder;
      CopyFailure copied = makeFolder(stage);
      if (copied == CopyFailure::None) copied = copyTree(source, copy);
      if (copied != CopyFailure::None || !removeAny(slash(copy) + kSiteSettingsFile)) {
        say(reason, copied == CopyFailure::Full ? workDiskFull() : cannotPack);
        return -2;
      }
      source = copy;
    }
    if (!hasFiles(source)) continue;
    if (zip.Zip(source, archive, QString(), TForm_ZipUnzip::ArchivePassword(), first ? 0 : TForm_ZipUnzip::kZipAdd) !=
        0) {
      if (stop()) {
        say(reason, stoppedText);
        return -7;
      }
      say(reason, diskFull(zip.LastWriteError()) ? workDiskFull() : cannotPack);
      return -2;
    }
    first = false;
  }
  if (first) {
    say(reason, QStringLiteral("Es gibt keine Daten zu sichern."));
    return -2;
  }
  // The data may have grown while it was packed: the archive itself must
  // pass the restore's bounds too.
  UnzipTally packed;
  if (zip.Measure(archive, packed) != 0) {
    say(reason, cannotPack);
    return -2;
  }
  if (const UnzipExceeded what = packed.Check(bounds); what != UnzipExceeded::None) {
    say(reason, boundText(what, packed, bounds, QString()));
    return -6;
  }
  if (zip.LockFile(archive, locked) != 0) {
    say(reason, diskFull(zip.LastWriteError()) ? workDiskFull()
                                               : QStringLiteral("Die Sicherungsdatei kann nicht erstellt werden."));
    return -3;
  }
  if (stop()) {
    say(reason, stoppedText);
    return -7;
  }

  // Beside the target first, under a name of this run's own; the old file
  // goes only when the new one is there whole, on the disk.
  // The new file is this run's until it has the target's name: any end,
  // also one that runs no destructors, removes it.
  platform::WorkingFileName besideName(QFile::encodeName(beside));
  if (const CopyFailure copied = copyNew(locked, beside, stopped, CopyMode::Private, &besideName);
      copied != CopyFailure::None) {
    if (copied == CopyFailure::Stopped || stop()) {
      say(reason, stoppedText);
      return -7;
    }
    if (copied == CopyFailure::Full) {
      // The older file stays beside it until the new one is whole: the
      // target's disk needs room for all of the new one, and for the run's
      // working copies too when they lie on the same disk.
      say(reason, targetOnWorkDisk
                      ? noRoomIn(targetFolder, workNeed, workFiles)
                      : noRoomIn(targetFolder, onDisk(QFileInfo(locked).size(), roomAt(targetFolder).block), 1));
    } else {
      say(reason, cannotWrite);
    }
    return -4;
  }
  qint64 a = -1, b = -2;
  const QByteArray want = digest(locked, &a, stopped);
  const QByteArray got = want.isEmpty() ? QByteArray() : digest(beside, &b, stopped);
  if (stop()) {
    QFile::remove(beside);
    say(reason, stoppedText);
    return -7;
  }
  if (want.isEmpty() || want != got || a != b) {
    QFile::remove(beside);
    say(reason, QStringLiteral("Die Sicherungsdatei am Ziel weicht ab."));
    return -5;
  }
  if (!platform::replaceFileDurably(beside, target)) {
    QFile::remove(beside);
    say(reason, cannotWrite);
    return -4;
  }
  return 0;
}

void DropStoppedBackups(const QString& dataRoot) {
  const QDir tmp(slash(dataRoot) + platform::pathTableFolderName(platform::PathIndex::PathTmp));
  static const QRegularExpression own(QStringLiteral("^") + kBackupWorkPrefix + QStringLiteral("-[A-Za-z0-9]{6}\\z"));
  for (const QString& name : tmp.entryList({kBackupWorkPrefix + QStringLiteral("-*")},
                                           QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const QString work = tmp.filePath(name);
    if (!own.match(name).hasMatch() || !platform::IsRealFolder(work)) continue;
    QByteArray target;
    if (platform::readWholeFile(slash(work) + kBackupTargetRecord, kTargetRecordMaxBytes, target) ==
        platform::ReadResult::Ok) {
      const QString beside = backupBeside(QString::fromUtf8(target), work);
      if (QFileInfo(beside).isAbsolute() && !platform::IsRealFolder(QFileInfo(beside).absolutePath())) {
        // The target's folder is not there now (a stick not plugged in): the
        // record stays for a later start, the rest of the folder goes.
        for (const QFileInfo& e : QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                           QDir::NoDotAndDotDot))
          if (e.fileName() != kBackupTargetRecord) removeAny(e.filePath());
        continue;
      }
      struct stat st;
      if (QFileInfo(beside).isAbsolute() && ::lstat(QFile::encodeName(beside).constData(), &st) == 0 &&
          !S_ISDIR(st.st_mode))
        QFile::remove(beside);
    }
    platform::RemoveWorkFolder(work);
  }
}

namespace {

QString settledText(Settled what, const QString& why) {
  switch (what) {
    case Settled::Completed:
      return QStringLiteral("Herstellen wurde unterbrochen und beim Start zu Ende geführt.\n\n"
                            "Die gewählten Daten sind auf dem Stand der Sicherung.");
    case Settled::RolledBack:
      return QStringLiteral("Herstellen wurde unterbrochen und beim Start rückgängig gemacht.\n\n"
                            "Die Daten sind auf dem vorherigen Stand; bitte führen Sie das Herstellen erneut durch.");
    case Settled::Failed:
      return withWhy(QStringLiteral("Herstellen wurde unterbrochen und konnte beim Start weder zu Ende geführt "
                                    "noch rückgängig gemacht werden."),
                     why);
    case Settled::Nothing: break;
  }
  return QString();
}

}  // namespace

int RestoreBackup(const QString& source, const QString& dataRoot, const Items& items, QString* reason,
                  const std::function<bool()>& stopped) {
  Run run;
  run.root = slash(dataRoot);
  if (present(run.journal())) {
    say(reason, QStringLiteral("Ein unterbrochenes Herstellen ist noch nicht bereinigt (\"%1\"); "
                               "bitte starten Sie 'Rivezu50' neu.")
                    .arg(QDir::toNativeSeparators(run.journal())));
    return -8;
  }
  // Every return before the swap leaves the live data as it was and takes
  // the run's working names, its work folder and its journal away.
  auto abandon = [&](int code, const QString& text) {
    dropRun(run);
    say(reason, text);
    return code;
  };
  const QString noWork = QStringLiteral("Der Arbeitsordner kann nicht angelegt werden.");
  run.token = newToken();
  // The work folder lies below the data root's TMP, where the settling of a
  // stopped run finds it by the token alone.
  const QString work = run.work();
  const QString tmpPath = QFileInfo(work).absolutePath();
  const QString rootPath = QDir::cleanPath(run.root);
  const bool tmpThere = platform::IsRealFolder(tmpPath);
  // What the run needs of the disks, from the backup's own directory, before
  // it writes anything: the first refusal for want of room names all of it.
  TForm_ZipUnzip zip;
  zip.Stopped = stopped;
  std::vector<ZipEntrySize> listed;
  const bool known = zip.ListLocked(source, listed) == 0;
  const RestoreNeed need = restoreNeed(QFileInfo(source).size(), listed, items, tmpPath, rootPath);
  // A write that fails for want of room names the folder it was written in
  // (the data root when the work folder lies on the same disk) and what the
  // run needs there, counted from before it began.
  auto noRoom = [&](bool atWork) {
    if (need.oneDisk) return noRoomIn(rootPath, need.work + need.live, need.workFiles + need.liveFiles);
    return atWork ? noRoomIn(tmpPath, need.work, need.workFiles) : noRoomIn(rootPath, need.live, need.liveFiles);
  };
  if (!platform::MakePrivatePath(tmpPath)) {
    // Made again here only to learn why it cannot be.
    const int error = ::mkdir(QFile::encodeName(tmpPath).constData(), 0700) == 0 ? 0 : errno;
    say(reason, diskFull(error) ? noRoom(true) : noWork);
    return diskFull(error) ? -4 : -1;
  }
  const UnzipBounds bounds = UnzipBounds::FromSettings();
  if (known) {
    // A backup past the bounds is refused as such, whatever room there is.
    UnzipTally tally;
    for (const ZipEntrySize& e : listed) tally.Add(e.size);
    if (const UnzipExceeded what = tally.Check(bounds); what != UnzipExceeded::None) {
      say(reason, boundText(what, tally, bounds, QString()));
      return -7;
    }
    // Room for everything, before the first byte is written: a disk filled
    // half-way would fail everything after it, and the operator must hear
    // that the disk is full, not that the backup is bad. TMP, when this run
    // made it, already holds its block.
    const qint64 madeTmp = tmpThere ? 0 : roomAt(tmpPath).block;
    const Room atWork = roomAt(tmpPath);
    const Room atRoot = roomAt(rootPath);
    const bool fits = need.oneDisk ? atRoot.free < 0 || atRoot.free + madeTmp >= need.work + need.live
                                   : (atWork.free < 0 || atWork.free + madeTmp >= need.work) &&
                                         (atRoot.free < 0 || atRoot.free >= need.live);
    // And a file for each it makes, on a disk that counts them (TMP, when
    // this run made it, already is one of them).
    const qint64 madeTmpFile = tmpThere ? 0 : 1;
    const bool workFilesFit = atWork.files < 0 || atWork.files + madeTmpFile >= need.workFiles;
    const bool filesFit = need.oneDisk
                              ? atRoot.files < 0 || atRoot.files + madeTmpFile >= need.workFiles + need.liveFiles
                              : workFilesFit && (atRoot.files < 0 || atRoot.files >= need.liveFiles);
    if (!fits || !filesFit) {
      say(reason, noRoom(!need.oneDisk && ((atWork.free >= 0 && atWork.free + madeTmp < need.work) || !workFilesFit)));
      return -4;
    }
  }
  // The journal comes before the work folder, so that a stopped run leaves
  // nothing that the next start does not find.
  if (int error = 0; !writeJournal(run, &error)) return diskFull(error) ? abandon(-4, noRoom(false)) : abandon(-1, noWork);
  if (::mkdir(QFile::encodeName(work).constData(), 0700) != 0)
    return diskFull(errno) ? abandon(-4, noRoom(true)) : abandon(-1, noWork);
  const QString copy = slash(work) + QStringLiteral("RESTORE.BAK50");
  const QString archive = slash(work) + QStringLiteral("RESTORE.ZIP");
  const QString extract = slash(work) + QStringLiteral("EXTRACT");
  const QString stoppedText = QStringLiteral("Das Herstellen wurde abgebrochen; es wurde nichts ersetzt.");
  auto stop = [&] { return stopped && stopped(); };
  const QString cannotRead = QStringLiteral("Die Quelle kann nicht gelesen werden.");
  const QFileInfo sourceInfo(source);
  if (!sourceInfo.isFile()) return abandon(-2, cannotRead);
  const QString cannotWrite =
      QStringLiteral("Die Sicherung kann nicht in den Arbeitsordner \"%1\" geschrieben werden; es wurde nichts ersetzt.")
          .arg(QDir::toNativeSeparators(tmpPath));
  switch (copyNew(source, copy, stopped)) {
    case CopyFailure::None: break;
    case CopyFailure::Read: return abandon(-2, cannotRead);
    case CopyFailure::Write: return abandon(-5, cannotWrite);
    case CopyFailure::Full: return abandon(-4, noRoom(true));
    case CopyFailure::Stopped: return abandon(-9, stoppedText);
  }
  if (stop()) return abandon(-9, stoppedText);
  switch (zip.UnlockFile(copy, archive)) {
    case 0: break;
    case -20:
    case -21:
    case -30: return abandon(-3, QStringLiteral("Die Quelle ist keine PC-Sicherung oder ist beschädigt."));
    default:
      // The source was read whole: what failed is the run's own copy or its
      // unlocked form, most often for want of room (another program may have
      // filled the disk since the check).
      return abandon(diskFull(zip.LastWriteError()) ? -4 : -5,
                     diskFull(zip.LastWriteError()) ? noRoom(true) : cannotWrite);
  }
  const QString cannotUnpack = QStringLiteral("Die Sicherung kann nicht entpackt werden.");
  if (::mkdir(QFile::encodeName(extract).constData(), 0700) != 0)
    return abandon(-4, diskFull(errno) ? noRoom(true) : cannotUnpack);
  UnzipTally tally;
  if (zip.Measure(archive, tally) != 0) return abandon(-4, cannotUnpack);
  if (const UnzipExceeded what = tally.Check(bounds); what != UnzipExceeded::None)
    return abandon(-7, boundText(what, tally, bounds, QString()));
  if (zip.Unzip(archive, extract, TForm_ZipUnzip::ArchivePassword()) != 0) {
    if (stop()) return abandon(-9, stoppedText);
    // A failed unpacking leaves nothing behind; the write that failed it
    // tells a full disk (room taken by another program since the check)
    // from a backup that cannot be unpacked.
    return abandon(-4, diskFull(zip.LastWriteError()) ? noRoom(true) : cannotUnpack);
  }

  // What is taken: whole folders, and the settings files by their bare names.
  auto take = [&](const QString& rel, const QString& from) {
    run.entries.push_back({present(run.root + rel) ? Kind::Replace : Kind::Add, rel, from});
  };
  auto folder = [&](const QString& name) {
    const QFileInfo from(slash(extract) + name);
    if (from.isDir() && !from.isSymLink()) take(name, from.filePath());
  };
  if (items.groups) folder(QStringLiteral("GROUPS"));
  if (items.graphics) folder(QStringLiteral("BMP"));
  if (items.layout) folder(QStringLiteral("LAYOUT"));
  if (items.settings) {
    const QFileInfo config(slash(extract) + QStringLiteral("CONFIG"));
    if (config.isDir() && !config.isSymLink()) {
      for (const QString& name : SettingsFiles()) {
        const QFileInfo from(slash(config.filePath()) + name);
        const QString rel = QStringLiteral("CONFIG/") + name;
        if (from.isFile() && !from.isSymLink())
          take(rel, from.filePath());
        else if (present(run.root + rel))
          // The backup's settings lack this file: the live one goes, as
          // with every other settings file the backup replaces.
          run.entries.push_back({Kind::Remove, rel, QString()});
      }
    }
    folder(QStringLiteral("SERVICE"));
  }

  // Stage every item beside its live copy, and reserve the name it will be
  // set aside under; nothing live changes yet. The journal names them all
  // before the first is made.
  const QString cannotStage = QStringLiteral("Die Daten können nicht bereitgestellt werden; es wurde nichts ersetzt.");
  // Each step that fails for want of room beside the live data says so.
  auto stageFailed = [&](int error) { return diskFull(error) ? abandon(-4, noRoom(false)) : abandon(-5, cannotStage); };
  if (int error = 0; !writeJournal(run, &error)) return stageFailed(error);
  for (const Entry& e : run.entries) {
    if (stop()) return abandon(-9, stoppedText);
    const QString live = run.live(e);
    if (const QString above = QFileInfo(live).absolutePath(); !QFileInfo(above).isDir())
      if (const CopyFailure made = makeFolder(above); made != CopyFailure::None)
        return stageFailed(made == CopyFailure::Full ? ENOSPC : 0);
    if (run.reservesOld(e)) {
      // Of the same kind as the live item, so that the rename may take it.
      const QByteArray old = QFile::encodeName(run.old(e));
      bool reserved = false;
      if (platform::IsRealFolder(live)) {
        reserved = ::mkdir(old.constData(), 0700) == 0;
      } else if (const int fd = ::open(old.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
        reserved = ::close(fd) == 0;
      }
      if (!reserved) return stageFailed(errno);
    }
    if (run.hasNew(e)) {
      const QString staged = run.staged(e);
      const QByteArray name = QFile::encodeName(staged);
      CopyFailure copied = CopyFailure::None;
      if (QFileInfo(e.source).isDir()) {
        copied = ::mkdir(name.constData(), 0700) == 0 ? copyTree(e.source, staged)
                 : diskFull(errno)                    ? CopyFailure::Full
                                                      : CopyFailure::Write;
      } else {
        copied = copyNew(e.source, staged);
      }
      if (copied != CopyFailure::None) return stageFailed(copied == CopyFailure::Full ? ENOSPC : 0);
      // The new copy is on the disk before the journal lets a swap count.
      if (!syncTree(staged)) return stageFailed(0);
    }
  }
  syncItemFolders(run);
  if (stop()) return abandon(-9, stoppedText);

  // Swap them in, one item at a time, each marked in the journal before its
  // first rename; on a failure put back what was swapped.
  run.phase = Phase::Swapping;
  bool all = true;
  for (Entry& e : run.entries) {
    e.step = Step::Moving;
    if (!writeJournal(run) || (run.hasOld(e) && !renamePath(run.live(e), run.old(e))) ||
        (run.hasNew(e) && !renamePath(run.staged(e), run.live(e)))) {
      all = false;
      break;
    }
    syncFolderOf(run.live(e));
    e.step = Step::New;
  }
  if (!all) {
    QString failed;
    if (!rollBack(run, &failed)) {
      // The journal stays: the next start tries again.
      say(reason, QStringLiteral("Die Daten konnten nicht ersetzt und \"%1\" nicht zurückgestellt werden; "
                                 "beim nächsten Start wird es erneut versucht.")
                      .arg(failed));
      return -6;
    }
    syncItemFolders(run);
    const QString text = QStringLiteral("Die Daten konnten nicht ersetzt werden; der vorherige Stand bleibt.");
    if (!enterPhase(run, Phase::RolledBack)) {
      // Every item is back; the next start sees that and clears up.
      say(reason, text);
      return -6;
    }
    return abandon(-6, text);
  }
  // Every item is new: the set-aside copies go, then the journal.
  if (!enterPhase(run, Phase::Completed)) {
    say(reason, QStringLiteral("Die Daten wurden ersetzt, das Herstellen aber nicht abgeschlossen; "
                               "beim nächsten Start wird es zu Ende geführt."));
    return -6;
  }
  dropRun(run);
  return 0;
}

Settled SettleStoppedRestore(const QString& dataRoot) {
  Run run;
  run.root = slash(dataRoot);
  dropJournalLeftovers(run.root);
  if (!present(run.journal())) return Settled::Nothing;
  Settled what = Settled::Failed;
  QString why;
  const QString name = QDir::toNativeSeparators(run.journal());
  const JournalRead read = readJournal(run.root, run);
  if (read == JournalRead::Damaged) {
    why = QStringLiteral("Die Aufzeichnung \"%1\" ist beschädigt; es wurde nichts verändert.").arg(name);
  } else if (read == JournalRead::Unfit ||
             !std::all_of(run.entries.begin(), run.entries.end(),
                          [&run](const Entry& e) { return fitsJournal(run, e); })) {
    why = QStringLiteral("Die Aufzeichnung \"%1\" passt nicht zu den Daten; es wurde nichts verändert.").arg(name);
  } else {
    if (run.phase == Phase::Swapping) {
      QString failed;
      if (std::all_of(run.entries.begin(), run.entries.end(),
                      [&run](const Entry& e) { return holds(run, e) == Holds::New; })) {
        syncItemFolders(run);
        // The data is new all the same, and the program runs on it; a later
        // start finishes the run from the same record.
        if (!enterPhase(run, Phase::Completed))
          why = QStringLiteral("Die Aufzeichnung kann nicht geschrieben werden. Die gewählten Daten sind auf dem Stand "
                               "der Sicherung; beim nächsten Start wird es zu Ende geführt.");
      } else if (!rollBack(run, &failed)) {
        why = QStringLiteral("\"%1\" kann nicht zurückgestellt werden.").arg(failed);
      } else {
        syncItemFolders(run);
        if (!enterPhase(run, Phase::RolledBack)) why = QStringLiteral("Die Aufzeichnung kann nicht geschrieben werden.");
      }
    }
    if (why.isEmpty()) {
      // The direction is on the disk: a stop while the working names go
      // comes back here.
      dropRun(run);
      what = run.phase == Phase::Completed ? Settled::Completed : Settled::RolledBack;
    }
  }
  platform::ShowMessage(what == Settled::Completed    ? platform::MessageKind::Information
                        : what == Settled::RolledBack ? platform::MessageKind::Warning
                                                      : platform::MessageKind::Error,
                        settledText(what, why));
  return what;
}

}  // namespace pcbackup
