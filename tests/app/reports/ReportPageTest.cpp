// The report page frame, the group page layout and the window zoom, against
// a recording print target.
#include "app/reports/PrintTarget.h"
#include "app/reports/ReportPage.h"

#include <QGuiApplication>

#include <set>
#include <vector>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Scales an A4 sheet of 4960 x 7016 dots at 600 dpi to another resolution. Multiplying before the
// integer division keeps the result exact: 4960 * 300 / 600 gives 2480, 7016 gives 3508.
PrinterValues a4(int dpi) {
  PrinterValues v;
  v.dpiX = v.dpiY = dpi;
  v.physicalWidth = 4960 * dpi / 600;
  v.physicalHeight = 7016 * dpi / 600;
  return v;
}

// A group panel with `count` occupied slots (thumbnails 52 pixels high) and
// the given hidden slots.
class FakeSlots : public SlotView {
 public:
  explicit FakeSlots(int count, int height = 52) : count_(count), height_(height) {}
  std::set<int> hidden;
  QString lage;
  // Slots from count_ on are as invisible as hidden ones, so a renderer that walks past the
  // group's end finds nothing there.
  bool Visible(int s) const override { return s < count_ && !hidden.count(s); }
  QSize PictureSize(int) const override { return QSize(900, height_); }
  QImage Picture(int s) const override {
    QImage i(90, 10, QImage::Format_RGB32);
    // The hue steps by 37 degrees a slot, which shares no factor with 360, so neighbouring slots
    // differ clearly (hue 0, then 37). The plain fill lets one pixel tell which slot was drawn.
    i.fill(QColor::fromHsv((s * 37) % 360, 255, 200));
    return i;
  }
  QSize PanelSize(int) const override { return QSize(300, 40); }
  QImage PanelPicture(int) const override {
    QImage i(300, 40, QImage::Format_RGB32);
    i.fill(Qt::white);
    return i;
  }
  QString Orientation(int) const override { return lage; }

 private:
  int count_, height_;
};

// The slots each page starts with and how many pages were printed.
std::vector<int> pageStarts(const PrinterValues& v, const SlotView& view, GroupPageArgs args, RecordingTarget* target) {
  std::vector<int> starts;
  int slot = 0;
  // The bound ends the loop if a layout keeps moving without finishing. args is a copy, so the
  // changed startSlot stays out of the caller's arguments.
  for (int guard = 0; guard < 100; ++guard) {
    starts.push_back(slot);
    args.startSlot = slot;
    // A page without slots leaves next as it was, so it starts at the page's own slot: no progress
    // then shows as next == slot.
    int next = slot;
    EXPECT_EQ(RenderGroupPage(target, v, view, args, &next), PagePrinted);
    if (next == 0 || next == slot) break;
    slot = next;
  }
  return starts;
}

// Reads each page as a printer engine does and keeps nothing of it but a
// copy of its pixels and where they lay.
class ReadingTarget : public RecordingTarget {
 public:
  std::vector<const uchar*> bits;
  std::vector<qint64> keys;
  std::vector<QImage> copies;
  // The base method is not called and only a deep copy is stored. QImage shares its data when
  // assigned, and a kept reference would stop the page's bitmap from being refilled in place. The
  // addresses in bits serve for comparison only.
  bool DrawImage(const QRect&, const QImage& image) override {
    bits.push_back(image.constBits());
    keys.push_back(image.cacheKey());
    copies.push_back(image.copy());
    return true;
  }
};

}  // namespace

