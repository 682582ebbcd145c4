#pragma once
// Shared by the fuzz targets: most readers take a path, so each input is
// written to a file in one scratch folder that lives as long as the process.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/MessageService.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

inline QString ScratchPath(const QString& name) { return Scratch().filePath(name); }

// Writes the input to `name` in the scratch folder and returns its path.
inline QString WriteInput(const std::uint8_t* data, std::size_t size, const QString& name) {
  const QString path = ScratchPath(name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  return path;
}

// Where a target writes the seeds it makes with the project's own writers
// (scripts/sanitize.sh sets it to the target's scratch corpus); empty: none.
inline QString SeedDir() { return qEnvironmentVariable("RIVEZU50_FUZZ_SEED_DIR"); }

inline void WriteSeed(const QString& name, const QByteArray& bytes) {
  if (SeedDir().isEmpty()) return;
  QDir().mkpath(SeedDir());
  QFile f(SeedDir() + QLatin1Char('/') + name);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Readers report some refusals in message boxes: recorded, never shown, and
// emptied for every input.
inline platform::ScopedMessageRecorder& Messages() {
  static platform::ScopedMessageRecorder recorder;
  return recorder;
}

// Readers that draw (fonts, pictures) need a GUI application; one offscreen
// instance for the whole run.
template <typename App>
inline void EnsureApp() {
  Messages().clear();
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new App(argc, argv);
  }
}

}  // namespace fuzz
