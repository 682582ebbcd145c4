#pragma once
// Small builders for print texts used by the print-text tests.
#include <QImage>
#include <QString>

#include <ostream>

#include "model/DrucktextUnit.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace textfixtures {

// Selects slot n directly, as the designer does when the user clicks it.
inline void selectSlot(TFrame_Drucktext& f, int n) {
  f.Deselect();
  f.SelectedImage = f.GetElementImage(n);
  f.SelectedParameter = f.GetElementParameter(n);
}

// A text element in slot n at (left, top); leaves nothing selected.
inline TImage* putText(TFrame_Drucktext& f, int n, const QString& text, int left, int top, int size = 26,
                       int escapement = 0, const QString& fontName = QStringLiteral("Arial")) {
  selectSlot(f, n);
  TImage* im = f.GetElementImage(n);
  im->Left = left;
  im->Top = top;
  im->Font.Name = fontName;
  f.SetTextElement(text, escapement, -1, size);
  f.Deselect();
  return im;
}

// A bitmap element in slot n; leaves nothing selected.
inline TImage* putBitmap(TFrame_Drucktext& f, int n, const QImage& picture, int left, int top) {
  selectSlot(f, n);
  TImage* im = f.GetElementImage(n);
  im->Left = left;
  im->Top = top;
  f.SetBitmapElement(picture, 0);
  f.Deselect();
  return im;
}

inline int countNonWhite(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
  return n;
}

}  // namespace textfixtures
