// EAN symbols drawn by the barcode component: check digits, number sets,
// guard bars, module widths, quiet zones and refused input.
#include "EanSets.h"
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <memory>

#include "editors/pCheck.h"
#include "editors/pUPC.h"
#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"

using namespace barcode;

namespace {

// Modules of an element pattern with ratio 2: '1' bar, '0' space.
QString modules(const QString& pattern) {
  QString m;
  for (QChar c : pattern) {
    const char ch = c.toLatin1();
    // '0' to '3' are spaces and '5' to '8' bars, each one to four modules wide. "505" becomes
    // "101", and "7" becomes "111". Letters are not expected in EAN patterns and fail the test.
    if (ch >= '0' && ch <= '3') m += QString(ch - '0' + 1, QLatin1Char('0'));
    else if (ch >= '5' && ch <= '8') m += QString(ch - '5' + 1, QLatin1Char('1'));
    else ADD_FAILURE() << "unexpected pattern character " << ch;
  }
  return m;
}

// The number sets as the standard prints them (L = A, G = B, R = C).
using eansets::kL;
QString setA(int d) { return QString::fromLatin1(kL[d]); }
// Set C swaps bars and spaces of set A: 0 is 0001101 in A and 1110010 in C.
QString setC(int d) {
  QString s = setA(d);
  for (QChar& c : s) c = c == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
  return s;
}
// Set B is set C read backwards: 0 becomes 0100111.
QString setB(int d) {
  QString s = setC(d);
  std::reverse(s.begin(), s.end());
  return s;
}
QString bySet(QChar set, int d) { return set == QLatin1Char('A') ? setA(d) : set == QLatin1Char('B') ? setB(d) : setC(d); }

// Reference modules of an EAN-13 or EAN-8 from its full text and the parity
// of its left half.
QString referenceMain(const QString& full, const QString& leftParity) {
  // The first digit of an EAN-13 has no bars of its own; it shows only in the choice of sets for
  // the left half. So the drawn digits start at index 1, which gives 3 + 42 + 5 + 42 + 3 = 95
  // modules.
  const int half = full.size() == 13 ? 6 : 4;
  const int first = full.size() == 13 ? 1 : 0;
  QString m = QStringLiteral("101");
  for (int i = 0; i < half; ++i) m += bySet(leftParity[i], full[first + i].unicode() - '0');
  m += QStringLiteral("01010");
  for (int i = 0; i < half; ++i) m += setC(full[first + half + i].unicode() - '0');
  return m + QStringLiteral("101");
}

// The mask drops the alpha byte. Only pure black counts, so a grey pixel is reported as not black.
bool isBlack(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0; }

// A component drawing on its own picture of w x h.
template <typename T>
struct Drawn {
  // The picture is declared before the component, so it is destroyed after it and the pointer
  // given to SetImage stays valid for the component's whole life.
  TImage image;
  std::unique_ptr<T> code = std::make_unique<T>();
  explicit Drawn(int w = 400, int h = 100) {
    image.Width = w;
    image.Height = h;
    image.SetPictureSize(w, h);
    code->SetImage(&image);
  }
};

}  // namespace

TEST(EanCheckDigit, PublishedCodes) {
  struct Case {
    const char* digits;
    char check;
  };
  // The weights 3, 1, 3 and so on run from the right, so one function serves inputs of 7, 11 and
  // 12 digits. For 123456789012 the sum is 92, and 8 is missing to the next ten.
  const Case cases[] = {{"400638133393", '1'}, {"590123412345", '7'}, {"978020137962", '4'},
                        {"123456789012", '8'}, {"000000000000", '0'}, {"9638507", '4'},
                        {"5512345", '7'},      {"1234567", '0'},      {"00000000005", '5'}};
  for (const Case& c : cases)
    EXPECT_EQ(Mod10RightOdd3WeightCom_Check(QString::fromLatin1(c.digits)), QLatin1Char(c.check)) << c.digits;
}

