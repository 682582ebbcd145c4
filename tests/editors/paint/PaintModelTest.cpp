// The paint editor's picture, undo ring, commands, tools and selections.
#include <gtest/gtest.h>

#include "PaintHelpers.h"
#include "editors/PaintModel.h"
#include "platform/MessageService.h"

using editors::PaintModel;
using namespace painttest;

namespace {

struct Fixture : ::testing::Test {
  PaintModel m;
  // A failed assertion leaves only this helper, not the calling test. BeginEdit must succeed here,
  // so pictures too large for the undo ring have to go through LoadPicture directly.
  void Load(const QImage& img) {
    ASSERT_EQ(m.LoadPicture(img, false), 0);
    ASSERT_TRUE(m.BeginEdit());
  }
  // The first point is the press, the others are moves, and the release repeats the last point. A
  // single point is therefore a click without a move. The chosen tool stays selected afterwards.
  void Drag(int tool, std::initializer_list<QPoint> points, bool left = true) {
    ASSERT_TRUE(m.SelectTool(tool));
    auto it = points.begin();
    m.MouseDown(it->x(), it->y(), left);
    QPoint last = *it;
    for (++it; it != points.end(); ++it) {
      m.MouseMove(it->x(), it->y());
      last = *it;
    }
    m.MouseUp(last.x(), last.y());
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Loading

TEST(PaintLoad, NoPictureShowsTheMessageAndGivesMinusTen) {
  platform::ScopedMessageRecorder rec;
  PaintModel m;
  EXPECT_EQ(m.LoadPicture(QImage(), false), -10);
  // A picture with a height but no width counts as no picture, just like a null one.
  EXPECT_EQ(m.LoadPicture(QImage(0, 5, QImage::Format_RGB32), false), -10);
  ASSERT_EQ(rec.boxes().size(), 2u);
  EXPECT_EQ(rec.boxes()[0].text, QStringLiteral("No Image..."));
  EXPECT_EQ(rec.boxes()[0].caption, platform::kAppCaption);
  EXPECT_EQ(rec.boxes()[0].kind, platform::MessageKind::Error);
}

TEST(PaintLoad, ColoursBecomeBlackAndOnlyPureWhiteStaysWhite) {
  QImage img(4, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, 0xFFFFFFFFu);  // white
  img.setPixel(1, 0, 0xFFFEFFFFu);  // nearly white
  img.setPixel(2, 0, 0xFFC8C87Fu);  // light colour
  img.setPixel(3, 0, 0x00000000u);  // transparent: the white ground shows
  PaintModel m;
  ASSERT_EQ(m.LoadPicture(img, false), 0);
  // The second pixel is one step below full red and still turns black; the transparent one counts
  // as white.
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral(".##."));
  EXPECT_EQ(m.Picture().format(), QImage::Format_RGB32);
}

TEST(PaintLoad, TheFocusFrameIsTakenOff) {
  // A selected element carries every other border pixel inverted.
  const QImage framed = FromRows({"#.#.", "...#", "#...", ".#.#"});
  PaintModel m;
  ASSERT_EQ(m.LoadPicture(framed, true), 0);
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"....", "....", "....", "...."}));
  ASSERT_EQ(m.LoadPicture(framed, false), 0);
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"#.#.", "...#", "#...", ".#.#"}));
}

TEST(PaintLoad, APictureTooLargeToDrawOnIsRefused) {
  platform::ScopedMessageRecorder rec;
  PaintModel m;
  // Format_Mono keeps the test picture itself small.
  QImage huge(PaintModel::kMaxSide + 1, 2, QImage::Format_Mono);
  huge.fill(1);
  // Unlike a missing picture, this refusal shows no box, so the return code is the only sign of
  // it.
  EXPECT_EQ(m.LoadPicture(huge, false), -20);
  EXPECT_TRUE(rec.boxes().empty());
  EXPECT_TRUE(m.Picture().isNull());
}

