// Where the layouts of the six group types put the slots, and what the
// parameter panels show.
#include "app/group/views/PanelFixture.h"

#include <QScrollArea>
#include <QScrollBar>

using groupview::PanelFixture;

namespace {

using LayoutTest = PanelFixture;

// Distances are measured from the neighbour's actual height, so the test does not depend on the
// size of a thumbnail.
TEST_F(LayoutTest, UnitsAreTwentyApartOrFortyBelowTheirPanel) {
  fill(0, 3);
  g.SetView(0, -1, 0, 0);
  EXPECT_EQ(thumb(0)->pos(), QPoint(10, 10));
  for (int i = 1; i < 3; ++i) EXPECT_EQ(thumb(i)->y(), thumb(i - 1)->y() + thumb(i - 1)->height() + 20) << i;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(panel(i)->isHidden());

  // Either switch alone is enough to show the panel, which sits directly under its thumbnail
  // without a gap.
  for (auto [parameters, dates] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
    g.SetView(-1, -1, parameters, dates);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(panel(i)->isHidden());
      EXPECT_EQ(panel(i)->pos(), QPoint(10, thumb(i)->y() + thumb(i)->height()));
      if (i > 0) EXPECT_EQ(thumb(i)->y(), panel(i - 1)->y() + panel(i - 1)->height() + 40);
    }
  }
  EXPECT_EQ(thumb(2)->GetNumberText(), "3");
}

TEST_F(LayoutTest, TurnedPairShowsItsSecondTextOnTopOnlyInTheNormalView) {
  fill(30, 4);
  // The orientation is only a field here; the SetView call below lays the slots out by it.
  thumb(0)->Orientation = 1;
  thumb(0)->DisplayTexts[20] = "first";
  thumb(1)->DisplayTexts[20] = "second";
  g.SetView(0, -1, -1, 1);
  EXPECT_LT(thumb(1)->y(), thumb(0)->y());
  EXPECT_EQ(thumb(1)->y(), 10);
  // The number belongs to the print text and not to the place: the lower thumbnail is still 1.1.
  EXPECT_EQ(thumb(0)->GetNumberText(), "1.1");
  EXPECT_EQ(thumb(1)->GetNumberText(), "1.2");
  // The pair below is not turned.
  EXPECT_LT(thumb(2)->y(), thumb(3)->y());
  EXPECT_EQ(thumb(3)->GetNumberText(), "2.2");
  // The panel columns do not turn with the pair: the first text stays in the first column. A pair
  // has no third member, so that column shows a dash, and both members share the panel of the
  // first.
  EXPECT_EQ(label(0, "Label_FormatWert1"), "first");
  EXPECT_EQ(label(0, "Label_FormatWert5"), "second");
  EXPECT_EQ(label(0, "Label_FormatWert9"), "-");
  EXPECT_TRUE(panel(1)->isHidden());
  // Margins: the upper thumbnail has none below, the lower none above.
  EXPECT_EQ(thumb(1)->TopMargin, 4);
  EXPECT_EQ(thumb(1)->BottomMargin, 0);
  EXPECT_EQ(thumb(0)->TopMargin, 0);
  EXPECT_EQ(thumb(0)->BottomMargin, 4);

  // The preview ignores the turn when it places the pair, so the first text is on top again.
  g.SetView(1, -1, -1, -1);
  EXPECT_LT(thumb(0)->y(), thumb(1)->y());
  EXPECT_EQ(label(0, "Label_FormatWert1"), "first");
  EXPECT_EQ(label(0, "Label_FormatWert5"), "second");
}

TEST_F(LayoutTest, SetsFormATwoByTwoGridTurnedWithTheirFirstText) {
  fill(40, 8);
  // The panel is shown small so that its scroll bar has a range and can take the value 60.
  g.resize(300, 300);
  g.show();
  g.SetView(0, -1, 0, 0);
  // Scrolled before the second layout: if the offset got into the positions, the x values expected
  // below would be wrong.
  g.ScrollBox_Auswahl->horizontalScrollBar()->setValue(60);
  // Only the first text of the second set is turned, and all four members follow it.
  thumb(4)->Orientation = 1;
  g.SetView(0, -1, 0, 0);
  const auto at = [&](int i) { return thumb(i)->pos(); };
  // Columns are 10 apart, while the two rows of a set touch: the lower row starts right at the
  // bottom edge of the upper one.
  const int right = 10 + thumb(0)->width() + 10;
  const int lower = 10 + thumb(0)->height();
  EXPECT_EQ(at(0), QPoint(10, 10));
  EXPECT_EQ(at(1), QPoint(10, lower));
  EXPECT_EQ(at(2), QPoint(right, 10));
  EXPECT_EQ(at(3), QPoint(right, lower));
  // The second set is turned: .4 top left, .3 bottom left, .2 top right, .1 bottom right.
  const int top = lower + thumb(1)->height() + 20;
  EXPECT_EQ(at(7), QPoint(10, top));
  EXPECT_EQ(at(6).x(), 10);
  EXPECT_EQ(at(5), QPoint(right, top));
  EXPECT_EQ(at(4).x(), right);
  EXPECT_EQ(at(4).y(), at(6).y());
  EXPECT_EQ(thumb(4)->GetNumberText(), "2.1");
  EXPECT_EQ(thumb(7)->GetNumberText(), "2.4");
}

// Display texts "dK" for each K, so the table of which text goes where can
// be read off the labels.
void markDisplayTexts(TFrameDrucktext* t, const QString& prefix = "d") {
  // The prefix tells whose text a label shows: a label reading m20 got text 20 of the second print
  // text, not of the first.
  for (int k = 0; k < 32; ++k) t->DisplayTexts[k] = prefix + QString::number(k);
}