TEST(EanSymbols, FullTextAndModulesAgainstTheStandardTables) {
  struct Case {
    std::function<TBarcode_UPC*()> make;
    const char* input;
    bool autoCheck;
    const char* full;
    const char* leftParity;
  };
  const Case cases[] = {
      {[] { return new TBarcode_EAN13; }, "123456789012", true, "1234567890128", "AABABB"},
      {[] { return new TBarcode_EAN13; }, "400638133393", true, "4006381333931", "ABAABB"},
      {[] { return new TBarcode_EAN13; }, "", true, "0000000000000", "AAAAAA"},
      {[] { return new TBarcode_EAN13; }, "5", true, "0000000000055", "AAAAAA"},
      // A supplied check digit is taken as it is, right or wrong.
      {[] { return new TBarcode_EAN13; }, "4006381333932", false, "4006381333932", "ABAABB"},
      {[] { return new TBarcode_EAN13; }, "12", false, "0000000000012", "AAAAAA"},
      {[] { return new TBarcode_EAN8; }, "1234567", true, "12345670", "AAAA"},
      {[] { return new TBarcode_EAN8; }, "9638507", true, "96385074", "AAAA"},
      {[] { return new TBarcode_EAN8; }, "96385079", false, "96385079", "AAAA"},
  };
  for (const Case& c : cases) {
    // The factories return bare pointers; each is owned here and freed at the end of its round.
    std::unique_ptr<TBarcode_UPC> code(c.make());
    // The check digit mode must be set before the text, because it decides which length is
    // accepted: thirteen digits are refused while the component adds the check digit itself.
    code->SetAutoCheckDigit(c.autoCheck);
    code->SetBarcode(QString::fromLatin1(c.input));
    // The stored text stays as it was entered. Zeros and check digit appear only in the encoded
    // text.
    EXPECT_EQ(code->Barcode(), QString::fromLatin1(c.input));
    QString pattern;
    // Short input is filled with zeros on the left before the check digit is found: "5" becomes
    // 000000000005, and 5 * 3 = 15 gives check digit 5.
    const QString full = code->MakeData(code->Barcode(), c.autoCheck, pattern);
    EXPECT_EQ(full, QString::fromLatin1(c.full)) << c.input;
    EXPECT_EQ(code->GetFullEncoded(), full);
    EXPECT_EQ(modules(pattern), referenceMain(full, QString::fromLatin1(c.leftParity))) << c.input;
  }
}

TEST(EanSymbols, AddOnsFillUpAndTakeTheirParities) {
  TBarcode_EAN2 ean2;
  ean2.SetBarcode(QStringLiteral("7"));
  QString pattern;
  EXPECT_EQ(ean2.MakeData(ean2.Barcode(), true, pattern), QStringLiteral("07"));
  // 7 mod 4 = 3: both digits in set B.
  EXPECT_EQ(modules(pattern), QStringLiteral("1011") + setB(0) + QStringLiteral("01") + setB(7));
  // MakeData encodes the text it is handed, not the stored "7", so one component can serve several
  // inputs.
  EXPECT_EQ(ean2.MakeData(QStringLiteral("34"), true, pattern), QStringLiteral("34"));
  EXPECT_EQ(modules(pattern), QStringLiteral("1011") + setB(3) + QStringLiteral("01") + setA(4));  // 34 mod 4 = 2

  TBarcode_EAN5 ean5;
  ean5.SetBarcode(QStringLiteral("52495"));
  EXPECT_EQ(ean5.MakeData(ean5.Barcode(), true, pattern), QStringLiteral("52495"));
  // Check value 1: parities B A B A A.
  const QString parity = QStringLiteral("BABAA");
  QString expected = QStringLiteral("1011");
  for (int i = 0; i < 5; ++i) {
    if (i) expected += QStringLiteral("01");
    expected += bySet(parity[i], QStringLiteral("52495")[i].unicode() - '0');
  }
  EXPECT_EQ(modules(pattern), expected);
  EXPECT_EQ(ean5.MakeData(QStringLiteral("12"), true, pattern), QStringLiteral("00012"));
}

