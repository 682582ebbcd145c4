#include "model/GroupSaveJournal.h"

#include "platform/FileSync.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <set>

namespace groupsave {

namespace {

const QLatin1String kRecordHead("RIVEZU50 GROUP SAVE 1");
const QLatin1String kRecordPrefix(".~journal~");
const QLatin1String kTempPrefix(".~");
const QLatin1String kBackupPrefix(".~old~");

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

// A name read from the record must stay a plain file name in the group's folder.
bool bareName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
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
  const QString base = group.left(group.lastIndexOf(QLatin1Char('.')));
  const QString own = kTempPrefix + group, record = kRecordPrefix + group, texts = kTempPrefix + base + QLatin1Char('_');
  const QStringList files =
      QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& f : files) {
    const QString target = platform::cutOffWriteTarget(f);
    if (target.isEmpty()) continue;
    if (target.compare(own, Qt::CaseInsensitive) == 0 || target.compare(record, Qt::CaseInsensitive) == 0 ||
        (target.startsWith(texts, Qt::CaseInsensitive) && target.size() > texts.size()))
      QFile::remove(folder + f);
  }
}

}  // namespace

GroupSaveJournal::GroupSaveJournal(const QString& groupPath)
    : groupPath_(groupPath), folder_(folderOf(groupPath)), fileName_(groupPath.mid(folder_.size())) {}

GroupSaveJournal::GroupSaveJournal(const QString& groupPath, const QString& groupName, const QStringList& names)
    : GroupSaveJournal(groupPath) {
  groupName_ = groupName;
  for (const QString& n : names) entries_.push_back({n, false});
}

QString GroupSaveJournal::newGroupFile() const { return folder_ + kTempPrefix + fileName_; }
QString GroupSaveJournal::recordFile() const { return folder_ + kRecordPrefix + fileName_; }
QString GroupSaveJournal::finalOf(int i) const { return folder_ + entries_[size_t(i)].name; }
QString GroupSaveJournal::tempOf(int i) const { return folder_ + kTempPrefix + entries_[size_t(i)].name; }
QString GroupSaveJournal::backupOf(int i) const { return folder_ + kBackupPrefix + entries_[size_t(i)].name; }

bool GroupSaveJournal::syncFolder() const { return platform::syncFolder(folder_); }
bool GroupSaveJournal::setAside(int i) const { return move(finalOf(i), backupOf(i)); }
bool GroupSaveJournal::place(int i) const { return move(tempOf(i), finalOf(i)); }

bool GroupSaveJournal::begin() {
  QByteArray text = QByteArray(kRecordHead.data(), kRecordHead.size()) + '\n';
  text += groupName_.toUtf8() + '\n' + QByteArray::number(size()) + '\n';
  for (Entry& e : entries_) {
    e.hadFormer = present(folder_ + e.name);
    text += (e.hadFormer ? "1 " : "0 ") + e.name.toUtf8() + '\n';
  }
  text += "-\n";
  // The folder is synced first so that the new group file's name is on disk
  // before the record that counts on it.
  if (!syncFolder() || !platform::writeWholeFile(recordFile(), text) || !syncFolder()) return false;
  begun_ = true;
  return true;
}

bool GroupSaveJournal::read() {
  QFile f(recordFile());
  // A record is a few lines per print text; anything far larger is not one.
  if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20)) return false;
  const QList<QByteArray> lines = f.readAll().split('\n');
  if (lines.size() < 4 || lines[0] != QByteArray(kRecordHead.data(), kRecordHead.size())) return false;
  bool ok = false;
  const int n = lines[2].toInt(&ok);
  if (!ok || n < 0 || lines.size() < n + 4 || lines[n + 3] != "-") return false;
  std::vector<Entry> entries;
  for (int i = 0; i < n; ++i) {
    const QByteArray& line = lines[i + 3];
    if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') return false;
    const QString name = QString::fromUtf8(line.mid(2));
    if (!bareName(name)) return false;
    entries.push_back({name, line[0] == '1'});
  }
  groupName_ = QString::fromUtf8(lines[1]);
  entries_ = std::move(entries);
  begun_ = true;
  return true;
}

bool GroupSaveJournal::replaceGroupFile() {
  if (!move(newGroupFile(), groupPath_)) return false;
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
  // write: group name, "_", a position, a print-text extension.
  if (!groupName_.isEmpty()) {
    const QRegularExpression own(
        QStringLiteral("^%1_[0-9]+\\.w5[67]$").arg(QRegularExpression::escape(groupName_)),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList files = QDir(folder_.isEmpty() ? QStringLiteral(".") : folder_).entryList(QDir::Files);
    for (const QString& f : files) {
      if (!own.match(f).hasMatch()) continue;
      bool kept = false;
      for (const Entry& e : entries_) kept = kept || e.name.compare(f, Qt::CaseInsensitive) == 0;
      if (!kept) QFile::remove(folder_ + f);
    }
  }
  ok = syncFolder() && ok;
  return ok && removeRecordAndNewGroupFile();
}

Recovery RecoverGroupSave(const QString& groupPath) {
  removeCutOffWrites(groupPath);
  GroupSaveJournal journal(groupPath);
  if (!present(journal.recordFile())) {
    // A new group file without a record: a save cut off before it began
    // or after it was undone.
    if (!present(journal.newGroupFile())) return Recovery::Nothing;
    return removeIfPresent(journal.newGroupFile()) ? Recovery::RolledBack : Recovery::Failed;
  }
  if (!journal.read()) return Recovery::Failed;
  // The record is written only once the new group file is on disk, so a
  // record without it means that it has taken the group file's name.
  if (!present(journal.newGroupFile())) return journal.complete() ? Recovery::Completed : Recovery::Failed;
  return journal.rollBack() ? Recovery::RolledBack : Recovery::Failed;
}

void RecoverGroupSavesBelow(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  std::set<QString> groups;
  QDirIterator it(folder, {QStringLiteral(".~*")}, QDir::Files | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    // A cut-off write's scratch file belongs to the group of the name it was for.
    QString name = it.fileName();
    if (const QString target = platform::cutOffWriteTarget(name); !target.isEmpty()) name = target;
    const QString dir = it.fileInfo().path() + QLatin1Char('/');
    if (name.startsWith(kRecordPrefix)) groups.insert(dir + name.mid(kRecordPrefix.size()));
    else if (!name.startsWith(kBackupPrefix) && name.endsWith(QLatin1String(".gw5"), Qt::CaseInsensitive))
      groups.insert(dir + name.mid(kTempPrefix.size()));
  }
  for (const QString& g : groups) RecoverGroupSave(g);
}

}  // namespace groupsave