TEST(PaintLoad, APictureTooLargeForTheRingEditsWithoutUndoOrMirrors) {
  PaintModel m;
  ASSERT_EQ(m.LoadPicture(Blank(2000, 1000), false), 0);  // 64 copies would take 512 MB
  // False means only that there is no ring. The picture stays loaded and can be edited, as the
  // inversion below shows.
  EXPECT_FALSE(m.BeginEdit());
  EXPECT_FALSE(m.RingAvailable());
  m.Invert();
  EXPECT_EQ(m.Picture().pixel(1999, 999), PaintModel::kBlack);
  EXPECT_FALSE(m.UndoEnabled);
  m.UndoBwd();
  EXPECT_EQ(m.Picture().pixel(0, 0), PaintModel::kBlack);
  // One white pixel in a black picture makes a mirroring visible: it would move to the right edge
  // and leave this corner black.
  m.Picture().setPixel(0, 0, PaintModel::kWhite);
  m.MirrorH();  // not offered: nothing happens
  EXPECT_EQ(m.Picture().pixel(0, 0), PaintModel::kWhite);
}

TEST_F(Fixture, CancelPutsTheLoadedPictureBack) {
  Load(FromRows({"#..", "..."}));
  Drag(PaintModel::Linie, {{0, 1}, {2, 1}});
  m.Invert();
  // Two changes lie between the load and this call, so going back a single undo step would not be
  // enough.
  m.RestoreLoaded();
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"#..", "..."}));
}

// ---------------------------------------------------------------------------
// Undo ring

TEST_F(Fixture, SixtyThreeSavesKeepEveryStateAndLaterOnesGiveUpTheOldest) {
  Load(Blank(70, 1));
  // State k: pixels 0..k-1 black. Save 63 states by drawing one pixel each.
  for (int k = 0; k < 63; ++k) Drag(PaintModel::Zeichnen, {{k, 0}});
  // The 63 saves fill slots 0 to 62, and slot 63 is the one still free. No state has been given up
  // yet.
  EXPECT_EQ(m.UndoFirst, 0);
  EXPECT_EQ(m.UndoCurrent, 63);
  // The first undo saves the picture on screen (the 64th save): UndoFirst moves on.
  m.UndoBwd();
  EXPECT_EQ(m.UndoFirst, 1);
  // Starts at 1 for the undo already made above. Each undo takes one pixel away, so 62 of them
  // lead from 63 black pixels to one.
  int undos = 1;
  while (m.UndoEnabled) {
    m.UndoBwd();
    ++undos;
  }
  EXPECT_EQ(undos, 62);
  // Undo stops at the oldest kept state: one pixel drawn, state 0 given up.
  EXPECT_EQ(m.Picture().pixel(0, 0), PaintModel::kBlack);
  EXPECT_EQ(m.Picture().pixel(1, 0), PaintModel::kWhite);
  // A further call at the oldest state must change nothing, even though the disabled flag was
  // ignored.
  m.UndoBwd();
  EXPECT_EQ(m.Picture().pixel(1, 0), PaintModel::kWhite);
  // Redo walks all the way back to the newest picture.
  while (m.RedoEnabled) m.UndoFwd();
  for (int x = 0; x < 63; ++x) EXPECT_EQ(m.Picture().pixel(x, 0), PaintModel::kBlack) << x;
  EXPECT_EQ(m.Picture().pixel(63, 0), PaintModel::kWhite);
}

TEST_F(Fixture, EveryFurtherSaveMovesTheOldestOnByOne) {
  Load(Blank(3, 1));
  // 63 saves fit before the oldest is given up, so the 64th to the 69th move UndoFirst on six
  // times. The write position wraps at 64: 69 - 64 = 5.
  for (int k = 0; k < 64 + 5; ++k) m.PushUndo();
  EXPECT_EQ(m.UndoFirst, 6);
  EXPECT_EQ(m.UndoCurrent, 5);
  EXPECT_EQ(m.UndoTop, 5);
}

