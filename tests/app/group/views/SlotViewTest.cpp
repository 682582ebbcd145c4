// What a slot shows in the two views, and the zoom.
#include "app/group/views/PanelFixture.h"

#include <QScrollArea>

using groupview::PanelFixture;

namespace {

class SlotViewTest : public PanelFixture {
 protected:
  QColor leadIn() const { return colour(g.PreviewColours[0]); }
  QColor print() const { return colour(g.PreviewColours[1]); }
  QColor spacing() const { return colour(g.PreviewColours[2]); }
  QColor leadOut() const { return colour(g.PreviewColours[3]); }
};

TEST_F(SlotViewTest, RunViewLaysOutLeadInPrintsSpacingAndLeadOut) {
  fill(0, 1);
  edit(0, [](TFrame_Drucktext& f) { f.SetPrintParameters(100, 400, 50, 100, 2, 255, -1, -1, -1, -1, -1, -1, -1); });
  g.SetView(1, -1, -1, -1);
  const QImage& picture = thumb(0)->Image_Drucktext->Picture;
  ASSERT_EQ(picture.width(), 1260);
  EXPECT_EQ(picture.height(), 104);
  struct Band {
    int x;
    QColor colour;
  };
  // 120 lead-in, 480 print, 60 spacing, 480 print, 120 lead-out.
  const Band bands[] = {{0, leadIn()},    {119, leadIn()},   {120, print()},  {599, print()},
                        {600, spacing()}, {659, spacing()},  {660, print()},  {1139, print()},
                        {1140, leadOut()}, {1259, leadOut()}};
  for (const Band& b : bands)
    for (int y : {0, 103}) EXPECT_EQ(pixel(0, b.x, y), b.colour) << "x " << b.x << " y " << y;

  // Back in the normal view the slot shows the print image alone.
  g.SetView(0, -1, -1, -1);
  EXPECT_EQ(thumb(0)->Image_Drucktext->Picture.width(), 480);
  EXPECT_EQ(pixel(0, 0, 0), QColor(Qt::white));
}

TEST_F(SlotViewTest, PrintCountBelowOneIsDrawnAsOnePrintAndStoredAsOne) {
  fill(0, 1);
  edit(0, [](TFrame_Drucktext& f) { f.SetPrintParameters(100, 400, 50, 100, 1, 255, -1, -1, -1, -1, -1, -1, -1); });
  thumb(0)->PrintCount = 0;
  g.SetView(1, -1, -1, -1);
  EXPECT_EQ(thumb(0)->PrintCount, 1);
  EXPECT_EQ(thumb(0)->Image_Drucktext->Picture.width(), 120 + 480 + 120);
}

TEST_F(SlotViewTest, PairSecondMemberUsesTheFirstMembersRunWithoutYBand) {
  fill(30, 2);
  edit(0, [](TFrame_Drucktext& f) {
    f.SetPrintParameters(100, 400, 0, 50, 1, 255, -1, -1, -1, -1, -1, -1, -1);
    f.SetParametersY(50, -1, -1, -1);
  });
  // A second member out of step: its own run must not be drawn.
  thumb(1)->LeadIn = 0;
  thumb(1)->LeadOut = 0;
  g.SetView(1, -1, -1, -1);
  const QImage& first = thumb(0)->Image_Drucktext->Picture;
  const QImage& second = thumb(1)->Image_Drucktext->Picture;
  EXPECT_EQ(first.size(), QSize(120 + 480 + 60, 60 + 104));
  EXPECT_EQ(QColor(first.pixel(300, 0)), colour(g.PreviewColours[4]));
  EXPECT_EQ(QColor(first.pixel(300, 59)), colour(g.PreviewColours[4]));
  EXPECT_EQ(QColor(first.pixel(0, 60)), leadIn());
  EXPECT_EQ(second.size(), QSize(120 + 480 + 60, 104));
  EXPECT_EQ(QColor(second.pixel(0, 0)), leadIn());
  EXPECT_EQ(QColor(second.pixel(659, 0)), leadOut());
}

TEST_F(SlotViewTest, RotatedFirstMemberShowsBothPrintTextsRotated) {
  fill(30, 2);
  for (int i = 0; i < 2; ++i) {
    g.SlotBitmaps[slot(i)].fill(Qt::white);
    g.SlotBitmapsRotated[slot(i)] = g.SlotBitmaps[slot(i)].copy();
    g.SlotBitmapsRotated[slot(i)].fill(Qt::black);
  }
  thumb(0)->Orientation = 1;
  thumb(1)->Orientation = 0;  // only the first member's orientation counts
  g.SetView(1, -1, -1, -1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pixel(i, 10, 10), QColor(Qt::black)) << i;
  thumb(0)->Orientation = 0;
  g.SetView(1, -1, -1, -1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pixel(i, 10, 10), QColor(Qt::white)) << i;
  // The normal view always shows the normal orientation.
  thumb(0)->Orientation = 1;
  g.SetView(0, -1, -1, -1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pixel(i, 10, 10), QColor(Qt::white)) << i;
}

TEST_F(SlotViewTest, YRunStacksStripsWithYBands) {
  fill(10, 1);
  edit(0, [](TFrame_Drucktext& f) { f.SetParametersY(10, 5, 20, 2); });
  g.SetView(1, -1, -1, -1);
  const QImage& p = thumb(0)->Image_Drucktext->Picture;
  // 12 lead-in rows, a strip, 6 spacing rows, a strip, 24 lead-out rows.
  ASSERT_EQ(p.height(), 12 + 104 + 6 + 104 + 24);
  struct Row {
    int y;
    QColor colour;
  };
  const Row rows[] = {{0, colour(g.PreviewColours[4])},   {11, colour(g.PreviewColours[4])},
                      {12, print()},                        {115, print()},
                      {116, colour(g.PreviewColours[5])}, {121, colour(g.PreviewColours[5])},
                      {122, print()},                       {225, print()},
                      {226, colour(g.PreviewColours[6])}, {249, colour(g.PreviewColours[6])}};
  for (const Row& r : rows) EXPECT_EQ(pixel(0, 100, r.y), r.colour) << r.y;
}

TEST_F(SlotViewTest, SetDescribesSetMembersWithMemberZerosRun) {
  fill(40, 4);
  edit(0, [](TFrame_Drucktext& f) {
    f.SetPrintParameters(100, 400, 0, 0, 1, 255, -1, -1, -1, -1, -1, -1, -1);
    f.SetParametersY(50, -1, -1, -1);
  });
  g.SetView(1, -1, -1, -1);
  // Heads 1 and 3 carry the Y lead-in band, heads 2 and 4 do not.
  const int heights[] = {104 + 60, 104, 104 + 60, 104};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(thumb(i)->Image_Drucktext->Picture.size(), QSize(600, heights[i])) << i;
    EXPECT_EQ(pixel(i, 0, heights[i] - 1), leadIn()) << i;
  }
}

