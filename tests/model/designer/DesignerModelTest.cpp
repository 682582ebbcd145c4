// The designer's handlers driven directly on the model: modes, insertion,
// carrying, dropping, clicks per mode, aligning and nudging.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "DesignerFixtures.h"
#include "editors/BarcodeDefaults.h"
#include "editors/BarcodeRenderer.h"
#include "model/DateEngine.h"
#include "platform/MessageService.h"

using namespace drucktext;
using designer::insertExtent;
using designer::visibleCount;

namespace {

// Calls the designer's mouse handlers straight on a print text, without a window, and checks the
// elements, cursors, counters and message boxes they leave behind. The usual path sets the grid
// and mode, presses on the background to insert an element, moves over the cover that then lies on
// top, and presses on the cover to drop. Selection, grab offset and cover visibility together
// describe a carried element, so the tests check them as a group. Expected sizes are measured at
// run time or taken from a reference renderer. The default grid of 1 leaves positions unrounded.
std::unique_ptr<TFrame_Drucktext> designerFrame(int mode, int grid = 1) {
  auto f = std::make_unique<TFrame_Drucktext>();
  f->SetRaster(grid, grid, grid, grid);
  f->SetMode(mode);
  return f;
}

// Inserts one element of the kind at (x, y) and drops it where it hangs.
void insertAndDrop(TFrame_Drucktext& f, int kind, int x, int y) {
  // The mode must already be 20, or the first press inserts nothing. That press leaves the element
  // hanging at (x, y) under the cover, and the second one ends the carrying without moving it.
  // When the insert is refused, as for a fifth date, the second press finds nothing to drop.
  f.SetInsertKind(static_cast<std::uint8_t>(kind));
  f.Panel_HintergrundMouseDown(mbLeft, x, y);
  f.Image_AbdeckungMouseDown(mbLeft, x, y);
}

}  // namespace

// Rows whose first two numbers differ hold the fallback: a value that is no known mode selects 10.
// So 25 is not rounded to a neighbour, and -20 does not count as 20.
TEST(DesignerModes, SetModeStoresKnownModesAndAppliesOverlayAndCursors) {
  struct Case {
    int set, mode;
    bool protection, clickable;
    TCursor element, background, protectionCursor, cover;
  };
  const Case cases[] = {
      {10, 10, true, false, crHandPoint, crDefault, crDefault, crHandPoint},
      {20, 20, false, false, crNo, crCross, crCross, crCross},
      {30, 30, false, true, crHandPoint, crNo, crNo, crDefault},
      {40, 40, false, true, crSizeAll, crNo, crNo, crSizeAll},
      {50, 50, false, true, crHandPoint, crNo, crNo, crDefault},
      {60, 60, false, true, crHelp, crNo, crNo, crDefault},
      {70, 70, true, false, crNo, crNo, crNo, crNo},
      {99, 10, true, false, crHandPoint, crDefault, crDefault, crHandPoint},
      {0, 10, true, false, crHandPoint, crDefault, crDefault, crHandPoint},
      {-20, 10, true, false, crHandPoint, crDefault, crDefault, crHandPoint},
      {25, 10, true, false, crHandPoint, crDefault, crDefault, crHandPoint},
  };
  TFrame_Drucktext f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    // A colour other than clSilver, so the check below can see that changing modes resets it.
    f.GuideColour = 0x123456;
    // Rows that expect 10 start from 40, so an unknown value that was simply ignored would leave
    // 40 behind and fail. The other rows start from 10, whose cursors differ from theirs.
    f.SetMode(c.mode == 10 ? 40 : 10);  // start from another mode
    f.SetMode(c.set);
    EXPECT_EQ(f.GetMode(), c.mode);
    EXPECT_EQ(f.Image_Schutz.Visible, c.protection);
    EXPECT_EQ(f.GuideColour, clSilver);
    // The frame has no elements yet, so the mode's settings must reach empty slots as well.
    for (int n = 1; n <= TFrame_Drucktext::MaxElements; ++n) {
      EXPECT_EQ(f.GetElementImage(n)->Enabled, c.clickable);
      EXPECT_EQ(f.GetElementImage(n)->Cursor, c.element);
    }
    EXPECT_EQ(f.Panel_Hintergrund.Cursor, c.background);
    EXPECT_EQ(f.Image_Schutz.Cursor, c.protectionCursor);
    EXPECT_EQ(f.Image_Abdeckung.Cursor, c.cover);
    EXPECT_EQ(f.Shape_DruckbereichOff.Cursor, crNo);
  }
}

