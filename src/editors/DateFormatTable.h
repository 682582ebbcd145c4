#pragma once
// The date-format table: the formats a date element can take, read once at
// start from "Format50.dat" in the configuration folder. A date element keeps
// its own copy of the format it was given, so the table only serves editing.
//
// The file is a run of records, each framed by a separator line of 40
// hyphens: name length, name, code length with the code bytes in hex, seven
// weekday names and twelve month names, one per line.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "model/DateEngine.h"

namespace editors {

// Where loading ended; 3 is the normal end of a well-formed file.
enum DateFormatLoadResult : int {
  DateFormatsNoMemory = 1,
  DateFormatsCannotOpen = 2,
  DateFormatsEnd = 3,
  DateFormatsNoSeparator = 4,
  DateFormatsNoNameLength = 5,
  DateFormatsNoName = 6,
  DateFormatsNoCodeLength = 7,
  DateFormatsNoCodeByte = 8,
  DateFormatsNoWeekday = 9,
  DateFormatsNoMonth = 10,
  DateFormatsNoClosing = 11,
  DateFormatsBadClosing = 12,
};

// Refusals of the writer: an entry the reader could not give back unchanged.
enum DateFormatWriteResult : int {
  DateFormatsWritten = 0,
  DateFormatsNameTooLong = 1,      // more than 99 characters
  DateFormatsCodesTooLong = 2,     // more than 99 code bytes
  DateFormatsDayNameTooLong = 3,   // a weekday or month name over 19 characters
  DateFormatsLineBreak = 4,        // a line break inside a name
  DateFormatsNotWritable = 5,      // a character that is no Windows-1252 byte, or a zero code byte
  DateFormatsTooMany = 6,          // more entries than the table holds
  DateFormatsWriteFailed = 7,      // the file could not be written
};

class DateFormatTable {
 public:
  static constexpr int kEntries = 1000;
  static constexpr int kMaxText = 99;   // name length, code bytes, separator word
  static constexpr int kMaxDayName = 19;
  static constexpr const char* kFileName = "Format50.dat";
  // The most the file is read from. A full table as the writer makes it is
  // at most 1000 records of about 900 bytes; a larger file is refused from
  // its size, before anything of it is read.
  static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

  DateFormatTable();

  // Reads the file into the table from entry 0 on; the records complete
  // before a failing step stay, the one in progress is dropped. Items gets
  // one display name per filled entry, in table order. A file that cannot be
  // read (also: no regular file, or larger than kMaxFileBytes) leaves the
  // table empty.
  int LoadFile(const QString& path);
  // The same from file content (as read in text mode: CR LF is one line end).
  int LoadBytes(const QByteArray& content);

  // Number of filled entries (up to the first empty one).
  int Count() const;
  const struct_DATUM_FORMAT& Entry(int i) const { return entries_[i]; }
  const QStringList& Items() const { return items_; }
  // Index of the entry with this name and code, or -1.
  int Find(const QString& format, const QString& codes) const;

  // Writes entries as a file the reader reads back unchanged; nothing is
  // written when one of them is refused (DateFormatWriteResult).
  static int WriteFile(const QString& path, const QList<struct_DATUM_FORMAT>& entries);
  static int CheckEntry(const struct_DATUM_FORMAT& entry);
  static QByteArray Serialise(const QList<struct_DATUM_FORMAT>& entries, int* result);

 private:
  void clear();
  std::unique_ptr<struct_DATUM_FORMAT[]> entries_;
  QStringList items_;
};

}  // namespace editors
