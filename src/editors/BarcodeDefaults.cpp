#include "editors/BarcodeDefaults.h"

#include <QPainter>

#include <algorithm>

#include "platform/Fonts.h"

namespace editors {

namespace {

// Left-hand odd (L) patterns; the even (G) ones are the reversed right-hand
// (R) patterns, and R is L inverted.
const char* const kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                            "0110001", "0101111", "0111011", "0110111", "0001011"};
// Parity of the six left digits by the first digit: 'L' odd, 'G' even.
const char* const kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

bool allDigits(const QString& s) {
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

void append(QList<bool>& out, const QString& bits) {
  for (QChar b : bits) out.append(b == QLatin1Char('1'));
}

QString inverted(const char* pattern) {
  QString s = QString::fromLatin1(pattern);
  for (QChar& c : s) c = c == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
  return s;
}

}  // namespace

int Ean13CheckDigit(const QString& digits12) {
  if (digits12.size() != 12 || !allDigits(digits12)) return -1;
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (digits12[i].unicode() - '0') * (i % 2 ? 3 : 1);
  return (10 - sum % 10) % 10;
}

QList<bool> Ean13Modules(const QString& digits) {
  QString d = digits;
  if (d.size() == 12) {
    const int check = Ean13CheckDigit(d);
    if (check < 0) return {};
    d += QChar('0' + check);
  }
  if (d.size() != 13 || !allDigits(d)) return {};
  auto at = [&d](int i) { return d[i].unicode() - '0'; };
  QList<bool> out;
  append(out, QStringLiteral("101"));
  const char* parity = kParity[at(0)];
  for (int i = 1; i <= 6; ++i) {
    QString g = inverted(kL[at(i)]);
    std::reverse(g.begin(), g.end());
    append(out, parity[i - 1] == 'L' ? QString::fromLatin1(kL[at(i)]) : g);
  }
  append(out, QStringLiteral("01010"));
  for (int i = 7; i <= 12; ++i) append(out, inverted(kL[at(i)]));
  append(out, QStringLiteral("101"));
  return out;
}

QImage RenderEan13(const QString& digits, int barHeight, int moduleWidth, const QFont& textFont) {
  const QList<bool> modules = Ean13Modules(digits);
  if (modules.isEmpty() || barHeight <= 0 || moduleWidth <= 0) return {};
  QString text = digits;
  if (text.size() == 12) text += QChar('0' + Ean13CheckDigit(text));
  const QSize ext = platform::fonts::TextExtent(textFont, text);
  const int width = static_cast<int>(modules.size()) * moduleWidth;
  QImage img(width, barHeight + ext.height(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  for (int m = 0; m < modules.size(); ++m)
    if (modules[m]) painter.fillRect(m * moduleWidth, 0, moduleWidth, barHeight, Qt::black);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(textFont);
  painter.setPen(Qt::black);
  painter.drawText(QPointF((width - ext.width()) / 2, barHeight + platform::fonts::Ascent(textFont)), text);
  painter.end();
  drucktext::SettleTwoColours(img, qRgb(255, 255, 255), qRgb(0, 0, 0));
  return img;
}

void InitBarcodeDefaults(TFrame_Drucktext& frame) {
  const QString digits = QStringLiteral("000000000000");
  const QImage picture = RenderEan13(digits, 80, 2, platform::fonts::MakeFont(QStringLiteral("Arial"), 8));
  frame.SetBarcodeElement(picture, 0, QStringLiteral("EAN-13"), QStringLiteral("0"), QStringLiteral("80"),
                          QStringLiteral("2"), QStringLiteral("2.0"), QStringLiteral("1"), digits,
                          QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("0"),
                          QStringLiteral("0"));
}

TDesignerEditorLink& DefaultEditorLink() {
  static TDesignerEditorLink link = [] {
    TDesignerEditorLink l;
    l.InitBarcodeDefaults = InitBarcodeDefaults;
    return l;
  }();
  return link;
}

}  // namespace editors
