// The paint editor window: loading, closing with OK or Cancel, zoom and grid,
// keys and the tool controls.
#include <gtest/gtest.h>

#include <functional>

#include <QComboBox>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "editors/paint/PaintHelpers.h"
#include "app/editors/UnitPaint.h"
#include "platform/MessageService.h"

using editors::PaintModel;
using namespace painttest;

namespace {

// Shows the window modally, runs the steps once it is up, then closes it with
// the given handler; returns the modal result.
int RunModal(TForm_Paint& w, const std::function<void()>& steps, bool ok) {
  // The zero timer's callback waits in the event queue until exec() starts the modal loop, so the
  // steps act on a window that is already showing. The captured references stay valid because
  // RunModal is held inside exec() meanwhile.
  QTimer::singleShot(0, &w, [&] {
    steps();
    // Closing follows the steps unconditionally, since exec() would otherwise not return. A fatal
    // assertion in the steps leaves only their own lambda, so the window is still closed.
    if (ok)
      w.BitBtn_OKClick();
    else
      w.BitBtn_CancelClick();
  });
  return w.exec();
}

}  // namespace

TEST(PaintWindow, LoadSetsTheCaptionAndRefusesNoPicture) {
  platform::ScopedMessageRecorder rec;
  TForm_Paint w;
  EXPECT_EQ(w.LoadPicture(Blank(12, 7), 0), 0);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Morvane (12 x 7)"));
  // A null image is answered with -10 and one message, which lands in the recorder made before the
  // window. The blank picture loaded above must not have added a message of its own.
  EXPECT_EQ(w.LoadPicture(QImage(), 0), -10);
  ASSERT_EQ(rec.boxes().size(), 1u);
  EXPECT_EQ(rec.boxes()[0].text, QStringLiteral("No Image..."));
}

TEST(PaintWindow, OkGivesTheEditedPictureAndCancelTheOriginal) {
  // Each way of closing gets a fresh window, so the second round cannot start from the first
  // round's edited picture.
  for (bool ok : {true, false}) {
    TForm_Paint w;
    ASSERT_EQ(w.LoadPicture(FromRows({"#..", "..."}), 0), 0);
    const int result = RunModal(
        w,
        [&] {
          // The line from (0,1) to (2,1) fills the lower row, turning "#.." over "..." into "#.."
          // over "###". Inverting then gives ".##" over "...", the result expected after OK.
          // Cancel has to bring back the rows as they were loaded, although both edits were
          // carried out.
          w.ToolClick(PaintModel::Linie);
          w.Image_PaintMouseDown(0, 1, true);
          w.Image_PaintMouseUp(2, 1);
          w.SpeedButton_InvertierenClick();
        },
        ok);
    EXPECT_EQ(result, ok ? 1 : 2);
    EXPECT_EQ(Rows(w.Picture()), ok ? Rows(QStringList{".##", "..."}) : Rows(QStringList{"#..", "..."})) << ok;
    EXPECT_FALSE(w.Model.RingAvailable()) << "the ring is freed at closing";
  }
}

TEST(PaintWindow, ShowBuildsTheRingAndUndoWorksThroughTheButtons) {
  TForm_Paint w;
  ASSERT_EQ(w.LoadPicture(Blank(3, 1), 0), 0);
  RunModal(
      w,
      [&] {
        // The ring is checked inside the steps because it is freed at closing. With nothing drawn
        // yet there is nothing to undo, so the button starts disabled.
        EXPECT_TRUE(w.Model.RingAvailable());
        EXPECT_FALSE(w.SpeedButton_UndoBwd->isEnabled());
        EXPECT_FALSE(w.SpeedButton_SpiegelnH->isHidden());
        // Pressing and releasing on the same pixel draws just that pixel: "..." becomes ".#.".
        // Undo with Ctrl+Z returns to "...", and redo through its button brings ".#." back, so
        // both the key and the button route are covered.
        w.Image_PaintMouseDown(1, 0, true);
        w.Image_PaintMouseUp(1, 0);
        EXPECT_TRUE(w.SpeedButton_UndoBwd->isEnabled());
        w.FormKeyDown(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Rows(w.Picture()), QStringLiteral("..."));
        EXPECT_TRUE(w.SpeedButton_UndoFwd->isEnabled());
        w.SpeedButton_UndoFwdClick();
        EXPECT_EQ(Rows(w.Picture()), QStringLiteral(".#."));
      },
      true);
}

TEST(PaintWindow, WithoutTheRingUndoAndMirrorsAreHidden) {
  TForm_Paint w;
  // At 2000 x 1000, two million pixels, the window works without the ring. The undo and mirror
  // buttons are then hidden, not just disabled.
  ASSERT_EQ(w.LoadPicture(Blank(2000, 1000), 0), 0);
  RunModal(
      w,
      [&] {
        EXPECT_TRUE(w.SpeedButton_UndoBwd->isHidden());
        EXPECT_TRUE(w.SpeedButton_UndoFwd->isHidden());
        EXPECT_TRUE(w.SpeedButton_SpiegelnH->isHidden());
        EXPECT_TRUE(w.SpeedButton_SpiegelnV->isHidden());
        w.SpeedButton_InvertierenClick();  // the other commands still work
        EXPECT_EQ(w.Picture().pixel(0, 0), PaintModel::kBlack);
      },
      true);
}