TEST_F(Fixture, UndoThenRedoShowsTheDrawingAndNewDrawingEndsRedo) {
  Load(Blank(3, 1));
  EXPECT_FALSE(m.UndoEnabled);
  Drag(PaintModel::Zeichnen, {{1, 0}});
  EXPECT_TRUE(m.UndoEnabled);
  EXPECT_FALSE(m.RedoEnabled);
  m.UndoBwd();
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral("..."));
  EXPECT_FALSE(m.UndoEnabled);
  EXPECT_TRUE(m.RedoEnabled);
  m.UndoFwd();
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral(".#."));
  EXPECT_FALSE(m.RedoEnabled);
  m.UndoFwd();  // nothing past the newest state
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral(".#."));
  m.UndoBwd();
  // Drawing after an undo starts from the picture shown, so the result is one pixel at 2 and not
  // also the undone one at 1. The old redo state is lost with it.
  Drag(PaintModel::Zeichnen, {{2, 0}});
  EXPECT_FALSE(m.RedoEnabled);
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral("..#"));
  m.UndoBwd();
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral("..."));
}

TEST_F(Fixture, AFailedSaveBeepsAndLeavesTheRingAlone) {
  platform::ScopedMessageRecorder rec;
  Load(Blank(3, 1));
  m.PushUndo();
  // Makes the next save fail. The indices must stay at 1, where the successful save before it left
  // them, so that undo does not reach a slot without a picture.
  m.FailNextSave = true;
  m.PushUndo();
  EXPECT_EQ(m.UndoCurrent, 1);
  EXPECT_EQ(m.UndoTop, 1);
  ASSERT_EQ(rec.beeps().size(), 1u);
  EXPECT_EQ(rec.beeps()[0], platform::BeepKind::Error);
}

// ---------------------------------------------------------------------------
// Whole-picture commands

TEST_F(Fixture, CommandsChangeThePixelsAndCanBeUndone) {
  struct Case {
    const char* name;
    void (PaintModel::*command)();
    QStringList before, after;
  };
  // Raster whitens the pixels whose x + y is odd, RasterH the odd rows and RasterV the odd
  // columns; pixels that were white already stay white. MirrorH swaps left and right, MirrorV top
  // and bottom. The before pictures are uneven where a swap would otherwise go unnoticed.
  const Case cases[] = {
      {"invert", &PaintModel::Invert, {"#..", ".##"}, {".##", "#.."}},
      {"raster", &PaintModel::Raster, {"###", "###"}, {"#.#", ".#."}},
      {"raster H", &PaintModel::RasterH, {"###", "###", "#.#"}, {"###", "...", "#.#"}},
      {"raster V", &PaintModel::RasterV, {"###", "###"}, {"#.#", "#.#"}},
      {"mirror H", &PaintModel::MirrorH, {"##.", "#.."}, {".##", "..#"}},
      {"mirror V", &PaintModel::MirrorV, {"##.", "#.."}, {"#..", "##."}},
  };
  for (const Case& c : cases) {
    Load(FromRows(c.before));
    (m.*c.command)();
    EXPECT_EQ(Rows(m.Picture()), Rows(c.after)) << c.name;
    EXPECT_TRUE(m.UndoEnabled) << c.name;
    m.UndoBwd();
    EXPECT_EQ(Rows(m.Picture()), Rows(c.before)) << c.name;
  }
}

TEST_F(Fixture, InvertMakesAGreyPixelBlack) {
  Load(FromRows({"..#"}));
  // The grey has to be written straight into the picture, because loading would already have
  // turned it black. Invert does not compute the opposite colour: white becomes black, black
  // becomes white, and this grey becomes black too.
  m.Picture().setPixel(0, 0, 0xFF404040u);
  m.Invert();
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral("##."));
}

// ---------------------------------------------------------------------------
// Tools

namespace {
struct ToolCase {
  const char* name;
  int tool;
  int width;
  // Press point first, then the moves; the last point is also where the button is released.
  std::vector<QPoint> path;
  QStringList after;
};
}  // namespace

