// Reading and writing the date-format table file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "common/FileSizeLimit.h"
#include "common/TempDir.h"
#include "common/UnreadableFiles.h"
#include "editors/DateFormatTable.h"
#include "model/DateEngine.h"

using editors::DateFormatTable;

namespace {

// A separator is exactly 40 hyphens; the reader tests below refuse 39 and 41.
const QByteArray kSep(40, '-');

// Builds a valid entry with German names, Monday and January first. Tests then change single
// fields of it.
struct_DATUM_FORMAT germanEntry(const QString& name, const QString& codes) {
  struct_DATUM_FORMAT f;
  f.Valid = 1;
  f.Format = name;
  f.Codes = codes;
  const char* wd[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
  const char* mo[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                      "August", "September", "Oktober", "November", "Dezember"};
  // The source literals are UTF-8, which matters for the umlaut in "März".
  for (int i = 0; i < 7; ++i) f.WeekdayNames[i] = QString::fromUtf8(wd[i]);
  for (int i = 0; i < 12; ++i) f.MonthNames[i] = QString::fromUtf8(mo[i]);
  return f;
}

// Puts code bytes and plain characters into one string, each through CodeChar, so that the tests
// compare with the same mapping the date engine uses.
QString codes(std::initializer_list<int> bytes) {
  QString s;
  for (int b : bytes) s.append(dates::CodeChar(b));
  return s;
}

// One record as text lines; the caller picks the separators and line end.
QByteArray record(const QByteArray& name, const QByteArray& codeLine, const QList<QByteArray>& names19,
                  const QByteArray& open = kSep, const QByteArray& close = kSep, const QByteArray& eol = "\r\n") {
  // The order is opening separator, byte count of the name, name, code line, nineteen names,
  // closing separator. The count is taken from the name, so a test that needs a wrong one writes
  // its record by hand.
  QByteArray r = open + eol + QByteArray::number(name.size()) + eol + name + eol + codeLine + eol;
  for (const QByteArray& n : names19) r += n + eol;
  return r + close + eol;
}

// Seven weekdays come first, then twelve months. The file has no labels, so position alone tells
// them apart.
QList<QByteArray> plainNames() {
  QList<QByteArray> l;
  for (int i = 1; i <= 7; ++i) l << "Tag" + QByteArray::number(i);
  for (int i = 1; i <= 12; ++i) l << "Monat" + QByteArray::number(i);
  return l;
}

}  // namespace

TEST(DateFormatFile, RoundTripKeepsEveryFieldAndTheOrder) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Format50.dat"));
  QList<struct_DATUM_FORMAT> entries = {
      germanEntry(QStringLiteral("TT.MM.JJJJ"), codes({0xA2, '.', 0xC2, '.', 0xD3})),
      germanEntry(QStringLiteral("Woche KW"), codes({'K', 'W', ' ', 0xE2})),
      germanEntry(QStringLiteral("Monat"), codes({0xC3, ' ', 0xD3})),
  };
  // An empty name must still take up its line, or all names after it would move up by one.
  entries[2].WeekdayNames[6] = QString();                        // empty name line
  // Nineteen characters is the limit; the writer refuses twenty.
  entries[2].MonthNames[11] = QString(19, QLatin1Char('x'));       // longest name
  entries[1].MonthNames[0] = QStringLiteral(" Jan ");              // spaces belong to the name
  ASSERT_EQ(DateFormatTable::WriteFile(path, entries), editors::DateFormatsWritten);