TEST(DesignerModes, ChangingTheModeDropsACarriedElementAndRemovesItsMark) {
  auto f = designerFrame(40);
  TImage* im = designer::putText(*f, 3, QStringLiteral("Abc"), 50, 10);
  // A deep copy taken before the click, because the mark is drawn into the element's own picture.
  const QImage clean = im->Picture.copy();
  f->_ObjektXXMouseDown(im, mbLeft, 2, 2);
  ASSERT_EQ(f->SelectedImage, im);
  // If the click drew no mark, the comparison at the end would hold without proving its removal.
  ASSERT_NE(im->Picture, clean);  // carries the mark
  ASSERT_TRUE(f->Image_Abdeckung.Visible);
  f->SetMode(50);
  EXPECT_EQ(f->SelectedImage, nullptr);
  EXPECT_FALSE(f->Image_Abdeckung.Visible);
  EXPECT_EQ(im->Picture, clean);
}

// Snapping truncates toward zero: for a bottom-right corner at the click the
// element's left is snap(x - w) and its top snap(y - h).
TEST(DesignerInsert, TextElementHangsWithItsCornerAtTheClickSnappedTowardZero) {
  // The expected positions are built from the measured extent, so the table holds whatever size
  // the font gives the placeholder text.
  const QSize ext = insertExtent(QStringLiteral("[Text Objekt]"));
  const int w = ext.width(), h = ext.height();
  ASSERT_GT(w, 100);  // so that the documented click lands at a negative left
  struct Case {
    int x, y, left, top;
  };
  // With a grid of 12, a click at (w - 7, h - 13) puts the raw corner at (-7, -13). Integer
  // division gives 0 and -1, so the element lands at (0, -12); rounding down would give (-12,
  // -24). The last row does the same with -24, which is already on the grid, and -25, which
  // becomes -24.
  const Case cases[] = {
      {100, 50, (100 - w) / 12 * 12, (50 - h) / 12 * 12},
      {w - 7, h - 13, 0, -12},
      {w - 13, h - 7, -12, 0},
      {w + 25, h + 12, 24, 12},
      {w - 24, h - 25, -24, -24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // A new frame per row keeps slot 1 free, so the inserted element can be read from there.
    auto f = designerFrame(20, 12);
    f->Panel_HintergrundMouseDown(mbLeft, c.x, c.y);
    TImage* im = f->GetElementImage(1);
    EXPECT_TRUE(im->Visible);
    EXPECT_EQ(im->Width, w);
    EXPECT_EQ(im->Height, h);
    EXPECT_EQ(im->Left, c.left);
    EXPECT_EQ(im->Top, c.top);
  }
}

TEST(DesignerInsert, NewTextTakesTheEditorDefaultsAndHangsAtTheMouseUntilDropped) {
  auto f = designerFrame(20, 12);
  // Switches on the horizontal line alone. The vertical one stays hidden, yet its position must
  // still follow the element.
  f->CrosshairX = 1;
  f->Panel_HintergrundMouseDown(mbLeft, 400, 60);
  TImage* im = f->GetElementImage(1);
  EXPECT_EQ(im->Tag, 10);
  EXPECT_EQ(*f->GetElementParameter(1), QStringLiteral("[Text Objekt]"));
  EXPECT_EQ(im->Font.Name, QStringLiteral("Arial"));
  EXPECT_EQ(im->Font.Size, 26);
  EXPECT_EQ(im->Font.Width, 15);
  EXPECT_EQ(im->Font.Charset, 1);
  EXPECT_EQ(im->Font.Color, clBlack);
  EXPECT_EQ(im->Font.Style, 0);
  EXPECT_EQ(im->Font.Escapement, 0);
  EXPECT_EQ(im->Font.Quality, 3);
  EXPECT_EQ(f->SelectedImage, im);
  EXPECT_TRUE(f->Image_Abdeckung.Visible);
  // The grab offset is measured from the bottom-right corner. A new element hangs by exactly that
  // corner, so both parts are 0.
  EXPECT_EQ(f->GrabOffsetX, 0);
  EXPECT_EQ(f->GrabOffsetY, 0);

  // Moves carry the corner on the grid; the horizontal crosshair line follows.
  f->Image_AbdeckungMouseMove(700, 90);
  // The raw corner is the mouse position less the element's size, then cut to a multiple of 12.
  EXPECT_EQ(im->Left, (700 - im->Width) / 12 * 12);
  EXPECT_EQ(im->Top, (90 - im->Height) / 12 * 12);
  EXPECT_TRUE(f->Shape_FadenkreuzX.Visible);
  EXPECT_FALSE(f->Shape_FadenkreuzY.Visible);
  EXPECT_EQ(f->Shape_FadenkreuzX.Top, im->Top);
  EXPECT_EQ(f->Shape_FadenkreuzY.Left, im->Left);

  // Other buttons are ignored; the left one drops without moving.
  const int left = im->Left, top = im->Top;
  f->Image_AbdeckungMouseDown(mbRight, 10, 10);
  EXPECT_EQ(f->SelectedImage, im);
  // The press is far from the element on purpose: a drop that used its coordinates would move the
  // corner.
  f->Image_AbdeckungMouseDown(mbLeft, 10, 10);
  EXPECT_EQ(f->SelectedImage, nullptr);
  EXPECT_FALSE(f->Image_Abdeckung.Visible);
  EXPECT_FALSE(f->Shape_FadenkreuzX.Visible);
  EXPECT_EQ(im->Left, left);
  EXPECT_EQ(im->Top, top);
  EXPECT_EQ(f->TextCount, 1);

  // Once dropped, the picture is the plain rendered text: no mark is left.
  const QImage dropped = im->Picture.copy();
  // RenderTextElement takes no argument and works on the selection, which the drop has cleared, so
  // the element is selected again. The fresh drawing then serves as the unmarked reference.
  designer::select(*f, 1);
  f->RenderTextElement();
  EXPECT_EQ(im->Picture, dropped);
}

TEST(DesignerInsert, EditorTextsComeFromTheLinkedEditor) {
  platform::ScopedMessageRecorder boxes;
  TDesignerEditorLink editor;
  editor.NewTextDefault = QStringLiteral("[Text object]");
  editor.DateLimitMessage = QStringLiteral("At most 4 date objects.");
  auto f = designerFrame(20);
  // The frame keeps a pointer to the link. The link is declared before the frame and therefore
  // outlives it.
  f->EditorLink = &editor;
  insertAndDrop(*f, 10, 300, 60);
  EXPECT_EQ(*f->GetElementParameter(1), QStringLiteral("[Text object]"));
  // Four dates fit. The fifth attempt produces the single box, with the linked editor's wording in
  // place of the built-in one.
  for (int i = 0; i < 5; ++i) insertAndDrop(*f, 20, 300 + 150 * i, 60);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("At most 4 date objects."));
}

