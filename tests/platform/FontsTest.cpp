// The font layer: well-known names on a machine without them, 96-DPI sizes
// and the character width.
#include <gtest/gtest.h>

#include "platform/Fonts.h"

namespace fonts = platform::fonts;

namespace {

TEST(Fonts, WellKnownNamesAreInstalledThroughSubstitutes) {
  struct Case {
    const char* name;
    // Names are matched with their case: "Arial" counts as installed, "arial" and "ARIAL" do not.
    // The expectations need the Liberation and DejaVu fonts on the machine.
    bool installed;
  } cases[] = {{"Arial", true},       {"Times New Roman", true}, {"Courier New", true}, {"Verdana", true},
               {"Liberation Sans", true}, {"DejaVu Sans", true},  {"arial", false},      {"ARIAL", false},
               {"No Such Font 4711", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(fonts::IsInstalled(c.name), c.installed) << c.name;
  EXPECT_TRUE(fonts::InstalledFamilies().contains("Arial"));
  // The substitute is what gets drawn.
  EXPECT_EQ(fonts::ResolveFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(fonts::ResolveFamily("Courier New"), "Liberation Mono");
  EXPECT_EQ(fonts::ResolveFamily("DejaVu Sans"), "DejaVu Sans");
  EXPECT_EQ(fonts::MakeFont("Arial", 26).family(), "Liberation Sans");
}

TEST(Fonts, PointsBecomePixelsAtNinetySixDpi) {
  // Pixels are points times 96 / 72, rounded to the nearest whole number: 26 gives 34.67 and so
  // 35, while 10 gives 13.33 and so 13.
  const int cases[][2] = {{26, 35}, {8, 11}, {7, 9}, {5, 7}, {10, 13}, {9, 12}, {72, 96}, {1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(fonts::PixelSizeForPoints(c[0]), c[1]) << c[0];
    const QFont f = fonts::MakeFont("Arial", c[0]);
    EXPECT_EQ(f.pixelSize(), c[1]);
    EXPECT_TRUE(f.styleStrategy() & QFont::NoAntialias);
    EXPECT_FALSE(f.kerning());
  }
}

TEST(Fonts, CharacterWidthStretchesTheFont) {
  const int natural = fonts::AverageCharWidth(fonts::MakeFont("Arial", 26));
  // Guards the test's own numbers: with a tiny natural width, half of it would vanish in the
  // tolerance of 1.
  ASSERT_GT(natural, 5);
  // Half and double width cover narrowing and widening. The match is approximate, since QFont
  // takes its stretch as a whole percentage.
  for (int wanted : {natural / 2, natural * 2}) {
    const QFont f = fonts::MakeFont("Arial", 26, 0, wanted);
    EXPECT_NEAR(fonts::AverageCharWidth(f), wanted, 1) << wanted;
  }
  // Asking for the natural width must change nothing compared with asking for none.
  EXPECT_EQ(fonts::MakeFont("Arial", 26, 0, natural).stretch(), fonts::MakeFont("Arial", 26).stretch());
  const QFont bold = fonts::MakeFont("Arial", 26, fonts::StyleBold | fonts::StyleItalic);
  EXPECT_TRUE(bold.bold());
  EXPECT_TRUE(bold.italic());
  EXPECT_FALSE(bold.underline());
}

}  // namespace
