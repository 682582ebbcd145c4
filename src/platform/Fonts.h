#pragma once
// Fonts for printed texts. A print text must come out with the same pixels on
// every machine and thread, so fonts are built at fixed 96-DPI pixel sizes,
// without anti-aliasing, kerning or glyph fallback, and never from the
// screen's DPI. The well-known Windows family names that print texts carry
// ("Arial", ...) resolve to installed metric-compatible substitutes and are
// reported as installed when such a substitute exists.
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

namespace platform::fonts {

// Style bits as print texts store them.
enum StyleBits { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };

// Installed families plus every well-known name whose substitute is installed.
// Sorted, case-sensitive, cached; RefreshInstalledFamilies() reads it again.
QStringList InstalledFamilies();
void RefreshInstalledFamilies();
// Exact, case-sensitive lookup in InstalledFamilies().
bool IsInstalled(const QString& name);

// The installed family used for name: the substitute of a well-known name
// when that name itself is not installed, else the name unchanged.
QString ResolveFamily(const QString& name);

// Pixel height of the em for a size in points at 96 DPI, rounded like the
// original platform's MulDiv(size, 96, 72).
int PixelSizeForPoints(int points);

// A non-antialiased font for name at the given point size and style bits.
// charWidth > 0 stretches the glyphs so that the average character width
// becomes charWidth pixels; 0 keeps the font's natural width.
QFont MakeFont(const QString& name, int points, int styleBits = 0, int charWidth = 0);

// Width (sum of advances) and height (ascent + descent) of text in font.
QSize TextExtent(const QFont& font, const QString& text);
int TextWidth(const QFont& font, const QString& text);
int Ascent(const QFont& font);
// Average character width of the font's metrics, in pixels.
int AverageCharWidth(const QFont& font);

}  // namespace platform::fonts
