// The designer through its widget: real mouse events on the offscreen
// platform reach the control on top, and the canvas shows what the frame holds.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "model/designer/DesignerFixtures.h"
#include "editors/DrucktextView.h"
#include "platform/MessageService.h"

using namespace drucktext;

namespace {

class ViewTest : public testing::Test {
 protected:
  // A fatal assertion here makes googletest skip the test body, so no mouse event is sent to a
  // window that was not exposed.
  void SetUp() override {
    frame = std::make_unique<TFrame_Drucktext>();
    view = std::make_unique<DrucktextView>(frame.get());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  // One number serves for all four raster values. With the default of 1 positions do not snap, so
  // tests can expect exact coordinates; tests about snapping or raster dots pass 12.
  void setMode(int mode, int grid = 1) {
    frame->SetRaster(grid, grid, grid, grid);
    frame->SetMode(mode);
    view->Refresh();
  }
  // Mouse events and HitAt take widget coordinates, while Left and Top of an element count from
  // the canvas origin. The tests write canvas numbers and convert them here.
  QPoint at(int canvasX, int canvasY) const { return view->CanvasOrigin() + QPoint(canvasX, canvasY); }
  void click(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(view.get(), b, {}, at(x, y)); }
  void move(int x, int y) { QTest::mouseMove(view.get(), at(x, y)); }

  // The view holds a plain pointer to the frame. Members are destroyed in reverse order, so the
  // frame must stay declared before the view to outlive it.
  std::unique_ptr<TFrame_Drucktext> frame;
  std::unique_ptr<DrucktextView> view;
};

}  // namespace

TEST_F(ViewTest, ClickInsertsOnTheGridMovesCarryAndAClickDrops) {
  setMode(20, 12);
  click(100, 50);
  TImage* im = frame->GetElementImage(1);
  ASSERT_TRUE(im->Visible);
  // The pointer holds the lower right corner, and integer division rounds down to the grid: with a
  // width of 30, (100 - 30) / 12 * 12 gives 60.
  EXPECT_EQ(im->Left, (100 - im->Width) / 12 * 12);
  EXPECT_EQ(im->Top, (50 - im->Height) / 12 * 12);
  // While an element is carried, the cover answers the hit test, so the next click drops the
  // element instead of reaching something below it.
  EXPECT_EQ(view->HitAt(at(10, 10)).Component, QStringLiteral("Image_Abdeckung"));

  move(470, 80);
  EXPECT_EQ(im->Left, (470 - im->Width) / 12 * 12);
  EXPECT_EQ(im->Top, (80 - im->Height) / 12 * 12);
  click(470, 80);
  EXPECT_EQ(frame->SelectedImage, nullptr);
  EXPECT_FALSE(frame->Image_Abdeckung.Visible);
  // The dropping click must not insert a second text as well.
  EXPECT_EQ(frame->TextCount, 1);

  // In insert mode elements take no clicks: a click on one inserts another.
  click(im->Left + 2, im->Top + 2);
  EXPECT_TRUE(frame->GetElementImage(2)->Visible);
  EXPECT_EQ(frame->SelectedImage, frame->GetElementImage(2));
}

TEST_F(ViewTest, FifthDateThroughTheViewShowsTheLimitText) {
  platform::ScopedMessageRecorder boxes;
  setMode(20);
  frame->SetInsertKind(20);
  // Elements take no clicks in this mode, so the dates may overlap.
  for (int i = 0; i < 5; ++i) {
    click(470, 60 + 10 * i);
    // The first click of a round inserts a date and the second drops it. The fifth insert is
    // refused and leaves no cover, so the second click must be skipped: it would try again and
    // record a second box.
    if (frame->Image_Abdeckung.Visible) click(470, 60 + 10 * i);
  }
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Maximal 4 Datums-Objekte möglich."));
  EXPECT_EQ(designer::visibleCount(*frame), 4);
}

TEST_F(ViewTest, ProtectionTakesEveryClickInViewAndParameterModes) {
  // The box spans x 200 to 239 and y 20 to 49, so the click at 210, 30 falls on it and the one at
  // 600, 30 on empty canvas.
  TImage* im = designer::putBox(*frame, 3, 200, 20, 40, 30);
  for (int mode : {10, 70}) {
    SCOPED_TRACE(mode);
    setMode(mode);
    EXPECT_EQ(view->HitAt(at(210, 30)).Component, QStringLiteral("Image_Schutz"));
    click(210, 30);
    click(600, 30);
    EXPECT_EQ(frame->SelectedImage, nullptr);
    EXPECT_TRUE(im->Visible);
    EXPECT_EQ(designer::visibleCount(*frame), 1);
  }
}

TEST_F(ViewTest, MoveModeCarriesTheGrabbedPointAndShowsTheCursors) {
  TImage* im = designer::putBox(*frame, 3, 200, 20, 40, 30);
  setMode(40);
  move(210, 25);
  EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
  move(600, 25);
  EXPECT_EQ(view->cursor().shape(), Qt::ForbiddenCursor);

  // Only the left button grabs; the same point is clicked with it next.
  click(210, 25, Qt::RightButton);
  EXPECT_EQ(frame->SelectedImage, nullptr);
  click(210, 25);  // grabs the element 10, 5 inside
  ASSERT_EQ(frame->SelectedImage, im);
  move(700, 60);
  // The grab offset is kept: 700 - 10 = 690 and 60 - 5 = 55.
  EXPECT_EQ(im->Left, 690);
  EXPECT_EQ(im->Top, 55);
  click(700, 60);
  EXPECT_EQ(frame->SelectedImage, nullptr);
  EXPECT_EQ(im->Left, 690);
}

TEST_F(ViewTest, DeleteModeDeletesTheClickedElementAndRenumbers) {
  TImage* a = designer::putText(*frame, 1, QStringLiteral("a"), 10, 10);
  TImage* b = designer::putText(*frame, 2, QStringLiteral("b"), 100, 10);
  TImage* c = designer::putText(*frame, 3, QStringLiteral("c"), 200, 10);
  // The tags start with the element's number, so closing the gap left by b turns 311 into 211,
  // while a, which stands before it, keeps 111.
  a->Tag = 111, b->Tag = 211, c->Tag = 311;
  setMode(60);
  move(102, 12);
  EXPECT_EQ(view->cursor().shape(), Qt::WhatsThisCursor);
  click(102, 12);
  EXPECT_FALSE(b->Visible);
  EXPECT_EQ(a->Tag, 111);
  EXPECT_EQ(c->Tag, 211);
}

// The stacking of the element images: 01-05 upwards, 10 down to 06, 11-15, ...
TEST_F(ViewTest, TheTopmostOverlappingElementTakesTheClick) {
  struct Case {
    int lower, upper;
  };
  // The pairs test neighbours inside a group and across group borders. Higher numbers do not
  // simply lie on top: 6 covers 10, and 26 covers 30.
  const Case cases[] = {{1, 5}, {5, 10}, {10, 6}, {6, 11}, {15, 20}, {16, 21}, {25, 30}, {30, 26}};
  setMode(50);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " below " << c.upper);
    // Boxes of the case before would otherwise still lie under the tested point.
    frame->ClearElements();
    designer::putBox(*frame, c.lower, 300, 20, 50, 40);
    designer::putBox(*frame, c.upper, 320, 30, 50, 40);
    // The point 330, 40 lies in both boxes. Local tells them apart too: the upper box gives 10,
    // 10, the lower one would give 30, 20.
    const DrucktextView::Hit hit = view->HitAt(at(330, 40));
    EXPECT_EQ(hit.Element, frame->GetElementImage(c.upper));
    EXPECT_EQ(hit.Local, QPoint(10, 10));
  }
}

