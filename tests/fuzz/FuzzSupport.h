#pragma once
// Shared by the fuzz targets: most readers take a path, so each input is
// written to a file in one scratch folder that lives as long as the process.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/ProgramCrc.h"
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

// A locked file ("LOCK_V0100 ", the CRC in 8 hex digits, the bytes inverted)
// around plain bytes, with the CRC right, so that what is inside is reached.
inline QByteArray Locked(const QByteArray& plain) {
  const std::uint32_t crc = Crc32Block(0, plain.constData(), static_cast<std::size_t>(plain.size()));
  QByteArray out = QByteArray("LOCK_V0100 ") + QByteArray::number(crc, 16).toUpper().rightJustified(8, '0');
  for (char c : plain) out += static_cast<char>(~c);
  return out;
}

// Seeds of a target whose first byte chooses the way in: 0, the locked file
// as it stands (name); 1, the archive inside it, which the target locks.
inline void WriteLockedSeeds(const QString& name, const QByteArray& lockedFile) {
  WriteSeed(name, QByteArray(1, '\0') + lockedFile);
  const qsizetype body = lockedFile.indexOf(' ') + 9;
  QByteArray archive = lockedFile.mid(body);
  for (char& c : archive) c = static_cast<char>(~c);
  WriteSeed(QStringLiteral("archive.zip"), QByteArray(1, '\1') + archive);
}

}  // namespace fuzz