TEST_F(LayoutTest, ParameterPanelShowsWhatTheGroupTypeUses) {
  // A dash is written to a value the type does not use. A null secondSet means that the label is
  // not written at all, which is a different case.
  struct Case {
    int type;
    const char* waitLeft;
    const char* y[4];  // Vorlauf, Abstand, Anzahl, Nachlauf
    const char* secondSet;
    const char* dateColumn2;
  };
  const Case cases[] = {
      {0, "-", {"-", "-", "-", "-"}, "d9", "-"},
      {10, "-", {"d15", "d16", "d18", "d17"}, "d9", "-"},
      {20, "d6", {"d15", "-", "-", "-"}, "d9", "-"},
      {30, "d6", {"d15", "-", "-", "-"}, nullptr, "m20"},
      {40, "d6", {"d15", "-", "-", "-"}, nullptr, "m20"},
      {50, "d6", {"-", "-", "-", "-"}, nullptr, "m20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fill(c.type, TFrame_Auswahl::UnitSize(c.type));
    markDisplayTexts(thumb(0));
    // Types with one print text per unit have no second thumbnail to mark, and their second date
    // column stays a dash.
    if (TFrame_Auswahl::UnitSize(c.type) > 1) markDisplayTexts(thumb(1), "m");
    // A marker set before the layout. If it is still there afterwards, the layout left this label
    // alone, as expected for types 30, 40 and 50.
    panel(0)->Value("Label_Vorlauf2Wert")->setText("untouched");
    g.SetView(0, -1, 1, 1);
    EXPECT_EQ(label(0, "Label_VorlaufWert"), "d0");
    EXPECT_EQ(label(0, "Label_DrucktextLaengeWert"), "d1");
    EXPECT_EQ(label(0, "Label_AbstandWert"), "d2");
    EXPECT_EQ(label(0, "Label_AnzahlWert"), "d4");
    EXPECT_EQ(label(0, "Label_NachlaufWert"), "d3");
    EXPECT_EQ(label(0, "Label_LageWert"), "d5");
    EXPECT_EQ(label(0, "Label_WartepositionLinksWert"), c.waitLeft);
    EXPECT_EQ(label(0, "Label_VorlaufZWert"), c.y[0]);
    EXPECT_EQ(label(0, "Label_AbstandZWert"), c.y[1]);
    EXPECT_EQ(label(0, "Label_AnzahlZWert"), c.y[2]);
    EXPECT_EQ(label(0, "Label_NachlaufZWert"), c.y[3]);
    EXPECT_EQ(label(0, "Label_Vorlauf2Wert"), c.secondSet ? c.secondSet : "untouched");
    EXPECT_EQ(label(0, "Panel_ShowParameterXTitel"), "Parameter X (Gesamtlänge d8)");
    // The total lengths stand in the titles for every type, even for type 0, whose Y values are
    // all dashes.
    EXPECT_EQ(label(0, "Panel_ShowParameterYTitel"), "Parameter Y (Gesamtlänge d19)");
    EXPECT_EQ(label(0, "Label_FormatWert1"), "d20");
    EXPECT_EQ(label(0, "Label_WechselWert4"), "d27");
    EXPECT_EQ(label(0, "Label_DatierungWert2"), "d29");
    EXPECT_EQ(label(0, "Label_FormatWert5"), c.dateColumn2);
    EXPECT_EQ(label(0, "Label_Datierung"), "Datum + Offset:");
  }
}

TEST_F(LayoutTest, ValueLabelsAreColouredOnlyInThePreview) {
  for (int type : {0, 30, 40}) {
    SCOPED_TRACE(type);
    fill(type, TFrame_Auswahl::UnitSize(type));
    edit(0, [](TFrame_Drucktext& f) {
      // Lead-in 100 and lead-out 50 give bands to colour, while the spacing of 0 has none, so its
      // label stays white even in the preview.
      f.SetPrintParameters(100, -1, 0, 50, -1, 255, -1, -1, -1, -1, -1, -1, -1);
      f.SetParametersY(30, -1, -1, -1);
    });
    g.SetView(1, -1, 1, 0);
    EXPECT_EQ(labelColour(0, "Label_VorlaufWert"), colour(g.PreviewColours[0]));
    EXPECT_EQ(labelColour(0, "Label_AbstandWert"), QColor(Qt::white));
    EXPECT_EQ(labelColour(0, "Label_NachlaufWert"), colour(g.PreviewColours[3]));
    EXPECT_EQ(labelColour(0, "Label_VorlaufZWert"), colour(g.PreviewColours[4]));
    EXPECT_EQ(labelColour(0, "Label_AbstandZWert"), QColor(Qt::white));
    // Going back to the normal view has to clear the colours that the preview left on the same
    // labels.
    g.SetView(0, -1, -1, -1);
    for (const char* name : {"Label_VorlaufWert", "Label_NachlaufWert", "Label_VorlaufZWert", "Label_DrucktextLaengeWert"})
      EXPECT_EQ(labelColour(0, name), QColor(Qt::white)) << name;
  }
}

TEST_F(LayoutTest, LayoutEndsAtTheFirstIncompleteUnit) {
  fill(30, 4);
  // Print text 3 is lost (as a damaged panel state would have it).
  g.Thumbnails[slot(3)]->SetIndex(-1);
  g.SetView(-1, -1, -1, -1);
  EXPECT_FALSE(thumb(0)->isHidden());
  EXPECT_FALSE(thumb(1)->isHidden());
  // Print text 2 is still there, but its pair lacks the second member, so the layout stops before
  // it. Print text 3 cannot be looked up here, as no slot carries its index any more.
  EXPECT_TRUE(thumb(2)->isHidden());
}

}  // namespace
