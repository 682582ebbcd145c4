#include "platform/DiskRoom.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <sys/statvfs.h>

namespace platform {

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

DiskRoom RoomAt(const QString& path) {
  DiskRoom room;
  struct statvfs st {};
  if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &st) != 0) return room;
  room.free = qint64(st.f_bavail) * qint64(st.f_frsize);
  if (st.f_frsize > 0) room.block = qint64(st.f_frsize);
  return room;
}

qint64 RoomForFile(qint64 bytes, qint64 block) {
  block = std::max<qint64>(block, 1);
  return (std::max<qint64>(0, bytes) / block + 1) * block;
}

QString NoRoomText(const QString& folder, qint64 bytes) {
  return QStringLiteral("Nicht genug freier Speicherplatz in \"%1\": %2 Bytes nötig.")
      .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), QString::number(bytes));
}

}  // namespace platform