  DateFormatTable t;
  // Reaching the end of the file between two records is the normal result of a load, not an error.
  EXPECT_EQ(t.LoadFile(path), editors::DateFormatsEnd);
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t.Items(), QStringList({"TT.MM.JJJJ", "Woche KW", "Monat"}));
  for (int i = 0; i < 3; ++i) {
    const struct_DATUM_FORMAT& e = t.Entry(i);
    EXPECT_EQ(e.Valid, 1);
    EXPECT_EQ(e.Format, entries[i].Format);
    EXPECT_EQ(e.Codes, entries[i].Codes);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(e.WeekdayNames[k], entries[i].WeekdayNames[k]) << i << " " << k;
    for (int k = 0; k < 12; ++k) EXPECT_EQ(e.MonthNames[k], entries[i].MonthNames[k]) << i << " " << k;
  }
  // An index past the last entry gives an invalid entry, so callers can test Valid instead of the
  // range.
  EXPECT_EQ(t.Entry(3).Valid, 0);
  EXPECT_EQ(t.Find(QStringLiteral("Woche KW"), entries[1].Codes), 1);
  // Name and codes must both match: the right name with the codes of another entry is not found.
  EXPECT_EQ(t.Find(QStringLiteral("Woche KW"), entries[0].Codes), -1);

  // A loaded entry gives a date element the same result as the one it came from.
  struct_DATUM_PARAMETER fromFile = dates::NewDateElementParameter(), direct = fromFile;
  ASSERT_EQ(dates::ApplyDateFormat(t.Entry(2), fromFile), dates::DateParameterOk);
  ASSERT_EQ(dates::ApplyDateFormat(entries[2], direct), dates::DateParameterOk);
  const QDate d(2026, 3, 15);
  EXPECT_EQ(dates::DateText(fromFile, d), dates::DateText(direct, d));
  // The month name comes from the entry's own list, where March has index 2, so this also shows
  // that the names survived the file.
  EXPECT_EQ(dates::DateText(fromFile, d), QStringLiteral("März 2026"));
  EXPECT_EQ(dates::BuildDateParameterString(fromFile), dates::BuildDateParameterString(direct));
}

// A table that does not fit (a full disk; here a file-size limit) is reported
// and the old table stays readable, however small the new one.
TEST(DateFormatFile, AWriteThatDoesNotFitKeepsTheOldTable) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Format50.dat"));
  const QList<struct_DATUM_FORMAT> old = {germanEntry(QStringLiteral("TT.MM.JJJJ"), codes({0xA2, '.', 0xC2}))};
  ASSERT_EQ(DateFormatTable::WriteFile(path, old), editors::DateFormatsWritten);
  // The bytes are kept as they are on disk, so that a half-written or newly formatted table would
  // show as well.
  const QByteArray before = testsupport::readFile(path);
  const QList<struct_DATUM_FORMAT> changed = {germanEntry(QStringLiteral("Woche KW"), codes({'K', 'W', ' ', 0xE2}))};
  // With 0 not a single byte fits. With 100 the write can start but must break off, as the two
  // separators alone take over 80 bytes and nineteen names follow.
  for (const rlim_t limit : {rlim_t(0), rlim_t(100)}) {
    int result = 0;
    {
      // The limit holds only inside this block. It must be lifted before the checks, so that it
      // cannot disturb other output of the test program.
      testsupport::ScopedFileSizeLimit scoped(limit);
      ASSERT_TRUE(scoped.active());
      result = DateFormatTable::WriteFile(path, changed);
    }
    EXPECT_EQ(result, editors::DateFormatsWriteFailed) << limit;
    EXPECT_EQ(testsupport::readFile(path), before) << limit;
  }
  DateFormatTable t;
  EXPECT_EQ(t.LoadFile(path), editors::DateFormatsEnd);
  EXPECT_EQ(t.Items(), QStringList({"TT.MM.JJJJ"}));
}

TEST(DateFormatFile, WriterRefusesEntriesTheReaderCouldNotGiveBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Format50.dat"));
  // The old content is no valid table. It only serves to show whether a refused write has touched
  // the file.
  ASSERT_TRUE(testsupport::writeFile(path, "old"));
  struct Case {
    const char* what;
    std::function<void(struct_DATUM_FORMAT&)> change;
    int result;
  };
  // Each case goes just past a limit of the reader or uses a character that the line format cannot
  // carry: a line break would end the field early, and a zero byte would end the code.
  const Case cases[] = {
      {"name of 100", [](auto& f) { f.Format = QString(100, QLatin1Char('n')); }, editors::DateFormatsNameTooLong},
      {"100 code bytes", [](auto& f) { f.Codes = QString(100, QLatin1Char('.')); }, editors::DateFormatsCodesTooLong},
      {"weekday of 20", [](auto& f) { f.WeekdayNames[3] = QString(20, QLatin1Char('w')); },
       editors::DateFormatsDayNameTooLong},
      {"month of 20", [](auto& f) { f.MonthNames[11] = QString(20, QLatin1Char('m')); },
       editors::DateFormatsDayNameTooLong},
      {"line break in a name", [](auto& f) { f.Format = QStringLiteral("a\nb"); }, editors::DateFormatsLineBreak},
      {"carriage return in a month", [](auto& f) { f.MonthNames[0] = QStringLiteral("Jan\r"); },
       editors::DateFormatsLineBreak},
      {"zero code byte", [](auto& f) { f.Codes = codes({0xA0, 0, 0xC0}); }, editors::DateFormatsNotWritable},
      {"character outside the code page", [](auto& f) { f.Format = QStringLiteral("Datum \u4e2d"); },
       editors::DateFormatsNotWritable},
  };
  for (const Case& c : cases) {
    // The bad entry comes second, so the writer has to check the whole list before it writes the
    // first record.
    QList<struct_DATUM_FORMAT> entries = {germanEntry(QStringLiteral("ok"), codes({0xA0})),
                                          germanEntry(QStringLiteral("bad"), codes({0xA0}))};
    c.change(entries[1]);
    EXPECT_EQ(DateFormatTable::WriteFile(path, entries), c.result) << c.what;
    EXPECT_EQ(testsupport::readFile(path), QByteArray("old")) << c.what;  // nothing written
  }
  // One entry more than the table holds; each of them is valid, so only the number can be the
  // reason for the refusal.
  QList<struct_DATUM_FORMAT> many(DateFormatTable::kEntries + 1, germanEntry(QStringLiteral("x"), codes({0xA0})));
  EXPECT_EQ(DateFormatTable::WriteFile(path, many), editors::DateFormatsTooMany);
}

