#include "editors/ImageTurn.h"

#include <algorithm>
#include <cmath>

namespace editors {

namespace {

// The angle in -180..180, or a value outside for an angle beyond one turn.
int wrapped(int a) {
  if (a > 180) return a - 360;
  if (a < -180) return a + 360;
  return a;
}

struct Geometry {
  bool ok = false;
  double c = 1, s = 0;
  int x0 = 0, y0 = 0, w = 0, h = 0;
};

// The quadrant table of the inverse mapping. The radians come from the
// constant 6.2832 (not 2 pi); stored pictures were turned with it.
Geometry geometry(int a, double W, double H) {
  Geometry g;
  const double r = a * 6.2832 / 360.0;
  g.c = std::cos(r);
  g.s = std::sin(r);
  const double c = g.c, s = g.s;
  auto up = [](double v) { return static_cast<int>(std::ceil(v)); };
  auto tr = [](double v) { return static_cast<int>(std::trunc(v)); };
  if (a >= 91 && a <= 180) {
    g.x0 = up(W * c - H * s); g.y0 = tr(H * c); g.w = up(H * s - W * c); g.h = up(W * s - H * c);
  } else if (a >= 0 && a <= 90) {
    g.x0 = up(-H * s); g.y0 = 0; g.w = up(W * c + H * s); g.h = up(H * c + W * s);
  } else if (a >= -90 && a <= -1) {
    g.x0 = 0; g.y0 = up(W * s); g.w = up(W * c - H * s); g.h = up(H * c - W * s);
  } else if (a >= -180 && a <= -91) {
    g.x0 = up(W * c); g.y0 = up(W * s + H * c); g.w = up(-W * c - H * s); g.h = up(-H * c - W * s);
  } else {
    return g;
  }
  g.ok = true;
  return g;
}

// Right angles: every source pixel lands on exactly one target pixel.
QImage turnRightAngle(const QImage& src, int a) {
  const int w = src.width(), h = src.height();
  const bool across = a == 90 || a == -90;
  QImage out(across ? h : w, across ? w : h, QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < out.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      int sx = x, sy = y;
      if (a == 90) {  // the top row becomes the left column, read upwards
        sx = w - 1 - y;
        sy = x;
      } else if (a == -90) {
        sx = y;
        sy = h - 1 - x;
      } else if (a == 180 || a == -180) {
        sx = w - 1 - x;
        sy = h - 1 - y;
      }
      row[x] = src.pixel(sx, sy) | 0xFF000000u;
    }
  }
  return out;
}

}  // namespace

QImage TurnPicture(const QImage& source, int degrees) {
  const int a = wrapped(degrees);
  const QImage src = source.convertToFormat(QImage::Format_RGB32);
  if (a == 0) return src.copy();
  if (a == 90 || a == -90 || a == 180 || a == -180) return turnRightAngle(src, a);
  const Geometry g = geometry(a, source.width(), source.height());
  if (!g.ok) return QImage();
  if (g.w <= 0 || g.h <= 0) return QImage(std::max(g.w, 0), std::max(g.h, 0), QImage::Format_RGB32);
  QImage out(g.w, g.h, QImage::Format_RGB32);
  if (out.isNull()) return out;
  const int ws = src.width(), hs = src.height();
  const double c = g.c, s = g.s;
  // Rows count from the bottom, as the pixel arrays of the picture do.
  for (int i = 0; i < g.h; ++i) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(g.h - 1 - i));
    for (int j = 0; j < g.w; ++j) {
      const double X = j + g.x0, Y = i + g.y0;
      const int u = static_cast<int>(std::trunc(X * c + Y * s));
      const int v = static_cast<int>(std::trunc(Y * c - X * s));
      if (u < 0 || u >= ws || v < 0 || v >= hs) row[j] = qRgb(255, 255, 255);
      else row[j] = src.pixel(u, hs - 1 - v) | 0xFF000000u;
    }
  }
  return out;
}

}  // namespace editors
