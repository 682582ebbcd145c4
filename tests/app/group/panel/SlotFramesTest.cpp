/*
 * Tests the two frames that stand for a slot on the page, the thumbnail and the parameter panel,
 * each built alone without a group. The thumbnail tests follow its size, mark, texts and clicks.
 * The parameter panel builds its parts on demand, so its tests call SetLayout, Value, Text and
 * SetText in different orders and check positions, heights and which labels show. The last test
 * measures whether the text drawn on both frames stands out from its background.
 */
#include <gtest/gtest.h>

#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"
#include "platform/WindowHelpers.h"

#include <QLabel>

TEST(ThumbnailTest, NewThumbnailIsAFreeSlotWithoutPixels) {
  TFrameDrucktext t;
  EXPECT_EQ(t.GetIndex(), -1);
  EXPECT_TRUE(t.GetFilePath().isEmpty());
  EXPECT_TRUE(t.GetNumberText().isEmpty());
  EXPECT_FALSE(t.isEnabled());
  EXPECT_TRUE(t.isHidden());
  // The image already has its size on screen but holds no picture, so a free slot costs no pixel
  // memory.
  EXPECT_TRUE(t.Image_Drucktext->Picture.isNull());
  for (const QString& s : t.DisplayTexts) EXPECT_TRUE(s.isEmpty());
  // 1800 x 104 at 50 %.
  EXPECT_EQ(t.Image_Drucktext->size(), QSize(900, 52));
  // The frame is the 900 wide image plus the 35 wide number panel to its left.
  EXPECT_EQ(t.size(), QSize(935, 52));
}

TEST(ThumbnailTest, ZoomAndMarginsSizeImageAndFrame) {
  TFrameDrucktext t;
  t.SetMargins(3, 4, 7);
  t.SetZoom(33);
  // 33 % of 1800 x 104 is 594 x 34.32, cut to 34. The image starts right of the number panel, at
  // 35, and below the top margin of 3.
  EXPECT_EQ(t.Image_Drucktext->geometry(), QRect(35, 3, 594, 34));
  EXPECT_EQ(t.Panel_Nummer->geometry(), QRect(0, 3, 35, 34));
  EXPECT_EQ(t.size(), QSize(35 + 594 + 7, 34 + 3 + 4));
  t.SetImageSize(1000, 200);
  t.SetZoom(10);
  EXPECT_EQ(t.Image_Drucktext->size(), QSize(100, 20));
  // Zoom changes only the size shown; the bitmap keeps the full 1000 x 200.
  EXPECT_EQ(t.Bitmap().size(), QSize(1000, 200));
}

TEST(ThumbnailTest, PathHintFileNameAndMark) {
  TFrameDrucktext t;
  t.SetFilePath("/w/TMP/WORK/LINE1_2.w57");
  EXPECT_EQ(t.toolTip(), "/w/TMP/WORK/LINE1_2.w57");
  EXPECT_EQ(t.GetFileName(), "LINE1_2.w57");
  t.Mark();
  EXPECT_TRUE(t.Panel_Nummer->font().bold());
  EXPECT_EQ(t.palette().color(QPalette::Window), QColor(255, 204, 0));
  t.Unmark();
  EXPECT_FALSE(t.Panel_Nummer->font().bold());
  EXPECT_EQ(t.palette().color(QPalette::Window), QColor(212, 208, 200));
}

TEST(ThumbnailTest, ClearingTextGroupsTouchesOnlyTheirRange) {
  TFrameDrucktext t;
  for (QString& s : t.DisplayTexts) s = "x";
  t.ClearYTexts();
  // Entries 15 to 19 of the 32 are the Y texts. The two calls after the loop must empty the other
  // 27, so the three groups together cover the whole array.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(t.DisplayTexts[i].isEmpty(), i >= 15 && i <= 19) << i;
  t.ClearParameterTexts();
  t.ClearDateTexts();
  for (const QString& s : t.DisplayTexts) EXPECT_TRUE(s.isEmpty());
}

