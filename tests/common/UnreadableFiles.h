#pragma once
// What a reader of files from outside meets besides good and damaged ones: a
// file larger than any it takes (sparse, so it costs no disk), a FIFO
// (opening one for reading waits for a writer that never comes) and a link
// to a device that never ends. A bounded reader refuses each at once, in its
// own way, without reading it.
#include "common/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

struct UnreadableCase {
  const char* what;
  bool regularFile;  // a plain file, only too large
  // Puts the case at the path: `good` is a file the reader takes, `bound`
  // the most the reader reads. False when that cannot be done.
  bool (*place)(const QString& path, const QByteArray& good, qint64 bound);
};

inline bool placeGrownPastBound(const QString& path, const QByteArray& good, qint64 bound) {
  // The good content, then zero bytes up to one past the bound.
  return good.size() <= bound && writeFile(path, good) &&
         ::truncate(QFile::encodeName(path).constData(), off_t(bound + 1)) == 0;
}

inline bool placeHuge(const QString& path, const QByteArray& good, qint64 bound) {
  return writeFile(path, good) &&
         ::truncate(QFile::encodeName(path).constData(), off_t(std::max<qint64>(bound + 1, qint64(1) << 32))) == 0;
}

inline bool placeFifo(const QString& path, const QByteArray&, qint64) {
  QFile::remove(path);
  return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

inline bool placeEndlessLink(const QString& path, const QByteArray&, qint64) {
  QFile::remove(path);
  return QFile::link(QStringLiteral("/dev/zero"), path);
}

inline const std::vector<UnreadableCase>& unreadableCases() {
  static const std::vector<UnreadableCase> cases = {
      {"a good file grown one byte past the bound", true, placeGrownPastBound},
      {"a file of 4 GiB", true, placeHuge},
      {"a FIFO", false, placeFifo},
      {"a link to /dev/zero", false, placeEndlessLink},
  };
  return cases;
}

}  // namespace testsupport
