#pragma once
// Check digits of the barcode symbols and filling a text up to its length.
#include <QString>

namespace barcode {

// n - length fill characters in front, then the first n characters.
QString SetBarcodeLength(int n, const QString& text, QChar fill);

// The GS1 check digit: weights 3, 1, 3, ... from the rightmost digit,
// (10 - sum mod 10) mod 10. Digits only; other characters count 0.
QChar Mod10RightOdd3WeightCom_Check(const QString& digits);
// (10 - sum of the digits mod 10) mod 10.
QChar Mod10Com_Check(const QString& digits);
// As Mod10Com_Check with the weights 4, 9, 4, 9, ... from the leftmost digit.
QChar Mod10Left49WeightCom_Check(const QString& digits);

bool IsDigit(QChar c);

}  // namespace barcode
