#pragma once
// The PC backup file (".bak50"): the five data folders GROUPS, BMP, CONFIG,
// SERVICE and LAYOUT packed into one encrypted zip archive, in the program's
// locked-file form. Both directions work in a fresh private folder of their
// own under TMP and touch the live data or the target only once everything
// before has been checked.
#include <QString>
#include <QStringList>
#include <functional>

class QDateTime;

namespace pcbackup {

// The folders a backup holds, in archive order.
const QStringList& Folders();
// The settings files a restore of "Einstellungen" brings back (bare names).
const QStringList& SettingsFiles();

// Default name of a backup made at `stamp` ("D20261212_T2105").
QString DefaultFileName(const QDateTime& stamp);

// The settings file of the site (account and archive passwords); no backup
// carries it, a restore never brings it back.
inline const QString kSiteSettingsFile = QStringLiteral("Settings.ini");

// Writes a backup of `dataRoot` to `target`, readable by the owner only. The
// old file at the target stays until the new one has been written beside it
// and checked. A backup that the restore would refuse (too many entries, too
// many bytes, one file too large) is refused before anything is written.
// 0 done; -1 no work folder; -2 packing failed; -3 locking failed; -4 the
// target cannot be written; -5 the copy at the target differs; -6 a bound of
// the restore exceeded; -7 stopped: `stopped` (when given) said so before the
// new file replaced the old one, which then stays, and the run's files are
// gone. `reason` (when given) gets a line for the user on every failure; a
// write that fails for a full disk (its record in the work folder under TMP
// included, or the new file beside the target) names that folder and the
// room the run needs there, counted from before it began (with the target
// on the same disk, its new file too), with the step's code as for any other
// failure there.
int CreateBackup(const QString& dataRoot, const QString& tmpFolder, const QString& target, QString* reason = nullptr,
                 const std::function<bool()>& stopped = {});

// Deletes what backups stopped on the way (a kill, a power loss) left: their
// work folders below the data root's TMP, and the copy beside a target that
// such a folder names. Nothing else is touched. For the start of the
// program, by the instance that holds the data root.
void DropStoppedBackups(const QString& dataRoot);

struct Items {
  bool groups = false;
  bool graphics = false;
  bool layout = false;
  bool settings = false;
};

// Brings the marked items of a backup back into `dataRoot`, working in a
// folder of its own below the data root's TMP. Every item is first copied
// beside its live copy and then swapped in; a failure undoes the swaps made
// so far, so the live data is either all new or all old. A run stopped on the
// way (a kill, a power loss) is settled the same way at the next start by
// SettleStoppedRestore: it keeps a journal in the data root
// ("~HERSTELLEN.JNL", paths relative to the root) from its first step to its
// last, and records which way it went before it deletes anything. An item
// the backup does not hold leaves its live data alone; a settings file
// missing from a backup that holds CONFIG is deleted. Only working names made
// by this run are ever deleted. 0 done; -1 no work folder; -2 the source cannot be read;
// -3 not a backup or damaged; -4 the archive cannot be unpacked, or the run
// would not fit on the disk: what it needs (its working copies of the source,
// the unpacked backup and the staged items, counted from the backup's own
// directory) is checked before it writes anything, and any write of it that
// fails for want of room (its journal's too) says so, with the folder and
// the whole need, never that the source is bad; -5 staging failed, or the
// working copies of the source cannot be written for another reason; -6 swapping failed (undone, or left to
// the next start when even that fails); -7 a bound of the unpacking exceeded;
// -8 a stopped restore is not settled yet; -9 stopped: `stopped` (when
// given) said so before the first swap, the live data is as it was and the
// run's files are gone (once the swaps have begun the run ends them, which
// takes no longer than a few renames). `reason` (when given) gets a line for
// the user on every failure.
int RestoreBackup(const QString& source, const QString& dataRoot, const Items& items, QString* reason = nullptr,
                  const std::function<bool()>& stopped = {});

enum class Settled {
  Nothing,     // no restore was stopped
  Completed,   // every item had its new copy in place: the restore is finished
  RolledBack,  // some had not: every item is back as it was before
  Failed,      // neither could be done, or the journal cannot be read or does
               // not fit the names on the disk (it stays, nothing is touched)
};

// Settles a restore that was stopped before it ended: the live data ends up
// all new or all old, the run's working files are deleted, and the user is
// told which of the two happened. For the start of the program, before
// anything reads the data folders, and only by the instance that holds the
// data root.
Settled SettleStoppedRestore(const QString& dataRoot);

// The rename of the restore's steps, its journal's included (tests put a
// failing or a stopping one here; null restores the system's rename).
using RenameFunction = std::function<bool(const QString& from, const QString& to)>;
void SetRenameFunction(RenameFunction rename);

}  // namespace pcbackup
