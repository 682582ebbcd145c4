/*
 * Converts between small pictures and text, so that a paint test can write its input and expected
 * result as rows and compare them as strings. Both Rows overloads join with newlines, which makes
 * a picture and a row list comparable.
 */
#pragma once
// Pictures as rows of text for the paint tests: '#' black, '.' white, other
// colours 'o'.
#include <QImage>
#include <QString>
#include <QStringList>

namespace painttest {

inline QImage FromRows(const QStringList& rows) {
  // The first row sets the width, so no later row may be longer.
  QImage img(rows.isEmpty() ? 0 : int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < rows.size(); ++y)
    for (int x = 0; x < rows[y].size(); ++x) img.setPixel(x, y, rows[y][x] == QLatin1Char('#') ? 0xFF000000u : 0xFFFFFFFFu);
  return img;
}

inline QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(0xFFFFFFFFu);
  return img;
}

inline QString Rows(const QImage& img) {
  QString s;
  for (int y = 0; y < img.height(); ++y) {
    if (y) s += QLatin1Char('\n');
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y) & 0x00FFFFFFu;
      s += c == 0 ? QLatin1Char('#') : c == 0x00FFFFFFu ? QLatin1Char('.') : QLatin1Char('o');
    }
  }
  return s;
}

inline QString Rows(const QStringList& rows) { return rows.join(QLatin1Char('\n')); }

}  // namespace painttest