TEST_F(Fixture, ToolsDrawTheirPixels) {
  // The widths show which tools heed LineWidth: the pen at 5 still draws one pixel wide and the
  // filled rectangle at 4 gains no border, while a brush click at width 3 leaves no mark. The bent
  // line path keeps only its last end point, and the rectangles dragged to the upper left show
  // that the order of the corners does not matter.
  const ToolCase cases[] = {
      {"pen click", PaintModel::Zeichnen, 1, {{2, 1}}, {".....", "..#..", ".....", "....."}},
      {"pen stroke", PaintModel::Zeichnen, 5, {{0, 0}, {2, 0}, {2, 2}}, {"###..", "..#..", "..#..", "....."}},
      {"brush click width 1", PaintModel::Pinsel, 1, {{1, 1}}, {".....", ".#...", ".....", "....."}},
      {"brush click width 3", PaintModel::Pinsel, 3, {{2, 2}}, {".....", ".....", ".....", "....."}},
      {"line", PaintModel::Linie, 1, {{0, 0}, {3, 3}, {0, 3}}, {"#....", "#....", "#....", "#...."}},
      {"line diagonal", PaintModel::Linie, 1, {{0, 0}, {3, 3}}, {"#....", ".#...", "..#..", "...#."}},
      {"rectangle click", PaintModel::Rechteck, 1, {{3, 2}}, {".....", ".....", "...#.", "....."}},
      {"rectangle", PaintModel::Rechteck, 1, {{3, 3}, {1, 1}}, {".....", ".###.", ".#.#.", ".###."}},
      {"rectangle filled", PaintModel::RechteckGefuellt, 4, {{4, 0}, {1, 1}}, {".####", ".####", ".....", "....."}},
      {"ellipse click", PaintModel::Kreis, 1, {{1, 1}}, {".....", ".#...", ".....", "....."}},
  };
  for (const ToolCase& c : cases) {
    Load(Blank(5, 4));
    // The width stays set in the model, so each case gives its own.
    m.LineWidth = c.width;
    ASSERT_TRUE(m.SelectTool(c.tool));
    // The events are sent one by one because Drag takes an initializer list and the path is a
    // vector.
    m.MouseDown(c.path[0].x(), c.path[0].y(), true);
    for (size_t i = 1; i < c.path.size(); ++i) m.MouseMove(c.path[i].x(), c.path[i].y());
    m.MouseUp(c.path.back().x(), c.path.back().y());
    EXPECT_EQ(Rows(m.Picture()), Rows(c.after)) << c.name;
    // One undo must give back the blank picture, so a whole drag counts as a single step however
    // many moves it had.
    m.UndoBwd();
    EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{".....", ".....", ".....", "....."})) << c.name;
  }
}

TEST_F(Fixture, RectangleFromTwoTwoToFiveFourIsFourByThree) {
  Load(Blank(7, 6));
  // Both corners belong to the rectangle: 5 - 2 + 1 = 4 wide and 4 - 2 + 1 = 3 high.
  Drag(PaintModel::Rechteck, {{2, 2}, {5, 4}});
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{".......", ".......", "..####.", "..#..#.", "..####.", "......."}));
}

TEST_F(Fixture, EllipsesStayInsideTheirBoxAndTouchEverySide) {
  for (int tool : {int(PaintModel::Kreis), int(PaintModel::KreisGefuellt)}) {
    Load(Blank(14, 12));
    Drag(tool, {{2, 2}, {11, 9}});
    const QImage& p = m.Picture();
    // The start values lie outside the 14 by 12 picture, so the first black pixel replaces them
    // all, and an ellipse that draws nothing fails the checks.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x)
        if (p.pixel(x, y) == PaintModel::kBlack) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    EXPECT_EQ(minX, 2) << tool;
    EXPECT_EQ(maxX, 11) << tool;
    EXPECT_EQ(minY, 2) << tool;
    EXPECT_EQ(maxY, 9) << tool;
    // The centre is filled only by the filled ellipse; the box corners never.
    EXPECT_EQ(p.pixel(6, 5) == PaintModel::kBlack, tool == PaintModel::KreisGefuellt) << tool;
    EXPECT_EQ(p.pixel(2, 2), PaintModel::kWhite) << tool;
  }
}

TEST_F(Fixture, OnlyTheLatestShapeOfADragShows) {
  Load(Blank(5, 3));
  ASSERT_TRUE(m.SelectTool(PaintModel::Linie));
  m.MouseDown(0, 0, true);
  m.MouseMove(4, 2);
  // The diagonal from the move before has to be taken back first, or its pixels would remain below
  // the top row.
  m.MouseMove(4, 0);
  m.MouseUp(4, 0);
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"#####", ".....", "....."}));
}

