// The editor through keys and mouse clicks as a user gives them: Ctrl+E on
// the group page, a click into the print area to add a text element, OK
// or Abbrechen.
#include "app/editors/page/EditorPageFixture.h"

#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class RealInput : public editorpage::EditorPageTest {
 public:
  // Ctrl+E pressed and released on the group page.
  void ctrlE() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_E, Qt::ControlModifier);
    QCoreApplication::sendEvent(g, &press);
    QCoreApplication::sendEvent(g, &release);
  }
};

int textElements(const QString& path, QString* newest = nullptr) {
  TFrame_Drucktext f;
  if (f.LoadFromFile(path) != 0) return -1;
  int n = 0;
  for (int i = 1; i <= TFrame_Drucktext::MaxElements; ++i)
    if (f.GetElementImage(i)->Visible && f.GetElementImage(i)->Tag % 100 == TFrame_Drucktext::KindText) {
      ++n;
      if (newest) *newest = *f.GetElementParameter(i);
    }
  return n;
}

TEST_F(RealInput, CtrlEThenAClickAddsATextThatOkWritesAndAbbrechenDrops) {
  labelledGroup(0);
  mainWindow(m).SpeedButton_GruppenClick(m);
  const QString path = g->GetPrintTextPath(0);
  ASSERT_EQ(textElements(path), 1);

  ctrlE();
  ASSERT_FALSE(e()->isHidden());
  EXPECT_TRUE(g->isHidden());
  TDesignerView* view = e()->DesignerView;
  const QPoint at = view->CanvasOrigin() + QPoint(300, 60);
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);  // adds the element and carries it
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);  // sets it down
  QTest::mouseClick(e()->SpeedButton_OK, Qt::LeftButton);
  EXPECT_TRUE(e()->isHidden());
  EXPECT_FALSE(g->isHidden());
  QString added;
  EXPECT_EQ(textElements(path, &added), 2);
  EXPECT_EQ(added, QStringLiteral("[Text Objekt]"));
  EXPECT_TRUE(saveMarked());

  const QByteArray written = bytes(0);
  ctrlE();
  ASSERT_FALSE(e()->isHidden());
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at + QPoint(100, 0));
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at + QPoint(100, 0));
  QTest::mouseClick(e()->SpeedButton_Abbrechen, Qt::LeftButton);
  EXPECT_TRUE(e()->isHidden());
  EXPECT_EQ(bytes(0), written);
  EXPECT_EQ(errorBeeps(), 0);
}

}  // namespace
