#pragma once
// A save that replaces several files of one folder as one: a layout and its
// picture, the two archives of a printer-settings backup. After a failure all
// are as they were, after success all are new, and a kill or a power loss at
// any step leaves a record from which the next start (or the next save of the
// same files) makes them so.
//
// While a save whose first file is "LEAD" runs, its folder holds:
//   NAME.~PID-N        each new file, written whole first (the whole-file
//                      writer's working names, so the start knows them)
//   .~journal~LEAD     the record, written once every new file is on disk
//   .~old~NAME         each former file, set aside meanwhile
// The record is UTF-8 text, one item a line: "RIVEZU50 FILE SET SAVE 1", the
// kind of save, the number of files, then three lines for each file: "H SIZE
// SHA256" ("H" 1 when a former file of that name was there, else 0; "- -"
// for a file the save removes), its working name ("-" for a file removed),
// its name; and "-". A save cut off before every new file has taken its
// name is undone, otherwise it is finished.
//
// A record is acted on only when every file it names is one the program
// wrote for that save: the record and each file present under the names it
// gives are regular files of this user, the names are the ones a save of
// that kind gives, each new file has the size and checksum written in the
// record, and no process that runs now writes under those working names
// (one that started after the record was written does not).
// Any other record is left alone with everything it names, and the start
// names it.
//
// Saves are remembered in a register (a file in CONFIG, written whole) with
// the process that saves, from before their first file is written until
// their record is gone, so that the start settles them wherever they went.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace fileset {

// A kind of save: its name in records and in the register, and the files a
// save with the lead file at `leadPath` replaces, the lead first, all in its
// folder; empty when the path is no lead file of that kind.
struct Kind {
  QString id;
  std::function<QStringList(const QString& leadPath)> members;
};

enum class Access { Usual, OwnerOnly };

// The steps of a save and of its way back, for tests that make one fail.
enum class Step { Write, WriteRecord, SetAside, Place, PutBack };
using Fault = std::function<int(Step, int member)>;

struct Failure {
  int error = 0;
  QString file;  // the file the failed step was for
  qint64 recordBytes = 0;
  // False when the former files could not be put back after the failure:
  // `record` then names the record left, from which the next start puts
  // them back.
  bool formerKept = true;
  // A record beside the files that could not be settled and keeps the
  // save from running (or the one left, see formerKept).
  QString record;
};

// Replaces the kind's files of `leadPath` with `bytes`, one for each member
// in its order; a null one: that file goes. Usual: a new file gets 0666 less
// the umask, a replaced one keeps its permissions; OwnerOnly: 0600.
bool Save(const Kind& kind, const QString& leadPath, const std::vector<const QByteArray*>& bytes, Access access,
          Failure* failure = nullptr, const Fault& fault = {});

QString RecordOf(const QString& leadPath);

enum class Recovery { Nothing, RolledBack, Completed, Refused, Failed };
// Settles a save of the lead file cut off earlier, from its record.
// Refused: the record is not one this program wrote for that save; nothing
// was touched. Failed: a step failed; the record stays for the next attempt.
Recovery Recover(const Kind& kind, const QString& leadPath, const Fault& fault = {});

// The register of saves in progress; empty (the default): none is kept.
void SetRegister(const QString& file);
QString Register();

// A record of the form an older version of the program wrote: it cannot
// show that its files are the program's own, so it is left alone; the
// working files that hold the save's new data are named with it, so that a
// person can finish the save by hand.
struct OlderRecord {
  QString record;
  QStringList newData;  // working files present, each "NAME.~PID-N" for NAME
  bool operator==(const OlderRecord&) const = default;
};

struct LeftAlone {
  QStringList refused;  // records that are not the program's own
  QStringList failed;   // records that could not be settled
  QStringList foreign;  // other entries under working names, never the program's own
  std::vector<OlderRecord> older;
  void add(const LeftAlone& other);
  bool empty() const { return refused.isEmpty() && failed.isEmpty() && foreign.isEmpty() && older.empty(); }
  // Every path left alone: records first, then the other entries.
  QStringList all() const;
};

// The start: settles every save the register names (a bounded number each
// start, the rest first at the next), removes what writes of their files and
// records cut off by a kill left under the working names of the process the
// entry names (each folder listed once), and keeps in the register the saves
// left alone and those not seen settled: a folder not there, or there with
// nothing of the save (a disk away from its mount folder). Only while no
// save of ours runs.
LeftAlone SettleRegistered(const std::vector<Kind>& kinds);

// The start over a folder where saves of that kind go (not below it):
// settles every record there from which the program can, whatever the
// register says, and names every other. Only while no save of ours runs.
LeftAlone SettleRecordsIn(const Kind& kind, const QString& folder);

// The start's one message naming what it left alone, within the screen:
// what to do first, then the first names of each kind (below the data root
// as paths from it), and how many more.
void TellLeftAlone(const LeftAlone& left);
// That message's words, for a box of its own (the group's, when it is
// opened or saved beside its record); empty when nothing was left alone.
QString LeftAloneText(const LeftAlone& left);

// The working-name prefixes, for the sweeps that name what is left alone.
QString RecordPrefix();
QString FormerPrefix();

// The checks above, for a save that keeps a record of its own working names
// (the group save): one rule for what counts as a file the program wrote.
// A regular file of this user, never a link, a folder or a device.
bool OwnRegularFile(const QString& path);
// The file holds exactly the bytes of that size and SHA-256 (hex), read
// without following a link and without waiting on anything that is no file.
bool Holds(const QString& path, qint64 size, const QByteArray& checksum);
// The size and SHA-256 (hex) of the regular file at the path, read the same
// way; false when it cannot be read so.
bool SizeAndChecksum(const QString& path, qint64& size, QByteArray& checksum);
// A save that another process runs now wrote the record naming that
// process: the process runs, and had started by the time the record was
// written (its number is not one given again since).
bool OtherLiveProcess(qint64 pid, const QString& record);

}  // namespace fileset
