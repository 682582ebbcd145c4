#pragma once
// Line-oriented text files as the printers' PC program has always written
// them: Windows-1252, CR LF after every line. Readers are lenient about the
// line ends (CR LF, CR or LF) and a final line break never adds an empty line,
// because several file formats decide by their line count.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/WholeFile.h"

namespace platform {

QString decodeWindows1252(const QByteArray& bytes);
// Characters that Windows-1252 cannot hold become '?'.
QByteArray encodeWindows1252(const QString& text);

// Splits decoded text into lines by the rule above.
QStringList splitTextLines(const QString& text);
// Line count of raw file content by the same rule.
int countTextLines(const QByteArray& bytes);

// The most a settings or list file is read from; every such file the program
// writes is far smaller. A reader of a larger format passes its own bound.
constexpr qint64 kTextListMaxBytes = 4 * 1024 * 1024;

// Loads a whole regular file of at most maxBytes; returns false (and an empty
// list) when it cannot be read, is no regular file or is larger.
bool loadTextList(const QString& path, QStringList& lines, qint64 maxBytes = kTextListMaxBytes);
// Writes every line followed by CR LF into a temporary file and renames it over
// the target, so a failed save (a full disk too) leaves an existing file as it
// was and returns false; `error`, when given, gets the failed step's system
// error as writeWholeFile gives it.
bool saveTextList(const QString& path, const QStringList& lines, FileAccess access = FileAccess::Usual,
                  int* error = nullptr);
// The bytes saveTextList writes for the lines.
QByteArray textListBytes(const QStringList& lines);

}  // namespace platform
