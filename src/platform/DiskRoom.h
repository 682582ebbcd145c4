#pragma once
// The room a disk has for a run's writes, and the words for a run that found
// too little. A full disk is told from the failing write's own error only:
// the free space read beforehand may change under the run, and a write can
// fail for other reasons on a disk with room to spare.
#include <QString>

namespace platform {

// The system errors of a write that found no room: a full disk, or the
// user's share of it used up.
bool IsDiskFull(int error);

// What the disk holding `path` has room for: the bytes free to this user
// (-1 when unknown) and the size of its blocks, by which every file takes
// its room.
struct DiskRoom {
  qint64 free = -1;
  qint64 block = 4096;
};
DiskRoom RoomAt(const QString& path);

// The room a file of `bytes` takes on a disk of such blocks, rounded up,
// with a block to spare.
qint64 RoomForFile(qint64 bytes, qint64 block);

// "Nicht genug freier Speicherplatz in "<folder>": <bytes> Bytes nötig."
// The folder as the user knows it (cleaned, the system's separators); the
// bytes are all the run needs there, not what it lacked.
QString NoRoomText(const QString& folder, qint64 bytes);

}  // namespace platform
