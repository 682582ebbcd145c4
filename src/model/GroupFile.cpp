#include "model/GroupFile.h"

#include "platform/TextList.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>

namespace groupfile {
namespace {

constexpr Layout kLayouts[] = {
    {Version::V02, "V02.00", -1, 2, -1, 0, -1, false, 4, 5},
    {Version::V03, "V03.00", 1, 2, 3, 0, -1, false, 4, 5},
    {Version::V04, "V04.00", 1, 2, 3, 0, 5, true, 4, 7},
    {Version::V05, "V05.00", 2, 3, 4, 2, 7, false, 9, 10},
    {Version::V06, "V06.00", 2, 3, 4, 3, 8, false, 10, 11},
};

bool number(const QString& s, int& out) {
  bool ok = false;
  out = s.toInt(&ok);  // surrounding blanks are taken, as the older readers took them
  if (!ok) out = 0;
  return ok;
}

}  // namespace

const Layout* LayoutOf(const QString& versionLine) {
  for (const Layout& l : kLayouts)
    if (versionLine == QLatin1String(l.tag)) return &l;
  return nullptr;
}

Status SplitLines(const QByteArray& bytes, QStringList& lines) {
  lines.clear();
  if (bytes.size() > kMaxBytes) return Status::TooLarge;
  // The text-list rule (CR LF, CR or LF; a final break adds no line), but
  // only as far as a group file can reach.
  const qsizetype n = bytes.size();
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < n && lines.size() <= kMaxLines) {
    const char c = bytes.at(i);
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.append(platform::decodeWindows1252(bytes.mid(start, i - start)));
    if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') ++i;
    start = ++i;
  }
  if (start < n && lines.size() <= kMaxLines) lines.append(platform::decodeWindows1252(bytes.mid(start)));
  return Status::Ok;
}

Status ReadLines(const QString& path, QStringList& lines) {
  lines.clear();
  // Only a plain file, opened without waiting and read no further than the
  // bound: a device or a pipe could be endless or never answer, and the file
  // may grow while it is read.
  QByteArray bytes;
  switch (platform::readWholeFile(path, kMaxBytes, bytes)) {
    case platform::ReadResult::Ok:
      return SplitLines(bytes, lines);
    case platform::ReadResult::TooLarge:
      return Status::TooLarge;
    default:
      return Status::Unreadable;
  }
}

Status Parse(const QStringList& lines, GroupFile& out) {
  out = GroupFile();
  const Layout* layout = LayoutOf(lines.value(0));
  if (!layout) {
    out.version = Version::None;
    return Status::UnknownVersion;
  }
  out.version = layout->version;
  const qsizetype size = lines.size();
  out.name = lines.value(layout->nameLine);

  if (layout->typeLine < 0) {
    out.typeRead = true;  // type 0
  } else {
    out.typeRead = number(lines.value(layout->typeLine), out.type);
    if (layout->version == Version::V03 && !out.typeRead) out.typeRead = true;  // counts as 0
  }
  if (layout->countLine < 0) {
    out.count = 32;
    out.countRead = true;
  } else {
    out.countRead = number(lines.value(layout->countLine), out.count);
  }
  // Wide: the count line is outside input and may be any int.
  out.lineCountMatches = out.countRead && out.count >= 0 && out.count <= kMaxTexts &&
                         size == qint64(out.count) + layout->extraLines;
  out.summaryRead = true;
  if (layout->summaryLines >= 2) {
    out.summaryRead = number(lines.value(5), out.maxPrintLength) && out.summaryRead;
    out.summaryRead = number(lines.value(6), out.dateUsage1) && out.summaryRead;
  }
  if (layout->summaryLines >= 3) out.summaryRead = number(lines.value(7), out.dateUsage2) && out.summaryRead;

  if (out.lineCountMatches) {
    if (layout->passwordLine >= 0)
      out.password = lines.value(layout->passwordLine + (layout->passwordAfterNames ? out.count : 0));
    out.texts = lines.mid(layout->firstNameLine, out.count);
  }

  // The order of the checks decides the outcome of a file with more than one
  // fault; it is the group loader's.
  const qsizetype shortest = layout->version == Version::V03 ? layout->extraLines : layout->countLine + 1;
  if (layout->countLine >= 0 && size < shortest) return Status::BadLineCount;
  if (!out.typeRead) return Status::BadType;
  if (!out.countRead) return Status::BadCount;
  if (!out.lineCountMatches) return Status::BadLineCount;
  return Status::Ok;
}

Status Read(const QString& path, GroupFile& out) {
  QStringList lines;
  const Status s = ReadLines(path, lines);
  if (s != Status::Ok) {
    out = GroupFile();
    out.version = Version::None;
    return s;
  }
  return Parse(lines, out);
}

QStringList Compose(const GroupFile& group) {
  QStringList lines{QStringLiteral("V06.00"),
                    QStringLiteral("-"),
                    QString::number(group.type),
                    group.name,
                    QString::number(group.texts.size()),
                    QString::number(group.maxPrintLength),
                    QString::number(group.dateUsage1),
                    QString::number(group.dateUsage2),
                    group.password,
                    QStringLiteral("-")};
  lines << group.texts << QStringLiteral("-");
  return lines;
}

QByteArray Encode(const GroupFile& group) {
  if (group.texts.size() > kMaxTexts) return QByteArray();
  QByteArray out;
  for (const QString& line : Compose(group)) {
    // A line break inside a value would shift every line after it.
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) return QByteArray();
    out.append(platform::encodeWindows1252(line));
    out.append("\r\n", 2);
  }
  if (out.size() > kMaxBytes) return QByteArray();
  return out;
}

bool Write(const QString& path, const GroupFile& group, platform::FileAccess access, int* error) {
  if (error) *error = 0;
  const QByteArray bytes = Encode(group);
  return !bytes.isEmpty() && platform::writeWholeFile(path, bytes, access, error);
}

}  // namespace groupfile
