// The barcode window's default barcode: a readable EAN-13.
#include <gtest/gtest.h>

#include "editors/BarcodeDefaults.h"
#include "platform/Fonts.h"

// The digits weigh 1 and 3 in turn from the left, and the check digit fills the sum up to a
// multiple of ten: 400638133393 gives 20 + 3 * 23 = 89, hence 1.
TEST(BarcodeDefaults, CheckDigitsOfPublishedCodes) {
  struct Case {
    const char* digits;
    int check;
  };
  // The last four are refused with -1: one digit too few, one too many, a letter, and no digits.
  const Case cases[] = {{"400638133393", 1}, {"590123412345", 7}, {"978020137962", 4}, {"000000000000", 0},
                        {"40063813339", -1}, {"4006381333931", -1}, {"40063813339x", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(editors::Ean13CheckDigit(QString::fromLatin1(c.digits)), c.check) << c.digits;
}

TEST(BarcodeDefaults, ModulesHaveTheGuardsAndRefuseBadDigits) {
  // 4006381333931: first digit 4 gives the left parities L G L L G G.
  const QList<bool> m = editors::Ean13Modules(QStringLiteral("400638133393"));
  // 3 for the left guard, 6 * 7 for the left digits, 5 for the middle guard, 6 * 7 for the right
  // digits and 3 for the right guard. The offsets below follow from this.
  ASSERT_EQ(m.size(), 95);
  auto bits = [&m](int from, int count) {
    QString s;
    for (int i = from; i < from + count; ++i) s += m[i] ? QLatin1Char('1') : QLatin1Char('0');
    return s;
  };
  EXPECT_EQ(bits(0, 3), QStringLiteral("101"));
  EXPECT_EQ(bits(3, 7), QStringLiteral("0001101"));   // 0, odd
  EXPECT_EQ(bits(10, 7), QStringLiteral("0100111"));  // 0, even
  EXPECT_EQ(bits(45, 5), QStringLiteral("01010"));
  EXPECT_EQ(bits(85, 7), QStringLiteral("1100110"));  // check digit 1, right-hand
  EXPECT_EQ(bits(92, 3), QStringLiteral("101"));
  EXPECT_EQ(editors::Ean13Modules(QStringLiteral("4006381333931")), m);
  EXPECT_TRUE(editors::Ean13Modules(QStringLiteral("4006381333932")).size() == 95);  // 13 digits are taken as given
  EXPECT_TRUE(editors::Ean13Modules(QStringLiteral("12345")).isEmpty());
  EXPECT_TRUE(editors::RenderEan13(QStringLiteral("12a456789012"), 80, 2, QFont()).isNull());
}

TEST(BarcodeDefaults, DefaultPictureIsTwoPixelModulesOverEightyRowsInBlackAndWhite) {
  const QImage img = editors::RenderEan13(QStringLiteral("000000000000"), 80, 2,
                                          platform::fonts::MakeFont(QStringLiteral("Arial"), 8));
  ASSERT_EQ(img.width(), 190);
  EXPECT_GT(img.height(), 80);
  const QList<bool> m = editors::Ean13Modules(QStringLiteral("000000000000"));
  // Each module is two pixels wide, so column x belongs to module x / 2. Rows 0 and 79 are the
  // first and last of the bars.
  for (int x = 0; x < 190; ++x)
    for (int y : {0, 79}) EXPECT_EQ((img.pixel(x, y) & 0xFFFFFFu) == 0, m[x / 2]) << x << "," << y;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // The mask drops the alpha byte, so that opaque white compares as 0xFFFFFF.
      const QRgb p = img.pixel(x, y) & 0xFFFFFFu;
      ASSERT_TRUE(p == 0 || p == 0xFFFFFFu);
    }
}
