#include "model/GroupSaveJournal.h"

#include "model/GroupFile.h"
#include "platform/FileSync.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace groupsave {

namespace {

const QLatin1String kRecordHead("RIVEZU50 GROUP SAVE 1");
const QLatin1String kRecordPrefix(".~journal~");
const QLatin1String kTempPrefix(".~");
const QLatin1String kBackupPrefix(".~old~");

// A record lists at most a group's print texts, each a file name of at most
// 255 bytes: some 26 KiB. Anything larger is not a record.
constexpr qint64 kMaxRecordBytes = 64 * 1024;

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
  for (const QString& n : names) entries_.push_back({n, false});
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
  const QByteArray to = QFile::encodeName(tempOf(i));
  // Not blocking: a FIFO in the working copy's place has no writer to wait for.
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  // A working copy that cannot be read is no fault of the group's disk.
  if (in < 0) return false;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  // What stands under the working name is a leftover of this group's own
  // (checked by the caller): it is written over, never through a link.
  const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool ok = noted(out >= 0);
  char buf[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (int e = 0; !platform::writeAllBytes(out, buf, n, &e)) {
      error_ = e;
      ok = false;
    }
  }
  ::close(in);
  if (ok) {
    const int mode = formerMode(finalOf(i));
    if (mode >= 0) ok = noted(::fchmod(out, mode_t(mode)) == 0);
  }
  // A disk that takes the bytes into its cache may find no room for them
  // only when they go to it.
  if (ok) ok = noted(::fsync(out) == 0);
  if (out >= 0 && ::close(out) != 0 && ok) ok = noted(false);
  return ok;
}

QByteArray GroupSaveJournal::recordText() const {
  QByteArray text = QByteArray(kRecordHead.data(), kRecordHead.size()) + '\n';
  text += groupName_.toUtf8() + '\n' + QByteArray::number(size()) + '\n';
  for (const Entry& e : entries_) text += (e.hadFormer ? "1 " : "0 ") + e.name.toUtf8() + '\n';
  text += "-\n";
  return text;
}

qint64 GroupSaveJournal::recordBytes() const { return recordText().size(); }

bool GroupSaveJournal::begin() {
  error_ = 0;
  for (Entry& e : entries_) e.hadFormer = present(folder_ + e.name);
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
  // The record may be anything by now: a pipe, a device, a file that grows.
  QByteArray bytes;
  if (platform::readWholeFile(recordFile(), kMaxRecordBytes, bytes) != platform::ReadResult::Ok) return false;
  const QList<QByteArray> lines = bytes.split('\n');
  if (lines.size() < 4 || lines[0] != QByteArray(kRecordHead.data(), kRecordHead.size())) return false;
  const QString group = ownGroupName();
  if (QString::fromUtf8(lines[1]) != group) return false;
  bool ok = false;
  const qint64 n = lines[2].toLongLong(&ok);
  if (!ok || n < 0 || n > groupfile::kMaxTexts || lines.size() < n + 4 || lines[n + 3] != "-") return false;
  std::vector<Entry> entries;
  for (qint64 i = 0; i < n; ++i) {
    const QByteArray& line = lines[i + 3];
    if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') return false;
    const QString name = QString::fromUtf8(line.mid(2));
    if (!ownTextName(name, group, i)) return false;
    entries.push_back({name, line[0] == '1'});
  }
  groupName_ = group;
  entries_ = std::move(entries);
  begun_ = true;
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
  for (int i = 0; i < size(); ++i) {
    if (hadFormer(i)) {
      if (madeFile(backupOf(i))) ok = move(backupOf(i), finalOf(i)) && ok;
    } else if (!madeFile(tempOf(i))) {
      // No former file and no waiting copy: what stands there is this save's.
      ok = removeIfPresent(finalOf(i)) && ok;
    }
    ok = removeIfPresent(tempOf(i)) && ok;
  }
  ok = syncFolder() && ok;
  return ok && removeRecordAndNewGroupFile();
}

bool GroupSaveJournal::complete() {
  bool ok = true;
  for (int i = 0; i < size(); ++i)
    if (madeFile(tempOf(i))) ok = move(tempOf(i), finalOf(i)) && ok;
  for (int i = 0; i < size(); ++i) ok = removeIfPresent(backupOf(i)) && ok;

  // Print texts an earlier save of this group left and this one did not
  // write: group name, "_", a position, a print-text extension. Compared
  // exactly: "ABC_2.w56" is a text of the group "ABC", never of "abc".
  if (!groupName_.isEmpty()) {
    const QRegularExpression own(
        QStringLiteral("^%1_[0-9]+\\.w5[67]\\z").arg(QRegularExpression::escape(groupName_)));
    const QStringList files = QDir(folder_.isEmpty() ? QStringLiteral(".") : folder_).entryList(QDir::Files);
    for (const QString& f : files) {
      if (!own.match(f).hasMatch()) continue;
      bool kept = false;
      for (const Entry& e : entries_) kept = kept || e.name == f;
      if (!kept) QFile::remove(folder_ + f);
    }
  }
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
  if (!journal.read()) return Recovery::Refused;
  const bool newThere = present(journal.newGroupFile());
  // Every save ends with the group file in place: a record beside neither
  // version stands for a group that is not there.
  if (!newThere && !present(groupPath)) return Recovery::Refused;
  // The record is written only once the new group file is on disk, so a
  // record without it means that it has taken the group file's name.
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
  if (refused.isEmpty()) return;
  // Told at every start while such a record stays: it keeps its group from
  // being saved, and only a person can tell what it stands for.
  constexpr int kListed = 20;
  QString list;
  for (int i = 0; i < refused.size() && i < kListed; ++i) list += QDir::toNativeSeparators(refused[i]) + QLatin1Char('\n');
  if (refused.size() > kListed) list += QStringLiteral("... (+%1)\n").arg(refused.size() - kListed);
  platform::ShowMessage(
      platform::MessageKind::Warning,
      QStringLiteral("Diese Aufzeichnungen unterbrochener Speichervorgänge passen nicht zu ihrer Gruppe. "
                     "Sie wurden nicht ausgeführt, und an den Dateien wurde nichts geändert:\n\n%1\n"
                     "Solange eine solche Aufzeichnung neben ihrer Gruppe liegt, kann die Gruppe nicht "
                     "gespeichert werden. Bitte prüfen Sie die Gruppe und entfernen Sie die Aufzeichnung.\n\n"
                     "These records of interrupted saves do not fit their groups. They were not carried out, "
                     "and no file was changed. While such a record lies beside its group, the group cannot "
                     "be saved. Please check the group and remove the record.")
          .arg(list));
}

}  // namespace groupsave
