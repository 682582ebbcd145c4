#pragma once
// The files of the plant layout: a layout file (".ly5", 130 text lines) holds
// the rectangle of the background picture and the places of the 30 printer
// slots; "Startup.ini" in the LAYOUT folder remembers the layout in use.
// Readers decide by line counts, never by the "-" separator lines.
#include <QString>
#include <QStringList>

#include <array>

namespace layoutfile {

constexpr int kEntries = 31;  // entry 0 the picture, entry k + 1 printer slot k
constexpr int kMaxValue = 10000;

// The most a layout or startup file is read from. A layout file the program
// writes has 130 lines of at most 6 characters (about 1 KiB), a startup file
// two paths (at most 4 KiB each); a larger file is none of them and is
// refused from its size, before anything of it is read.
constexpr qint64 kMaxFileBytes = 64 * 1024;

struct LayoutPositions {
  std::array<int, kEntries> Left{};
  std::array<int, kEntries> Top{};
  std::array<int, kEntries> Width{};
  std::array<int, kEntries> Height{};
  bool operator==(const LayoutPositions&) const = default;
};

// Three rows of ten printers, 210 pixels apart; the picture at (10, 10) and
// of no size.
LayoutPositions DefaultPositions();

enum class ReadResult {
  Ok,
  Missing,       // no file at the path
  WrongVersion,  // readable, but not a layout of this version: left alone
  Damaged,       // unreadable, too short or a line that is no whole number
};

// Fills positions only when the result is Ok.
ReadResult ReadLayoutFile(const QString& path, LayoutPositions& positions);
QStringList LayoutFileLines(const LayoutPositions& positions);
// False when the file could not be written; an existing file then stays as it was.
bool WriteLayoutFile(const QString& path, const LayoutPositions& positions);

struct StartupPaths {
  QString Layout;
  QString Picture;
};
// False (and both paths empty) when the file is missing, of another version
// or shorter than three lines.
bool ReadStartupFile(const QString& path, StartupPaths& paths);
bool WriteStartupFile(const QString& path, const StartupPaths& paths);

// The picture stored beside a layout file: the same name with ".jpg".
QString PicturePathOf(const QString& layoutPath);
// The layout file's name without folder and extension, as shown in captions.
QString LayoutTitleOf(const QString& layoutPath);

}  // namespace layoutfile