TEST(ReportPageFrame, PagesOfAJobRefillOneBitmapWhileThePageMemoryLives) {
  FakeSlots group(40);
  GroupPageArgs args;
  args.groupType = 0;
  args.pageText = QStringLiteral("Seite");
  RecordingTarget alone;  // every page in a bitmap of its own
  alone.values = a4(300);
  alone.Begin(QStringLiteral("Rivezu50"));
  const std::vector<int> starts = pageStarts(a4(300), group, args, &alone);
  ASSERT_GE(starts.size(), 3u);
  {
    // From here to the end of this block the pages share the kept bitmap. The reference job above
    // was drawn before the holder existed, so its pages owe nothing to the sharing.
    PageMemory memory;
    ReadingTarget reader;
    reader.values = a4(300);
    EXPECT_EQ(pageStarts(a4(300), group, args, &reader), starts);
    ASSERT_EQ(reader.bits.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
      SCOPED_TRACE(i);
      // Nothing of the page before shows through.
      EXPECT_EQ(reader.copies[i], alone.jobs[0].pages[i].image);
      if (i == 0) continue;
      // The same address shows that the bitmap was reused. The key must differ all the same, as
      // drawing into a QImage gives it a new one.
      EXPECT_EQ(reader.bits[i], reader.bits[0]);
      // A target caching images by key never sees the same key twice.
      EXPECT_NE(reader.keys[i], reader.keys[i - 1]);
    }
    EXPECT_FALSE(PageMemory::Kept().isNull());

    // A target that keeps its pages keeps them as they were drawn.
    RecordingTarget keeper;
    // Unlike the reader, this target holds on to each image. Drawing the next page must then leave
    // the held one untouched, though the page memory is still alive.
    keeper.values = a4(300);
    keeper.Begin(QStringLiteral("Rivezu50"));
    pageStarts(a4(300), group, args, &keeper);
    ASSERT_EQ(keeper.PageCount(0), int(starts.size()));
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(keeper.jobs[0].pages[i].image, alone.jobs[0].pages[i].image) << i;
  }
  EXPECT_TRUE(PageMemory::Kept().isNull()) << "the memory goes with its holder";
}

// A blank caption counts as German and an unlisted language as English, while spaces around a
// known name are ignored. With a single page in all, the text drops the total: "Seite 1", not
// "Seite 1 von 1".
TEST(ReportTexts, LanguageRuleAndPageTexts) {
  struct Case {
    const char* caption;
    const char* page13;
    const char* page11;
    const char* title;
    const char* progress;
  };
  const Case cases[] = {
      {"Deutsch (Schweiz)", "Seite 1 von 3", "Seite 1", "Daten", "Wird ausgeführt..."},
      {"   ", "Seite 1 von 3", "Seite 1", "Daten", "Wird ausgeführt..."},
      {"English", "Page 1 of 3", "Page 1", "Data", "In progress..."},
      {" Français ", "Page 1 de 3", "Page 1", "Données", "Exécution en cours..."},
      {"Italiano", "Page 1 of 3", "Page 1", "Data", "In progress..."},
  };
  for (const Case& c : cases) {
    const ReportLanguage l = ReportLanguageOf(QString::fromUtf8(c.caption));
    EXPECT_EQ(FormatPageText(l, 1, 3), QString::fromUtf8(c.page13)) << c.caption;
    EXPECT_EQ(FormatPageText(l, 1, 1), QString::fromUtf8(c.page11)) << c.caption;
    EXPECT_EQ(ReportTitle(l), QString::fromUtf8(c.title)) << c.caption;
    EXPECT_EQ(ProgressText(l), QString::fromUtf8(c.progress)) << c.caption;
  }
  EXPECT_EQ(ProgressWithPercent(ReportLanguage::German, 49), QStringLiteral("Wird ausgeführt... 49 %"));
}

// The corners l, t, r, b are in printer dots, the bitmap in dots at q, which stops at 600. At 1200
// dpi the width is (9212 - 944) * 600 / 1200 = 4134, the same bitmap as at 600 dpi.
TEST(ReportPageFrame, WorkedRectanglesAndBitmapSizes) {
  struct Case {
    int dpi, w, h;
    int l, t, r, b;
    int q, bw, bh;
  };
  const Case cases[] = {{600, 4960, 7016, 472, 472, 4606, 6544, 600, 4134, 6072},
                        {1200, 9920, 14032, 944, 944, 9212, 13088, 600, 4134, 6072},
                        {300, 2480, 3508, 236, 236, 2303, 3272, 300, 2067, 3036}};
  for (const Case& c : cases) {
    PrinterValues v{c.dpi, c.dpi, c.w, c.h};
    RecordingTarget target;
    target.values = v;
    ASSERT_TRUE(target.Begin(QStringLiteral("Rivezu50")));
    FakeSlots empty(0);
    GroupPageArgs args;
    // Any start value but 0 would do: it makes an untouched next distinguishable from one reset to
    // 0.
    int next = 7;
    EXPECT_EQ(RenderGroupPage(&target, v, empty, args, &next), PagePrinted);
    EXPECT_EQ(next, 7) << "a page without slots leaves the next slot alone";
    ASSERT_EQ(target.PageCount(0), 1);
    const auto& page = target.jobs[0].pages[0];
    EXPECT_EQ(page.rect, QRect(QPoint(c.l, c.t), QPoint(c.r, c.b))) << c.dpi;
    // QRect counts both corners as inside, so the rectangle is one dot wider than r - l, from
    // which the bitmap's size comes.
    EXPECT_EQ(page.rect.width(), c.r - c.l + 1);
    EXPECT_EQ(page.image.size(), QSize(c.bw, c.bh)) << c.dpi;
    EXPECT_EQ(StartResolution(c.dpi), c.q);
  }
}

