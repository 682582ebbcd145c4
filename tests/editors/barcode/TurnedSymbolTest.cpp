// Turned barcodes must still scan: the symbol is read back from the turned
// picture by its module widths, in whichever direction the bars now run.
#include <gtest/gtest.h>

#include "editors/BarcodeRenderer.h"
#include "editors/ImageTurn.h"
#include "EanSets.h"

#include <algorithm>

namespace {

using eansets::kL;
const char* const kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

std::string inverted(std::string s) {
  for (char& c : s) c = c == '1' ? '0' : '1';
  return s;
}
std::string codeR(int d) { return inverted(kL[d]); }
std::string codeG(int d) {
  std::string s = codeR(d);
  std::reverse(s.begin(), s.end());
  return s;
}

// Decodes an EAN-13 from one scan line ('1' = dark pixel) at a module width
// of m pixels; empty when the line holds no valid symbol.
std::string decodeEan13(const std::string& line, int m) {
  const auto first = line.find('1');
  if (first == std::string::npos || first + std::size_t(95 * m) > line.size()) return {};
  std::string mod;
  for (int k = 0; k < 95; ++k) {
    // Every pixel of a module must agree: a repeated or lost pixel shows.
    const std::string cell = line.substr(first + std::size_t(k * m), std::size_t(m));
    if (cell != std::string(std::size_t(m), cell[0])) return {};
    mod += cell[0];
  }
  if (mod.substr(0, 3) != "101" || mod.substr(45, 5) != "01010" || mod.substr(92, 3) != "101") return {};
  std::string digits, parity;
  for (int i = 0; i < 12; ++i) {
    const std::string sym = mod.substr(std::size_t(i < 6 ? 3 + 7 * i : 50 + 7 * (i - 6)), 7);
    int found = -1;
    for (int d = 0; d < 10 && found < 0; ++d) {
      if (i < 6 && sym == kL[d]) { found = d; parity += 'L'; }
      else if (i < 6 && sym == codeG(d)) { found = d; parity += 'G'; }
      else if (i >= 6 && sym == codeR(d)) found = d;
    }
    if (found < 0) return {};
    digits += char('0' + found);
  }
  const auto lead = std::find(std::begin(kParity), std::end(kParity), parity);
  if (lead == std::end(kParity)) return {};
  const std::string full = char('0' + (lead - std::begin(kParity))) + digits;
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (full[std::size_t(i)] - '0') * (i % 2 ? 3 : 1);
  if ((10 - sum % 10) % 10 != full[12] - '0') return {};
  return full;
}

bool dark(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; }

// Reads the bars of a symbol turned by a right angle across their run, a
// third of the bar length in from the bar tops, in both directions.
std::string readSymbol(const QImage& turned, int angle, int barLength, int m) {
  const int in = barLength / 3;
  std::string line;
  if (angle == 90 || angle == -90) {  // the bars now run across the picture
    const int x = angle == 90 ? in : turned.width() - 1 - in;
    for (int y = 0; y < turned.height(); ++y) line += dark(turned, x, y) ? '1' : '0';
  } else {
    const int y = angle == 0 ? in : turned.height() - 1 - in;
    for (int x = 0; x < turned.width(); ++x) line += dark(turned, x, y) ? '1' : '0';
  }
  std::string forward = decodeEan13(line, m);
  if (!forward.empty()) return forward;
  std::reverse(line.begin(), line.end());
  return decodeEan13(line, m);
}

}  // namespace

TEST(TurnedBarcode, EanSymbolsScanTheSameAtEveryRightAngle) {
  const QString type = QStringLiteral("EAN-13");
  for (int module : {1, 2}) {
    for (int angle : {0, 90, 180, 270, -90, -180}) {
      editors::TBarcodeRenderer r;
      r.ApplySettings(type, {QStringLiteral("590123412345"), 60, module, angle});
      r.RenderBarcode(type, 1);
      r.RotateImage(type);
      const QImage& upright = r.Image_Bearbeiten.Picture;
      const QImage& turned = r.Image_Bearbeiten1.Picture;
      const bool across = angle == 90 || angle == 270 || angle == -90;
      ASSERT_EQ(turned.size(), across ? upright.size().transposed() : upright.size()) << angle;
      const int wrappedAngle = angle > 180 ? angle - 360 : angle == -180 ? 180 : angle;
      const std::string got = readSymbol(turned, wrappedAngle, 60, module);
      EXPECT_EQ(got, "5901234123457") << "module " << module << ", angle " << angle;
    }
  }
}

TEST(TurnedBarcode, RightAnglesMoveEveryPixelExactlyOnce) {
  // A picture whose every pixel differs: a turn by a right angle, then back,
  // must give it back unchanged, and four quarter turns too.
  QImage src(7, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) src.setPixel(x, y, qRgb(x * 30, y * 60, 7));
  for (int a : {90, 180, -90, 270}) {
    const QImage back = editors::TurnPicture(editors::TurnPicture(src, a), -a);
    EXPECT_EQ(back, src) << a;
  }
  QImage q = src;
  for (int k = 0; k < 4; ++k) q = editors::TurnPicture(q, 90);
  EXPECT_EQ(q, src);
  // Counter-clockwise: the top-left corner goes to the bottom-left.
  const QImage left = editors::TurnPicture(src, 90);
  EXPECT_EQ(left.pixel(0, 6), src.pixel(0, 0));
  EXPECT_EQ(left.pixel(3, 0), src.pixel(6, 3));
}

TEST(TurnedPicture, SizesOfTheTurn) {
  struct Case {
    int w, h, angle, tw, th;
  };
  const Case cases[] = {{100, 50, 90, 50, 100},  {100, 50, -90, 50, 100}, {100, 50, 180, 100, 50},
                        {107, 107, 0, 107, 107}, {100, 50, 0, 100, 50},
                        {100, 50, 270, 50, 100}, {100, 50, -180, 100, 50}};
  for (const Case& c : cases) {
    QImage src(c.w, c.h, QImage::Format_RGB32);
    src.fill(Qt::black);
    const QImage t = editors::TurnPicture(src, c.angle);
    EXPECT_EQ(t.size(), QSize(c.tw, c.th)) << c.w << "x" << c.h << " at " << c.angle;
  }
  QImage square(100, 50, QImage::Format_RGB32);
  square.fill(Qt::white);
  EXPECT_EQ(editors::TurnPicture(square, 45).size(), QSize(107, 107));
  EXPECT_TRUE(editors::TurnPicture(square, 600).isNull());
}