TEST_F(SlotViewTest, ZoomRedrawsEveryThumbnailAndLaysThePanelOut) {
  fill(0, 3);
  for (int zoom : {100, 25, 200}) {
    g.SetZoom(zoom);
    EXPECT_EQ(g.Zoom, zoom);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(thumb(i)->Image_Drucktext->width(), 480 * zoom / 100) << zoom;
      EXPECT_EQ(thumb(i)->Image_Drucktext->height(), 104 * zoom / 100) << zoom;
      EXPECT_FALSE(thumb(i)->isHidden());
    }
    EXPECT_FALSE(g.ScrollBox_Auswahl->isHidden());
  }
  // The run view is zoomed too.
  g.SetView(1, -1, -1, -1);
  g.SetZoom(50);
  EXPECT_EQ(thumb(0)->Image_Drucktext->width(), 240);
}

TEST_F(SlotViewTest, ViewAndZoomDrawFromTheStoredBitmapsAlone) {
  fill(30, 4);
  edit(0, [](TFrame_Drucktext& f) { f.SetPrintParameters(100, 400, 0, 0, 2, 255, -1, -1, -1, -1, -1, -1, -1); });
  // Without their files the print texts can only be drawn from the slots.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(QFile::remove(g.GetPrintTextPath(i)));
  g.SetView(1, -1, -1, -1);
  g.SetZoom(100);
  EXPECT_EQ(thumb(1)->Image_Drucktext->width(), 120 + 2 * 480);
  g.SetView(0, -1, 1, 1);
  EXPECT_EQ(thumb(1)->Image_Drucktext->width(), 480);
  EXPECT_EQ(g.CountUsedSlots(), 4);
}

TEST_F(SlotViewTest, StoringASlotTakesTheSummaryAfterAParameterCopy) {
  fill(0, 2);
  edit(0, [](TFrame_Drucktext& f) { f.SetPrintParameters(100, 500, -1, -1, 3, 255, -1, -1, -1, -1, -1, -1, -1); });
  // A parameter copy changes values without refreshing the frame's texts.
  auto first = load(0);
  TFrame_Drucktext& work = *g.WorkFrames[0];
  ASSERT_EQ(work.LoadFromFile(g.GetPrintTextPath(1)), 0);
  first->CopyParametersTo(&work);
  ASSERT_EQ(g.StoreSlotFromWorkFrame(slot(1)), 0);
  EXPECT_EQ(thumb(1)->PrintLength, 500);
  EXPECT_EQ(thumb(1)->PrintCount, 3);
  EXPECT_EQ(thumb(1)->DisplayTexts[4], first->DisplayTexts[4]);
  EXPECT_EQ(thumb(1)->DisplayTexts[8], first->DisplayTexts[8]);
  EXPECT_EQ(g.SlotBitmaps[slot(1)].width(), 600);
  EXPECT_EQ(g.StoreSlotFromWorkFrame(-1), -1);
}

}  // namespace