// Each refusal moves on to the next of 600, 300, 200 and 100, and the width shrinks in proportion:
// 4134 * 200 / 600 = 1378. When 100 is refused too, the page fails.
TEST(ReportPageFrame, ResolutionLadderIsBoundedAndItsLastStepGuarded) {
  struct Case {
    std::set<int> refused;
    int width;  // 0 = no page at all
  };
  const Case cases[] = {{{600}, 2067}, {{600, 300}, 1378}, {{600, 300, 200}, 689}, {{600, 300, 200, 100}, 0}};
  for (const Case& c : cases) {
    std::vector<int> tried;
    ReportPage::RefuseResolution = [&](int q) {
      tried.push_back(q);
      return c.refused.count(q) > 0;
    };
    RecordingTarget target;
    target.values = a4(600);
    target.Begin(QStringLiteral("Rivezu50"));
    WindowPageArgs args;
    args.picture = QImage(100, 80, QImage::Format_RGB32);
    args.picture.fill(Qt::green);
    const int result = RenderWindowPage(target, args);
    // The hook is static and its lambda refers to locals of this loop. It is cleared before the
    // assertions, since a failing ASSERT returns at once and would leave it dangling for later
    // tests.
    ReportPage::RefuseResolution = nullptr;
    if (c.width == 0) {
      EXPECT_EQ(result, PageFailed);
      EXPECT_EQ(tried, (std::vector<int>{600, 300, 200, 100}));
      EXPECT_EQ(target.PageCount(0), 0);
    } else {
      EXPECT_EQ(result, PagePrinted);
      ASSERT_EQ(target.PageCount(0), 1);
      EXPECT_EQ(target.jobs[0].pages[0].image.width(), c.width);
      // Same page rectangle whatever the resolution.
      EXPECT_EQ(target.jobs[0].pages[0].rect, QRect(QPoint(472, 472), QPoint(4606, 6544)));
    }
  }
}

