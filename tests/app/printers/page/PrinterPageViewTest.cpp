// Rows and columns of the printer page in its five modes, in table and
// layout view.
#include "app/service/UnitServiceModus.h"
#include "common/MainWindowAccess.h"
#include "PrinterPageFixture.h"
#include "platform/WindowHelpers.h"

#include <QLabel>

using namespace printerpagetest;

namespace {

// Checks where the cells of the printer rows stand, what they show and when they are hidden.
// SetMode() chooses the columns of a mode; the table sets them side by side, one row for each
// present printer, and the layout view stacks the same cells in the printer's rectangle on the
// plan. Both views and all modes share one set of widgets per slot, so a cell that is not needed
// has to be hidden or shrunk rather than left out. The expected pixels build on one another: a
// changed width moves every column to its right.
class PrinterPageView : public PrinterPageFixture {};

TEST_F(PrinterPageView, TableColumnsOfEachModeStartWhereTheirWidthsPutThem) {
  startPage();
  present(0, "Halle 1");
  struct Case {
    int mode;
    std::vector<int> ids;
    std::vector<int> lefts;
  };
  // The ids name the columns from left to right, and lefts are their x positions. The state
  // column, id 5, is 190 wide and starts at 155 in mode 3; with a gap of 2 the next one starts at
  // 155 + 190 + 2 = 347.
  const Case cases[] = {
      {0, {1, 3, 8, 5}, {10, 33, 155, 437}},
      {1, {2, 3, 8, 9, 6}, {10, 33, 155, 437, 719}},
      {2, {2, 3, 8, 7}, {10, 33, 155, 437}},
      {3, {1, 3, 5, 4, 10, 11}, {10, 33, 155, 347, 509, 671}},
      {4, {2, 3, 5, 4, 10, 11}, {10, 33, 155, 347, 509, 671}},
  };
  for (const Case& c : cases) {
    d->SetMode(c.mode);
    const auto& r = d->RowControls[0];
    for (size_t p = 0; p < c.ids.size(); ++p) {
      const int id = c.ids[p];
      // Ids 1 and 2 are both the first column and share the mark label, so they are looked up
      // apart from the cells that LabelOf() gives from id 3 on.
      const QWidget* cell = id <= 2 ? static_cast<QWidget*>(r.MarkLabel) : r.LabelOf(id);
      EXPECT_EQ(cell->x(), c.lefts[p]) << "mode " << c.mode << " id " << id;
      EXPECT_TRUE(cell->isVisible()) << "mode " << c.mode << " id " << id;
    }
    // Columns of other modes take no room and do not show.
    for (int id = 3; id <= 11; ++id) {
      if (std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end()) continue;
      EXPECT_EQ(r.LabelOf(id)->width(), 0) << "mode " << c.mode << " id " << id;
      EXPECT_FALSE(r.LabelOf(id)->isVisible()) << "mode " << c.mode << " id " << id;
    }
    // Id 2 is the first column with a mark box, id 1 the one without. The box may show only in the
    // modes that start with 2.
    const bool box = c.ids[0] == 2;
    EXPECT_EQ(r.MarkBox->isVisible(), box) << c.mode;
    EXPECT_EQ(d->SpeedButton_Start->isVisible(), c.mode != 0);
  }
  // The state cell: the button covers the label up to the 21-pixel arrow.
  d->SetMode(0);
  const auto& r = d->RowControls[0];
  // The cell starts at 437 and is 190 wide. The button takes 169 of it, and the arrow follows at
  // 437 + 169 = 606.
  EXPECT_EQ(r.StateButton->geometry(), QRect(437, r.State->y(), 190 - 21, 21));
  EXPECT_EQ(r.StateArrow->geometry(), QRect(437 + 190 - 21, r.State->y(), 21, 21));
  EXPECT_FALSE(r.GroupTargetButton->isVisible());

  // An unknown mode is the overview.
  d->SetMode(7);
  EXPECT_EQ(d->GetMode(), 0);
  EXPECT_FALSE(d->SpeedButton_Start->isVisible());
}

TEST_F(PrinterPageView, TableRowsFollowEachOtherWithoutGapsAndShowTheRecord) {
  startPage();
  d->SetMode(0);
  // No printer at all: only the headers show.
  EXPECT_TRUE(d->HeaderLabels[1]->isVisible());
  for (const auto& r : d->RowControls) EXPECT_FALSE(r.Location->isVisible());

  present(0, "Halle 1", "Drucken");
  present(5, "Halle 2");
  present(20, "Halle 3");
  d->RefreshView();
  EXPECT_EQ(d->HeaderLabels[1]->y(), 10);
  EXPECT_EQ(d->HeaderLabels[1]->text(), "Standort:");
  EXPECT_EQ(d->RowControls[0].Location->y(), 33);
  // Slots 1 to 4 are empty and take no room, so slot 5 comes 29 pixels below slot 0, at 33 + 29 =
  // 62, and slot 20 at 91.
  EXPECT_EQ(d->RowControls[5].Location->y(), 62);
  EXPECT_EQ(d->RowControls[20].Location->y(), 91);
  EXPECT_EQ(d->RowControls[0].MarkBox->y(), 37);
  EXPECT_FALSE(d->RowControls[1].Location->isVisible());
  EXPECT_EQ(d->RowControls[0].Location->text(), " Halle 1");
  EXPECT_EQ(d->RowControls[0].State->text(), " Drucken");

  // A target whose file is gone shows nothing on the next refresh.
  const QString file = groupFile("A.gw5");
  setTarget(5, file);
  // The target column belongs to the download mode alone, so the label can be checked only there.
  // It shows the bare file name; the tool tip has the full path.
  d->SetMode(1);
  EXPECT_EQ(d->RowControls[5].GroupTarget->text(), " A.gw5");
  EXPECT_EQ(d->RowControls[5].GroupTarget->toolTip(), file);
  QFile::remove(file);
  d->RefreshView();
  EXPECT_EQ(d->RowControls[5].GroupTarget->text(), "");
  EXPECT_EQ(d->RowControls[5].GroupTarget->toolTip(), "");
}

TEST_F(PrinterPageView, LayoutViewStacksTheModeColumnsInEachPrinterRectangle) {
  startPage();
  ASSERT_NE(Form_AnsichtEinstellen, nullptr);
  present(2, "Halle 1");
  present(4, "Halle 2");
  // The layout settings count printers from 1 and the slots count from 0: index 3 is the place of
  // slot 2, and index 5 that of slot 4.
  Form_AnsichtEinstellen->LayoutLeft[3] = 100;
  Form_AnsichtEinstellen->LayoutTop[3] = 50;
  Form_AnsichtEinstellen->LayoutWidth[3] = 200;
  Form_AnsichtEinstellen->LayoutWidth[5] = 0;  // no place on the plan
  d->Counters.PrinterCounter[2] = 2;
  d->MenuItem_DruckerAnsichtLayoutClick(d->MenuItem_DruckerAnsichtLayout);
  EXPECT_EQ(platform::tagOf(mainWindow().FrameZaehler()->PopupMenu_DruckerAnsicht), 1) << "both pages switch";

  struct Case {
    int mode;
    int markerHeight;
  };
  // A marker is as high as its stack of cells, each 21 pixels with 2 between them. Mode 0 has four
  // columns, 4 * 23 - 2 = 90; mode 3 has six, which gives 136, and mode 1 has five, which gives
  // 113.
  for (const Case c : {Case{0, 90}, Case{3, 136}, Case{1, 113}}) {
    d->SetMode(c.mode);
    EXPECT_EQ(d->LayoutMarkers[2]->geometry(), QRect(100, 50, 200, c.markerHeight)) << c.mode;
  }
  d->SetMode(0);
  const auto& r = d->RowControls[2];
  // Counter, location, actual group, state: 23 pixels apart.
  EXPECT_EQ(r.MarkLabel->geometry(), QRect(100, 50, 200, 21));
  EXPECT_EQ(r.Location->geometry(), QRect(100, 73, 200, 21));
  EXPECT_EQ(r.GroupActual->y(), 96);
  EXPECT_EQ(r.State->y(), 119);
  // The arrow sits at the right edge of the rectangle: 100 + 200 - 21 = 279.
  EXPECT_EQ(r.StateArrow->geometry(), QRect(279, 119, 21, 21));
  EXPECT_EQ(r.MarkLabel->text(), "Zähler 2");
  EXPECT_TRUE(r.Location->isVisible());
  EXPECT_FALSE(d->HeaderLabels[1]->isVisible()) << "no headers in the layout view";
  EXPECT_TRUE(d->Image_Ansicht->isVisible());
  // The printer without a place shows nothing.
  EXPECT_EQ(d->LayoutMarkers[4]->width(), 0);
  EXPECT_FALSE(d->RowControls[4].Location->isVisible());
  EXPECT_FALSE(d->RowControls[4].State->isVisible());
  EXPECT_EQ(d->RowControls[4].MarkLabel->text(), "");

  // Markers show only while the layout settings ask for them.
  EXPECT_FALSE(d->LayoutMarkers[2]->isVisible());
  d->ShowLayoutMarkers(true);
  EXPECT_TRUE(d->LayoutMarkers[2]->isVisible());
  EXPECT_TRUE(d->Shape_AnsichtEinstellen->isVisible());
  d->ShowLayoutMarkers(false);
  EXPECT_FALSE(d->Shape_AnsichtEinstellen->isVisible());

  // Back to the table: the counter number alone.
  d->MenuItem_DruckerAnsichtTabelleClick(d->MenuItem_DruckerAnsichtTabelle);
  EXPECT_EQ(platform::tagOf(mainWindow().FrameZaehler()->PopupMenu_DruckerAnsicht), 0);
  // The layout view has no headers, so the text there names the counter in full. In the table the
  // number is enough.
  EXPECT_EQ(r.MarkLabel->text(), "2");
  EXPECT_TRUE(d->HeaderLabels[1]->isVisible());
}

TEST_F(PrinterPageView, SetColumnIgnoresPositionsOutsideTheTable) {
  startPage();
  d->SetMode(3);
  const auto ids = d->ColumnIds;
  const auto widths = d->ColumnWidths;
  // 10 is the first position past the table and -1 lies before it. Both calls must leave ids and
  // widths as they were.
  d->SetColumn(10, 4, 99);
  d->SetColumn(-1, 4, 99);
  EXPECT_EQ(d->ColumnIds, ids);
  EXPECT_EQ(d->ColumnWidths, widths);
  // A negative id or width keeps what the position had.
  d->SetColumn(2, -1, 77);
  // Id and width are handled separately: -1 keeps the id at position 2 while the width of 77 is
  // still taken over.
  EXPECT_EQ(d->ColumnIds[2], ids[2]);
  EXPECT_EQ(d->ColumnWidths[2], 77);
}

TEST_F(PrinterPageView, TheViewMenuOffersTheLayoutSettingsOnlyInLayoutView) {
  startPage();
  // These items are shown from the administrator mode on.
  FormServiceModusRivezu50->ApplyAccessLevel(10);
  d->SpeedButton_AnsichtClick(d->SpeedButton_Ansicht);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].menu, d->PopupMenu_DruckerAnsicht);
  // The page starts in table view, where there is no plan to arrange.
  EXPECT_FALSE(d->MenuItem_DruckerAnsichtLayoutEinstellen->isEnabled());
  d->MenuItem_DruckerAnsichtLayoutClick(nullptr);
  d->SpeedButton_AnsichtClick(d->SpeedButton_Ansicht);
  EXPECT_TRUE(d->MenuItem_DruckerAnsichtLayoutEinstellen->isEnabled());
}

}  // namespace