TEST(DateFormatFile, ReaderStopsAtTheFailingStepAndKeepsTheRecordsBefore) {
  const QList<QByteArray> names = plainNames();
  // This record stands before most of the faulty ones and must still be there after the reader has
  // given up.
  const QByteArray good = record("A", "1 A0", names);
  QList<QByteArray> longWeekday = names;
  longWeekday[2] = QByteArray(20, 'w');
  QList<QByteArray> weekday19 = names;
  weekday19[2] = QByteArray(19, 'w');
  struct Case {
    const char* what;
    QByteArray content;
    int result;
    int count;
  };
  // Every fault has a result of its own that names the step where reading stopped. Where
  // chopped(42) is used, it takes off the closing separator with its line end, 40 + 2 bytes. A
  // name longer than its count leaves its rest, "CD", where the code length is expected. A weekday
  // of 20 is read as 19 characters, the last one passes for the next name, and so a month ends up
  // in the place of the closing separator.
  const Case cases[] = {
      {"empty file", "", editors::DateFormatsEnd, 0},
      {"white space only", "  \r\n\r\n\t \n", editors::DateFormatsEnd, 0},
      {"two records, LF line ends", record("A", "1 A0", names, kSep, kSep, "\n") + record("B", "1 C0", names, kSep, kSep, "\n"),
       editors::DateFormatsEnd, 2},
      {"text after the last record", good + "Ende\r\n", editors::DateFormatsNoSeparator, 1},
      {"opening separator one long", good + record("B", "1 A0", names, QByteArray(41, '-')),
       editors::DateFormatsNoSeparator, 1},
      {"closing separator one short", good + record("B", "1 A0", names, kSep, QByteArray(39, '-')) + good,
       editors::DateFormatsBadClosing, 1},
      {"no name length", good + kSep + "\r\nx\r\n", editors::DateFormatsNoNameLength, 1},
      {"name length above 99", good + kSep + "\r\n100\r\n", editors::DateFormatsNoNameLength, 1},
      {"file ends before the name", good + kSep + "\r\n3\r\n", editors::DateFormatsNoName, 1},
      {"name longer than its count", good + kSep + "\r\n2\r\nABCD\r\n1 A0\r\n", editors::DateFormatsNoCodeLength, 1},
      {"no code length", good + kSep + "\r\n1\r\nB\r\n", editors::DateFormatsNoCodeLength, 1},
      {"code length above 99", good + kSep + "\r\n1\r\nB\r\n100 A0\r\n", editors::DateFormatsNoCodeLength, 1},
      {"a code byte missing", good + kSep + "\r\n1\r\nB\r\n3 A0 C0\r\nMo\r\n", editors::DateFormatsNoCodeByte, 1},
      {"weekdays cut short", good + kSep + "\r\n1\r\nB\r\n1 A0\r\nMo\r\nDi", editors::DateFormatsNoWeekday, 1},
      {"months cut short", good + record("B", "1 A0", names.mid(0, 10)).chopped(42), editors::DateFormatsNoMonth, 1},
      {"no closing separator", good + record("B", "1 A0", names).chopped(42), editors::DateFormatsNoClosing, 1},
      {"weekday of 19 read whole", good + record("B", "1 A0", weekday19), editors::DateFormatsEnd, 2},
      {"weekday of 20 puts the record out of step", good + record("B", "1 A0", longWeekday) + good,
       editors::DateFormatsBadClosing, 1},
  };
  for (const Case& c : cases) {
    // A new table for each case, so that no count or entry of the case before can hide a fault.
    DateFormatTable t;
    EXPECT_EQ(t.LoadBytes(c.content), c.result) << c.what;
    EXPECT_EQ(t.Count(), c.count) << c.what;
    EXPECT_EQ(t.Items().size(), c.count) << c.what;
    // The record that failed must not stay behind half filled and marked as valid.
    EXPECT_EQ(t.Entry(c.count).Valid, 0) << c.what;
    if (c.count > 0) EXPECT_EQ(t.Entry(0).Format, QStringLiteral("A")) << c.what;
  }
  DateFormatTable t;
  t.LoadBytes(good + record("B", "1 A0", weekday19));
  // The result code alone would not show a name cut short, so the longest weekday is compared in
  // full.
  EXPECT_EQ(t.Entry(1).WeekdayNames[2], QString(19, QLatin1Char('w')));
}

