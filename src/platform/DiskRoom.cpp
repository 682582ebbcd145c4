#include "platform/DiskRoom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform {

namespace {

// A disk whose files run out with bytes to spare, and a run that was to
// need fewer bytes than it has: the few files left are the cause, the more
// so as a failed run gives back the files it had made before it is told.
constexpr qint64 kFewFiles = 16;

QString existingAt(const QString& path) {
  QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  for (;;) {
    struct stat st {};
    if (::stat(QFile::encodeName(p).constData(), &st) == 0) return p;
    const QString up = QFileInfo(p).absolutePath();
    if (up == p) return p;
    p = up;
  }
}

bool outOfFiles(const DiskRoom& room, qint64 bytes, qint64 files) {
  if (room.files < 0) return false;
  return room.files < std::max<qint64>(files, 1) || (room.files < kFewFiles && room.free >= bytes);
}

}  // namespace

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

DiskRoom RoomAt(const QString& path) {
  DiskRoom room;
  struct statvfs st {};
  if (path.isEmpty() || ::statvfs(QFile::encodeName(existingAt(path)).constData(), &st) != 0) return room;
  room.free = qint64(st.f_bavail) * qint64(st.f_frsize);
  if (st.f_frsize > 0) room.block = qint64(st.f_frsize);
  // A disk that counts no files at all (f_files 0) has no such limit.
  if (st.f_files > 0) room.files = qint64(st.f_favail);
  return room;
}

qint64 RoomForFile(qint64 bytes, qint64 block) {
  block = std::max<qint64>(block, 1);
  const qint64 blocks = (std::max<qint64>(0, bytes) + block - 1) / block;
  // A file of more blocks than its entry lists itself takes blocks that
  // list them, and one more for each list of such lists. On a disk whose
  // free room lies in pieces every block may be a piece of its own, and a
  // block lists about block/12 pieces (twelve bytes each, after a header of
  // twelve); a list of block numbers holds more (block/4).
  const qint64 perList = std::max<qint64>((block - 12) / 12, 2);
  qint64 lists = 0;
  if (blocks > 4) {
    lists = (blocks + perList - 1) / perList;
    if (blocks > perList) lists += 1 + (blocks + perList * perList - 1) / (perList * perList);
  }
  return (blocks + lists + 1) * block;
}

bool TooFewFiles(const QString& path, qint64 files) {
  const DiskRoom room = RoomAt(path);
  return room.files >= 0 && room.files < std::max<qint64>(files, 1);
}

QString NoRoomText(const QString& folder, qint64 bytes) { return NoRoomText(folder, bytes, 1, Words::German); }

QString NoRoomText(const QString& folder, qint64 bytes, qint64 files) {
  return NoRoomText(folder, bytes, files, Words::German);
}

QString NoRoomText(const QString& folder, qint64 bytes, qint64 files, Words words) {
  const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
  const bool english = words == Words::English;
  if (outOfFiles(RoomAt(folder), bytes, files))
    return (english ? QStringLiteral("No more files can be created on \"%1\".")
                    : QStringLiteral("Auf \"%1\" können keine weiteren Dateien angelegt werden."))
        .arg(shown);
  return (english ? QStringLiteral("Not enough free disk space in \"%1\": %2 bytes needed.")
                  : QStringLiteral("Nicht genug freier Speicherplatz in \"%1\": %2 Bytes nötig."))
      .arg(shown, QString::number(bytes));
}

}  // namespace platform
