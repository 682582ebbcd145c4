/*
 * Computes check digits as weighted digit sums brought up to the next multiple of ten, and fits
 * texts to a fixed length.
 */
#include "editors/pCheck.h"

namespace barcode {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

namespace {
int value(QChar c) { return IsDigit(c) ? c.unicode() - '0' : 0; }
// The outer mod turns a 10 into 0: sum 89 gives 1, sum 90 gives 0.
QChar digit(int sum) { return QChar('0' + (10 - sum % 10) % 10); }
}  // namespace

QString SetBarcodeLength(int n, const QString& text, QChar fill) {
  QString s = text;
  // Text longer than n gets no fill and loses its tail below; 7 filled to 5 becomes 00007.
  if (s.size() < n) s.prepend(QString(n - s.size(), fill));
  return s.left(n);
}

QChar Mod10RightOdd3WeightCom_Check(const QString& digits) {
  int sum = 0;
  for (int i = 0; i < digits.size(); ++i) sum += value(digits[digits.size() - 1 - i]) * (i % 2 == 0 ? 3 : 1);
  return digit(sum);
}

QChar Mod10Com_Check(const QString& digits) {
  int sum = 0;
  for (QChar c : digits) sum += value(c);
  return digit(sum);
}

QChar Mod10Left49WeightCom_Check(const QString& digits) {
  int sum = 0;
  for (int i = 0; i < digits.size(); ++i) sum += value(digits[i]) * (i % 2 == 0 ? 4 : 9);
  return digit(sum);
}

}  // namespace barcode