TEST_F(ViewTest, NothingIsInsertedBeyondThePrintWidth) {
  setMode(20);
  const int pw = frame->PrintWidth();
  EXPECT_EQ(view->HitAt(at(pw + 50, 40)).Component, QStringLiteral("Shape_DruckbereichOff"));
  click(pw + 50, 40);
  EXPECT_EQ(designer::visibleCount(*frame), 0);
  move(pw - 50, 40);
  EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
}

TEST_F(ViewTest, CanvasShowsElementsOverTheRasterAndNotTheirWhite) {
  setMode(50, 12);
  designer::putBox(*frame, 1, 100, 20, 30, 20);
  designer::putBox(*frame, 2, 140, 20, 30, 20);
  frame->GetElementImage(2)->Picture.fill(Qt::white);
  view->Refresh();
  const QImage shot = view->grab().toImage();
  const QPoint o = view->CanvasOrigin();
  // The mask drops the alpha byte, so only the colour is compared.
  auto px = [&](int x, int y) { return shot.pixel(o + QPoint(x, y)) & 0xFFFFFFu; };
  EXPECT_EQ(px(110, 30), 0x000000u);  // element ink
  // 144 and 24 are multiples of 12, so a raster dot lies there; 145, 25 is one pixel off the grid.
  EXPECT_EQ(px(144, 24), 0xC0C0C0u);  // raster dot through a white element
  EXPECT_EQ(px(145, 25), 0xFFFFFFu);  // canvas background
  EXPECT_EQ(QSize(frame->Width, frame->Height), view->size());
}
