// The ten ident words: check values computed independently from the fold
// rules, and which word moves when which aspect of a text changes.
#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "model/DrucktextUnit.h"
#include "model/ProgramCrc.h"

using namespace filefixtures;

namespace {

class IdentWords : public ::testing::Test {
 protected:
  void SetUp() override { dates::SetTodayOverride(QDate(2026, 3, 10)); }
  void TearDown() override { dates::SetTodayOverride(QDate()); }
};

TEST_F(IdentWords, EmptyTextValues) {
  TFrame_Drucktext f;
  EXPECT_EQ(f.IdentWords[0], 0x7C0F8F60u);
  // A cleared one-colour text carries the long-standing constant, not its
  // computed pixel word; printers and stored files rely on the constant.
  EXPECT_EQ(f.IdentWords[1], 0xA08EEBA2u);
  ASSERT_EQ(f.UpdatePixelChecksum(), 0);
  EXPECT_EQ(f.IdentWords[1], 0xDE06331Cu);
  f.ClearPrintText();
  EXPECT_EQ(f.IdentWords[1], 0xA08EEBA2u);

  TFrame_Drucktext three;
  three.SetPrintHeight(1800, 100, 3);
  three.ClearPrintText();
  EXPECT_EQ(three.IdentWords[1], 0xEBCA72F7u);
  ASSERT_EQ(three.UpdatePixelChecksum(), 0);
  EXPECT_EQ(three.IdentWords[1], 0xEBCA72F7u);
  EXPECT_EQ(three.UpdateChecksums(), 0);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(three.IdentWords[i], 0u);
}

TEST_F(IdentWords, PixelWordFoldsEveryColumnOfTheStaticImage) {
  // One black pixel at (3, 0) of a 400-tenths text: the word over 480
  // columns of 104 pixels, computed here from the rule itself.
  TFrame_Drucktext f;
  QImage dot(1, 1, QImage::Format_RGB32);
  dot.fill(Qt::black);
  putBitmap(f, 1, dot, 3, 0);
  ASSERT_EQ(f.UpdatePixelChecksum(), 0);
  std::uint32_t crc = Crc32Init(0);
  for (int x = 0; x < 480; ++x)
    for (int y = 0; y < 104; ++y) {
      const std::uint32_t c = (x == 3 && y == 0) ? 0u : 0x00FFFFFFu;
      for (int i = 0; i < 4; ++i) crc = Crc32Update(crc, static_cast<std::uint8_t>(c >> (8 * i)));
    }
  EXPECT_EQ(f.IdentWords[1], crc);

  // Date elements are not part of it.
  const std::uint32_t before = f.IdentWords[1];
  putDate(f, 2, dates::NewDateElementParameter(), 100, 10);
  ASSERT_EQ(f.UpdatePixelChecksum(), 0);
  EXPECT_EQ(f.IdentWords[1], before);
}

// Which words change when one aspect of a text with two dates changes.
TEST_F(IdentWords, EachChangeMovesOnlyItsWords) {
  struct Case {
    const char* name;
    std::function<void(TFrame_Drucktext&)> change;
    std::vector<int> moved;
  } cases[] = {
      {"first date down", [](TFrame_Drucktext& f) { f.GetElementImage(3)->Top += 4; }, {3}},
      {"first date right", [](TFrame_Drucktext& f) { f.GetElementImage(3)->Left += 4; }, {2}},
      {"second date up", [](TFrame_Drucktext& f) { f.GetElementImage(6)->Top -= 2; }, {5}},
      // Only the second date counts the text's offset.
      {"date offset", [](TFrame_Drucktext& f) { f.SetDateOffset(9); }, {4}},
      {"font size of the first date", [](TFrame_Drucktext& f) { f.GetElementImage(3)->Font.Size = 15; }, {2, 3}},
      {"print length", [](TFrame_Drucktext& f) { f.SetPrintParameters(-1, 600, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1); }, {0, 1}},
      {"wait right", [](TFrame_Drucktext& f) { f.SetPrintParameters(-1, -1, -1, -1, -1, 255, -1, 51, -1, -1, -1, -1, -1); }, {0}},
      {"text moved", [](TFrame_Drucktext& f) { f.GetElementImage(1)->Left += 1; }, {1}},
      {"print height", [](TFrame_Drucktext& f) { f.SetPrintHeight(1800, 100, 1); }, {1, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFrame_Drucktext f;
    fillTwoDates(f);
    std::uint32_t before[10];
    std::copy(std::begin(f.IdentWords), std::end(f.IdentWords), before);
    ASSERT_NE(before[2], 0u);
    ASSERT_NE(before[5], 0u);
    ASSERT_EQ(before[6], 0u);
    c.change(f);
    f.UpdatePixelChecksum();
    f.UpdateParameterChecksum();
    EXPECT_EQ(f.UpdateChecksums(), 2);
    for (int i = 0; i < 10; ++i) {
      const bool moved = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
      if (moved) EXPECT_NE(f.IdentWords[i], before[i]) << "word " << i;
      else EXPECT_EQ(f.IdentWords[i], before[i]) << "word " << i;
    }
  }
}

TEST_F(IdentWords, DatePairsGoToTheFirstFourValidVisibleDates) {
  TFrame_Drucktext f;
  for (int n = 1; n <= 6; ++n) putDate(f, 2 * n, dates::NewDateElementParameter(), 50 * n, n);
  // Slot 4 becomes invisible and slot 6 unreadable: slots 2, 8, 10 and 12 get the pairs.
  f.GetElementImage(4)->Visible = false;
  *f.GetElementParameter(6) = QStringLiteral("kaputt");
  EXPECT_EQ(f.UpdateChecksums(), 4);
  const int expected[4] = {2, 8, 10, 12};
  for (int k = 0; k < 4; ++k) {
    std::uint32_t a = 1, b = 1;
    ASSERT_EQ(f.ComputeDateIdentPair(f.GetElementImage(expected[k]), f.GetElementParameter(expected[k]), a, b), 0);
    EXPECT_EQ(f.IdentWords[2 + 2 * k], a) << k;
    EXPECT_EQ(f.IdentWords[3 + 2 * k], b) << k;
  }

  std::uint32_t a = 1, b = 1;
  EXPECT_EQ(f.ComputeDateIdentPair(f.GetElementImage(4), f.GetElementParameter(4), a, b), 1);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  putText(f, 20, "Text", 0, 0);
  EXPECT_EQ(f.ComputeDateIdentPair(f.GetElementImage(20), f.GetElementParameter(20), a, b), 2);
  EXPECT_EQ(f.ComputeDateIdentPair(f.GetElementImage(6), f.GetElementParameter(6), a, b), 3);
}

// Words A and B folded by hand from the rule, for the full 560-character
// string and for the older 540-character form (zero-filled to 560).
TEST_F(IdentWords, DateWordsFoldTheirItemsInOrder) {
  struct Fold {
    std::uint32_t crc = Crc32Init(0);
    void byte(std::uint8_t b) { crc = Crc32Update(crc, b); }
    void integer(std::uint32_t v) {
      for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void latin(const QString& s) {
      for (QChar c : s) byte(static_cast<std::uint8_t>(c.unicode()));
    }
    void font(const TElementFont& f) {
      integer(f.Charset);
      integer(f.Color);
      integer(static_cast<std::uint32_t>(static_cast<std::int32_t>(f.Pitch)));
      integer(static_cast<std::uint32_t>(f.Size));
      integer(f.Style);
      latin(f.Name);
      byte(0);
      integer(static_cast<std::uint32_t>(f.Escapement));
      integer(static_cast<std::uint32_t>(f.Width));
    }
  };
  for (int length : {560, 540}) {
    SCOPED_TRACE(length);
    TFrame_Drucktext f;
    putDate(f, 1, weekdayDate(), 37, 11);
    f.SetDateOffset(5);
    TImage& im = *f.GetElementImage(1);
    im.Font.Charset = 200;  // above 127: widened with zeros
    im.Font.Pitch = -2;     // negative: widened with its sign
    im.Font.Style = 3;
    im.Font.Width = 9;
    QString& par = *f.GetElementParameter(1);
    par = par.left(length);

    Fold a;
    a.latin(par.leftJustified(560, QChar(0)));
    a.integer(length == 560 ? 2 + 5 : 2);  // the relative flag exists only in the long form
    a.integer(37);
    a.font(im.Font);
    Fold b;
    b.latin(QStringLiteral("M o D i F r S a 0 1 2 3 4 5 6 7 8 9 . "));
    b.integer(104);
    b.integer(1);
    b.integer(11);
    b.font(im.Font);

    std::uint32_t wa = 0, wb = 0;
    ASSERT_EQ(f.ComputeDateIdentPair(&im, &par, wa, wb), 0);
    EXPECT_EQ(wa, a.crc);
    EXPECT_EQ(wb, b.crc);
  }
}

}  // namespace
