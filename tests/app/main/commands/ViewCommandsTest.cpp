/*
 * Checks the view commands of the main window and the export of a designer element as a bitmap.
 * Menu items, status labels and tool buttons act on two targets: the group frame, which holds zoom
 * and view options, and the designer in the editor, which holds grid and crosshair. Menu ticks are
 * kept as tags on the actions, so the tests read tags and compare them with the values in the
 * frame. The export tests select an element first and then compare the written file with the
 * picture on screen and with the one after deselecting.
 */
#include "MainCmdsFixture.h"
#include "common/MainWindowAccess.h"

#include "app/widgets/ClickLabel.h"
#include "common/FileSizeLimit.h"
#include "common/TempDir.h"
#include "model/DrucktextUnit.h"
#include "platform/WindowHelpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

using namespace maincmds;

namespace {

using ViewCommandsTest = MainCmdsTest;

// The steps in ascending order; each number is also the end of the name of its menu item, as in
// MenuItem_Zoom25.
const int kZooms[] = {10, 25, 50, 75, 100, 150, 200, 400};

// Returns the zoom if exactly one item has tag 1, otherwise the negative count: 0 for none, -2 for
// two. No such result equals a real step, so a comparison with a zoom fails in both cases.
int tickedZoom(TForm_Main* m) {
  int ticked = -1, count = 0;
  for (int z : kZooms) {
    if (platform::tagOf(m->findChild<QAction*>(QStringLiteral("MenuItem_Zoom%1").arg(z))) == 1) {
      ticked = z;
      ++count;
    }
  }
  return count == 1 ? ticked : -count;
}

TEST_F(ViewCommandsTest, AZoomStepTicksOneItemAndKeepsTheCurrentPrintText) {
  newGroup(0);
  // Several print texts, so the current one is not simply the first and a zoom that lost the
  // position would show.
  for (int i = 0; i < 5; ++i) mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  g->SelectPrintText(4);
  mainWindow(m).MenuItem_Zoom25Click(m);
  EXPECT_EQ(tickedZoom(m), 25);
  EXPECT_EQ(mainWindow(m).Panel_Unten4()->text(), QStringLiteral("25%"));
  EXPECT_EQ(g->Zoom, 25);
  EXPECT_EQ(g->GetCurrentIndex(), 4);
  mainWindow(m).MenuItem_Zoom400Click(m);
  EXPECT_EQ(tickedZoom(m), 400);
  EXPECT_EQ(g->Zoom, 400);
  EXPECT_EQ(g->GetCurrentIndex(), 4);
}

TEST_F(ViewCommandsTest, TheStatusLabelsStepTheZoomAndStopAtTheEnds) {
  struct Case {
    int from;
    bool up;
    int to;
  };
  // A step goes to the neighbour in the list, not by a fixed amount: 50 goes up to 75, but 200 to
  // 400. At 400 and at 10 a further click changes nothing.
  const Case cases[] = {{50, true, 75},   {50, false, 25}, {200, true, 400},
                        {400, true, 400}, {25, false, 10}, {10, false, 10}};
  for (const Case& c : cases) {
    // Sets the starting zoom by passing the menu item as the sender, so every case is independent
    // of the one before.
    mainWindow(m).ZoomClick(m->findChild<QAction*>(QStringLiteral("MenuItem_Zoom%1").arg(c.from)));
    // The label ending in l steps up, the one ending in r steps down.
    if (c.up) mainWindow(m).Label_Unten4lMouseDown(Qt::LeftButton);
    else mainWindow(m).Label_Unten4rMouseDown(Qt::LeftButton);
    EXPECT_EQ(tickedZoom(m), c.to) << c.from << (c.up ? " up" : " down");
    EXPECT_EQ(g->Zoom, c.to) << c.from;
    EXPECT_EQ(mainWindow(m).Panel_Unten4()->text(), QStringLiteral("%1%").arg(c.to));
  }
}

TEST_F(ViewCommandsTest, DisplayOptionsToggleAndReachThePanel) {
  QAction* parameter = m->findChild<QAction*>("MenuItem_AnsichtParameter");
  QAction* date = m->findChild<QAction*>("MenuItem_AnsichtDatum");
  // The initial tag is read instead of assumed, so the test holds for either default; two clicks
  // must lead back to it.
  const int parameterTag = platform::tagOf(parameter);
  const int dateView = g->DateView;
  mainWindow(m).MenuItem_AnsichtParameterClick(m);
  EXPECT_EQ(platform::tagOf(parameter), parameterTag == 0 ? 1 : 0);
  EXPECT_EQ(g->ParameterView, platform::tagOf(parameter));
  mainWindow(m).MenuItem_AnsichtParameterClick(m);
  EXPECT_EQ(platform::tagOf(parameter), parameterTag);
  EXPECT_EQ(g->ParameterView, parameterTag);
  EXPECT_EQ(g->DateView, dateView) << "the other option is kept";

  // A tag other than 0 (from a settings file) counts as ticked.
  platform::setTag(date, 7);
  // The click therefore takes 7 to 0 and not to 1.
  mainWindow(m).MenuItem_AnsichtDatumClick(m);
  EXPECT_EQ(platform::tagOf(date), 0);
  EXPECT_EQ(g->DateView, 0);
}

TEST_F(ViewCommandsTest, NormalAndPreviewShowTheMenuCaptionInTheStatusBar) {
  // The caption is changed first, which shows that the status bar reads it from the menu item and
  // holds no text of its own.
  m->findChild<QAction*>("MenuItem_AnsichtTyp2")->setText(QStringLiteral("Preview"));
  mainWindow(m).MenuItem_AnsichtTyp2Click(m);
  EXPECT_EQ(g->View, 1);
  EXPECT_EQ(mainWindow(m).Panel_Unten3()->text(), QStringLiteral("Preview"));
  EXPECT_EQ(platform::tagOf(m->findChild<QAction*>("MenuItem_AnsichtTyp1")), 0);
  // A click on the status field switches back to the other view: View 1 belongs to Typ2, View 0 to
  // Typ1.
  mainWindow(m).Panel_Unten3MouseDown(Qt::LeftButton);
  EXPECT_EQ(g->View, 0);
  EXPECT_EQ(mainWindow(m).Panel_Unten3()->text(), QStringLiteral("Normal"));
  EXPECT_EQ(platform::tagOf(m->findChild<QAction*>("MenuItem_AnsichtTyp1")), 1);
  EXPECT_EQ(platform::tagOf(m->findChild<QAction*>("MenuItem_AnsichtTyp2")), 0);
}

TEST_F(ViewCommandsTest, GridButtonsFormAGroupThatMayBeAllUp) {
  TFrame_Drucktext* designer = mainWindow(m).FrameBearbeiten()->Frame_DrucktextBearbeiten;
  ASSERT_TRUE(mainWindow(m).SpeedButton_Raster2()->isChecked()) << "0.5 mm is down at start";
  // Each click re-applies the editor's page, which sets the designer's mode
  // for it (insert, on the first page).
  auto reapplied = [designer] {
    // 60 is planted as a marker that differs from the 20 set by the page. Putting it back after
    // each reading makes the next answer speak only for the click in between.
    const bool yes = designer->GetMode() == 20;
    designer->SetMode(60);
    return yes;
  };
  designer->SetMode(60);

  mainWindow(m).SpeedButton_Raster2()->click();  // lifts it: free positioning
  EXPECT_TRUE(reapplied());
  EXPECT_FALSE(mainWindow(m).SpeedButton_Raster2()->isChecked());
  // With no button down the step is 1.
  EXPECT_EQ(designer->GridX, 1);
  EXPECT_EQ(designer->RasterY, 1);
  mainWindow(m).SpeedButton_Raster3()->click();
  EXPECT_TRUE(reapplied());
  EXPECT_EQ(designer->GridX, 12);
  EXPECT_EQ(designer->GridY, 12);
  EXPECT_EQ(designer->RasterX, 12);
  mainWindow(m).SpeedButton_Raster1()->click();
  EXPECT_TRUE(reapplied());
  EXPECT_EQ(designer->GridX, 3);
  // Pressing one button lifts the other, although none of them has to be down.
  EXPECT_FALSE(mainWindow(m).SpeedButton_Raster3()->isChecked());
  EXPECT_TRUE(mainWindow(m).SpeedButton_Raster1()->isChecked());

  // Opening the editor applies the grid that is down.
  designer->SetRaster(1, 1, 1, 1);
  // The grid was set to 1 by hand just before, so the 3 found after opening can only come from the
  // button that is still down.
  newGroup(0);
  mainWindow(m).BearbeitenBearbeitenClick(m);
  EXPECT_EQ(designer->GridX, 3);
}

TEST_F(ViewCommandsTest, CrosshairButtonShowsAndHidesBothLines) {
  TFrame_Drucktext* designer = mainWindow(m).FrameBearbeiten()->Frame_DrucktextBearbeiten;
  ASSERT_FALSE(mainWindow(m).SpeedButton_Fadenkreuz()->isChecked());
  mainWindow(m).SpeedButton_Fadenkreuz()->click();
  EXPECT_EQ(designer->CrosshairX, 1);
  EXPECT_EQ(designer->CrosshairY, 1);
  mainWindow(m).SpeedButton_Fadenkreuz()->click();
  EXPECT_EQ(designer->CrosshairX, 0);
  EXPECT_EQ(designer->CrosshairY, 0);
}

// ------------------------------------------------------------ element export

class ExportTest : public ViewCommandsTest {
 protected:
  // A selected text element carrying its selection mark.
  void selectTextElement() {
    designer = mainWindow(m).FrameBearbeiten()->Frame_DrucktextBearbeiten;
    designer->ClearPrintText();
    designer->Deselect();
    // Image and parameter have to belong to the same element, here number 1; setting both takes
    // the place of a click on it.
    designer->SelectedImage = designer->GetElementImage(1);
    designer->SelectedParameter = designer->GetElementParameter(1);
    designer->GetElementImage(1)->Left = 20;
    designer->GetElementImage(1)->Top = 10;
    designer->SetTextElement(QStringLiteral("AB12"), 0, -1, 20);
    // Kept as a copy, so redrawing the element later does not change the picture to compare with.
    marked = designer->SelectedImage->Picture.copy();
  }
  // Brings pictures to one format, since a loaded bitmap may be stored differently from the one on
  // screen and the comparison should be about pixels.
  static QImage rgb(const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); }