TEST(PaintWindow, ZoomStepsStopAtTheEndsAndTheGridNeedsFourTimes) {
  TForm_Paint w;
  ASSERT_EQ(w.LoadPicture(Blank(10, 5), 0), 0);
  RunModal(
      w,
      [&] {
        EXPECT_EQ(w.Zoom, 6);
        EXPECT_TRUE(w.Image_Paint->GridVisible);
        // The picture is 10 x 5, and at zoom 6 the control measures 10 * 6 + 1 by 5 * 6 + 1, one
        // pixel more each way than the enlarged picture.
        EXPECT_EQ(w.Image_Paint->size(), QSize(61, 31));
        w.FormKeyDown(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(w.Zoom, 4);
        EXPECT_TRUE(w.Image_Paint->GridVisible);
        // The step from 4 to 2 hides the grid although its check box stays on: visibility depends
        // on both the switch and the zoom.
        w.FormKeyDown(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(w.Zoom, 2);
        EXPECT_FALSE(w.Image_Paint->GridVisible);
        w.FormKeyDown(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);  // not exactly Ctrl
        EXPECT_EQ(w.Zoom, 2);
        // From 2 the first press reaches 1, and the other two must leave it there.
        for (int i = 0; i < 3; ++i) w.FormKeyDown(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(w.Zoom, 1);
        // Twelve wheel steps are more than the way from 1 to 16 needs, so the surplus ones test
        // the upper end.
        for (int i = 0; i < 12; ++i) w.FormMouseWheel(false, Qt::ControlModifier);
        EXPECT_EQ(w.Zoom, 16);
        w.FormKeyDown(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(w.Zoom, 16);
        EXPECT_TRUE(w.FormMouseWheel(true, Qt::NoModifier));  // handled, but no zoom
        EXPECT_EQ(w.Zoom, 16);
        // setChecked() does not emit clicked(), so the click handler is called by hand after the
        // box is set.
        w.CheckBox_Raster->setChecked(false);
        w.CheckBox_RasterClick();
        EXPECT_FALSE(w.Image_Paint->GridVisible);
        w.CheckBox_Raster->setChecked(true);
        w.CheckBox_RasterClick();
        EXPECT_TRUE(w.Image_Paint->GridVisible);
        // A click on the grid's panel works its check box.
        QTest::mouseClick(w.Panel_Raster, Qt::LeftButton, {}, QPoint(1, 1));
        // The mouse click has switched the box from on to off. The direct call below switches it
        // on again, which leaves the grid enabled for the second showing.
        EXPECT_FALSE(w.CheckBox_Raster->isChecked());
        EXPECT_FALSE(w.Image_Paint->GridVisible);
        w.Panel_RasterClick();
        EXPECT_TRUE(w.Image_Paint->GridVisible);
      },
      true);
  // The zoom does not carry over to the next edit; the grid switch does.
  RunModal(w, [&] { EXPECT_EQ(w.Zoom, 6); }, false);
}

TEST(PaintWindow, ToolsShowTheirOptionsAndPasteWaitsForACopy) {
  TForm_Paint w;
  ASSERT_EQ(w.LoadPicture(FromRows({"##", ".."}), 0), 0);
  RunModal(
      w,
      [&] {
        EXPECT_TRUE(w.SpeedButton_Zeichnen->isChecked());
        EXPECT_FALSE(w.SpeedButton_Einfuegen->isEnabled());
        struct Case {
          int tool;
          bool colours, width, transparency;
        };
        const Case cases[] = {{PaintModel::Zeichnen, true, false, false}, {PaintModel::Pinsel, true, true, false},
                              {PaintModel::RechteckGefuellt, true, false, false},
                              {PaintModel::Kopieren, false, false, false}};
        // isVisible() is true only while the window itself is showing, so the table is checked
        // inside the modal run. Copy stands last on purpose: it is the current tool when the
        // refused paste below is tried.
        for (const Case& c : cases) {
          w.ToolClick(c.tool);
          EXPECT_EQ(w.SpeedButton_SW->isVisible(), c.colours) << c.tool;
          EXPECT_EQ(w.Panel_Dicke->isVisible(), c.width) << c.tool;
          EXPECT_EQ(w.Panel_Transparent->isVisible(), c.transparency) << c.tool;
        }
        w.ToolClick(PaintModel::Einfuegen);  // refused: nothing copied yet
        EXPECT_EQ(w.Model.CurrentTool(), PaintModel::Kopieren);
        EXPECT_TRUE(w.SpeedButton_Kopieren->isChecked());
        // Dragging the copy tool over the upper row fills the copy buffer, and that is what
        // enables the paste button.
        w.Image_PaintMouseDown(0, 0, true);
        w.Image_PaintMouseMove(1, 0);
        w.Image_PaintMouseUp(1, 0);
        EXPECT_TRUE(w.SpeedButton_Einfuegen->isEnabled());
        w.ToolClick(PaintModel::Einfuegen);
        EXPECT_TRUE(w.Panel_Transparent->isVisible());
        EXPECT_FALSE(w.SpeedButton_SW->isVisible());
        // The list index counts from 0 and the width from 1, so index 3 gives width 4.
        w.ComboBox_Dicke->setCurrentIndex(3);
        w.ComboBox_DickeChange();
        EXPECT_EQ(w.Model.LineWidth, 4);
        w.SpeedButton_WSClick();
        EXPECT_EQ(w.Model.ForeColour, PaintModel::kWhite);
        EXPECT_EQ(w.Model.BackColour, PaintModel::kBlack);
      },
      false);
  // The tool, the copy buffer and the paste button outlive the edit.
  EXPECT_EQ(w.Model.CurrentTool(), PaintModel::Einfuegen);
  // The window was closed with Cancel, so giving up the picture does not give up what was copied.
  EXPECT_TRUE(w.SpeedButton_Einfuegen->isEnabled());
}