TEST_F(Fixture, TheRightButtonDrawsInTheBackColour) {
  Load(FromRows({"####", "####"}));
  Drag(PaintModel::Linie, {{0, 1}, {3, 1}}, false);
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"####", "...."}));
  // With the colours swapped, the left button draws white and the right one black, which shows
  // that the buttons follow the two fields and not fixed colours.
  m.ForeColour = PaintModel::kWhite;  // "Weiss Schwarz"
  m.BackColour = PaintModel::kBlack;
  Drag(PaintModel::Zeichnen, {{0, 0}});
  Drag(PaintModel::Zeichnen, {{0, 1}}, false);
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{".###", "#..."}));
}

TEST_F(Fixture, WideLinesAreThickerThanThinOnes) {
  Load(Blank(20, 9));
  m.LineWidth = 3;
  Drag(PaintModel::Linie, {{2, 4}, {17, 4}});
  // A width of 3 is centred on the line, so y = 4 covers rows 3 to 5. Column 10 is far from both
  // ends, where the shape of the line ends could matter.
  for (int y : {3, 4, 5}) EXPECT_EQ(m.Picture().pixel(10, y), PaintModel::kBlack) << y;
  EXPECT_EQ(m.Picture().pixel(10, 1), PaintModel::kWhite);
  EXPECT_EQ(m.Picture().pixel(10, 7), PaintModel::kWhite);
}

TEST_F(Fixture, FillStopsAtTheOutline) {
  Load(FromRows({"......", ".####.", ".#..#.", ".####.", "......"}));
  Drag(PaintModel::Fuellen, {{2, 2}});
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"......", ".####.", ".####.", ".####.", "......"}));
  // Outside, the fill does not pass through the corners of a diagonal wall.
  Load(FromRows({"..#", ".#.", "#.."}));
  // The fill spreads only to pixels that share a side. It blackens the three pixels on the upper
  // left of the wall and leaves the three on the lower right white.
  Drag(PaintModel::Fuellen, {{0, 0}});
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"###", "##.", "#.."}));
  m.UndoBwd();
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"..#", ".#.", "#.."}));
}

TEST_F(Fixture, FillOfALargeAreaDoesNotOverflow) {
  // No ring needed: a picture this large edits without one.
  ASSERT_EQ(m.LoadPicture(Blank(2000, 2000), false), 0);
  // The fill covers four million pixels from the centre to the corners. Going one call deeper for
  // each pixel would exhaust the stack.
  Drag(PaintModel::Fuellen, {{1000, 1000}});
  EXPECT_EQ(m.Picture().pixel(0, 0), PaintModel::kBlack);
  EXPECT_EQ(m.Picture().pixel(1999, 1999), PaintModel::kBlack);
}

TEST_F(Fixture, MovesAndReleasesOutsideADragDoNothing) {
  Load(Blank(3, 1));
  // Without a press before them these events must neither draw nor save, or an empty undo step
  // would appear.
  m.MouseMove(1, 0);
  m.MouseUp(2, 0);
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral("..."));
  EXPECT_FALSE(m.UndoEnabled);
}

// ---------------------------------------------------------------------------
// Selections

TEST_F(Fixture, PasteCannotBeChosenBeforeACopy) {
  Load(Blank(3, 3));
  EXPECT_FALSE(m.PasteEnabled);
  EXPECT_FALSE(m.SelectTool(PaintModel::Einfuegen));
  // A refused choice leaves the former tool in place.
  EXPECT_EQ(m.CurrentTool(), PaintModel::Zeichnen);
}

TEST_F(Fixture, CopyFillsTheBufferAndLeavesThePicture) {
  Load(FromRows({"#.#.", ".#..", "...."}));
  ASSERT_TRUE(m.SelectTool(PaintModel::Kopieren));
  m.MouseDown(0, 0, true);
  m.MouseMove(3, 1);
  // While the button is held, the sky-blue dotted outline shows.
  EXPECT_TRUE(Rows(m.Picture()).contains(QLatin1Char('o')));
  m.MouseUp(3, 1);
  // The outline is drawn into the picture itself, so the release has to remove it before the copy
  // is taken. Otherwise its colour would show in the picture or the buffer.
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"#.#.", ".#..", "...."}));
  EXPECT_EQ(Rows(m.CopyBuffer()), Rows(QStringList{"#.#.", ".#.."}));
  EXPECT_TRUE(m.PasteEnabled);
  EXPECT_TRUE(m.SelectTool(PaintModel::Einfuegen));
}

