#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace platform::fonts {
namespace {

// Well-known names and the substitutes Debian installs for them, in order of
// preference (fonts-liberation is metric-compatible with the first three).
struct Alias {
  const char* name;
  const char* substitutes[3];
};
const Alias kAliases[] = {
    {"Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"Arial Narrow", {"Liberation Sans Narrow", nullptr, nullptr}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "Cousine", "DejaVu Sans Mono"}},
    {"Verdana", {"DejaVu Sans", nullptr, nullptr}},
};

struct Cache {
  std::mutex mutex;
  bool filled = false;
  QStringList families;
  QHash<QString, QString> resolved;  // well-known name -> installed substitute
};

Cache& cache() {
  static Cache c;
  return c;
}

// Counts the lookups of the installed fonts; measurements kept from before
// one are stale.
std::atomic<int> fontGeneration{0};

void fill(Cache& c) {
  if (c.filled) return;
  QStringList real = QFontDatabase::families();
  c.resolved.clear();
  QStringList all = real;
  for (const Alias& a : kAliases) {
    const QString name = QString::fromLatin1(a.name);
    if (real.contains(name)) continue;
    for (const char* s : a.substitutes) {
      if (s && real.contains(QString::fromLatin1(s))) {
        c.resolved.insert(name, QString::fromLatin1(s));
        all.append(name);
        break;
      }
    }
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  c.families = all;
  c.filled = true;
}

}  // namespace

QStringList InstalledFamilies() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  fill(c);
  return c.families;
}

void RefreshInstalledFamilies() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.filled = false;
  fill(c);
  fontGeneration.fetch_add(1);
}

bool IsInstalled(const QString& name) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  fill(c);
  return std::binary_search(c.families.cbegin(), c.families.cend(), name);
}

QString ResolveFamily(const QString& name) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  fill(c);
  return c.resolved.value(name, name);
}

int PixelSizeForPoints(int points) {
  // MulDiv rounds half away from zero.
  const long long p = static_cast<long long>(points) * 96;
  const long long r = p >= 0 ? (p + 36) / 72 : (p - 36) / 72;
  return static_cast<int>(std::abs(r));
}

static QFont baseFont(const QString& name, int points, int styleBits) {
  QFont f(ResolveFamily(name));
  f.setPixelSize(std::max(1, PixelSizeForPoints(points)));
  f.setBold(styleBits & StyleBold);
  f.setItalic(styleBits & StyleItalic);
  f.setUnderline(styleBits & StyleUnderline);
  f.setStrikeOut(styleBits & StyleStrikeOut);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging | QFont::NoSubpixelAntialias));
  return f;
}

QFont MakeFont(const QString& name, int points, int styleBits, int charWidth) {
  QFont f = baseFont(name, points, styleBits);
  if (charWidth > 0) {
    const int natural = AverageCharWidth(f);
    if (natural > 0 && natural != charWidth) {
      const int stretch = static_cast<int>(std::lround(100.0 * charWidth / natural));
      f.setStretch(std::clamp(stretch, 1, 4000));
    }
  }
  return f;
}

QSize TextExtent(const QFont& font, const QString& text) {
  const QFontMetrics fm(font);
  return QSize(fm.horizontalAdvance(text), fm.ascent() + fm.descent());
}

namespace {

// Date elements measure every character of their character set at each
// render, and shaping one character costs as much as shaping a word: the
// widths of short texts are kept per thread (the download threads measure
// too), until the installed fonts are looked up again.

struct WidthCache {
  int generation = -1;
  int entries = 0;
  QHash<QFont, QHash<QString, int>> widths;  // the average width under a null text
};

int cachedWidth(const QFont& font, const QString& text, bool average) {
  thread_local WidthCache c;
  const int generation = fontGeneration.load(std::memory_order_relaxed);
  if (c.generation != generation || c.entries > 8192) {
    c.widths.clear();
    c.entries = 0;
    c.generation = generation;
  }
  QHash<QString, int>& forFont = c.widths[font];
  const QString key = average ? QString() : text.isNull() ? QStringLiteral("") : text;
  const auto it = forFont.constFind(key);
  if (it != forFont.cend()) return it.value();
  const QFontMetrics fm(font);
  const int w = average ? fm.averageCharWidth() : fm.horizontalAdvance(text);
  forFont.insert(key, w);
  ++c.entries;
  return w;
}

}  // namespace

int TextWidth(const QFont& font, const QString& text) {
  if (text.size() <= 16) return cachedWidth(font, text, false);
  return QFontMetrics(font).horizontalAdvance(text);
}

int Ascent(const QFont& font) { return QFontMetrics(font).ascent(); }

int AverageCharWidth(const QFont& font) { return cachedWidth(font, QString(), true); }

}  // namespace platform::fonts