TEST(ThumbnailTest, ClickReportsIndexAndButton) {
  TFrameDrucktext t;
  TFrameParameter p;
  t.SetIndex(7);
  p.SetIndex(8);
  QList<std::pair<int, Qt::MouseButton>> seen;
  // One handler serves both frames, so the order of entries in seen is the order of the clicks.
  t.OnSlotMouseDown = p.OnSlotMouseDown = [&](int i, Qt::MouseButton b) { seen.append({i, b}); };
  t.FrameMouseDown(Qt::RightButton);
  p.FrameMouseDown(Qt::LeftButton);
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0], std::make_pair(7, Qt::RightButton));
  EXPECT_EQ(seen[1], std::make_pair(8, Qt::LeftButton));
}

// The group panel holds 96 of these from the start; a panel that is never
// laid out or read holds no widgets at all.
TEST(ParameterPanelTest, PartsAreMadeWhenFirstLaidOutOrRead) {
  TFrameParameter unused;
  EXPECT_TRUE(unused.findChildren<QWidget*>().isEmpty());
  EXPECT_EQ(unused.Panel_Datum, nullptr);

  TFrameParameter read;
  // Asking for a value is enough to build the parts, but not to show them: the panel stays hidden
  // until a layout calls for it.
  ASSERT_NE(read.Value(QStringLiteral("Label_VorlaufWert")), nullptr);
  ASSERT_NE(read.Panel_ShowParameterX, nullptr);
  EXPECT_TRUE(read.Panel_ShowParameterX->isHidden());
  EXPECT_NE(read.findChild<QLabel*>(QStringLiteral("Panel_ShowDatumTitel")), nullptr);
}

TEST(ParameterPanelTest, LayoutHeightsPerView) {
  struct Case {
    int p, d, height;
  };
  // A height is the sum of the parts shown plus a gap of 1. For 2 and 5 that is three parameter
  // parts of 62 and a date part of 296: 186 + 296 + 1 = 483. For 1 and 0 it is 62 + 1 = 63, and
  // with nothing shown only the gap remains.
  const Case cases[] = {{0, 0, 1}, {2, 5, 483}, {3, 1, 264}, {1, 4, 233}, {4, 0, 157}, {5, 3, 264}, {1, 0, 63}};
  for (const Case& c : cases) {
    TFrameParameter f;
    f.SetLayout(c.p, c.d);
    EXPECT_EQ(f.height(), c.height) << c.p << "," << c.d;
  }
}

TEST(ParameterPanelTest, PartsAndLabelsFollowTheViews) {
  TFrameParameter f;
  EXPECT_TRUE(f.isHidden());
  EXPECT_EQ(f.GetIndex(), -1);
  f.SetLayout(2, 5);
  EXPECT_EQ(f.Panel_ShowParameterX2->geometry(), QRect(0, 62, 648, 62));
  EXPECT_EQ(f.Panel_ShowParameterY->geometry(), QRect(0, 124, 648, 62));
  EXPECT_EQ(f.Panel_Datum->geometry(), QRect(0, 186, 648, 296));
  // Some labels depend on the parameter view: this one is hidden in view 2, and its counterpart on
  // the right appears in view 3, where the AnzahlZ value goes away.
  EXPECT_TRUE(f.Value("Label_WartepositionLinksWert")->isHidden());
  EXPECT_FALSE(f.Value("Label_AnzahlZWert")->isHidden());
  EXPECT_FALSE(f.Value("Label_FormatWert9")->isHidden());
  EXPECT_EQ(f.Value("Label_DatierungWert13")->geometry(), QRect(400, 226, 198, 13));

  // Laid out again on the same frame, so parts and labels of the former view have to be withdrawn,
  // not just left unused.
  f.SetLayout(3, 4);
  EXPECT_TRUE(f.Panel_ShowParameterX2->isHidden());
  EXPECT_EQ(f.Panel_ShowParameterX2->height(), 0);
  EXPECT_FALSE(f.Value("Label_WartepositionRechtsWert")->isHidden());
  EXPECT_TRUE(f.Value("Label_AnzahlZWert")->isHidden());
  EXPECT_FALSE(f.Value("Label_VorlaufZWert")->isHidden());
  EXPECT_TRUE(f.Value("Label_WechselWert9")->isHidden());
  EXPECT_FALSE(f.Value("Label_WechselWert5")->isHidden());

  // An unknown date view keeps the date panel and still adds the gap.
  const QRect date = f.Panel_Datum->geometry();
  f.SetLayout(3, 6);
  EXPECT_EQ(f.Panel_Datum->geometry(), date);
  EXPECT_FALSE(f.Panel_Datum->isHidden());
  EXPECT_EQ(f.height(), 156 + 1);
  // With both views unknown the height still grows by the gap, from 157 to 158.
  f.SetLayout(7, 6);
  EXPECT_EQ(f.height(), 158);
}