TEST(EanSymbols, RefusedInputKeepsTextAndPicture) {
  Drawn<TBarcode_EAN13> d;
  TBarcode_EAN13& c = *d.code;
  int lengthEvents = 0, charEvents = 0, changes = 0, badIndex = 0;
  QChar badChar;
  c.OnInvalidLength = [&](TBarcode*, const QString&) { ++lengthEvents; };
  c.OnInvalidChar = [&](TBarcode*, int index, QChar ch) {
    ++charEvents;
    badIndex = index;
    badChar = ch;
  };
  c.OnChange = [&](TBarcode*) { ++changes; };
  c.SetBarcodeWidth(-1);
  c.SetBarcodeHeight(60);
  c.SetBarcode(QStringLiteral("400638133393"));
  EXPECT_EQ(changes, 1);
  // This copy shares its pixels with the picture only until one of them is painted on, so it keeps
  // the old state for the comparison below.
  const QImage before = d.image.Picture;
  c.SetBarcode(QStringLiteral("4006381333931"));  // thirteen with the auto check digit on
  c.SetBarcode(QStringLiteral("40063813339x"));
  c.SetBarcode(QStringLiteral("12345678901234"));
  // The thirteen and the fourteen digits fail on length. The text with the x has the right twelve
  // characters, so it gets as far as the character check.
  EXPECT_EQ(lengthEvents, 2);
  EXPECT_EQ(charEvents, 1);
  // The reported index counts from 1: the x is the twelfth character.
  EXPECT_EQ(badIndex, 12);
  EXPECT_EQ(badChar, QLatin1Char('x'));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(c.Barcode(), QStringLiteral("400638133393"));
  EXPECT_EQ(d.image.Picture, before);

  TBarcode_EAN8 e8;
  e8.SetBarcode(QStringLiteral("12345678"));
  // Eight digits are one too many while the check digit is added automatically; the same text is
  // accepted once that is off.
  EXPECT_EQ(e8.Barcode(), QString());
  e8.SetAutoCheckDigit(false);
  e8.SetBarcode(QStringLiteral("12345678"));
  EXPECT_EQ(e8.Barcode(), QStringLiteral("12345678"));
  TBarcode_EAN2 e2;
  e2.SetBarcode(QStringLiteral("123"));
  // "-1" has a permitted length, so it is the minus sign that gets it refused.
  e2.SetBarcode(QStringLiteral("-1"));
  EXPECT_EQ(e2.Barcode(), QString());
}

TEST(EanDrawing, BarsInModulesOfPureBlackAndWhiteWithLongerGuards) {
  for (int module : {1, 2, 3}) {
    Drawn<TBarcode_EAN8> d(300, 70);
    TBarcode_EAN8& c = *d.code;
    c.SetBarcodeWidth(-1);
    c.SetBarcodeHeight(70);
    c.SetModule(module);
    c.SetDisplayText(dtFullEncoded);
    c.SetTextAlignment(taCustom);
    c.SetTextPosition(tpBottomIn);
    c.SetBarcode(QStringLiteral("1234567"));
    const int W = c.DefaultDisplayWidth();
    ASSERT_EQ(W, 67 * module);  // no marks: no quiet zones
    const QImage& img = d.image.Picture;
    const QString ref = referenceMain(QStringLiteral("12345670"), QStringLiteral("AAAA"));
    // All bars start at the top row, so row 0 shows the whole pattern without text or shortened
    // bars getting in the way.
    for (int x = 0; x < W; ++x) EXPECT_EQ(isBlack(img, x, 0), ref[x / module] == QLatin1Char('1')) << x;
    for (int x = W; x < img.width(); ++x) EXPECT_FALSE(isBlack(img, x, 0)) << x;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y) & 0xFFFFFF;
        // Not one grey or coloured pixel may occur, in the text either: smoothed edges would blur
        // the module widths.
        ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
      }
    // Guard bars end th/2 + 1 above the bottom, digit bars th + 1 above it.
    const int th = platform::fonts::TextExtent(c.TextFont().ToQFont(), QStringLiteral("12345670")).height();
    const int H = 70;
    // With a text height of 12, for example, the last black row of a guard bar is 70 - 1 - 6 - 1 =
    // 62, and row 63 is already white.
    EXPECT_TRUE(isBlack(img, 0, H - 1 - th / 2 - 1));
    EXPECT_FALSE(isBlack(img, 0, H - 1 - th / 2));
    // The centre guard 01010 starts at module 3 + 4 * 7 = 31 with a space, so its first bar is
    // module 32.
    EXPECT_TRUE(isBlack(img, 32 * module, H - 1 - th / 2 - 1));  // centre guard bar
    // First digit bar of "1" in set A (0011001): module 5 is black.
    EXPECT_TRUE(isBlack(img, (3 + 2) * module, H - 1 - th - 1));
    EXPECT_FALSE(isBlack(img, (3 + 2) * module, H - 1 - th + 1));
    // The digits are written under the groups.
    int textPixels = 0;
    // Only the columns between the start guard and the first centre bar are counted. The longer
    // guard bars would otherwise pass for text.
    for (int y = H - th; y < H; ++y)
      for (int x = 3 * module; x < 32 * module; ++x) textPixels += isBlack(img, x, y);
    EXPECT_GT(textPixels, 0) << module;
  }
}