  TFrame_Drucktext* designer = nullptr;
  QImage marked;
  QTemporaryDir out;
};

TEST_F(ExportTest, TheBitmapHoldsTheElementWithoutItsSelectionMark) {
  selectTextElement();
  const QString path = out.path() + QStringLiteral("/element.bmp");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // Not a bitmap, so the loading below fails if these bytes are still there.
  old.write("an older file");
  old.close();
  chooseInDialog(path);
  mainWindow(m).SpeedButton_ExportierenClick(m);
  EXPECT_EQ(dialogShown, 1);
  EXPECT_TRUE(dialogCaption.startsWith(QStringLiteral("Exportieren Objekt als Grafik"))) << dialogCaption.toStdString();
  EXPECT_EQ(errorBeeps(), 0);

  const QImage saved(path, "BMP");
  ASSERT_FALSE(saved.isNull()) << "an existing file is overwritten without a question";
  EXPECT_EQ(saved.size(), QSize(designer->SelectedImage->Width, designer->SelectedImage->Height));
  EXPECT_EQ(rgb(designer->SelectedImage->Picture), rgb(marked)) << "the element keeps its mark on screen";
  // Only now, after the picture on screen has been compared, because this redraws it.
  designer->Deselect();  // takes the mark away
  const QImage clean = rgb(designer->GetElementImage(1)->Picture);
  // Guards the last check: if the mark changed no pixel, a file with the mark would pass too.
  ASSERT_NE(clean, rgb(marked));
  EXPECT_EQ(rgb(saved), clean);
}

