#include "platform/KeyPreview.h"
#include "platform/ModalStacking.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;

// A modal window opened without a parent belongs to the main window: it is
// transient for it (so a bare X server keeps it above) and a message box
// appears over the main window, not in the middle of the screen.
TEST(ModalStacking, ParentlessModalWindowsBelongToTheMainWindow) {
  QWidget main;
  main.setGeometry(40, 30, 600, 400);
  KeepModalWindowsOnTop(&main);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  ASSERT_NE(dialog.windowHandle(), nullptr);
  EXPECT_EQ(dialog.windowHandle()->transientParent(), main.windowHandle());
  dialog.hide();

  QMessageBox box(QMessageBox::Warning, "Titel", "Ein Text");
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  const QPoint mainCentre = main.frameGeometry().center();
  EXPECT_TRUE(QTest::qWaitFor([&] { return (box.frameGeometry().center() - mainCentre).manhattanLength() <= 2; }, 5000))
      << "box centre " << box.frameGeometry().center().x() << "," << box.frameGeometry().center().y();
  EXPECT_EQ(box.windowHandle()->transientParent(), main.windowHandle());
}

// A modeless window is the operator's to place: it is left alone.
TEST(ModalStacking, ModelessWindowsAreLeftAlone) {
  QWidget main;
  KeepModalWindowsOnTop(&main);
  main.show();
  QWidget tool;
  tool.show();
  ASSERT_NE(tool.windowHandle(), nullptr);
  EXPECT_EQ(tool.windowHandle()->transientParent(), nullptr);
}