TEST(EanDrawing, QuietZonesHoldTheOuterDigitsAndMarks) {
  const QFont canvasFont = TBarcode::CanvasFont();
  {
    Drawn<TBarcode_EAN13> d(400, 80);
    TBarcode_EAN13& c = *d.code;
    c.SetBarcodeWidth(-1);
    c.SetBarcodeHeight(80);
    c.SetModule(2);
    c.SetDisplayText(dtFullEncoded);
    c.SetTextAlignment(taCustom);
    c.SetTextPosition(tpBottomIn);
    c.SetBarcode(QStringLiteral("400638133393"));
    // The left zone takes the width of the leading digit, one pixel and one module, here 2.
    const int zl = platform::fonts::TextWidth(canvasFont, QStringLiteral("4")) + 1 + 2;
    EXPECT_EQ(c.DefaultDisplayWidth(), 95 * 2 + zl);
    const QImage& img = d.image.Picture;
    for (int x = 0; x < zl; ++x) EXPECT_FALSE(isBlack(img, x, 0)) << x;  // quiet zone over the bars
    EXPECT_TRUE(isBlack(img, zl, 0));                                    // start guard
    int leading = 0;
    // Only the bottom 20 rows are searched, as the row over the bars has just been shown to be
    // white in this zone.
    for (int y = 60; y < 80; ++y)
      for (int x = 0; x < zl; ++x) leading += isBlack(img, x, y);
    EXPECT_GT(leading, 0);  // the leading digit stands in the quiet zone
    const QString ref = referenceMain(QStringLiteral("4006381333931"), QStringLiteral("ABAABB"));
    for (int x = 0; x < 190; ++x) EXPECT_EQ(isBlack(img, zl + x, 0), ref[x / 2] == QLatin1Char('1')) << x;
    // Without a shown text or with another alignment there is no quiet zone.
    c.SetDisplayText(dtNone);
    // The width falls back to the bare 95 modules of 2 pixels.
    EXPECT_EQ(c.DefaultDisplayWidth(), 190);
    c.SetDisplayText(dtFullEncoded);
    c.SetTextAlignment(taCenter);
    EXPECT_EQ(c.DefaultDisplayWidth(), 190);
  }
  {
    TBarcode_EAN5 e5;  // no picture to measure on: the pattern alone
    e5.SetDisplayText(dtFullEncoded);
    e5.SetTextAlignment(taCustom);
    e5.SetShowQuietZoneMark(true);
    e5.SetModule(3);
    // Text and marks are asked for, yet they add nothing without a picture. The pattern has 4 + 5
    // * 7 + 4 * 2 = 47 modules; the EAN-2 below has 4 + 2 * 7 + 2 = 20.
    EXPECT_EQ(e5.DefaultDisplayWidth(), 47 * 3);
    TBarcode_EAN2 e2;
    e2.SetModule(2);
    EXPECT_EQ(e2.DefaultDisplayWidth(), 40);
  }
  {
    Drawn<TBarcode_EAN8> d(300, 60);
    TBarcode_EAN8& c = *d.code;
    c.SetBarcodeWidth(-1);
    c.SetDisplayText(dtFullEncoded);
    c.SetTextAlignment(taCustom);
    c.SetShowQuietZoneMark(true);
    const int lt = platform::fonts::TextWidth(canvasFont, QStringLiteral("<")) + 1 + 1;
    const int rt = platform::fonts::TextWidth(canvasFont, QStringLiteral(">")) + 1 + 1;
    // The module width was left alone and is 1 here. An EAN-8 has no leading digit outside the
    // bars, so both zones come from the marks.
    EXPECT_EQ(c.DefaultDisplayWidth(), 67 + lt + rt);
  }
}