// An export that runs out of room (a full disk; here a file-size limit)
// says why in the group save's words and keeps the bitmap exported before,
// however small.
TEST_F(ExportTest, AnExportThatDoesNotFitKeepsTheOlderBitmap) {
  selectTextElement();
  const QString path = out.path() + QStringLiteral("/element.bmp");
  chooseInDialog(path);
  mainWindow(m).SpeedButton_ExportierenClick(m);
  // The first export succeeds and supplies the older bitmap.
  ASSERT_EQ(errorBeeps(), 0);
  const QByteArray old = testsupport::readFile(path);
  ASSERT_FALSE(old.isEmpty());
  chooseInDialog(path);
  {
    // With a limit of 0 bytes even the smallest write fails. The block ends the limit before the
    // file is read back and the messages are examined.
    testsupport::ScopedFileSizeLimit limit(0);
    ASSERT_TRUE(limit.active());
    mainWindow(m).SpeedButton_ExportierenClick(m);
  }
  // The reason is given in a box, so no beep is added.
  EXPECT_EQ(errorBeeps(), 0);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  // 27 is EFBIG on Linux, the error of a write beyond the file-size limit.
  EXPECT_TRUE(recorder.boxes()[0].text.startsWith("Die Daten können nicht gespeichert werden (Fehler 27):\n" + path))
      << recorder.boxes()[0].text.toStdString();
  EXPECT_TRUE(recorder.boxes()[0].text.contains("\"" + path + "\" kann nicht geschrieben werden: "));
  EXPECT_EQ(testsupport::readFile(path), old);
}

TEST_F(ExportTest, CancelWritesNothingAndAnUnwritablePathSaysWhy) {
  selectTextElement();
  chooseInDialog(QString());
  mainWindow(m).SpeedButton_ExportierenClick(m);
  EXPECT_EQ(errorBeeps(), 0);
  // Cancel must not leave even an empty file behind.
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());

  chooseInDialog(out.path() + QStringLiteral("/missing/folder/element.bmp"));
  mainWindow(m).SpeedButton_ExportierenClick(m);
  EXPECT_EQ(errorBeeps(), 0);
  // One box in all, so the cancelled export before it showed none.
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes()[0].text.contains("(Fehler 2):\n" + out.path() + "/missing/folder/element.bmp"));
  EXPECT_EQ(rgb(designer->SelectedImage->Picture), rgb(marked));

  // Nothing selected: nothing to save.
  designer->Deselect();
  chooseInDialog(out.path() + QStringLiteral("/none.bmp"));
  mainWindow(m).SpeedButton_ExportierenClick(m);
  // Without a selection there is no reason to tell, so this case beeps instead of showing a box.
  EXPECT_EQ(errorBeeps(), 1);
  EXPECT_FALSE(QFile::exists(out.path() + QStringLiteral("/none.bmp")));
}

}  // namespace
