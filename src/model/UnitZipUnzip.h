#pragma once
// The program's one service for zip archives (WinZip AES-256 when a password
// is given, through libzip) and for its own locked-file format:
//
//   "LOCK_V0100 " + CRC as 8 upper-case hex digits + every content byte XOR 0xFF
//
// where the CRC is the program CRC over the plain content. A plain class
// without widgets: worker threads use it as much as the window does.
//
// Every operation holds the service's lock. A caller that sets the temporary
// folder for its own zip or unzip holds Lock() across both calls, so that no
// other thread changes the folder in between.
//
// A failed zip, lock or unlock leaves an existing target file as it was: the
// new file is written beside it and renamed over it only on success.
#include <QString>

#include <functional>
#include <limits>
#include <mutex>
#include <vector>

// The bounds of one extraction, from the settings: how many entries (files
// and folders), how many bytes in all and in any one file. Whatever packs an
// archive that this program unpacks again checks the same bounds first.
struct UnzipBounds {
  qint64 entries = 0;
  qint64 totalBytes = 0;
  qint64 fileBytes = 0;
  static UnzipBounds FromSettings();
};

enum class UnzipExceeded { None, Entries, TotalBytes, FileBytes };

// A count of entries and sizes held against the bounds.
struct UnzipTally {
  qint64 entries = 0;
  qint64 totalBytes = 0;
  qint64 largestFile = 0;
  // One more entry of `size` bytes (0 for a folder).
  void Add(qint64 size);
  // The first bound the count exceeds, in the order entries, one file, total.
  UnzipExceeded Check(const UnzipBounds& bounds) const;
};

// One entry of an archive by its name (relative, "/" separated, a folder's
// ending in "/"; empty when it would leave the target) and declared size.
struct ZipEntrySize {
  QString name;
  qint64 size = 0;
};

class TForm_ZipUnzip {
 public:
  // Flags of Zip.
  static constexpr int kZipAdd = 1;       // add to an existing archive
  static constexpr int kZipReadOnly = 2;  // finished archive read-only
  static constexpr int kZipHidden = 4;    // no hidden attribute on Linux: ignored
  static constexpr int kZipPrivate = 8;   // owner-only (0600) from its creation on

  // Sets the temporary folder to the data root's TMP folder (created).
  TForm_ZipUnzip();

  // 0 done; -1 empty argument; -2 nothing left after removing a trailing
  // separator; -3 the folder cannot be created; -4 is not used on Linux (no
  // hidden attribute to set).
  int SetTempFolder(const QString& folder);

  // Packs a file (entry: its bare name) or a folder (entries: the folder's
  // name and the paths below it) into the archive. Names are stored in DOS
  // code page 850 like those of Windows installations (marked UTF-8 when
  // that code page cannot hold them); an entry of the same name is replaced. An empty password gives
  // entries without encryption. 0 done; -1 empty source; -2 the source's
  // folder is missing; -10 empty archive path; -11 the existing archive
  // cannot be taken over; -20 the archive cannot be opened; -21 adding failed
  // (also: nothing to add); -30 the finished archive cannot be put in place.
  // The archive is a working file and is not synced: a caller that puts it
  // where the user keeps it does so with platform::replaceFileDurably.
  int Zip(const QString& source, const QString& archive, const QString& exclusionMask, const QString& password,
          int flags);

  // Extracts every entry into the target folder, creating folders and
  // replacing files (read-only ones too). Entries whose names leave the
  // target (absolute, "..", drive letters) and link entries refuse the whole
  // archive before anything is written, and so do more entries, or larger
  // declared sizes, than the bounds in the settings allow; the bytes actually
  // unpacked are held to the same bounds and to each entry's declared size.
  // 0 done; -1 empty archive path; -2 no such archive; -10 empty target; -20
  // the archive cannot be opened; -21 extraction failed (also: a wrong
  // password, a bound exceeded); a failure leaves the target as it was
  // (files are put in place only once every entry is out). The files are
  // not synced: they land in working folders of the program.
  int Unzip(const QString& archive, const QString& targetFolder, const QString& password);

  // Counts the entries of an archive and their declared sizes (an entry
  // without one counts as empty), without unpacking anything. 0 done; -1, -2,
  // -20 as for Unzip.
  int Measure(const QString& archive, UnzipTally& tally);

  // The entries of the archive a locked file holds, read from its directory
  // without unlocking or unpacking anything (so without room on any disk):
  // what unpacking it would write. 0 done; -1 empty path; -2 no such regular
  // file; -20 not a locked file of an archive that can be read.
  int ListLocked(const QString& lockedFile, std::vector<ZipEntrySize>& entries);

  // 1 and the entry's name (relative, "/" separated) when the archive holds
  // exactly one entry; 0 and an empty name otherwise; -1, -2, -20 as for Unzip.
  int GetSingleEntryName(const QString& archive, const QString& password, QString& name);

  // 0 done; -1 the source cannot be opened (also: it is no regular file);
  // -10 the target's folder is missing; -11 the target cannot be created;
  // -20 the header cannot be written; -30 the header cannot be rewritten
  // (seek); -31 the final header or the target cannot be written. A target
  // outside the TMP folder is on the disk before it replaces an older file.
  int LockFile(const QString& source, const QString& target);

  // 0 done and CRC correct; -1 the source cannot be opened (also: it is no
  // regular file, or larger than maxBytes); -10 the target's folder is
  // missing; -11 the target cannot be created or written; -20 no header; -21
  // not "LOCK_V0100"; -30 the CRC does not match.
  int UnlockFile(const QString& source, const QString& target,
                 qint64 maxBytes = std::numeric_limits<qint64>::max());

  // After a failed Zip, Unzip, LockFile or UnlockFile: the system's error
  // (errno) of the write that failed it, of a file or folder it makes
  // (made, written, closed, or named: ENOSPC or EDQUOT at any step of the
  // packer counts); 0 when no such write failed (a source that cannot be
  // read, a damaged archive, a stop). Callers tell a full disk by it.
  int LastWriteError() const { return writeError_; }

  // The key of every encrypted archive of the program (from the settings).
  static QString ArchivePassword();

  // When set and true, a Zip or Unzip in progress gives up as a failure
  // (-21), leaving the target as it was: a worker thread asked to stop
  // does not pack or unpack to the end first.
  std::function<bool()> Stopped;

  // Held by a caller across SetTempFolder and its zip or unzip.
  std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(mutex_); }

  // The archiver's temporary folder, ending in "/". libzip itself writes its
  // temporary file beside the archive, so that the final rename stays on one
  // file system.
  QString TempFolder;

 private:
  std::recursive_mutex mutex_;
  int writeError_ = 0;
};

// Created by the process entry.
extern TForm_ZipUnzip* Form_ZipUnzip;
