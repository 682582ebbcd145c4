#include <gtest/gtest.h>

#include "app/widgets/PageWidgets.h"

#include <QImage>
#include <QPixmap>

namespace {

// The row buttons lie over coloured labels and must look as a button under
// the style sheet "background: transparent; border: none" does: the label
// through it, only the button's picture or text on top, in every state.
QImage rowOverLabel(bool flatStyle, bool withArrow, bool enabled, bool down) {
  QWidget parent;
  parent.resize(80, 20);
  platform::setBackgroundColour(&parent, QColor(0x99, 0xFF, 0x99));
  auto* b = new QToolButton(&parent);
  b->setAutoRaise(true);
  b->setGeometry(2, 2, 60, 16);
  if (flatStyle) b->setStyle(pagewidgets::flatButtonStyle());
  else b->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
  if (withArrow) b->setIcon(QIcon(pagewidgets::arrowPixmap()));
  else b->setText(QStringLiteral("Zustand"));
  b->setEnabled(enabled);
  b->setDown(down);
  return parent.grab().toImage();
}

}  // namespace

TEST(PageWidgetsTest, FlatButtonsLookAsTheTransparentBorderlessStyleSheetDrew) {
  for (bool arrow : {true, false})
    for (bool enabled : {true, false})
      for (bool down : {false, true}) {
        SCOPED_TRACE(testing::Message() << "arrow " << arrow << " enabled " << enabled << " down " << down);
        EXPECT_EQ(rowOverLabel(true, arrow, enabled, down), rowOverLabel(false, arrow, enabled, down));
      }
}

TEST(PageWidgetsTest, FrameBoxDrawsItsBorderAndLeavesTheInsideClear) {
  QWidget parent;
  parent.resize(40, 30);
  platform::setBackgroundColour(&parent, Qt::white);
  auto* box = new pagewidgets::FrameBox(&parent, QColor(128, 0, 128), 4);
  box->setGeometry(5, 5, 20, 16);
  QWidget sheet;
  sheet.resize(40, 30);
  platform::setBackgroundColour(&sheet, Qt::white);
  auto* styled = new QWidget(&sheet);
  styled->setStyleSheet(QStringLiteral("border: 4px solid purple; background: transparent;"));
  styled->setGeometry(5, 5, 20, 16);
  EXPECT_EQ(parent.grab().toImage(), sheet.grab().toImage());
  EXPECT_TRUE(box->testAttribute(Qt::WA_TransparentForMouseEvents));
}