TEST(DesignerInsert, FifthDateIsRefusedWithTheLimitTextAndLeavesTheTextUnchanged) {
  platform::ScopedMessageRecorder boxes;
  auto f = designerFrame(20);
  for (int i = 0; i < 4; ++i) insertAndDrop(*f, 20, 200 + 200 * i, 60);
  ASSERT_EQ(f->DateCount, 4);
  EXPECT_TRUE(boxes.boxes().empty());
  for (int n = 1; n <= 4; ++n) {
    struct_DATUM_PARAMETER p;
    // The length is checked before parsing, because the stored text is one fixed-size record.
    ASSERT_EQ(f->GetElementParameter(n)->size(), 560);
    ASSERT_EQ(dates::ParseDateParameter(*f->GetElementParameter(n), p), 0);
    EXPECT_EQ(p.Format, QStringLiteral("dd.mm.yyyy"));
    // fromLatin1 turns each byte into one character, so code bytes from 0x80 up keep their value
    // instead of being read as UTF-8.
    EXPECT_EQ(p.Codes, QString::fromLatin1("\xA2.\xC2.\xD3"));
    EXPECT_EQ(p.WeekdayNames[6], QStringLiteral("7"));
    EXPECT_EQ(p.MonthNames[0], QStringLiteral("01"));
    EXPECT_EQ(p.RelativeFlag, 0);
  }

  f->SetInsertKind(20);
  // The refusal must come before anything is touched: slot 5 keeps tag 0 and an empty parameter,
  // nothing is selected, and the cover stays hidden.
  f->Panel_HintergrundMouseDown(mbLeft, 1200, 60);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].kind, platform::MessageKind::Information);
  EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Maximal 4 Datums-Objekte möglich."));
  EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Rivezu50 - Redad AG"));
  EXPECT_EQ(visibleCount(*f), 4);
  EXPECT_EQ(f->GetElementImage(5)->Tag, 0);
  EXPECT_TRUE(f->GetElementParameter(5)->isEmpty());
  EXPECT_EQ(f->SelectedImage, nullptr);
  EXPECT_FALSE(f->Image_Abdeckung.Visible);

  // A text still goes in.
  insertAndDrop(*f, 10, 1200, 60);
  // The limit counts dates, not elements, so the text takes the very slot the refused date would
  // have used and adds no second box.
  EXPECT_EQ(visibleCount(*f), 5);
  EXPECT_EQ(f->GetElementImage(5)->Tag, 10);
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST(DesignerInsert, AFullTextTakesNoMoreElementsAndReportsNothing) {
  platform::ScopedMessageRecorder boxes;
  auto f = designerFrame(20);
  // Thirty boxes occupy the whole text. In contrast to the date limit, running out of slots is
  // silent.
  for (int n = 1; n <= 30; ++n) designer::putBox(*f, n, n * 10, 5, 4, 4);
  f->Panel_HintergrundMouseDown(mbLeft, 500, 50);
  EXPECT_EQ(visibleCount(*f), 30);
  EXPECT_EQ(f->SelectedImage, nullptr);
  EXPECT_FALSE(f->Image_Abdeckung.Visible);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(DesignerInsert, NewElementGoesIntoTheFirstFreeSlotAndOtherButtonsInsertNothing) {
  auto f = designerFrame(20);
  // Slots 1 and 3 are taken, which leaves a gap at 2. An insert that appended after the last
  // element would use 4 instead.
  designer::putBox(*f, 1, 0, 0, 5, 5);
  designer::putBox(*f, 3, 0, 0, 5, 5);
  f->Panel_HintergrundMouseDown(mbRight, 300, 50);
  f->Panel_HintergrundMouseDown(mbMiddle, 300, 50);
  EXPECT_EQ(visibleCount(*f), 2);
  insertAndDrop(*f, 10, 300, 50);
  EXPECT_TRUE(f->GetElementImage(2)->Visible);
  // Mode 20 is left out because it is the one that inserts. The count of 3 afterwards is the two
  // boxes plus the text.
  for (int mode : {10, 30, 40, 50, 60, 70}) {
    f->SetMode(mode);
    f->Panel_HintergrundMouseDown(mbLeft, 600, 50);
  }
  EXPECT_EQ(visibleCount(*f), 3);
}

TEST(DesignerInsert, BitmapPlaceholderIsABlackBoxOfTheTextExtent) {
  auto f = designerFrame(20);
  insertAndDrop(*f, 30, 500, 80);
  TImage* im = f->GetElementImage(1);
  // The box is black throughout, but its size still comes from measuring the placeholder text in
  // the insert font.
  const QSize ext = insertExtent(QStringLiteral("[GRAFIK]"));
  EXPECT_EQ(im->Tag, 30);
  EXPECT_EQ(*f->GetElementParameter(1), QStringLiteral("[GRAFIK]"));
  EXPECT_EQ(QSize(im->Width, im->Height), ext);
  EXPECT_EQ(im->Picture.size(), ext);
  // QImage comparison takes the format into account, so the reference has to be RGB32 like the
  // placeholder.
  QImage black(ext, QImage::Format_RGB32);
  black.fill(Qt::black);
  EXPECT_EQ(im->Picture, black);
  EXPECT_EQ(f->BitmapCount, 1);
}

TEST(DesignerInsert, BarcodeBecomesTheBarcodeWindowsDefaultWithoutAStrayMark) {
  auto f = designerFrame(20);
  // The link supplies the barcode window's defaults. Without it the element stays a placeholder,
  // as the next test shows.
  f->EditorLink = &editors::DefaultEditorLink();
  f->SetInsertKind(40);
  f->Panel_HintergrundMouseDown(mbLeft, 600, 100);
  TImage* im = f->GetElementImage(1);
  EXPECT_EQ(im->Tag, 40);
  EXPECT_EQ(f->GetElementParameter(1)->size(), 750);
  TFrame_Drucktext reference;
  editors::TBarcodeRenderer renderer;
  // The expected picture comes from the renderer itself, so this test follows changes in how
  // barcodes are drawn.
  renderer.InitDefaults(reference);  // nothing selected: only the window's pictures
  const QImage expected = renderer.Image_Bearbeiten1.Picture;
  ASSERT_FALSE(expected.isNull());
  EXPECT_EQ(QSize(im->Width, im->Height), expected.size());
  // The finished barcode has its own size, so the corner has to be placed with that size and not
  // with the placeholder's. At (600, 100) the left edge is 600 less the barcode's width.
  EXPECT_EQ(im->Left, 600 - expected.width());
  EXPECT_EQ(im->Top, 100 - expected.height());
  struct_BARCODE_PARAMETER p;
  // Reads the selected element, so it has to run while the barcode is still carried. The drop
  // below clears the selection.
  EXPECT_EQ(f->GetBarcodeParameter(p), 0);
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::Type], QStringLiteral("EAN-13"));
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::Digits], QStringLiteral("000000000000"));
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::BarHeight], QStringLiteral("80"));
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::Module], QStringLiteral("2"));
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::Ratio], QStringLiteral("2"));
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::CheckDigit], QStringLiteral("1"));
  // The drop takes the mark off again, so the picture must equal the renderer's pixel for pixel.
  f->Image_AbdeckungMouseDown(mbLeft, 0, 0);
  EXPECT_EQ(im->Picture, expected);
  EXPECT_EQ(f->BarcodeCount, 1);
}

