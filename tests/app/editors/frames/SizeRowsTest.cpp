// The size rows the text, date and bitmap frames share: names, ranges, grid
// places, tab order and initial state of each frame's height, width, angle
// and "Proportional" box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "app/editors/UnitBearbeitenBild.h"
#include "app/editors/UnitBearbeitenDatum.h"
#include "app/editors/UnitBearbeitenText.h"

namespace {

// Builds each of the three frames without a parent and reads its size rows back from the live
// widgets, which it finds by object name. What differs between the frames stands in a Case; what
// they must share is written once in the test. For each case the test finds the button and the
// box, takes the grid from the button's parent, checks the three rows and last walks the focus
// chain.
struct Case {
  // Returns a new frame without a parent, so the caller has to delete it.
  QWidget* (*make)();
  const char* button;  // row 0 of the same grid
  // In this and the next two arrays index 0 is the height, 1 the width and 2 the angle; the test's
  // own arrays use the same order.
  std::array<const char*, 3> labels;
  std::array<const char*, 3> edits;
  std::array<const char*, 3> upDowns;
  int maxSize;
  // True where the angle can only be read: the field is read-only and grey and its up-down is
  // disabled.
  bool angleFixed;
};

// EXPECT does not stop the test, so a null pointer can come back; callers assert on the result
// before using it.
template <class T>
T* child(QWidget* frame, const char* name) {
  T* w = frame->findChild<T*>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

TEST(SizeRows, NamesRangesPlacesTabOrderAndStartOfEachFrame) {
  const Case cases[] = {
      {[]() -> QWidget* { return new TFrame_BearbeitenText(nullptr); }, "SpeedButton_Schriftart",
       {"Label_Hoehe", "Label_Breite", "Label_TextWinkel"}, {"Edit_TextHoehe", "Edit_TextWeite", "Edit_TextWinkel"},
       {"UpDown_TextHoehe", "UpDown_TextWeite", "UpDown_TextWinkel"}, 1000, false},
      {[]() -> QWidget* { return new TFrame_BearbeitenDatum(nullptr); }, "SpeedButton_Schriftart",
       {"Label_Hoehe", "Label_Breite", "Label_DatumWinkel"}, {"Edit_DatumHoehe", "Edit_DatumWeite", "Edit_DatumWinkel"},
       {"UpDown_DatumHoehe", "UpDown_DatumWeite", "UpDown_DatumWinkel"}, 1000, true},
      {[]() -> QWidget* { return new TFrame_BearbeitenBild(nullptr); }, "SpeedButton_Laden",
       {"Label_Hoehe", "Label_Breite", "Label_GrafikWinkel"}, {"Edit_Hoehe", "Edit_Breite", "Edit_GrafikWinkel"},
       {"UpDown_Hoehe", "UpDown_Breite", "UpDown_GrafikWinkel"}, 1200, false},
  };
  const QString captions[3] = {QStringLiteral("Höhe:"), QStringLiteral("Breite:"), QStringLiteral("Winkel:")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edits[0]);
    const std::unique_ptr<QWidget> frame(c.make());
    auto* button = child<QPushButton>(frame.get(), c.button);
    auto* box = child<QCheckBox>(frame.get(), "CheckBox_Proportional");
    ASSERT_TRUE(button && box);
    QWidget* group = button->parentWidget();
    auto* grid = qobject_cast<QGridLayout*>(group->layout());
    ASSERT_NE(grid, nullptr);
    // A widget outside the grid has index -1, which leaves row and column at -1, so the comparison
    // fails instead of matching by chance.
    const auto place = [grid](QWidget* w) {
      int row = -1, col = -1, rowSpan = 0, colSpan = 0;
      grid->getItemPosition(grid->indexOf(w), &row, &col, &rowSpan, &colSpan);
      return std::array<int, 4>{row, col, rowSpan, colSpan};
    };
    // Row 0 spans the label, edit and up-down columns. The size rows are 1 to 3, the box is row 4.
    EXPECT_EQ(place(button), (std::array<int, 4>{0, 0, 1, 3}));

    std::vector<QWidget*> tabOrder = {button};
    // The angles -179 to 180 are 360 values, one for each whole degree; -180 is left out as it
    // equals 180.
    const int mins[3] = {1, 1, -179}, maxs[3] = {c.maxSize, c.maxSize, 180}, positions[3] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(c.edits[i]);
      auto* label = child<QLabel>(frame.get(), c.labels[i]);
      auto* edit = child<QLineEdit>(frame.get(), c.edits[i]);
      auto* upDown = child<TUpDown>(frame.get(), c.upDowns[i]);
      ASSERT_TRUE(label && edit && upDown);
      tabOrder.push_back(edit);
      EXPECT_EQ(label->text(), captions[i]);
      for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(upDown)})
        EXPECT_EQ(w->parentWidget(), group);
      EXPECT_EQ(upDown->Associate(), edit);
      EXPECT_EQ(upDown->Min, mins[i]);
      EXPECT_EQ(upDown->Max, maxs[i]);
      // Only the angle wraps, from 180 on to -179; sizes stop at their limits.
      EXPECT_EQ(upDown->Wrap, i == 2);
      EXPECT_EQ(upDown->Position(), positions[i]);
      EXPECT_EQ(edit->text(), QString::number(positions[i]));
      EXPECT_EQ(place(label), (std::array<int, 4>{i + 1, 0, 1, 1}));
      EXPECT_EQ(place(edit), (std::array<int, 4>{i + 1, 1, 1, 1}));
      EXPECT_EQ(place(upDown), (std::array<int, 4>{i + 1, 2, 1, 1}));
      const bool fixed = i == 2 && c.angleFixed;
      EXPECT_EQ(edit->isReadOnly(), fixed);
      EXPECT_EQ(upDown->isEnabled(), !fixed);
      EXPECT_EQ(edit->palette().color(QPalette::Base), fixed ? QColor(Qt::lightGray) : framefields::SkyBlue());
    }
    EXPECT_EQ(box->text(), QStringLiteral("Proportional"));
    EXPECT_EQ(box->parentWidget(), group);
    EXPECT_EQ(place(box), (std::array<int, 4>{4, 0, 1, 3}));
    EXPECT_TRUE(box->isChecked());
    tabOrder.push_back(box);

    // The button, then down the rows, then the box.
    std::vector<QWidget*> order;
    QWidget* w = frame.get();
    // The focus chain is a ring that starts and ends at the frame, so the test comes after the
    // first step. Labels, up-downs and other widgets on the way are skipped, which leaves five in
    // the order met.
    do {
      if (std::find(tabOrder.begin(), tabOrder.end(), w) != tabOrder.end()) order.push_back(w);
      w = w->nextInFocusChain();
    } while (w && w != frame.get());
    EXPECT_EQ(order, tabOrder);
  }
}

}  // namespace
