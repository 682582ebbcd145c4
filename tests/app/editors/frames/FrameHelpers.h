#pragma once
// Print texts with elements placed straight into their slots, for the
// element property frames to show and change.
#include "model/DrucktextUnit.h"

#include <QImage>
#include <QString>

namespace frametest {

// Puts an element of the given tag into slot n (1-based) and selects it.
inline TImage& place(TFrame_Drucktext& t, int n, int tag, const QString& parameter) {
  TImage& im = t.Image_Objekt[n - 1];
  im.Visible = true;
  im.Tag = tag;
  t.ElementParameters[n - 1] = parameter;
  t.SelectedImage = &im;
  t.SelectedParameter = &t.ElementParameters[n - 1];
  return im;
}

inline void select(TFrame_Drucktext& t, int n) {
  t.SelectedImage = &t.Image_Objekt[n - 1];
  t.SelectedParameter = &t.ElementParameters[n - 1];
}

// A rendered text element (form field number n when number > 0).
inline TImage& placeText(TFrame_Drucktext& t, int n, const QString& text, int number = 0, int size = 12) {
  TImage& im = place(t, n, number > 0 ? number * 100 + TFrame_Drucktext::KindNumberedText : 10, text);
  im.Font.Size = size;
  im.Font.Width = 0;
  t.SetTextElement(text, 0, -1, size);
  if (number > 0) im.Tag = number * 100 + TFrame_Drucktext::KindNumberedText;
  return im;
}

// A picture: black with a white left half, so turns and scales show.
inline QImage halfWhite(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::black);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(255, 255, 255));
  return img;
}

}  // namespace frametest