TEST(DateFormatFile, CodeBytesWithOrWithoutSpacesAndSameNamedFormats) {
  const QList<QByteArray> names = plainNames();
  DateFormatTable t;
  // The count is decimal and ends at the first other character: "3A02EC0" is 3 followed by A0, 2E
  // and C0. Lower-case hex digits are read as well.
  EXPECT_EQ(t.LoadBytes(record("X", "3 A0 2E C0", names) + record("X", "3A02EC0", names) +
                        record("X", "2 a0 00", names)),
            editors::DateFormatsEnd);
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t.Entry(0).Codes, codes({0xA0, '.', 0xC0}));
  EXPECT_EQ(t.Entry(1).Codes, t.Entry(0).Codes);
  EXPECT_EQ(t.Entry(2).Codes, codes({0xA0}));  // a zero byte ends the code
  EXPECT_EQ(t.Items(), QStringList({"X", "X", "X"}));
  // All three share the name, and the first two also the codes. Only the codes can lead to the
  // third.
  EXPECT_EQ(t.Find(QStringLiteral("X"), codes({0xA0})), 2);
  // Loading again starts from an empty table.
  EXPECT_EQ(t.LoadBytes("Kein Separator"), editors::DateFormatsNoSeparator);
  // A load that fails at once still clears the table; the three records from before must not
  // remain.
  EXPECT_EQ(t.Count(), 0);
  EXPECT_TRUE(t.Items().isEmpty());
}

// A file past the bound, or no plain file at all, is not read: the table
// stays empty as for a file that cannot be opened.
TEST(DateFormatFile, FilesPastTheBoundAndNoFilesAreNotRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Format50.dat"));
  const QByteArray good = record("F", "1 A0", plainNames());
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    DateFormatTable t;
    // The table is filled first, so that the checks below show it being emptied and not merely
    // never filled.
    ASSERT_EQ(t.LoadBytes(good), editors::DateFormatsEnd);
    // The same valid record is handed over with the size bound, so a refusal cannot come from a
    // fault in the record itself.
    ASSERT_TRUE(c.place(path, good, DateFormatTable::kMaxFileBytes));
    EXPECT_EQ(t.LoadFile(path), editors::DateFormatsCannotOpen);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_TRUE(t.Items().isEmpty());
  }
}

TEST(DateFormatFile, MissingFileAndFullTable) {
  DateFormatTable t;
  // A missing file gives the same result as one that is too large or no plain file.
  EXPECT_EQ(t.LoadFile(QStringLiteral("/nonexistent/Format50.dat")), editors::DateFormatsCannotOpen);
  EXPECT_EQ(t.Count(), 0);
  const QByteArray one = record("F", "1 A0", plainNames());
  QByteArray many;
  for (int i = 0; i < DateFormatTable::kEntries + 5; ++i) many += one;
  // The five records that find no room are dropped without an error, unlike in the writer, which
  // refuses a list that is too long.
  EXPECT_EQ(t.LoadBytes(many), editors::DateFormatsEnd);
  EXPECT_EQ(t.Count(), DateFormatTable::kEntries);
  // The list of names must stop at the same bound, as its positions are used as entry indexes.
  EXPECT_EQ(t.Items().size(), DateFormatTable::kEntries);
}
