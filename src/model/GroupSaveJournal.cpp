#include "model/GroupSaveJournal.h"

#include "model/FileSetSave.h"
#include "model/GroupFile.h"
#include "platform/AbruptEnd.h"
#include "platform/FileSync.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace groupsave {

namespace {

const QLatin1String kRecordHead("RIVEZU50 GROUP SAVE 2");
// The form an older version wrote, before checksums: "RIVEZU50 GROUP SAVE 1",
// the group name, the number of print texts, "H NAME" for each, "-".
const QLatin1String kOlderRecordHead("RIVEZU50 GROUP SAVE 1");
const QLatin1String kRecordPrefix(".~journal~");
const QLatin1String kTempPrefix(".~");
const QLatin1String kBackupPrefix(".~old~");

// A record lists at most a group's print texts and the former ones it
// removes, each a file name of at most 255 bytes with its size and checksum:
// some 300 KiB. Anything larger is not a record.
constexpr qint64 kMaxRecordBytes = 512 * 1024;
// Former print texts a save removes; more are left where they are.
constexpr int kMaxRemoved = 1000;
// What a record counts on before begin() knows it: the longest of each.
const QByteArray kSizeLike(20, '0');
const QByteArray kChecksumLike(64, '0');

// An entry of any kind under the name, a dangling link included.
bool present(const QString& path) {
  const QFileInfo f(path);
  return f.exists() || f.isSymLink();
}

// A file the save may have made under a working name (it never makes folders).
bool madeFile(const QString& path) {
  const QFileInfo f(path);
  return f.isSymLink() || f.isFile();
}

// Replaces whatever is at `to` in one step.
bool move(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A save only ever makes files: a folder under one of its names is not its own.
bool removeIfPresent(const QString& path) {
  const QFileInfo f(path);
  if (!f.isSymLink() && (!f.exists() || f.isDir())) return true;
  return QFile::remove(path);
}

// The name the save gives print text i of the group: "NAME_<i + 1>" with
// either print-text extension, compared exactly (names differ by case here).
bool ownTextName(const QString& name, const QString& group, qint64 i) {
  const QString base = group + QLatin1Char('_') + QString::number(i + 1);
  return name == base + QLatin1String(".w56") || name == base + QLatin1String(".w57");
}

// Print texts of the group under the names a save of it gives, of any
// position: group name, "_", a position, a print-text extension. Compared
// exactly: "ABC_2.w56" is a text of the group "ABC", never of "abc".
QRegularExpression ownTextPattern(const QString& group) {
  return QRegularExpression(QStringLiteral("^%1_[0-9]+\\.w5[67]\\z").arg(QRegularExpression::escape(group)));
}

// "SIZE SHA256" as a record holds it.
bool sizeAndChecksum(const QByteArray& size, const QByteArray& checksum, qint64& n, QByteArray& sum) {
  bool ok = false;
  n = size.toLongLong(&ok);
  if (!ok || n < 0 || checksum.size() != 64) return false;
  for (const char c : checksum)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  sum = checksum;
  return true;
}

// The permission bits of the regular file at the path (through a link),
// -1 when there is none.
int formerMode(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int(st.st_mode & 0777);
}

// The file made takes the permission bits of the file it is to replace;
// true when there is none.
bool takeModeOf(const QString& former, const QString& made) {
  const int mode = formerMode(former);
  return mode < 0 || ::chmod(QFile::encodeName(made).constData(), mode_t(mode)) == 0;
}

// The name a group's print texts are numbered after: its file's name
// without the extension.
QString groupNameOf(const QString& groupFileName) {
  const int dot = groupFileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? groupFileName : groupFileName.left(dot);
}

QString folderOf(const QString& groupPath) {
  const int cut = groupPath.lastIndexOf(QLatin1Char('/'));
  return cut < 0 ? QString() : groupPath.left(cut + 1);
}

// Removes the scratch files of writes the save's kill cut off: of its record,
// of the new group file and of the new print texts. None of them holds
// anything the recovery needs, since none ever took its name.
void removeCutOffWrites(const QString& groupPath) {
  const QString folder = folderOf(groupPath);
  const QString group = groupPath.mid(folder.size());
  const QString base = groupNameOf(group);
  const QString own = kTempPrefix + group, record = kRecordPrefix + group, texts = kTempPrefix + base + QLatin1Char('_');
  const QStringList files =
      QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& f : files) {
    const QString target = platform::cutOffWriteTarget(f);
    if (target.isEmpty()) continue;
    if (target == own || target == record || (target.startsWith(texts) && target.size() > texts.size()))
      QFile::remove(folder + f);
  }
}

}  // namespace

