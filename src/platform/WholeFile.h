#pragma once
// Whole files written through a temporary file beside the target that is
// renamed over it, so that a reader never sees half a file and a failed write
// leaves the previous file as it was.
//
// Only files the user keeps (groups, settings, saved print texts) are synced
// to disk before the rename. Files below the program's TMP folder (working
// copies of an open group, the files a download sends) are thrown away or
// rebuilt anyway; syncing each of them made a download of a full group wait
// on the disk more than a thousand times.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QFile;

namespace platform {

// True for a path below the TMP folder of the data root.
bool isScratchPath(const QString& path);

// True when a file (not a folder) stands at the path; false for an empty path.
bool FileExists(const QString& path);

// Who may read a file written whole. Usual: a new file gets 0666 less the
// umask and a replaced one keeps its permissions. OwnerOnly: 0600 from the
// moment it is created, for files that hold secrets, printer settings or
// reports.
enum class FileAccess { Usual, OwnerOnly };

// Writes the bytes as the whole file; false when any byte could not be
// written (a full disk, a size limit), and the previous file, if any, is then
// unchanged and no temporary file is left. A symbolic link standing at the
// path is replaced by the new file, never written through. `error`, when
// given, gets the system error of the step that failed (ENOSPC or EDQUOT
// for a disk without room for the file).
bool writeWholeFile(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::Usual,
                    int* error = nullptr);

// A write goes to "NAME.~PID-N" first and renames that over NAME, so a kill
// between the two leaves a file of that form behind: for such a file name,
// the name it was written for; empty for any other name.
QString cutOffWriteTarget(const QString& fileName);
// For such a name, the process that wrote it (PID); 0 for any other name.
qint64 cutOffWriteProcess(const QString& fileName);
// Removes from the folder the files that writes of these target names (bare
// file names) left cut off by their process's end, when that process no
// longer runs; never another name, nor a file of another process that runs
// now. Only while no process of ours writes there (the start, holding the
// data root's lock, before it writes any of them). Returns the names removed.
QStringList removeCutOffWrites(const QString& folder, const QStringList& targets);
// The same rule for any working file whose name carries its process: the
// files of the folder for which processOf() gives a process number (0 for
// every other name) are removed when that process no longer runs, and only
// a regular file of this user. Returns the names removed.
QStringList removeFilesOfEndedProcesses(const QString& folder, const std::function<qint64(const QString&)>& processOf);
// The files that rule would remove, left where they are (for a record that
// is acted on before it goes).
QStringList filesOfEndedProcesses(const QString& folder, const std::function<qint64(const QString&)>& processOf);

// The one rule for whether a file that names the process that wrote it (in
// its working name, or in a record) may still be that process's, busy with
// it: a process other than this one runs now under that number, and it had
// started by the time the file was last written. A number is given again
// once its process has ended (after a restart from low numbers on, on a
// busy machine at any time), and a process that started after the file was
// written is not its writer. Where the start cannot be read, a running
// process of a number counts as the writer, as any process of this user
// does; one of another user never wrote a file of this user's.
bool writerMayRun(qint64 pid, const QString& writtenFile);

// Reading a whole file that may come from anywhere: only a regular file is
// read (a FIFO, a device or a folder at the path is refused without waiting
// on it), and never more than maxBytes, counted by the bytes actually read, so
// a file that grows while it is read cannot make the reader take more.
enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Unreadable };
ReadResult readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes);
// Opens such a file for a reader that streams it, by the same rules: Ok and
// a descriptor (the caller's to close) for a regular file of at most maxBytes
// by its size (given in `size`). The reader counts what it reads against the
// same bound.
ReadResult openRegularFile(const QString& path, qint64 maxBytes, int& fd, qint64* size = nullptr);
// The same, opened into `file` for a reader that takes a device (a picture
// or archive reader); the file closes the descriptor.
ReadResult openRegularFile(const QString& path, qint64 maxBytes, QFile& file);

// Writes every byte to an open file; false at the first write that fails (a
// full disk or a size limit fails here, not at a later flush). `error`, when
// given, gets that write's system error: ENOSPC for a write that took
// nothing, which has met the end of the disk's room.
bool writeAllBytes(int fd, const char* data, qint64 size, int* error = nullptr);
bool writeAllBytes(int fd, const QByteArray& bytes);

// Tests watch the writes through this: called with the path of every file
// written and whether it was synced before its rename. Empty to stop.
void setFileWriteObserver(std::function<void(const QString& path, bool synced)> observer);

}  // namespace platform
