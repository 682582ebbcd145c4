#pragma once
// Writes language files the way the language-file tool does: Windows-1252,
// CR LF, and a header whose checksum is computed here from the bytes.
#include "common/TempDir.h"
#include "language/LanguageFile.h"
#include "platform/TextList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace langtest {

// The checksum of encoded lines: the constant minus the byte length of every
// line but the last.
inline QString checksumOf(const QList<QByteArray>& lines) {
  std::uint32_t sum = 0;
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) sum += std::uint32_t(lines.at(i).size());
  return QString::asprintf("%08X", unsigned(language::kChecksumConstant - sum));
}

// Header lines 0 to 8 (line 4 is filled in by build()), the body, and a last
// line that the loader never examines.
inline QStringList fileLines(const QStringList& body, const QString& lang1 = QStringLiteral("English"),
                             const QString& lang2 = QStringLiteral("(UK)"),
                             const QString& last = QStringLiteral("// end")) {
  QStringList lines{QStringLiteral("// Rivezu50 language file"), QString(), QString(),
                    QStringLiteral("[Header]"),       QString(),  QStringLiteral("Rivezu50"),
                    lang1,                             lang2,      QStringLiteral("V1")};
  lines << body;
  if (!last.isNull()) lines << last;
  return lines;
}

// Encodes the lines, puts the right checksum into line 4 (when fixChecksum)
// and joins them with the given line end (after the last line too).
inline QByteArray build(const QStringList& lines, bool fixChecksum = true, const QByteArray& eol = "\r\n") {
  QList<QByteArray> enc;
  for (const QString& l : lines) enc << platform::encodeWindows1252(l);
  if (fixChecksum && enc.size() > language::kChecksumLine) {
    // The checksum line counts with its own eight digits.
    enc[language::kChecksumLine] = QByteArray(8, '0');
    enc[language::kChecksumLine] = checksumOf(enc).toLatin1();
  }
  QByteArray out;
  for (const QByteArray& l : enc) out += l + eol;
  return out;
}

}  // namespace langtest