GroupSaveJournal::GroupSaveJournal(const QString& groupPath)
    : groupPath_(groupPath), folder_(folderOf(groupPath)), fileName_(groupPath.mid(folder_.size())) {}

GroupSaveJournal::GroupSaveJournal(const QString& groupPath, const QStringList& names)
    : GroupSaveJournal(groupPath) {
  groupName_ = ownGroupName();
  for (const QString& n : names) entries_.push_back({n, false, -1, {}});
}

QString GroupSaveJournal::newGroupFile() const { return folder_ + kTempPrefix + fileName_; }
QString GroupSaveJournal::recordFile() const { return folder_ + kRecordPrefix + fileName_; }
QString GroupSaveJournal::finalOf(int i) const { return folder_ + entries_[size_t(i)].name; }
QString GroupSaveJournal::tempOf(int i) const { return folder_ + kTempPrefix + entries_[size_t(i)].name; }
QString GroupSaveJournal::backupOf(int i) const { return folder_ + kBackupPrefix + entries_[size_t(i)].name; }

QString GroupSaveJournal::ownGroupName() const { return groupNameOf(fileName_); }

bool GroupSaveJournal::replacesGroupFile() const { return formerMode(groupPath_) >= 0; }

bool GroupSaveJournal::noted(bool ok) const {
  if (!ok) error_ = errno;
  return ok;
}

bool GroupSaveJournal::keepGroupFileMode() const {
  if (!replacesGroupFile()) return true;
  // The file is on disk already; so must its permissions be before it moves.
  return noted(takeModeOf(groupPath_, newGroupFile())) && noted(platform::syncFile(newGroupFile()));
}

bool GroupSaveJournal::syncFolder() const { return noted(platform::syncFolder(folder_)); }
bool GroupSaveJournal::setAside(int i) const { return noted(move(finalOf(i), backupOf(i))); }
bool GroupSaveJournal::place(int i) const { return noted(move(tempOf(i), finalOf(i))); }

