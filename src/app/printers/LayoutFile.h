#pragma once
// The files of the plant layout: a layout file (".ly5", 130 text lines) holds
// the rectangle of the background picture and the places of the 30 printer
// slots; "Startup.ini" in the LAYOUT folder remembers the layout in use.
// Readers decide by line counts, never by the "-" separator lines.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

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

// Writes the layout file and its picture (`picture` the JPEG's bytes; null:
// the layout has none, and an older picture of that name goes) as one:
// after a failure both are as they were, after success both are new. Each
// is written whole under a working name beside its target first; only then
// do both take their names, and a layout file placed before the picture
// failed to is put back. False with the failed step's system error and the
// file it was for (as the user knows it) in `failure`.
struct LayoutSaveFailure {
  int error = 0;
  QString file;
  qint64 layoutBytes = 0, pictureBytes = 0;  // what the save writes, for the room it needs
};
bool WriteLayoutWithPicture(const QString& layoutPath, const LayoutPositions& positions, const QByteArray* picture,
                            LayoutSaveFailure* failure = nullptr);

// For tests: makes a step of that writer fail as the system would with the
// error returned (0: the step runs).
enum class LayoutSaveStep { WriteLayout, WritePicture, PlaceLayout, PlacePicture, RemovePicture };
void SetLayoutSaveFault(std::function<int(LayoutSaveStep)> fault);

// What writes of layouts cut off by a kill left in `folder` under their
// working names, removed at the start (while no write of ours runs).
void RemoveCutOffLayoutWrites(const QString& folder);

struct StartupPaths {
  QString Layout;
  QString Picture;
};
// False (and both paths empty) when the file is missing, of another version
// or shorter than three lines.
bool ReadStartupFile(const QString& path, StartupPaths& paths);
// `error`, when given, gets the system error of a write that failed.
bool WriteStartupFile(const QString& path, const StartupPaths& paths, int* error = nullptr);
QStringList StartupFileLines(const StartupPaths& paths);

// The picture stored beside a layout file: the same name with ".jpg".
QString PicturePathOf(const QString& layoutPath);
// The layout file's name without folder and extension, as shown in captions.
QString LayoutTitleOf(const QString& layoutPath);

}  // namespace layoutfile
