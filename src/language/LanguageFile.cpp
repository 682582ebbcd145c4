/*
 * Matches the lines of a language file against a table of named sections and hands each section's
 * lines to the setters registered for them. The checksum and header checks stand apart from walk,
 * which tests neither, so a caller has to run them first. The table must be complete before the
 * walk, since a line that names no section is only counted and passed over.
 */
#include "language/LanguageFile.h"

namespace language {

// The index stores positions, not pointers, because the vector may move its sections as it grows.
// For the same reason a returned reference holds only until the next add. If a name is added
// twice, find returns the later section.
Section& SectionTable::add(const QString& name, int lines) {
  index_.insert(name, int(sections_.size()));
  Section s;
  s.name = name;
  s.lines = lines;
  s.targets.resize(std::size_t(lines));
  sections_.push_back(std::move(s));
  return sections_.back();
}

Section& SectionTable::addTextBlock(const QString& name) {
  Section& s = add(name, kTextBlockFields);
  s.textBlock = true;
  return s;
}

Section* SectionTable::find(const QString& name) {
  const auto it = index_.constFind(name);
  return it == index_.constEnd() ? nullptr : &sections_[std::size_t(*it)];
}

const Section* SectionTable::find(const QString& name) const {
  const auto it = index_.constFind(name);
  return it == index_.constEnd() ? nullptr : &sections_[std::size_t(*it)];
}

void SectionTable::target(const QString& section, int line, LineSetter setter) {
  Section* s = find(section);
  if (!s || line < 1 || line > s->lines) return;
  s->targets[std::size_t(line - 1)].push_back(std::move(setter));
}

QString trimControls(const QString& line) {
  qsizetype b = 0;
  qsizetype e = line.size();
  while (b < e && line.at(b).unicode() <= 0x20) ++b;
  while (e > b && line.at(e - 1).unicode() <= 0x20) --e;
  return line.mid(b, e - b);
}

// Only line lengths count: lines of 3, 5 and 7 characters sum to 8 without the last, giving
// 52565A2D. The result is 8 characters whatever its value, so the checksum line's own share stays
// constant.
QString checksumText(const QStringList& lines) {
  std::uint32_t sum = 0;
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) sum += std::uint32_t(lines.at(i).size());
  const std::uint32_t value = kChecksumConstant - sum;
  return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

int checkHeader(const QStringList& lines, const QString& checksum) {
  // A file too short to hold the line being checked ends inside the header.
  if (lines.size() <= kProgramLine) return Result::Truncated;
  // The program name is compared first, so a file for another program is reported as that and not
  // as a checksum error.
  if (lines.at(kProgramLine) != kProgramName) return Result::WrongProgram;
  if (lines.at(kChecksumLine) != checksum) return Result::WrongChecksum;
  if (lines.size() <= kHeaderLastLine) return Result::Truncated;
  return 0;
}

int walk(const QStringList& lines, const SectionTable& table, Counts& counts) {
  const qsizetype n = lines.size();
  qsizetype i = 0;
  // The last line is never examined: it can only be the last line of a section.
  while (i < n - 1) {
    const QString& line = lines.at(i);
    const QString trimmed = trimControls(line);
    if (trimmed.isEmpty()) {
      ++counts.empty;
      ++i;
      continue;
    }
    if (trimmed.startsWith(QLatin1String("//"))) {
      ++counts.comments;
      ++i;
      continue;
    }
    // The lookup takes the untrimmed line, so a section name with a blank before or after it
    // counts as unknown.
    const Section* s = table.find(line);
    if (!s) {
      ++counts.unknown;
      ++counts.entries;
      ++i;
      continue;
    }
    if (s->textBlock) {
      if (s->blockField)
        for (int k = 0; k < kTextBlockFields; ++k) s->blockField(k, QString());
      for (int k = 0; k < kTextBlockFields; ++k) {
        ++i;
        if (i > n - 1) return Result::Truncated;
        if (trimControls(lines.at(i)).isEmpty()) break;
        if (s->blockField) s->blockField(k, lines.at(i));
      }
    } else {
      // The lines of a section are taken as they are, whatever they hold.
      for (int k = 1; k <= s->lines; ++k) {
        if (i + k > n - 1) return Result::Truncated;
        for (const LineSetter& set : s->targets[std::size_t(k - 1)])
          if (set) set(lines.at(i + k));
      }
      i += s->lines;
    }
    if (s->finished) s->finished();
    ++counts.entries;
    ++i;
  }
  return Result::Loaded;
}

}  // namespace language
