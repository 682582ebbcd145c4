#include "platform/WholeFile.h"

#include "platform/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

std::mutex observerLock;
std::function<void(const QString&, bool)>& observer() {
  static std::function<void(const QString&, bool)> o;
  return o;
}

void reportWrite(const QString& path, bool synced) {
  std::lock_guard<std::mutex> lock(observerLock);
  if (observer()) observer()(path, synced);
}

// A unique temporary name beside the target (several download threads may
// write the same file at once), renamed over it without a sync.
bool writeScratch(const QString& path, const QByteArray& bytes) {
  reportWrite(path, false);
  QTemporaryFile temp(path + QStringLiteral(".~XXXXXX"));
  if (!temp.open()) return false;
  if (temp.write(bytes) != bytes.size() || !temp.flush()) return false;
  temp.close();
  if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
    return false;
  temp.setAutoRemove(false);
  return true;
}

bool writeDurable(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  // The commit syncs the temporary file before it renames it.
  reportWrite(path, true);
  return f.commit();
}

}  // namespace

bool isScratchPath(const QString& path) {
  if (path.isEmpty()) return false;
  const QString tmp = dataRoot() + QLatin1Char('/') + pathTableFolderName(PathIndex::PathTmp) + QLatin1Char('/');
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(tmp);
}

bool writeWholeFile(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return false;
  return isScratchPath(path) ? writeScratch(path, bytes) : writeDurable(path, bytes);
}

void setFileWriteObserver(std::function<void(const QString& path, bool synced)> o) {
  std::lock_guard<std::mutex> lock(observerLock);
  observer() = std::move(o);
}

}  // namespace platform