TEST_F(Fixture, CutWhitensTheRectangleAndKeepsItsContent) {
  Load(FromRows({"####", "####", "####"}));
  // The drag runs from the lower right to the upper left, so the corners must be put in order
  // before the 4 by 2 area is taken.
  Drag(PaintModel::Ausschneiden, {{3, 1}, {0, 0}});
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"....", "....", "####"}));
  EXPECT_EQ(Rows(m.CopyBuffer()), Rows(QStringList{"####", "####"}));
  m.UndoBwd();
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"####", "####", "####"}));
}

TEST_F(Fixture, SelectionsStopAtEveryEdge) {
  Load(FromRows({"#..", ".#.", "..#"}));
  Drag(PaintModel::Kopieren, {{1, 1}, {10, 10}});
  EXPECT_EQ(Rows(m.CopyBuffer()), Rows(QStringList{"#.", ".#"}));
  Drag(PaintModel::Kopieren, {{1, 1}, {-5, -7}});
  EXPECT_EQ(Rows(m.CopyBuffer()), Rows(QStringList{"#.", ".#"}));
  // Both directions are cut off at once: x from -3 to 1 becomes 0 to 1, and y from 0 to 40 becomes
  // 0 to 2, which gives a buffer two wide and three high.
  Drag(PaintModel::Ausschneiden, {{1, 0}, {-3, 40}});
  EXPECT_EQ(Rows(m.CopyBuffer()), Rows(QStringList{"#.", ".#", ".."}));
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"...", "...", "..#"}));
}

TEST_F(Fixture, PasteTransparentlyOrOpaquely) {
  struct Case {
    bool transparent;
    QStringList after;
  };
  // The buffer is one black pixel and three white ones, pasted at 1, 1 where the picture is
  // already black. Transparently nothing changes; opaquely the three white pixels wipe out what
  // lies below them.
  const Case cases[] = {{true, {"####", "###.", "####"}}, {false, {"####", "##..", "#..#"}}};
  for (const Case& c : cases) {
    Load(FromRows({"#.", ".."}));
    Drag(PaintModel::Kopieren, {{0, 0}, {1, 1}});
    // The second load replaces the picture but not the copy buffer, and the paste below depends on
    // that.
    Load(FromRows({"####", "###.", "####"}));
    m.Transparent = c.transparent;
    Drag(PaintModel::Einfuegen, {{1, 1}});
    EXPECT_EQ(Rows(m.Picture()), Rows(c.after)) << c.transparent;
  }
}

TEST_F(Fixture, DraggingAPasteMovesItAndPastingPastTheEdgeClips) {
  Load(FromRows({"##", ".."}));
  Drag(PaintModel::Ausschneiden, {{0, 0}, {1, 0}});
  ASSERT_TRUE(m.SelectTool(PaintModel::Einfuegen));
  m.MouseDown(0, 0, true);
  m.MouseMove(0, 1);
  // The green outline shows only while the button is held.
  EXPECT_TRUE(Rows(m.Picture()).contains(QLatin1Char('o')));
  m.MouseMove(3, 3);
  // The release point decides, not the last move to 3, 3. Of the two black pixels one lands on 1,
  // 1 and the other falls off the right edge.
  m.MouseUp(1, 1);
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"..", ".#"}));
  // At -1 the left pixel of the buffer is cut off and the right one lands on 0, 0.
  Drag(PaintModel::Einfuegen, {{-1, 0}});
  EXPECT_EQ(Rows(m.Picture()), Rows(QStringList{"#.", ".#"}));
}

TEST_F(Fixture, TheCopyBufferOutlivesTheEdit) {
  Load(FromRows({"#."}));
  Drag(PaintModel::Kopieren, {{0, 0}, {1, 0}});
  m.EndEdit();
  Load(Blank(3, 1));
  // An opaque paste also writes the white half of the buffer, so the whole buffer is put down.
  m.Transparent = false;
  Drag(PaintModel::Einfuegen, {{1, 0}});
  EXPECT_EQ(Rows(m.Picture()), QStringLiteral(".#."));
}
