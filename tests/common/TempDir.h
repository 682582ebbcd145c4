#pragma once
// Small helpers for tests that work with files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  return f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// A temporary folder that is also the data root while it lives.
class ScopedDataRoot {
 public:
  ScopedDataRoot() : old_(qgetenv("RIVEZU50_HOME")) { qputenv("RIVEZU50_HOME", dir_.path().toLocal8Bit()); }
  ~ScopedDataRoot() { qputenv("RIVEZU50_HOME", old_); }
  QString path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
};

}  // namespace testsupport
