/*
 * Working names come from a template whose random end the C library fills in while it creates the
 * entry, so no name is tested first and created later; private folder chains are made from the top
 * down.
 */
#include "platform/WorkingNames.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray templateBeside(const QString& path, const QString& tag) {
  const QFileInfo info(path);
  return QFile::encodeName(info.absolutePath() + QLatin1Char('/') + info.fileName() + QLatin1Char('.') + tag +
                           QStringLiteral("-XXXXXX"));
}

}  // namespace

QString CreateFileBeside(const QString& path, const QString& tag) {
  if (QFileInfo(path).fileName().isEmpty()) return QString();
  QByteArray name = templateBeside(path, tag);
  // mkstemp opens with O_EXCL and mode 0600.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return QString();
  ::close(fd);
  // mkstemp has overwritten the six X characters in the buffer itself, so it now holds the real
  // path.
  return QFile::decodeName(name);
}

QString CreateFolderBeside(const QString& path, const QString& tag) {
  if (QFileInfo(path).fileName().isEmpty()) return QString();
  QByteArray name = templateBeside(path, tag);
  // mkdtemp creates the folder with mode 0700.
  if (!::mkdtemp(name.data())) return QString();
  return QFile::decodeName(name);
}

bool MakePrivatePath(const QString& folder) {
  if (folder.isEmpty()) return false;
  QStringList missing;
  // Climbs to the nearest existing ancestor; prepending puts parents first, as mkdir needs. With
  // only /a present, /a/b/c gives /a/b, then /a/b/c.
  for (QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(f);) {
    missing.prepend(f);
    const QString up = QFileInfo(f).absolutePath();
    if (up == f) break;
    f = up;
  }
  for (const QString& f : missing) {
    if (::mkdir(QFile::encodeName(f).constData(), 0700) != 0 && !QFileInfo(f).isDir()) return false;
    // The process's umask may have taken bits away, never added any; set
    // exactly owner-only.
    ::chmod(QFile::encodeName(f).constData(), 0700);
  }
  // False too when a plain file stands at the path, since the loop then finds nothing missing.
  return QFileInfo(folder).isDir();
}

}  // namespace platform
