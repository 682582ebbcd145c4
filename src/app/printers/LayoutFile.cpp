#include "app/printers/LayoutFile.h"

#include "platform/TextList.h"

#include <QFileInfo>

namespace layoutfile {

namespace {
const QString kLayoutVersion = QStringLiteral("V01.01");
const QString kStartupVersion = QStringLiteral("V01.00");
const QString kSeparator = QStringLiteral("-");
// Version, separator, then four blocks of 31 values each closed by a separator;
// the last separator is not needed for reading.
constexpr int kLinesNeeded = 2 + 4 * (kEntries + 1) - 1;

bool wholeNumber(const QString& line, int& value) {
  bool ok = false;
  const int v = line.trimmed().toInt(&ok, 10);
  if (ok) value = v;
  return ok;
}
}  // namespace

LayoutPositions DefaultPositions() {
  LayoutPositions p;
  p.Left[0] = 10;
  p.Top[0] = 10;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 10; ++c) {
      const int k = 10 * r + c + 1;
      p.Left[k] = 20 + 210 * c;
      p.Top[k] = 20 + 150 * r;
      p.Width[k] = 190;
      p.Height[k] = 0;
    }
  }
  return p;
}

ReadResult ReadLayoutFile(const QString& path, LayoutPositions& positions) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return ReadResult::Missing;
  QStringList lines;
  if (!platform::loadTextList(path, lines, kMaxFileBytes) || lines.isEmpty()) return ReadResult::Damaged;
  if (lines.first() != kLayoutVersion) return ReadResult::WrongVersion;
  if (lines.size() < kLinesNeeded) return ReadResult::Damaged;
  LayoutPositions read;
  std::array<int, kEntries>* blocks[] = {&read.Left, &read.Top, &read.Width, &read.Height};
  int line = 2;
  for (auto* block : blocks) {
    for (int k = 0; k < kEntries; ++k) {
      if (!wholeNumber(lines.at(line++), (*block)[k])) return ReadResult::Damaged;
    }
    ++line;  // separator
  }
  positions = read;
  return ReadResult::Ok;
}

QStringList LayoutFileLines(const LayoutPositions& positions) {
  QStringList lines{kLayoutVersion, kSeparator};
  for (const auto* block : {&positions.Left, &positions.Top, &positions.Width, &positions.Height}) {
    for (int v : *block) lines << QString::number(v);
    lines << kSeparator;
  }
  return lines;
}

bool WriteLayoutFile(const QString& path, const LayoutPositions& positions) {
  if (path.isEmpty()) return false;
  return platform::saveTextList(path, LayoutFileLines(positions));
}

bool ReadStartupFile(const QString& path, StartupPaths& paths) {
  paths = {};
  QStringList lines;
  if (!QFileInfo(path).isFile() || !platform::loadTextList(path, lines, kMaxFileBytes)) return false;
  if (lines.size() < 3 || lines.at(0) != kStartupVersion) return false;
  paths.Layout = lines.at(1);
  paths.Picture = lines.at(2);
  return true;
}

bool WriteStartupFile(const QString& path, const StartupPaths& paths) {
  return platform::saveTextList(path, {kStartupVersion, paths.Layout, paths.Picture, kSeparator});
}

QString PicturePathOf(const QString& layoutPath) {
  if (layoutPath.isEmpty()) return {};
  const QFileInfo info(layoutPath);
  const QString suffix = info.suffix();
  const QString stem = suffix.isEmpty() || info.fileName() == QLatin1Char('.') + suffix
                           ? layoutPath
                           : layoutPath.left(layoutPath.size() - suffix.size() - 1);
  return stem + QStringLiteral(".jpg");
}

QString LayoutTitleOf(const QString& layoutPath) { return QFileInfo(layoutPath).completeBaseName(); }

}  // namespace layoutfile