namespace {

// Whole pixels cost at most a row and a column more per picture.
class PreviewBudgetTest : public SlotViewTest {};

TEST_F(PreviewBudgetTest, LongestRunsAreDrawnWithinThePanelBudgetAtTheirDisplaySize) {
  // The longest run the editor allows: 500 mm lead-in, 50 prints of 150 mm
  // 500 mm apart, 500 mm lead-out, 396 000 pixels long; eight of them are
  // far beyond the budget at full size.
  constexpr int kTexts = 8, kWidth = 6000 + 50 * 1800 + 49 * 6000 + 6000;
  fill(0, kTexts);
  for (int i = 0; i < kTexts; ++i)
    edit(i, [](TFrame_Drucktext& f) { f.SetPrintParameters(5000, 1500, 5000, 5000, 50, 255, -1, -1, -1, -1, -1, -1, -1); });
  for (int zoom : {50, 10}) {
    g.SetZoom(zoom);
    g.SetView(1, -1, -1, -1);
    double pixels = 0;
    for (int i = 0; i < kTexts; ++i) {
      const QImage& p = thumb(i)->Image_Drucktext->Picture;
      pixels += double(p.width()) * p.height();
      // Shown at the size of the run, not as the print image alone.
      EXPECT_EQ(thumb(i)->Image_Drucktext->width(), kWidth * zoom / 100) << zoom;
      EXPECT_EQ(thumb(i)->Image_Drucktext->height(), 104 * zoom / 100) << zoom;
      EXPECT_LE(p.width(), kWidth * zoom / 100 + 1) << "never finer than the display";
    }
    EXPECT_LE(pixels, TFrame_Auswahl::RunPixelBudget * 1.05) << zoom;
    // The bands stay where the run puts them: a point in the middle of the
    // lead-in, of the first spacing and of the lead-out, and the print.
    const QImage& p = thumb(0)->Image_Drucktext->Picture;
    const auto at = [&](int x) { return QColor(p.pixel(int(double(x) * p.width() / kWidth), p.height() / 2)); };
    EXPECT_EQ(at(3000), leadIn()) << zoom;
    EXPECT_EQ(at(6000 + 1800 + 3000), spacing()) << zoom;
    EXPECT_EQ(at(6000 + 900), print()) << zoom;
    EXPECT_EQ(at(kWidth - 3000), leadOut()) << zoom;
  }
}

TEST_F(PreviewBudgetTest, SmallRunsKeepTheirDisplaySizeBesideHugeOnes) {
  // Three of the longest runs take more than the budget even at the zoom;
  // a short run beside them is still drawn at its full display size.
  fill(0, 4);
  for (int i = 0; i < 3; ++i)
    edit(i, [](TFrame_Drucktext& f) { f.SetPrintParameters(5000, 1500, 5000, 5000, 50, 255, -1, -1, -1, -1, -1, -1, -1); });
  g.SetView(1, -1, -1, -1);
  EXPECT_EQ(thumb(3)->Image_Drucktext->Picture.size(), QSize(240, 52));
  double pixels = 0;
  for (int i = 0; i < 4; ++i) {
    const QImage& p = thumb(i)->Image_Drucktext->Picture;
    pixels += double(p.width()) * p.height();
  }
  EXPECT_LE(pixels, TFrame_Auswahl::RunPixelBudget * 1.05);
  EXPECT_LT(thumb(0)->Image_Drucktext->Picture.width(), thumb(0)->Image_Drucktext->width());
}

TEST_F(PreviewBudgetTest, ASlotThatOutgrowsTheBudgetRedrawsThePanelSmaller) {
  fill(0, 4);
  g.SetView(1, -1, -1, -1);
  // Within the budget every run is drawn at full size...
  EXPECT_EQ(thumb(3)->Image_Drucktext->Picture.width(), 480);
  // ...until one print text alone needs more: then all are drawn smaller.
  edit(0, [](TFrame_Drucktext& f) { f.SetPrintParameters(5000, 1500, 5000, 5000, 50, 255, -1, -1, -1, -1, -1, -1, -1); });
  double pixels = 0;
  for (int i = 0; i < 4; ++i) {
    const QImage& p = thumb(i)->Image_Drucktext->Picture;
    pixels += double(p.width()) * p.height();
  }
  EXPECT_LE(pixels, TFrame_Auswahl::RunPixelBudget * 1.05);
  EXPECT_LT(thumb(3)->Image_Drucktext->Picture.width(), 480);
  EXPECT_EQ(thumb(3)->Image_Drucktext->width(), 240);
}

}  // namespace