TEST(EanDrawing, SettingAValueItAlreadyHasDoesNotRedraw) {
  Drawn<TBarcode_EAN13> d(300, 60);
  TBarcode_EAN13& c = *d.code;
  c.SetBarcodeWidth(-1);
  c.SetBarcodeHeight(60);
  c.SetModule(2);
  int changes = 0;
  c.OnChange = [&](TBarcode*) { ++changes; };
  // Red never occurs in a symbol, so these two pixels show whether anything was erased or drawn
  // over.
  d.image.Picture.setPixel(299, 59, qRgb(255, 0, 0));  // outside the symbol
  d.image.Picture.setPixel(1, 1, qRgb(255, 0, 0));     // inside it
  c.SetModule(2);
  // Zero and negative module widths are ignored: the old width stays and nothing is redrawn.
  c.SetModule(0);
  c.SetModule(-3);
  c.SetBarcode(QString());
  c.SetBarcodeHeight(60);
  EXPECT_EQ(c.Module(), 2);
  EXPECT_EQ(d.image.Picture.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(changes, 0);
  c.SetBarcodeHeight(50);  // a change erases and redraws
  EXPECT_NE(d.image.Picture.pixel(1, 1), qRgb(255, 0, 0));
  // Erasing stops at the symbol's own area; the rest of the picture belongs to others and must
  // survive.
  EXPECT_EQ(d.image.Picture.pixel(299, 59), qRgb(255, 0, 0));
}

TEST(EanDrawing, VerticalOrientationTurnsTheSymbol) {
  // The pictures are square and larger than the symbol, so that it fits both lying and standing.
  Drawn<TBarcode_EAN8> flat(200, 200), up(200, 200);
  for (auto* d : {&flat, &up}) {
    d->code->SetBarcodeWidth(-1);
    d->code->SetBarcodeHeight(30);
    d->code->SetBarcode(QStringLiteral("9638507"));
  }
  up.code->SetOrientation(boBottomTop);
  // A point (x, y) of the flat symbol goes to (y, 66 - x). The top left corner (0, 0) lands at (0,
  // 66), so the turned code reads from bottom to top.
  const int W = 67;
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < 30; ++y)
      ASSERT_EQ(isBlack(flat.image.Picture, x, y), isBlack(up.image.Picture, y, W - 1 - x)) << x << "," << y;
}

TEST(BarcodeEngine, ElementWidthsFromModuleAndRatio) {
  ElementWidths w = GetWidths(1, 2.5);
  EXPECT_EQ(w.wide, 2);  // 2.5 rounds to even
  // The larger widths follow from the rounded wide element: 2 * 1.5 = 3 and 2 * 2 = 4. Taken from
  // 2.5 they would come out as 4 and 5.
  EXPECT_EQ(w.oneAndHalf, 3);
  EXPECT_EQ(w.twice, 4);
  w = GetWidths(3, 2.0);
  EXPECT_EQ(w.narrow, 3);
  EXPECT_EQ(w.wide, 6);
  EXPECT_EQ(w.oneAndHalf, 9);
  EXPECT_EQ(w.twice, 12);
  int width = 0;
  TLineType type;
  EXPECT_TRUE(PatternElement(QLatin1Char('C'), w, width, type));
  EXPECT_EQ(width, 9);
  EXPECT_EQ(type, ltBlackHalf);
  // An unknown pattern character is reported by the return value.
  EXPECT_FALSE(PatternElement(QLatin1Char('Z'), w, width, type));
}

