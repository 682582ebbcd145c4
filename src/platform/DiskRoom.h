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
// (-1 when unknown), the size of its blocks, by which every file takes its
// room, and the files it can still take (-1 on a disk that does not count
// them). A path yet to be made is taken on the disk of the nearest folder
// above it that is there.
struct DiskRoom {
  qint64 free = -1;
  qint64 block = 4096;
  qint64 files = -1;
};
DiskRoom RoomAt(const QString& path);

// The room a file of `bytes` takes on a disk of such blocks: its blocks
// rounded up, the blocks that list where they lie (as many as a file in
// pieces of one block needs), and a block to spare.
qint64 RoomForFile(qint64 bytes, qint64 block);

// Whether the disk holding `path` cannot take `files` more files whatever
// room its bytes have: its count of files is used up.
bool TooFewFiles(const QString& path, qint64 files = 1);

// The words for a run that found no room in `folder`: the folder as the
// user knows it (cleaned, the system's separators), and the bytes all the
// run needs there, not what it lacked. A disk whose count of files is what
// ran out is told as such, without a figure: freeing bytes never helps it.
// "Nicht genug freier Speicherplatz in "<folder>": <bytes> Bytes nötig."
// "Auf "<folder>" können keine weiteren Dateien angelegt werden."
QString NoRoomText(const QString& folder, qint64 bytes);
// The same, for a run that makes `files` new files there.
QString NoRoomText(const QString& folder, qint64 bytes, qint64 files);

// The languages a box can give these words in.
enum class Words { German, English };
QString NoRoomText(const QString& folder, qint64 bytes, qint64 files, Words words);

}  // namespace platform
