/*
 * Turns the bytes of a printer reply into numbers and words, and numbers and texts into one
 * another for display and input. ScanIntegers and ScanInts share readInteger, which moves a common
 * position through the reply, so each call continues where the last one stopped. The hexadecimal,
 * floating-point and word readers walk the text on their own. No state is kept between calls.
 */
#include "service/ReplyScan.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <string>

namespace service {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads one integer at pos; advances pos behind it.
bool readInteger(const QByteArray& t, qsizetype& pos, std::int64_t& v) {
  while (pos < t.size() && isSpace(t[pos])) ++pos;
  // Scans ahead on a copy, so a failed read leaves v untouched and pos at the first character that
  // is not white space.
  qsizetype p = pos;
  bool negative = false;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) negative = t[p++] == '-';
  const qsizetype digits = p;
  unsigned long long magnitude = 0;
  constexpr unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()) + 1;
  while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
    magnitude = magnitude * 10 + static_cast<unsigned>(t[p] - '0');
    if (magnitude > limit) return false;
    ++p;
  }
  if (p == digits) return false;
  // A magnitude of 2^63 exists only as a negative number: -9223372036854775808 passes, the same
  // digits without the minus are refused.
  if (!negative && magnitude == limit) return false;
  v = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  pos = p;
  return true;
}

}  // namespace

// No white space is needed before a sign: "12-7 x" with max 4 gives 12 and -7 and returns 2.
int ScanIntegers(const QByteArray& text, int max, std::int64_t* out) {
  qsizetype pos = 0;
  int n = 0;
  while (n < max && readInteger(text, pos, out[n])) ++n;
  return n;
}

// Entries read before a failure stay written: "5 x" with count 2 sets out[0] to 5 and returns
// false.
bool ScanInts(const QByteArray& text, int count, int* out) {
  qsizetype pos = 0;
  for (int i = 0; i < count; ++i) {
    std::int64_t v = 0;
    if (!readInteger(text, pos, v)) return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out[i] = static_cast<int>(v);
  }
  return true;
}

bool ScanInt(const QByteArray& text, int& value) { return ScanInts(text, 1, &value); }

bool ScanHex32(const QByteArray& text, std::uint32_t& value) {
  qsizetype p = 0;
  while (p < text.size() && isSpace(text[p])) ++p;
  // The prefix is skipped only when a hexadecimal digit follows it; otherwise "0x" reads as the
  // single digit 0.
  if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') && p + 2 < text.size() &&
      std::isxdigit(static_cast<unsigned char>(text[p + 2])))
    p += 2;
  std::uint32_t v = 0;
  int digits = 0;
  // Eight digits fill the 32 bits exactly; a ninth is left unread, so "123456789" gives
  // 0x12345678.
  while (p < text.size() && digits < 8 && std::isxdigit(static_cast<unsigned char>(text[p]))) {
    const char c = text[p++];
    v = v * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                       : (std::toupper(c) - 'A' + 10));
    ++digits;
  }
  if (digits == 0) return false;
  value = v;
  return true;
}

int ScanDoubles(const QByteArray& text, int max, double* out) {
  // Independent of the process locale: the printer always writes ".".
  const char* p = text.constData();
  const char* const end = p + text.size();
  int n = 0;
  while (n < max) {
    while (p < end && isSpace(*p)) ++p;
    // std::from_chars takes a minus but no leading plus.
    if (p < end && *p == '+') ++p;
    double v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) break;
    out[n++] = v;
    p = r.ptr;
  }
  return n;
}

QList<QByteArray> Words(const QByteArray& text) {
  QList<QByteArray> words;
  qsizetype p = 0;
  while (p < text.size()) {
    while (p < text.size() && isSpace(text[p])) ++p;
    const qsizetype start = p;
    while (p < text.size() && !isSpace(text[p])) ++p;
    // Trailing white space ends the scan with an empty stretch, which is not a word.
    if (p > start) words << text.mid(start, p - start);
  }
  return words;
}

QString GroupedNumber(std::int64_t value) {
  const bool negative = value < 0;
  // The magnitude of the smallest value does not fit a signed word.
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  const QString digits = QString::number(magnitude);
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: 1234567 gets a mark before index 1 (six left) and index 4
    // (three left), giving 1'234'567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char('\'');
    out += digits[i];
  }
  return negative ? QLatin1Char('-') + out : out;
}

int TextValue(const QString& text, int fallback) {
  bool ok = false;
  const int v = text.toInt(&ok);
  return ok ? v : fallback;
}

}  // namespace service