// The second X part and date rows 5 to 16 are made only when a layout or a
// caller needs them: what was written before must show in them, and a part
// made while its panel is on screen must show its labels.
TEST(ParameterPanelTest, LabelsMadeLateShowWhatWasWrittenAndAreShown) {
  TFrameParameter f;
  f.resize(648, 10);
  // Shown before the layouts, because Qt does not show a child added to a visible parent by
  // itself; labels made from here on need an explicit show.
  f.show();
  f.SetLayout(1, 1);
  const char* const late[] = {"Label_Vorlauf2", "Label_Vorlauf2Wert", "Label_FormatWert5", "Label_DatierungWert16"};
  // The caption can be read although the layout so far has no second X part.
  EXPECT_EQ(f.Text("Label_Vorlauf2"), QStringLiteral("Vorlauf:"));
  for (const char* name : late) f.SetText(name, QStringLiteral("x-") + name);
  for (const char* name : late) EXPECT_EQ(f.Text(name), QStringLiteral("x-") + name) << name;

  f.SetLayout(2, 4);
  for (const char* name : late) {
    // findChild only looks, while Value could build the missing label and so hide a layout that
    // failed to make it.
    QLabel* l = f.findChild<QLabel*>(name);
    ASSERT_NE(l, nullptr) << name;
    EXPECT_EQ(l->text(), QStringLiteral("x-") + name) << name;
  }
  for (const char* name : {"Label_Vorlauf2Wert", "Label_FormatWert5", "Label_WechselWert6", "Label_DatierungWert8"})
    EXPECT_TRUE(f.findChild<QLabel*>(name)->isVisible()) << name;
  EXPECT_TRUE(f.findChild<QLabel*>("Label_FormatWert9")->isHidden());
  EXPECT_EQ(f.Value("Label_Nachlauf2Wert")->geometry(), QRect(400, 37, 98, 13));
  // Date rows end at 16, so a name beyond them gives null instead of a new label.
  EXPECT_EQ(f.Value("Label_FormatWert17"), nullptr);
}

// The colour Qt draws a label's text with, in the state the widget is in.
static QColor drawnText(const QWidget* w) {
  // Qt takes the colours of a disabled widget from a palette group of their own; reading the
  // active group would test a colour that is not on screen.
  return w->palette().color(w->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

// Numbers and captions sit on disabled parts (so clicks reach the frame) but
// must still be readable: dark text on the light faces of the Parts' tables.
TEST(SlotColoursTest, NumbersAndCaptionsAreReadable) {
  TFrameDrucktext t;
  t.setEnabled(true);  // a used slot
  t.SetNumberText("1");
  TFrameParameter p;
  p.setEnabled(true);
  struct Case {
    const char* what;
    const QWidget* label;
    QColor face;
  };
  // The faces are the backgrounds the labels lie on. 0xC8D0D4 is read as blue, green, red and
  // gives QColor(212, 208, 200), the colour of an unmarked thumbnail.
  const Case cases[] = {
      {"number", t.Panel_Nummer, platform::colourFromBgr(0xC8D0D4)},
      {"caption", p.Value("Label_Vorlauf"), QColor(192, 192, 192)},
      {"date caption", p.Value("Label_Format"), QColor(192, 192, 192)},
      {"title strip", p.findChild<QLabel*>("Panel_ShowParameterXTitel"), QColor(192, 192, 192)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.label, nullptr) << c.what;
    const QColor text = drawnText(c.label);
    // Lightness runs from 0 to 255. On a face of 192 the text must be darker than 64, as even
    // white is only 63 away; on the number's face, with lightness 206, it must be below 78.
    EXPECT_GT(std::abs(c.face.lightness() - text.lightness()), 128)
        << c.what << " drawn " << text.name().toStdString() << " on " << c.face.name().toStdString();
  }
}
