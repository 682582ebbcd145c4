#pragma once
// A disk with little room, for tests of what a full disk does: a memory file
// system mounted by a child process in a mount namespace of its own (and a
// user namespace, unless the test runs as root), so that nothing is mounted
// where the machine's processes see it; the mount ends with the child. The
// child's work sends its findings back as bytes.
#include <QByteArray>
#include <QString>

#include <functional>

namespace testsupport {

struct SmallDiskRun {
  QString skipped;  // why the disk could not be set up
  QString failed;   // why the child sent nothing
  QByteArray report;
};

// The kinds of small disk a run can be tried on: a memory file system, or
// ext4 in an image beside the mount point (as root only; no blocks kept
// back for root, so that root runs out of room where a user does), with
// blocks of 4 KiB or of 1 KiB (where a large file takes many blocks for the
// lists of its blocks).
enum class DiskKind { Memory, Ext4, Ext4SmallBlocks };

const char* diskName(DiskKind kind);

// Runs `work` in a child on a small disk of `size` bytes mounted over the
// empty folder `mountPoint`; what it returns comes back. The child is
// killed after `limitSeconds`. The child has the calling thread only: a
// caller whose other threads take locks stops them first.
SmallDiskRun onSmallDisk(const QString& mountPoint, qint64 size, const std::function<QByteArray()>& work,
                         DiskKind kind = DiskKind::Memory, int limitSeconds = 120);

// The bytes free on the disk holding the path; -1 when unknown.
qint64 freeOn(const QString& path);

// Takes the disk's room with a file of its own in `disk` until about `bytes`
// are free (more by less than a block); the file's path in `filler` when given.
bool leaveFreeOn(const QString& disk, qint64 bytes, QString* filler = nullptr);

// Takes every file the disk can still make (on a disk that counts them),
// with empty files of its own in `disk` named "nofile-N"; false when there
// is no such limit to reach.
bool takeAllFilesOn(const QString& disk);

}  // namespace testsupport
