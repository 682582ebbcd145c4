#pragma once
// A group save replaces several files beside the group file, each print text
// and the group file itself, and no single rename does all of that. So the
// save keeps a record beside the group file while it works, and a save cut
// off by a kill or a power loss is settled from that record afterwards (when
// the group is opened or saved, and at the program's start): finished when
// the new group file has already taken its name, undone otherwise. Either way
// the group opens whole, as the version before or after the save.
//
// While a save of the group file "G.gw5" runs, its folder holds:
//   .~G.gw5          the new group file, written first, renamed over G.gw5 last
//   .~journal~G.gw5  the record, written once the new group file is on disk
//   .~NAME           a print text of the new version waiting for its name
//                    (written whole under the whole-file writer's working
//                    name "NAME.~PID-N" first, so that it is whole or absent)
//   .~old~NAME       the former print text NAME, set aside until the save ends
// The record is UTF-8 text, one item a line: "RIVEZU50 GROUP SAVE 2", the
// group name, the saving process (PID), "SIZE SHA256" of the new group file,
// the number of print texts, then for each print text "H SIZE SHA256 NAME"
// (H 1 when a former file of that name was there, else 0), the number of
// former print texts the finished save removes, each of their names, and
// "-". The group file and the print texts keep their own names and formats,
// and the files a save replaces keep their permissions.
//
// A record is acted on only when every file it would remove or replace is
// one the program wrote for that save, by the rules the other saves of
// several files follow (model/FileSetSave.h): the record and every file
// present under a name it gives are regular files of this user, the names
// are those the save gives (group name, "NAME_1.w56", "NAME_2.w57", ... in
// their order), each new file present holds the size and checksum the record
// gives it, and the saving process no longer runs. Any other record stands
// for files the group does not own: it is left alone with everything it
// names.
//
// A record of the older form ("RIVEZU50 GROUP SAVE 1": the group name, the
// number of print texts, "H NAME" for each, "-") holds no process and no
// checksums. An older version's cut save is settled by that version's own
// steps, on its working names only: finished when the group file has taken
// its name, each former text put back from ".~old~NAME" and each waiting
// ".~NAME" removed otherwise; no other print text is removed either way. It
// is acted on only when its files are as such a save leaves them: the same
// rules for the record and the files under its names, the names such a save
// gives, and the new group file (".~G.gw5", or G.gw5 once moved) listing
// exactly the record's print texts in their order, as the older save wrote
// both from one list.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace groupsave {

class GroupSaveJournal {
 public:
  // groupPath: the group file, whose name without the extension numbers the
  // print texts; names: the print texts of the new version (bare names).
  GroupSaveJournal(const QString& groupPath, const QStringList& names);
  // For settling a save from the record on disk (read()).
  explicit GroupSaveJournal(const QString& groupPath);

  QString groupFile() const { return groupPath_; }
  QString newGroupFile() const;
  QString recordFile() const;
  int size() const { return int(entries_.size()); }
  QString finalOf(int i) const;
  QString tempOf(int i) const;
  QString backupOf(int i) const;
  bool hadFormer(int i) const { return entries_[size_t(i)].hadFormer; }

  // Notes which names hold a former file, what the new files hold (the new
  // group file and the print texts' working copies `sources`, in order) and
  // which former print texts the finished save removes, and writes the
  // record to disk. The new group file must already be on disk.
  bool begin(const QStringList& sources);
  // The size of the record begin() writes.
  qint64 recordBytes() const;
  // Writes the new print text i under its working name as a copy of
  // `source` (its working copy), with the permissions of the file it is to
  // replace, and puts it on the disk; fails when the copy does not hold what
  // the record says.
  bool copyText(int i, const QString& source);
  // A file already stands under the group file's name (or a link to one).
  bool replacesGroupFile() const;
  // The new group file, or the new print text i, takes the permissions of
  // the file it is to replace, if any: a group file may be kept private,
  // since it holds the group's password in clear.
  bool keepGroupFileMode() const;
  // Syncs the folder's entries (renames, removals) to disk.
  bool syncFolder() const;
  // Print text i: its former file steps aside; its new one takes its name.
  bool setAside(int i) const;
  bool place(int i) const;
  // The step that decides the save: the new group file takes its name. Once
  // this returned true the save is never undone.
  bool replaceGroupFile();
  // Puts every former file back and removes what the save made, the record last.
  bool rollBack();
  // Places what is not yet placed, removes the former files and print texts
  // an earlier version left under the group's name, then the record.
  bool complete();
  // Reads the record on disk; false when there is none, it cannot be read,
  // or it is not a record this program wrote for this group's save.
  bool read();
  // The files beside the group are as the save the record was read from
  // left them: every file a settling would remove or replace is the save's.
  bool fits() const;

  // The system error of the last step above that failed, 0 when it failed
  // for no such error. A full disk is told by it, not by the free space.
  int lastError() const { return error_; }

 private:
  struct Entry {
    QString name;
    bool hadFormer = false;
    qint64 size = -1;
    QByteArray checksum;
  };
  bool removeRecordAndNewGroupFile();
  bool readOlder(const QList<QByteArray>& lines);
  bool olderFits() const;
  bool isNew(int i, const QString& path) const;
  bool newGroupFileAt(const QString& path) const;
  QString ownGroupName() const;
  QByteArray recordText() const;
  // Keeps the system error of a step that failed.
  bool noted(bool ok) const;

  QString groupPath_;
  QString folder_;  // with a trailing "/", or empty for the current folder
  QString fileName_;
  QString groupName_;
  std::vector<Entry> entries_;
  QStringList removed_;  // former print texts the finished save removes
  qint64 groupSize_ = -1;
  QByteArray groupChecksum_;
  qint64 writer_ = 0;
  bool begun_ = false;
  bool older_ = false;  // read from a record of the older form
  mutable int error_ = 0;
};

// True for a group name (its file's name without the extension) whose
// save's working names can be another group's: "journal~G" would write G's
// record, "old~G" G's set-aside print texts, ".~G" G's new group file and
// print texts. Such a group is never saved, and nothing beside it is settled
// as its own. Case is ignored, as a disk that ignores it would.
bool NameClashesWithWorkingNames(const QString& groupName);

enum class Recovery { Nothing, RolledBack, Completed, Refused, Failed };

// Settles a save of the group file that was cut off, and removes working
// files an unfinished save left; Nothing for a group whose name clashes with
// working names. Refused: a record is there that cannot be read, or is not
// one the program (or an older version of it) wrote for the files beside it;
// nothing was touched, and the record stays until someone looks at it. Failed: a step of settling failed; the record
// stays for the next attempt. A group with either is not saved over it.
Recovery RecoverGroupSave(const QString& groupPath);

// The words for the group's own boxes (when it is opened or saved) about
// its record left alone: the same form as the start's message.
QString RecordLeftAloneText(const QString& groupPath);

// The same for every group file below the folder (sub-folders included)
// that has a record or a new group file beside it; returns the records
// refused.
QStringList RecoverGroupSavesBelow(const QString& folder);

// What the program's start runs over its group folders: settles every cut
// save below them and names each refused record once, in one message.
void SettleGroupSavesAtStart(const QStringList& folders);

}  // namespace groupsave