bool GroupSaveJournal::copyText(int i, const QString& source) {
  error_ = 0;
  // Not blocking: a FIFO in the working copy's place has no writer to wait for.
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  // A working copy that cannot be read is no fault of the group's disk.
  if (in < 0) return false;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  // Written whole under the whole-file writer's kind of working name first,
  // then renamed: a file under the save's working name is always whole, so
  // that the record's checksum tells it for the save's own. What stands
  // under the working name is a leftover of this group's own (checked by the
  // caller): the rename replaces it, never writes through a link.
  static std::atomic<unsigned> serial{0};
  const QByteArray scratch = QFile::encodeName(tempOf(i)) + ".~" + QByteArray::number(qint64(::getpid())) + '-' +
                             QByteArray::number(++serial);
  platform::WorkingFileName held(scratch);
  const int out = held.Make(
      [&] { return ::open(scratch.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
  bool ok = noted(out >= 0);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  qint64 copied = 0;
  char buf[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    hash.addData(QByteArrayView(buf, n));
    copied += n;
    if (int e = 0; !platform::writeAllBytes(out, buf, n, &e)) {
      error_ = e;
      ok = false;
    }
  }
  ::close(in);
  // The working copy changed since the record was written: the copy is not
  // the one the record names.
  if (ok && (copied != entries_[size_t(i)].size || hash.result().toHex() != entries_[size_t(i)].checksum))
    ok = false;
  if (ok) {
    const int mode = formerMode(finalOf(i));
    if (mode >= 0) ok = noted(::fchmod(out, mode_t(mode)) == 0);
  }
  // A disk that takes the bytes into its cache may find no room for them
  // only when they go to it.
  if (ok) ok = noted(::fsync(out) == 0);
  if (out >= 0 && ::close(out) != 0 && ok) ok = noted(false);
  if (ok) ok = noted(std::rename(scratch.constData(), QFile::encodeName(tempOf(i)).constData()) == 0);
  if (!ok && out >= 0) ::unlink(scratch.constData());
  return ok;
}

bool GroupSaveJournal::isNew(int i, const QString& path) const {
  const Entry& e = entries_[size_t(i)];
  return !e.checksum.isEmpty() && fileset::Holds(path, e.size, e.checksum);
}

bool GroupSaveJournal::newGroupFileAt(const QString& path) const {
  return !groupChecksum_.isEmpty() && fileset::Holds(path, groupSize_, groupChecksum_);
}

QByteArray GroupSaveJournal::recordText() const {
  // Before begin() the sizes and checksums are not known: the record's
  // length then counts the longest of each, for the room a save needs.
  const auto sized = [](qint64 size, const QByteArray& checksum) {
    return checksum.isEmpty() ? kSizeLike + ' ' + kChecksumLike : QByteArray::number(size) + ' ' + checksum;
  };
  QByteArray text = QByteArray(kRecordHead.data(), kRecordHead.size()) + '\n';
  text += groupName_.toUtf8() + '\n';
  text += (writer_ > 0 ? QByteArray::number(writer_) : QByteArray(10, '0')) + '\n';
  text += sized(groupSize_, groupChecksum_) + '\n';
  text += QByteArray::number(size()) + '\n';
  for (const Entry& e : entries_)
    text += (e.hadFormer ? "1 " : "0 ") + sized(e.size, e.checksum) + ' ' + e.name.toUtf8() + '\n';
  text += QByteArray::number(removed_.size()) + '\n';
  for (const QString& r : removed_) text += r.toUtf8() + '\n';
  text += "-\n";
  return text;
}

qint64 GroupSaveJournal::recordBytes() const { return recordText().size(); }

bool GroupSaveJournal::begin(const QStringList& sources) {
  error_ = 0;
  if (sources.size() != size()) return false;
  writer_ = qint64(::getpid());
  if (!noted(fileset::SizeAndChecksum(newGroupFile(), groupSize_, groupChecksum_))) return false;
  for (int i = 0; i < size(); ++i) {
    Entry& e = entries_[size_t(i)];
    e.hadFormer = present(folder_ + e.name);
    // A working copy that cannot be read is no fault of the group's disk.
    if (!fileset::SizeAndChecksum(sources[i], e.size, e.checksum)) return false;
  }
  // The print texts an earlier version left under the group's name that
  // this one does not list: the finished save removes them, and no other.
  removed_.clear();
  if (!groupName_.isEmpty()) {
    const QRegularExpression own = ownTextPattern(groupName_);
    const QStringList files =
        QDir(folder_.isEmpty() ? QStringLiteral(".") : folder_).entryList(QDir::Files | QDir::System, QDir::Name);
    for (const QString& f : files) {
      if (removed_.size() >= kMaxRemoved) break;
      if (!own.match(f).hasMatch()) continue;
      bool kept = false;
      for (const Entry& e : entries_) kept = kept || e.name == f;
      if (!kept) removed_ << f;
    }
  }
  // The folder is synced first so that the new group file's name is on disk
  // before the record that counts on it.
  if (!syncFolder()) return false;
  if (int e = 0; !platform::writeWholeFile(recordFile(), recordText(), platform::FileAccess::Usual, &e)) {
    error_ = e;
    return false;
  }
  if (!syncFolder()) return false;
  begun_ = true;
  return true;
}

bool GroupSaveJournal::read() {
  // The record may be anything by now: a pipe, a device, a link, a file of
  // another user, a file that grows.
  if (!fileset::OwnRegularFile(recordFile())) return false;
  QByteArray bytes;
  if (platform::readWholeFile(recordFile(), kMaxRecordBytes, bytes) != platform::ReadResult::Ok) return false;
  const QList<QByteArray> lines = bytes.split('\n');
  if (!lines.isEmpty() && lines[0] == QByteArray(kOlderRecordHead.data(), kOlderRecordHead.size()))
    return readOlder(lines);
  if (lines.size() < 8 || lines[0] != QByteArray(kRecordHead.data(), kRecordHead.size())) return false;
  const QString group = ownGroupName();
  if (QString::fromUtf8(lines[1]) != group) return false;
  bool ok = false;
  // A save that runs now (another of our programs on the same folder) is
  // not cut off.
  const qint64 writer = lines[2].toLongLong(&ok);
  if (!ok || writer <= 0 || writer > INT_MAX || fileset::OtherLiveProcess(writer, recordFile())) return false;
  qint64 groupSize = -1;
  QByteArray groupChecksum;
  if (const QList<QByteArray> g = lines[3].split(' ');
      g.size() != 2 || !sizeAndChecksum(g[0], g[1], groupSize, groupChecksum))
    return false;
  const qint64 n = lines[4].toLongLong(&ok);
  if (!ok || n < 0 || n > groupfile::kMaxTexts || lines.size() < n + 8) return false;
  std::vector<Entry> entries;
  qsizetype at = 5;
  for (qint64 i = 0; i < n; ++i, ++at) {
    // "H SIZE SHA256 NAME": the name may hold spaces.
    const QByteArray& line = lines[at];
    const qsizetype a = line.indexOf(' '), b = line.indexOf(' ', a + 1), c = line.indexOf(' ', b + 1);
    if (a != 1 || b < 0 || c < 0 || (line[0] != '0' && line[0] != '1')) return false;
    Entry e;
    e.hadFormer = line[0] == '1';
    if (!sizeAndChecksum(line.mid(a + 1, b - a - 1), line.mid(b + 1, c - b - 1), e.size, e.checksum)) return false;
    e.name = QString::fromUtf8(line.mid(c + 1));
    if (!ownTextName(e.name, group, i)) return false;
    entries.push_back(e);
  }
  const qint64 m = lines[at++].toLongLong(&ok);
  if (!ok || m < 0 || m > kMaxRemoved || lines.size() != at + m + 2) return false;
  const QRegularExpression own = ownTextPattern(group);
  QStringList removed;
  for (qint64 i = 0; i < m; ++i, ++at) {
    const QString name = QString::fromUtf8(lines[at]);
    if (!own.match(name).hasMatch() || removed.contains(name)) return false;
    for (const Entry& e : entries)
      if (e.name == name) return false;
    removed << name;
  }
  if (lines[at] != "-" || !lines[at + 1].isEmpty()) return false;
  groupName_ = group;
  entries_ = std::move(entries);
  removed_ = removed;
  groupSize_ = groupSize;
  groupChecksum_ = groupChecksum;
  writer_ = writer;
  begun_ = true;
  return true;
}

bool GroupSaveJournal::readOlder(const QList<QByteArray>& lines) {
  // Exactly as the older version wrote it, its texts under the names its
  // save gives them, in their order.
  const QString group = ownGroupName();
  if (lines.size() < 5 || QString::fromUtf8(lines[1]) != group) return false;
  bool ok = false;
  const qint64 n = lines[2].toLongLong(&ok);
  if (!ok || n < 0 || n > groupfile::kMaxTexts || lines.size() != n + 5) return false;
  std::vector<Entry> entries;
  for (qint64 i = 0; i < n; ++i) {
    const QByteArray& line = lines[qsizetype(i) + 3];
    if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') return false;
    Entry e;
    e.hadFormer = line[0] == '1';
    e.name = QString::fromUtf8(line.mid(2));
    if (!ownTextName(e.name, group, i)) return false;
    entries.push_back(e);
  }
  if (lines[qsizetype(n) + 3] != "-" || !lines[qsizetype(n) + 4].isEmpty()) return false;
  groupName_ = group;
  entries_ = std::move(entries);
  removed_.clear();
  groupSize_ = -1;
  groupChecksum_.clear();
  writer_ = 0;
  older_ = true;
  begun_ = true;
  return true;
}

bool GroupSaveJournal::olderFits() const {
  // Without checksums, the new group file is the save's when it lists the
  // record's texts in its order: the older save wrote both from one list.
  const bool undo = present(newGroupFile());
  groupfile::GroupFile newGroup;
  if (groupfile::Read(undo ? newGroupFile() : groupPath_, newGroup) != groupfile::Status::Ok) return false;
  QStringList names;
  for (const Entry& e : entries_) names << e.name;
  if (newGroup.texts != names) return false;
  for (int i = 0; i < size(); ++i) {
    const bool named = present(finalOf(i)), temp = present(tempOf(i)), aside = present(backupOf(i));
    if (undo) {
      // A former text stands under its name or aside, never both with a
      // waiting new one: the new one takes its name only once it is aside.
      if (hadFormer(i) && !named && !aside) return false;
      if (aside && named && temp) return false;
      if (!hadFormer(i) && aside) return false;
    } else if (!named && !temp) {
      // Finished: every new text was placed before the group file moved.
      return false;
    }
  }
  return true;
}

bool GroupSaveJournal::fits() const {
  // Every file under a name the record gives is one a save makes or sets
  // aside, or one it removes: never a link, a folder or another's file.
  QStringList named{groupPath_, newGroupFile()};
  for (int i = 0; i < size(); ++i) named << finalOf(i) << tempOf(i) << backupOf(i);
  for (const QString& r : removed_) named << folder_ + r;
  for (const QString& path : named)
    if (present(path) && !fileset::OwnRegularFile(path)) return false;
  if (older_) return olderFits();
  if (present(newGroupFile())) {
    // Undone: the new group file, every waiting print text and every one
    // already placed (which goes, or gives way to its former file) hold
    // what the save wrote.
    if (!newGroupFileAt(newGroupFile())) return false;
    for (int i = 0; i < size(); ++i) {
      if (present(tempOf(i)) && !isNew(i, tempOf(i))) return false;
      const bool replaced = hadFormer(i) ? present(backupOf(i)) : !present(tempOf(i));
      if (replaced && present(finalOf(i)) && !isNew(i, finalOf(i))) return false;
    }
    return true;
  }
  // Finished: the new group file has taken its name, and every print text
  // of the new version stands under its name or waits for it.
  if (!present(groupPath_) || !newGroupFileAt(groupPath_)) return false;
  for (int i = 0; i < size(); ++i)
    if (!isNew(i, present(tempOf(i)) ? tempOf(i) : finalOf(i))) return false;
  return true;
}

bool GroupSaveJournal::replaceGroupFile() {
  if (!noted(move(newGroupFile(), groupPath_))) return false;
  // Decided: whatever the sync says, the new group file is in place now.
  syncFolder();
  return true;
}

bool GroupSaveJournal::removeRecordAndNewGroupFile() {
  // The record goes first: a new group file left without a record is only a
  // leftover, while a record without it would read as a finished save.
  if (!removeIfPresent(recordFile())) return false;
  syncFolder();
  return removeIfPresent(newGroupFile());
}

bool GroupSaveJournal::rollBack() {
  if (!begun_) {
    // Nothing beside the group file was touched yet.
    return removeIfPresent(newGroupFile());
  }
  bool ok = true;
  if (older_) {
    // The older record's own steps, on its working names only: each former
    // text back under its name, each waiting new one gone. A new text placed
    // where there was none stays: nothing shows it is not a person's since.
    for (int i = 0; i < size(); ++i) {
      if (hadFormer(i) && madeFile(backupOf(i))) ok = move(backupOf(i), finalOf(i)) && ok;
      ok = removeIfPresent(tempOf(i)) && ok;
    }
    ok = syncFolder() && ok;
    return ok && removeRecordAndNewGroupFile();
  }
  // Only what the save wrote is removed or written over: a file under a
  // print text's name that does not hold the save's text stays.
  for (int i = 0; i < size(); ++i) {
    if (hadFormer(i)) {
      if (madeFile(backupOf(i))) {
        if (present(finalOf(i)) && !isNew(i, finalOf(i))) ok = false;
        else ok = move(backupOf(i), finalOf(i)) && ok;
      }
    } else if (!madeFile(tempOf(i)) && present(finalOf(i))) {
      // No former file and no waiting copy: what stands there is this save's.
      if (isNew(i, finalOf(i))) ok = removeIfPresent(finalOf(i)) && ok;
      else ok = false;
    }
    if (present(tempOf(i))) {
      if (isNew(i, tempOf(i))) ok = removeIfPresent(tempOf(i)) && ok;
      else ok = false;
    }
  }
  ok = syncFolder() && ok;
  return ok && removeRecordAndNewGroupFile();
}

bool GroupSaveJournal::complete() {
  bool ok = true;
  // An older record holds no checksums; its fits() saw every waiting text
  // belong to its save. It names no former texts to remove (removed_ is
  // empty): any other text of the group stays.
  for (int i = 0; i < size(); ++i)
    if (madeFile(tempOf(i)) && (older_ || isNew(i, tempOf(i)))) ok = move(tempOf(i), finalOf(i)) && ok;
  for (int i = 0; i < size(); ++i) ok = removeIfPresent(backupOf(i)) && ok;
  // The print texts an earlier version left that the record names, and
  // only those.
  for (const QString& r : removed_)
    if (fileset::OwnRegularFile(folder_ + r)) ok = QFile::remove(folder_ + r) && ok;
  ok = syncFolder() && ok;
  return ok && removeRecordAndNewGroupFile();
}

bool NameClashesWithWorkingNames(const QString& groupName) {
  for (const QLatin1String prefix : {kRecordPrefix, kBackupPrefix})
    if (groupName.startsWith(prefix.mid(kTempPrefix.size()), Qt::CaseInsensitive)) return true;
  return groupName.startsWith(kTempPrefix);
}

Recovery RecoverGroupSave(const QString& groupPath) {
  // Its working names would be another group's files.
  if (NameClashesWithWorkingNames(groupNameOf(groupPath.mid(folderOf(groupPath).size())))) return Recovery::Nothing;
  removeCutOffWrites(groupPath);
  GroupSaveJournal journal(groupPath);
  if (!present(journal.recordFile())) {
    // A new group file without a record: a save cut off before it began
    // or after it was undone.
    if (!present(journal.newGroupFile())) return Recovery::Nothing;
    return removeIfPresent(journal.newGroupFile()) ? Recovery::RolledBack : Recovery::Failed;
  }
  // Every file it would remove or replace must be one the save wrote; the
  // checks look at everything before any of it is touched.
  if (!journal.read() || !journal.fits()) return Recovery::Refused;
  const bool newThere = present(journal.newGroupFile());
  // The record is written only once the new group file is on disk, so a
  // record without it means that it has taken the group file's name (and
  // fits() saw it there, as the record has it).
  if (!newThere) return journal.complete() ? Recovery::Completed : Recovery::Failed;
  return journal.rollBack() ? Recovery::RolledBack : Recovery::Failed;
}

QStringList RecoverGroupSavesBelow(const QString& folder) {
  QStringList refused;
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return refused;
  std::set<QString> groups;
  QDirIterator it(folder, {QStringLiteral(".~*")}, QDir::Files | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    // A cut-off write's scratch file belongs to the group of the name it was for.
    QString name = it.fileName();
    if (const QString target = platform::cutOffWriteTarget(name); !target.isEmpty()) name = target;
    const QString dir = QDir::cleanPath(it.fileInfo().path()) + QLatin1Char('/');
    if (name.startsWith(kRecordPrefix)) groups.insert(dir + name.mid(kRecordPrefix.size()));
    else if (!name.startsWith(kBackupPrefix) && name.endsWith(QLatin1String(".gw5"), Qt::CaseInsensitive))
      groups.insert(dir + name.mid(kTempPrefix.size()));
  }
  for (const QString& g : groups)
    if (RecoverGroupSave(g) == Recovery::Refused) refused << GroupSaveJournal(g).recordFile();
  return refused;
}

void SettleGroupSavesAtStart(const QStringList& folders) {
  // Folders given twice, or one inside another, lead to a record twice.
  QStringList refused;
  std::set<QString> seen;
  for (const QString& folder : folders) {
    if (!seen.insert(QDir::cleanPath(folder)).second) continue;
    for (const QString& record : RecoverGroupSavesBelow(folder))
      if (!refused.contains(record)) refused << record;
  }
  // Told at every start while such a record stays: it keeps its group from
  // being saved, and only a person can tell what it stands for. One message
  // within the screen, as for the other saves' records.
  fileset::LeftAlone left;
  left.refused = refused;
  fileset::TellLeftAlone(left);
}

QString RecordLeftAloneText(const QString& groupPath) {
  fileset::LeftAlone left;
  left.refused << GroupSaveJournal(groupPath).recordFile();
  return fileset::LeftAloneText(left);
}

}  // namespace groupsave