TEST(BarcodeEngine, CharacterSpacingOverAWidth) {
  const QFont font = platform::fonts::MakeFont(QStringLiteral("Arial"), 8);
  const int cw = platform::fonts::TextWidth(font, QStringLiteral("1"));
  // The sums below hold only if all figures have the same width, so the test stops here with a
  // font where they differ.
  ASSERT_EQ(platform::fonts::TextWidth(font, QStringLiteral("1234")), 4 * cw);  // figures of one width
  QList<int> adv;
  int x = 0;
  SetCharsSpacing(font, QStringLiteral("1234"), 10, adv, x, jomAround, 40);
  // One pixel is kept back and the rest is shared among the three gaps. With cw = 6, g is 15 and s
  // is 5: the advances are 11, 11, 11 and 0, and the text starts at 10.
  const int g = 40 - 1 - 4 * cw, s = g / 3;
  EXPECT_EQ(adv, QList<int>({cw + s, cw + s, cw + s, 0}));
  EXPECT_EQ(x, 10 + (40 - 4 * cw - 3 * s) / 2);
  SetCharsSpacing(font, QStringLiteral("7"), 10, adv, x, jomAround, 40);
  // A single character has no gap to widen, so it is only centred.
  EXPECT_EQ(x, 10 + (39 - cw) / 2);
  // Insert hands the rounding rest out one pixel at a time.
  SetCharsSpacing(font, QStringLiteral("123"), 0, adv, x, jomInsert, 3 * cw + 1 + 5);
  EXPECT_EQ(x, 0);
  // Five spare pixels over two gaps cannot be split evenly. The sum shows that none is lost,
  // whichever gap gets the odd one.
  EXPECT_EQ(adv[0] + adv[1], 2 * cw + 5);
  EXPECT_EQ(adv[2], 0);
  SetCharsSpacing(font, QStringLiteral("123"), 0, adv, x, jomLeft, 3 * cw + 1 + 5);
  EXPECT_EQ(x, 1);
}

TEST(BarcodeEngine, TurningPoints) {
  EXPECT_EQ(Rotate2D(QPoint(7, -3), 0), QPoint(7, -3));
  EXPECT_EQ(TranslateQuad2D(QPoint(5, 6), 100, 20, 0), QPoint(5, 6));
  EXPECT_EQ(Rotate2D(QPoint(10, 0), kPi / 2), QPoint(0, -10));  // counter-clockwise on screen
  // The turned rectangle is moved back so that its pixels start at 0. At 90 degrees the corner (0,
  // 0) of a 100 by 20 area lands at y = 99, the last row, not at 100.
  EXPECT_EQ(TranslateQuad2D(QPoint(0, 0), 100, 20, 90), QPoint(0, 99));
  EXPECT_EQ(TranslateQuad2D(QPoint(0, 0), 100, 20, 180), QPoint(99, 19));
  EXPECT_EQ(TranslateQuad2D(QPoint(0, 0), 100, 20, 270), QPoint(19, 0));
}

TEST(EanSymbols, MakeDataOnUncheckedTextStaysInsideTheTables) {
  TBarcode_EAN13 e13;
  TBarcode_EAN5 e5;
  QString pattern;
  // MakeData does not check its text; that happens in SetBarcode. Letters must still give a symbol
  // of full length and must not index past the digit tables.
  EXPECT_EQ(e13.MakeData(QStringLiteral("ab"), false, pattern).size(), 13);
  EXPECT_EQ(modules(pattern).size(), 95);
  e5.MakeData(QStringLiteral("x?"), true, pattern);
  EXPECT_EQ(modules(pattern).size(), 47);
}
