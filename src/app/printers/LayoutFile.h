#pragma once
// The files of the plant layout: a layout file (".ly5", 130 text lines) holds
// the rectangle of the background picture and the places of the 30 printer
// slots; "Startup.ini" in the LAYOUT folder remembers the layout in use.
// Readers decide by line counts, never by the "-" separator lines.
#include "model/FileSetSave.h"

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
// the layout has none, and an older picture of that name goes) as one save
// of the two files (model/FileSetSave.h): after a failure both are as they
// were, after success both are new, and a kill at any step leaves a record
// from which the next start (or the next save of that layout) makes them so.
// Only a name ending with ".ly5" is a layout's.
//
// False with the failed step's system error and the file it was for (as
// the user knows it) in `failure`.
struct LayoutSaveFailure {
  int error = 0;
  QString file;
  // What the save writes, for the room it needs (the record's size once known).
  qint64 layoutBytes = 0, pictureBytes = 0, recordBytes = 0;
  // False when the former pair could not be put back after the failure:
  // `record` then names the record left beside it, from which the next
  // start puts it back.
  bool formerKept = true;
  // A record beside the layout that could not be settled and keeps the save
  // from running (or the one left, see formerKept).
  QString record;
};
bool WriteLayoutWithPicture(const QString& layoutPath, const LayoutPositions& positions, const QByteArray* picture,
                            LayoutSaveFailure* failure = nullptr);

// For tests: makes a step of that writer fail as the system would with the
// error returned (0: the step runs). The last two are the way back.
enum class LayoutSaveStep {
  WriteLayout,
  WritePicture,
  WriteRecord,
  SetAsideLayout,
  SetAsidePicture,
  PlaceLayout,
  PlacePicture,
  PutBackLayout,
  PutBackPicture,
};
void SetLayoutSaveFault(std::function<int(LayoutSaveStep)> fault);

// The record a save of the layout keeps beside it.
QString LayoutSaveRecordOf(const QString& layoutPath);

using LayoutRecovery = fileset::Recovery;
// The save of a layout and its picture, for the start's register.
const fileset::Kind& LayoutSaveKind();
// Settles a save of the layout file that a kill cut off, from its record.
// Refused: the record cannot be read or is not this layout's own; nothing
// was touched. Failed: a step failed; the record stays for the next attempt.
LayoutRecovery RecoverLayoutSave(const QString& layoutPath);

// What the start runs over the LAYOUT folder, as SettleLayoutFilesAtStart,
// without a message: what it left alone.
fileset::LeftAlone SettleLayoutFolder(const QString& folder);

// What the start runs over the LAYOUT folder and every folder below it,
// while no write of ours runs there: settles every cut-off layout save from
// its record, then removes what writes of layouts, pictures and
// "Startup.ini" cut off by a kill left under their working names. Records
// that could not be settled, and entries under working names that are no
// save's, are named in one message and kept. Returns them.
QStringList SettleLayoutFilesAtStart(const QString& folder);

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
