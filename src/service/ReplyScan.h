#pragma once
// Reading the numbers and words of printer replies. The printer answers in
// the C conventions the protocol was made with ("%d %d", "%08X", "%lf"): a
// number may follow white space, and reading stops at the first character
// that does not belong to it. Nothing here trusts the length of a reply.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace service {

// Reads up to `max` decimal integers (optional sign) separated by white
// space; stops at the first that is missing or out of the 64-bit range.
// Returns how many were read.
int ScanIntegers(const QByteArray& text, int max, std::int64_t* out);
// Exactly the first integer of the text, within the 32-bit range.
bool ScanInt(const QByteArray& text, int& value);
// The first `count` integers, each within the 32-bit range.
bool ScanInts(const QByteArray& text, int count, int* out);
// Up to eight hexadecimal digits (an optional "0x"), as "%08X" reads them.
bool ScanHex32(const QByteArray& text, std::uint32_t& value);
// Up to `max` floating-point numbers separated by white space.
int ScanDoubles(const QByteArray& text, int max, double* out);
// The blank-delimited words of the text (blanks, tabs, CR and LF separate).
QList<QByteArray> Words(const QByteArray& text);

// A whole number with "'" between groups of three digits ("-1'234").
QString GroupedNumber(std::int64_t value);

// The decimal value of a text, `fallback` when it is not a whole number.
int TextValue(const QString& text, int fallback);

}  // namespace service
