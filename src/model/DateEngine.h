#pragma once
// The date engine of date elements: reading and writing their parameter
// strings, the printed date (offsets, base flag, change rules), the output of
// every format code with the texts that fix the reserved width, the display
// texts and the list of characters a date element can print.
//
// Pure logic over QDate/QString, no widgets and no fonts: the print text
// measures the candidate texts in its own font. Usable from any thread.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The parsed parameters of one date element. Field order and names are those
// of the print-text data model.
struct struct_DATUM_PARAMETER {
  QString Format;  // trimmed
  // Code bytes as characters: byte b (0..255) is QChar(b) for b >= 0xA0;
  // other bytes decoded as Windows-1252 (ASCII stays ASCII).
  QString Codes;
  quint8 Change = 0;
  qint32 OffsetDays = 0;
  qint32 RelativeFlag = 0;
  QString WeekdayNames[7];  // Monday first
  QString MonthNames[12];   // January first
};

// One entry of the date-format table. The table file itself is read by the
// element editors; this is only the record.
struct struct_DATUM_FORMAT {
  qint32 Valid = 0;  // 1: holds a format; 0: empty, ends the table
  QString Format;    // display name, at most 99 characters
  QString Codes;     // code bytes as in struct_DATUM_PARAMETER, at most 99
  QString WeekdayNames[7];
  QString MonthNames[12];
};

namespace dates {

// Field widths of the parameter string.
inline constexpr int kFormatWidth = 100;
inline constexpr int kFieldWidth = 20;
inline constexpr int kParameterLength = 560;
inline constexpr int kParameterLengthWithoutFlag = 540;
// Code bytes examined per element.
inline constexpr int kMaxCodes = 20;
// Characters of the character list the printer side handles (two per
// character: the character and its space), so at most 100 distinct ones.
inline constexpr int kCharacterListLimit = 200;

// Code bytes.
enum : int {
  kDay = 0xA0, kDay2 = 0xA1, kDay02 = 0xA2,
  kDayOfYear = 0xA3, kDayOfYear3 = 0xA4, kDayOfYear03 = 0xA5, kDayPlus50 = 0xA6,
  kWeekdayNumber = 0xB0, kWeekdayName = 0xB1,
  kMonth = 0xC0, kMonth2 = 0xC1, kMonth02 = 0xC2, kMonthName = 0xC3, kMonthPlus50 = 0xC4,
  kYear = 0xD0, kYear2 = 0xD1, kYear02 = 0xD2, kYear4 = 0xD3, kYearPlus50 = 0xD4,
  kWeek = 0xE0, kWeek2 = 0xE1, kWeek02 = 0xE2,
};

// "Today": one injectable clock. Default: the PC's local date.
QDate Today();
void SetTodayOverride(const QDate& d);  // invalid QDate = back to the real clock

// The code byte a character of Codes stands for, or -1 when the character is
// no Windows-1252 byte.
int CodeByte(QChar c);
// The character that stands for a code byte (0..255).
QChar CodeChar(int byte);
// Codes from raw bytes and back (bytes stop at nothing: the caller cuts).
QString CodesFromBytes(const QByteArray& bytes);
QByteArray CodesToBytes(const QString& codes);

// The record the reader gives for an unreadable string: Format "?", Codes
// "0", numbers 0, weekday names "1".."7", month names "01".."12".
struct_DATUM_PARAMETER DefaultDateParameter();
// The parameters of a newly inserted date element: "dd.mm.yyyy".
struct_DATUM_PARAMETER NewDateElementParameter();

// Reading and writing a date element's parameter string (540 / 560
// characters). Never throws: a number field that is not a decimal number
// (or out of range) makes the string invalid like a wrong length does.
int ParseDateParameter(const QString& parameter, struct_DATUM_PARAMETER& out);  // 0 read, 1 defaults
QString BuildDateParameterString(const struct_DATUM_PARAMETER& p);              // 560 characters when every field fits

// Shift in days of a change rule for a weekday (1 Monday .. 7 Sunday).
int ChangeShift(int change, int weekday);
// The date to print (offsets, relative flag with the print text's
// DateOffset, change-rule shift).
QDate ComputeDate(const struct_DATUM_PARAMETER& p, const QDate& today, int textDateOffset);

// ISO 8601 week (weeks start on Monday; week 1 holds January 4th).
int IsoWeek(const QDate& date);

// One field per code byte (at most 20, up to a zero byte): its output for the
// date, and the texts over the field's widest-value range (the renderer
// measures them in the element's font and takes the widest); a literal's
// candidates are itself. plus50 is true for 0xA6, 0xC4, 0xD4.
struct DateField {
  QString text;
  QStringList candidates;
  bool plus50 = false;
};
QList<DateField> DateFields(const struct_DATUM_PARAMETER& p, const QDate& date);
// The texts of DateFields joined: the date as printed, before padding.
QString DateText(const struct_DATUM_PARAMETER& p, const QDate& date);
// True when a code of the value-plus-50 family is among the examined codes.
bool UsesPlus50(const struct_DATUM_PARAMETER& p);

// Display texts of a date element.
QString ChangeRuleText(int change);  // "täglich", ..., "nie"; "-" for other values
// Same with the entries of the date frame's change-rule list (index 0..4 for
// rules 0, 10, 20, 30, 90), which a language file may have replaced.
QString ChangeRuleText(int change, const QStringList& entries);
QString OffsetText(const struct_DATUM_PARAMETER& p, const QDate& today, int textDateOffset);

// Printable characters.
int AddDateCharacter(QString& list, QChar c);  // 1 appended, 0 not
void BuildDateCharacterSet(QString& result, const struct_DATUM_PARAMETER& p);

// Checks that a record can be written into a parameter string and read back
// unchanged, and that its character list stays within the limit.
enum DateParameterCheck {
  DateParameterOk = 0,
  DateFormatTooLong = 1,     // Format longer than its field
  DateCodesTooLong = 2,      // more code bytes than the field holds
  DateNameTooLong = 3,       // a weekday or month name longer than its field
  DateTextNotTrimmed = 4,    // a field with blanks at either end (lost on reading)
  DateCodesNotBytes = 5,     // a code character that is no byte, or a zero byte
  DateCharacterListTooLong = 6,  // more than 100 distinct printable characters
  DateFormatNotValid = 7,    // a format-table entry that is empty (Valid not 1)
};
int CheckDateParameter(const struct_DATUM_PARAMETER& p);
// Copies a format-table entry (name, codes, 19 names) into p, keeping p's
// change rule, offset and base flag. Refused (p unchanged) with the reason
// from CheckDateParameter when the result would not be a usable element.
int ApplyDateFormat(const struct_DATUM_FORMAT& format, struct_DATUM_PARAMETER& p);

}  // namespace dates
