#pragma once
// Language files: a fixed header, then named sections whose lines replace the
// German texts of the windows, one line per text in a fixed order.
//
// This is the format and the walk only. What a line changes is given by a
// table of sections, each line with its setters; the windows build that table.
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace language {

// The language-file tool subtracts the byte length of every line but the last
// from this value; a file whose header carries the result was made for this
// program. It has to stay the same in the tool and here.
inline constexpr std::uint32_t kChecksumConstant = 0x52565A35u;

inline const QString kProgramName = QStringLiteral("Rivezu50");

// Results of a load, as the service page shows them.
namespace Result {
inline constexpr int Loaded = 1;
inline constexpr int Unreadable = -1;
inline constexpr int WrongProgram = -2;
inline constexpr int WrongChecksum = -3;
inline constexpr int Truncated = -4;
}  // namespace Result

// The most a language file is read from. The sections of the program hold
// about 1200 lines; at 1 KiB a line, comments besides, a file stays well
// below this. A larger one is refused from its size, before anything of it
// is read.
inline constexpr qint64 kMaxFileBytes = 2 * 1024 * 1024;

// Header lines by their number in the file.
inline constexpr int kChecksumLine = 4;
inline constexpr int kProgramLine = 5;
inline constexpr int kHeaderLastLine = 8;

// A text block takes up to this many lines; a blank line ends it early.
inline constexpr int kTextBlockFields = 8;

struct Counts {
  int entries = 0;
  int unknown = 0;
  int comments = 0;
  int empty = 0;
};

// Writes one line of a section into one target.
using LineSetter = std::function<void(const QString&)>;

struct Section {
  QString name;
  // Number of lines that follow the name (text blocks: the most they take).
  int lines = 0;
  bool textBlock = false;
  // targets[k] receives section line k + 1, in the order given.
  std::vector<std::vector<LineSetter>> targets;
  // Text blocks: field k of the block (all fields are emptied first).
  std::function<void(int field, const QString&)> blockField;
  // Runs once every line of the section has been taken.
  std::function<void()> finished;
};

class SectionTable {
 public:
  // A fixed section of `lines` lines without targets yet.
  Section& add(const QString& name, int lines);
  // A text block section.
  Section& addTextBlock(const QString& name);
  // The section of that exact name, or nullptr.
  Section* find(const QString& name);
  const Section* find(const QString& name) const;
  // Adds a setter to line `line` (1-based) of a section added before.
  void target(const QString& section, int line, LineSetter setter);
  int size() const { return int(sections_.size()); }
  const std::vector<Section>& sections() const { return sections_; }

 private:
  std::vector<Section> sections_;
  QHash<QString, int> index_;
};

// Removes every leading and trailing character up to the blank (code <= 32).
QString trimControls(const QString& line);

// The checksum text of a file's lines: 8 upper-case hexadecimal digits. Lines
// are Windows-1252 decoded, one character per byte.
QString checksumText(const QStringList& lines);

// Checks the header against the computed checksum: 0 when it passes, else
// WrongProgram, WrongChecksum or Truncated (the file ends before line 8).
int checkHeader(const QStringList& lines, const QString& checksum);

// Walks the lines from line 0 and applies every section it meets. Returns
// Loaded, or Truncated when a section runs past the last line (what was
// applied until then stays). Counts are added to `counts`.
int walk(const QStringList& lines, const SectionTable& table, Counts& counts);

}  // namespace language