TEST(DesignerInsert, BarcodeWithoutABarcodeWindowKeepsItsPlaceholderUnmarked) {
  auto f = designerFrame(20);
  insertAndDrop(*f, 40, 600, 100);
  TImage* im = f->GetElementImage(1);
  EXPECT_EQ(*f->GetElementParameter(1), QStringLiteral("[CODE]"));
  EXPECT_EQ(QSize(im->Width, im->Height), insertExtent(QStringLiteral("[CODE]")));
  // The border carries no mark: the corners are background.
  EXPECT_EQ(im->Picture.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
  // The mask removes the alpha byte, which carries no colour. The last pixel lies at width - 1 and
  // height - 1.
  EXPECT_EQ(im->Picture.pixel(im->Width - 1, im->Height - 1) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(DesignerInsert, UnknownKindIsShownAndPickedUpWhereTheSlotStands) {
  auto f = designerFrame(20);
  TImage* im = f->GetElementImage(1);
  // A position no mouse-based placement would give for this click, so an unknown kind that was
  // placed anyway would show.
  im->Left = 33;
  im->Top = 7;
  f->SetInsertKind(55);
  f->Panel_HintergrundMouseDown(mbLeft, 600, 100);
  EXPECT_TRUE(im->Visible);
  EXPECT_EQ(im->Tag, 55);
  EXPECT_EQ(im->Left, 33);
  EXPECT_EQ(im->Top, 7);
  EXPECT_EQ(f->SelectedImage, im);
  EXPECT_TRUE(f->Image_Abdeckung.Visible);
}

// The handler is called directly, past the Enabled flag, so it has to sort out the modes by
// itself. Mode 70 selects without carrying, 60 deletes at once, and 10 and 20 ignore the click.
TEST(DesignerClick, ElementClickPerMode) {
  struct Case {
    int mode;
    bool selected, carried, deleted;
  };
  const Case cases[] = {
      {10, false, false, false}, {20, false, false, false}, {30, true, true, false}, {40, true, true, false},
      {50, true, true, false},   {60, false, false, true},  {70, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto f = designerFrame(c.mode);
    TImage* im = designer::putBox(*f, 4, 100, 20, 30, 20);
    f->_ObjektXXMouseDown(im, mbLeft, 10, 5);
    EXPECT_EQ(f->SelectedImage == im, c.selected);
    EXPECT_EQ(f->Image_Abdeckung.Visible, c.carried);
    EXPECT_EQ(!im->Visible, c.deleted);
    if (c.carried) {
      // Click position less element size, that is the distance from the bottom-right corner: here
      // -20 and -15.
      EXPECT_EQ(f->GrabOffsetX, 10 - 30);
      EXPECT_EQ(f->GrabOffsetY, 5 - 20);
    }
  }
}

TEST(DesignerClick, OnlyTheLeftButtonOnAVisibleElementActs) {
  // Deleting mode makes an unwanted reaction easy to see, since the element would disappear.
  auto f = designerFrame(60);
  TImage* im = designer::putBox(*f, 4, 100, 20, 30, 20);
  f->_ObjektXXMouseDown(im, mbRight, 1, 1);
  f->_ObjektXXMouseDown(im, mbMiddle, 1, 1);
  EXPECT_TRUE(im->Visible);
  // Slot 9 was never filled. A hidden element and a null pointer must both be ignored without a
  // selection.
  TImage* hidden = f->GetElementImage(9);
  f->_ObjektXXMouseDown(hidden, mbLeft, 1, 1);
  f->_ObjektXXMouseDown(nullptr, mbLeft, 1, 1);
  EXPECT_EQ(f->SelectedImage, nullptr);
  EXPECT_EQ(visibleCount(*f), 1);
}

TEST(DesignerClick, CarryingKeepsTheGrabbedPointUnderTheMouseInMoveModeOnly) {
  // In mode 40 the grab at (13, 7) of a 40 x 20 box gives the offset (-27, -13). Moving to (500,
  // 77) gives 500 - 40 + 27 = 487, cut to 486, and 77 - 20 + 13 = 70, cut to 66. Modes 30 and 50
  // raise the cover too, but the move leaves the element in place.
  for (int mode : {30, 40, 50}) {
    SCOPED_TRACE(mode);
    auto f = designerFrame(mode, 6);
    TImage* im = designer::putBox(*f, 2, 120, 30, 40, 20);
    f->_ObjektXXMouseDown(im, mbLeft, 13, 7);
    f->Image_AbdeckungMouseMove(500, 77);
    if (mode == 40) {
      EXPECT_EQ(im->Left, (500 - 13) / 6 * 6);
      EXPECT_EQ(im->Top, (77 - 7) / 6 * 6);
    } else {
      EXPECT_EQ(im->Left, 120);
      EXPECT_EQ(im->Top, 30);
    }
    f->Image_AbdeckungMouseDown(mbLeft, 500, 77);
    EXPECT_EQ(f->SelectedImage, nullptr);
  }
}

TEST(DesignerClick, DeletingANumberedElementClosesTheGapInItsNumbers) {
  auto f = designerFrame(60);
  TImage* a = designer::putText(*f, 2, QStringLiteral("a"), 0, 0);
  TImage* b = designer::putText(*f, 5, QStringLiteral("b"), 100, 0);
  TImage* c = designer::putText(*f, 7, QStringLiteral("c"), 200, 0);
  TImage* date = designer::putBox(*f, 9, 300, 0, 5, 5);
  // The hundreds digit is the running number within a kind. Removing 211 turns 311 into 211 and
  // leaves 111 alone. The tags are set last because filling a slot writes its own tag.
  a->Tag = 111, b->Tag = 211, c->Tag = 311;
  date->Tag = 121;  // a numbered date numbered 1 stays as it is
  f->_ObjektXXMouseDown(b, mbLeft, 1, 1);
  EXPECT_FALSE(b->Visible);
  EXPECT_EQ(b->Tag, 0);
  EXPECT_TRUE(f->GetElementParameter(5)->isEmpty());
  EXPECT_EQ(a->Tag, 111);
  EXPECT_EQ(c->Tag, 211);
  EXPECT_EQ(date->Tag, 121);
  // Removing the numbered date must not renumber the texts.
  f->_ObjektXXMouseDown(date, mbLeft, 1, 1);
  EXPECT_FALSE(date->Visible);
  EXPECT_EQ(c->Tag, 211);
}

// Both halves are cut before subtracting: 480 / 2 - 101 / 2 = 240 - 50 = 190, where halving the
// difference would give 189. Vertically 52 - 15 = 37. An unknown code leaves its own axis alone
// while the other is still aligned.
TEST(DesignerAlign, AlignsWithinThePrintAreaWithTruncatedHalves) {
  struct Case {
    int h, v, left, top;
  };
  // PW 480 (print length 400), H 104, element 101 x 31 at (7, 9).
  const Case cases[] = {
      {30, 30, 190, 37}, {20, 20, 0, 0}, {40, 40, 379, 73}, {10, 10, 7, 9}, {99, 40, 7, 73}, {30, -1, 190, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
    auto f = designerFrame(30);
    designer::putBox(*f, 1, 7, 9, 101, 31);
    designer::select(*f, 1);
    EXPECT_EQ(f->AlignElement(c.h, c.v), 0);
    EXPECT_EQ(f->GetElementImage(1)->Left, c.left);
    EXPECT_EQ(f->GetElementImage(1)->Top, c.top);
  }
  auto f = designerFrame(30);
  // With nothing selected the call reports -1.
  EXPECT_EQ(f->AlignElement(20, 20), -1);
}

// The limits follow from the five pixels: left ends at 5 - 101 = -96, top at 5 - 31 = -26 and 104
// - 5 = 99. The INT_MAX and INT_MIN row requires that adding the step to the position does not
// overflow, and the last row lands exactly on both upper limits.
TEST(DesignerMove, MovesByWholePixelsWithoutSnappingAndKeepsFivePixelsOnTheCanvas) {
  struct Case {
    int dx, dy, left, top;
  };
  // Element 101 x 31 at (100, 40), H 104.
  const Case cases[] = {
      {1, -1, 101, 39},
      {10000, 0, 1795, 40},
      {-10000, -10000, 5 - 101, 5 - 31},
      {0, 10000, 100, 99},
      {INT_MAX, INT_MIN, 1795, 5 - 31},
      {1695, 59, 1795, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    // The grid is 12 here, and a step of 1 must still give 101, which is no multiple of it.
    auto f = designerFrame(30, 12);
    designer::putBox(*f, 1, 100, 40, 101, 31);
    designer::select(*f, 1);
    EXPECT_EQ(f->MoveElementBy(c.dx, c.dy), 0);
    EXPECT_EQ(f->GetElementImage(1)->Left, c.left);
    EXPECT_EQ(f->GetElementImage(1)->Top, c.top);
  }
  auto f = designerFrame(30);
  EXPECT_EQ(f->MoveElementBy(1, 1), -1);
}

TEST(DesignerMove, AGridOfZeroPlacesWithoutSnapping) {
  auto f = designerFrame(20);
  // Snapping divides by the grid, so 0 has to be handled apart. The corner then stays exactly at
  // the click.
  f->SetRaster(0, 0, 1, 1);
  f->Panel_HintergrundMouseDown(mbLeft, 300, 60);
  TImage* im = f->GetElementImage(1);
  EXPECT_EQ(im->Left, 300 - im->Width);
  EXPECT_EQ(im->Top, 60 - im->Height);
}