// The rows sit at the limits where a page is added: type 0 without panels has 13 texts on one page
// and 14 on two. Types the table does not know, here 40 and 7, give -1.
TEST(GroupReportPages, TabledCountsByTypeAndOptions) {
  struct Case {
    int type, n;
    bool p, d;
    int pages;
  };
  const Case cases[] = {
      {0, 0, true, true, 1},    {0, 3, true, true, 1},    {0, 4, true, true, 2},    {0, 13, false, false, 1},
      {0, 14, false, false, 2}, {10, 28, false, false, 3}, {20, 14, false, false, 2}, {30, 16, false, false, 1},
      {30, 17, false, false, 2}, {50, 17, false, false, 2}, {30, 13, true, false, 3},  {50, 21, true, false, 3},
      {10, 7, true, true, 3},   {20, 5, true, true, 3},   {0, 15, true, false, 3},  {10, 9, true, false, 3},
      {20, 11, false, true, 3}, {30, 13, false, true, 3}, {50, 9, true, true, 3},   {40, 5, true, true, -1},
      {7, 5, true, true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TabledPageCount(c.type, c.n, c.p, c.d), c.pages) << c.type << " n=" << c.n << " " << c.p << c.d;
}

// 30 pictures start pages at 0, 13 and 13 + 14 = 27. Pairs take two slots each, so 8 pairs fill 16
// slots. Both resolutions must break the pages alike, and the laid out count must agree with the
// table.
TEST(GroupReportPages, A4LayoutHoldsThirteenThenFourteenPicturesOrEightPairs) {
  for (int dpi : {300, 600}) {
    GroupPageArgs args;
    args.parameter = args.date = false;
    args.groupType = 0;
    FakeSlots thirty(30);
    // Without a target nothing is drawn; the call still works out where the next page starts.
    EXPECT_EQ(pageStarts(a4(dpi), thirty, args, nullptr), (std::vector<int>{0, 13, 27})) << dpi;
    for (int n : {13, 14, 28}) {
      FakeSlots s(n);
      EXPECT_EQ(CountGroupPages(a4(dpi), s, args), TabledPageCount(0, n, false, false)) << n;
    }
    args.groupType = 30;
    FakeSlots pairs(40);
    EXPECT_EQ(pageStarts(a4(dpi), pairs, args, nullptr), (std::vector<int>{0, 16, 32})) << dpi;
    for (int n : {16, 17, 40}) {
      // Pair types need an even number of slots, so an odd count is rounded up: 17 becomes 18,
      // which is 9 pairs and thus a second page.
      FakeSlots s(n + n % 2);
      EXPECT_EQ(CountGroupPages(a4(dpi), s, args), TabledPageCount(30, n + n % 2, false, false)) << n;
    }
  }
}

TEST(GroupReportPages, HiddenSlotsAndPairs) {
  GroupPageArgs args;
  args.parameter = args.date = false;
  // A hidden start slot: the first visible slot after it is fit-tested like
  // any other, and every page still advances.
  FakeSlots s(40);
  // Slot 13 is where the second page would start with nothing hidden, so the gap from 13 to 15
  // falls right on a page break.
  for (int i = 13; i < 16; ++i) s.hidden.insert(i);
  const auto starts = pageStarts(a4(300), s, args, nullptr);
  EXPECT_EQ(starts.front(), 0);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GT(starts[i], starts[i - 1]);
  // A pair whose second slot is hidden is not printed; with nothing else the
  // page is left empty and the report ends.
  FakeSlots pair(2);
  pair.hidden.insert(1);
  args.groupType = 50;
  RecordingTarget target;
  target.values = a4(300);
  target.Begin(QStringLiteral("Rivezu50"));
  int next = 0;
  EXPECT_EQ(RenderGroupPage(&target, target.values, pair, args, &next), PagePrinted);
  // 0 is also what ends the loop in pageStarts, so a caller asks for no further page.
  EXPECT_EQ(next, 0);
}

// Rendering one pair under each orientation and sampling a single point is enough, as the slots'
// pictures have different plain colours.
TEST(GroupReportPages, PairsSwapOnlyAt180Degrees) {
  // The upper picture's colour shows which slot is on top.
  auto upperColour = [](const QString& lage) {
    FakeSlots s(2);
    s.lage = lage;
    GroupPageArgs args;
    args.groupType = 30;
    args.parameter = args.date = false;
    RecordingTarget t;
    t.values = a4(300);
    t.Begin(QStringLiteral("Rivezu50"));
    int next = 0;
    RenderGroupPage(&t, t.values, s, args, &next);
    // Picture left 350, top 337, 104 high each: sample inside the upper one.
    return t.jobs[0].pages[0].image.pixelColor(400, 360);
  };
  FakeSlots ref(2);
  // The expected colours are read back from the pictures rather than built with fromHsv: QColor's
  // comparison also takes in the colour model, and the page's pixels come back as RGB.
  const QColor slot0 = ref.Picture(0).pixelColor(0, 0), slot1 = ref.Picture(1).pixelColor(0, 0);
  EXPECT_EQ(upperColour(QStringLiteral("0°")), slot0);
  EXPECT_EQ(upperColour(QStringLiteral("180°")), slot1);
}

// The scale is k / n. At 5 the window is 4000 x 3000 dots and its frame adds 40 across and 160
// down, hence R - L = 4040 and B - T = 3160. At 6 the 4800 dots would exceed the page's 4134.
TEST(WindowZoom, WorkedCaseAndErrorSize) {
  const PageFrame f600 = ComputePageFrame(a4(600), 600);
  WindowZoom z = SearchWindowZoom(f600, 600, 600, 800, 600);
  EXPECT_EQ(z.k, 5);
  EXPECT_EQ(z.n, 1);
  EXPECT_EQ(z.T, 900);
  EXPECT_EQ(z.B, 4060);
  EXPECT_EQ(z.R - z.L, 4040);
  EXPECT_FALSE(z.errorSize);
  // Too large even at 1/19: printed at 1/20 with the error flagged.
  z = SearchWindowZoom(f600, 600, 600, 200000, 600);
  // Even at 1/20 the window is 10000 dots wide, far beyond the page. The zoom is still returned,
  // and errorSize alone tells the caller that it does not fit.
  EXPECT_EQ(z.k, 1);
  EXPECT_EQ(z.n, 20);
  EXPECT_TRUE(z.errorSize);
  // Small enough to fit at once: starts at the screen size.
  z = SearchWindowZoom(ComputePageFrame(a4(300), 300), 300, 300, 200, 100);
  // The result is not the largest zoom that fits: 4 would give 800 of 2067 dots, yet the search
  // stays at its start value of 3.
  EXPECT_EQ(z.k, 3);
  EXPECT_EQ(z.n, 1);
}
