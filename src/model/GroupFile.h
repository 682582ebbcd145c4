#pragma once
// The group file (".gw5"): a version line, the group type, the group name,
// the number of print texts, three summary values, the write-protection
// password and the file names of the print texts, one value per line in
// Windows-1252 with CR LF. Written only as "V06.00"; read in every version
// from "V02.00" on.
//
// Every reader of the program takes the file through here. Group files come
// from other installations (exchange archives) and from printers, so the
// reading is bounded: a group file is a few dozen KiB at most, and a larger
// file is refused from its size, before anything of it is read.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/WholeFile.h"

namespace groupfile {

// The most print texts a group holds, and the most lines any version of the
// file has with them ("V06.00": n + 11).
constexpr int kMaxTexts = 96;
constexpr int kMaxLines = kMaxTexts + 11;

// The largest group file the program writes: 107 lines, of which a password
// of up to 32767 characters (the longest a line edit takes), the group name
// and 96 file names of up to 255 bytes each; about 57 KiB. The bound leaves room to spare.
constexpr qint64 kMaxBytes = 256 * 1024;

enum class Version { None, V02, V03, V04, V05, V06 };

// Where each value sits in a version (line numbers from 0); -1 where the
// version has no such line.
struct Layout {
  Version version;
  const char* tag;      // the version line
  int typeLine;
  int nameLine;
  int countLine;        // -1: always 32 print texts
  int summaryLines;     // from line 5: 0, 2 or 3
  int passwordLine;     // -1: none
  bool passwordAfterNames;  // the password is on line count + passwordLine
  int firstNameLine;
  int extraLines;       // the file has count + extraLines lines
};

// The layout of a version line (compared exactly); null for none of the five.
const Layout* LayoutOf(const QString& versionLine);

struct GroupFile {
  Version version = Version::V06;
  int type = 0;
  int count = 0;
  QString name;  // the name line as stored
  // Files without the summary lines count as 49 mm long with no dates.
  int maxPrintLength = 490;
  int dateUsage1 = 0;
  int dateUsage2 = 0;
  QString password;
  QStringList texts;  // the print texts' file names as stored, count of them

  // What reading found, for the readers that decide by more than the outcome.
  bool typeRead = false;      // "V03.00" takes an unreadable type as 0
  bool countRead = false;
  bool lineCountMatches = false;  // count within 0..kMaxTexts and the line count it asks for
  bool summaryRead = false;   // every summary line of the version is a number
};

enum class Status {
  Ok,
  Unreadable,      // missing, not a plain file, or a read error
  TooLarge,        // more than kMaxBytes
  UnknownVersion,  // the first line is none of the five versions
  BadType,         // "V04.00" and later: the type line is not a number
  BadCount,        // the count line is not a number
  BadLineCount,    // the count is out of range or the file has another number of lines
};

// The lines of a file, bounded: TooLarge when the file is larger than
// kMaxBytes (from its size, nothing read), Unreadable when it cannot be read.
// At most kMaxLines + 1 lines are kept; a file with more lines than any group
// file has is cut there, where no version's line count accepts it.
Status ReadLines(const QString& path, QStringList& lines);
// The same for the bytes of a group file from elsewhere (a printer).
Status SplitLines(const QByteArray& bytes, QStringList& lines);

// Reads the values; the first failure in this order: UnknownVersion; a file
// too short to hold its count line (BadLineCount); BadType or BadCount;
// BadLineCount. The name line is taken whenever the file has it, and the
// password and names only when the line count matches.
Status Parse(const QStringList& lines, GroupFile& out);
Status Read(const QString& path, GroupFile& out);

// The lines of the file as written: version "V06.00", the count from texts.
QStringList Compose(const GroupFile& group);
// The file's bytes; empty when the group cannot be stored so that it reads
// back (more than kMaxTexts texts, a value with a line break, more than
// kMaxBytes).
QByteArray Encode(const GroupFile& group);
// Writes the file whole (the previous file stays when that fails). `error`,
// when given, gets the system error of the write that failed, or 0 for a
// group that cannot be stored at all (Encode).
bool Write(const QString& path, const GroupFile& group,
           platform::FileAccess access = platform::FileAccess::Usual, int* error = nullptr);

}  // namespace groupfile
