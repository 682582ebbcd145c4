#pragma once
// Builders for the designer tests.
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <ostream>

#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace designer {

// Extent of a text in the font every inserted element starts with.
inline QSize insertExtent(const QString& text) {
  return platform::fonts::TextExtent(platform::fonts::MakeFont(QStringLiteral("Arial"), 26, 0, 15), text);
}

inline int visibleCount(TFrame_Drucktext& f) {
  int n = 0;
  for (int i = 1; i <= TFrame_Drucktext::MaxElements; ++i) n += f.GetElementImage(i)->Visible;
  return n;
}

// A plain text element in slot n at (left, top), nothing selected afterwards.
inline TImage* putText(TFrame_Drucktext& f, int n, const QString& text, int left, int top) {
  f.Deselect();
  f.SelectedImage = f.GetElementImage(n);
  f.SelectedParameter = f.GetElementParameter(n);
  f.SetTextElement(text, 0, -1, 26);
  TImage* im = f.GetElementImage(n);
  im->Left = left;
  im->Top = top;
  f.Deselect();
  return im;
}

// A black box of w x h as a bitmap element in slot n; nothing selected afterwards.
inline TImage* putBox(TFrame_Drucktext& f, int n, int left, int top, int w, int h) {
  f.Deselect();
  f.SelectedImage = f.GetElementImage(n);
  f.SelectedParameter = f.GetElementParameter(n);
  QImage box(w, h, QImage::Format_RGB32);
  box.fill(Qt::black);
  f.SetBitmapElement(box, 0);
  TImage* im = f.GetElementImage(n);
  im->Left = left;
  im->Top = top;
  f.Deselect();
  return im;
}

inline void select(TFrame_Drucktext& f, int n) {
  f.Deselect();
  f.SelectedImage = f.GetElementImage(n);
  f.SelectedParameter = f.GetElementParameter(n);
}

}  // namespace designer
