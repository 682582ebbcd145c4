// The layout settings window inside the started program: the layout in use
// comes back at start, both pages get its picture, and the printer page
// cannot be left while the layout is edited.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/printers/LayoutFile.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "common/TempDir.h"

#include <QImage>
#include <QLabel>
#include <QToolButton>

namespace {

class LayoutInMainWindow : public apptest::AppFixture {
 protected:
  QString layoutFolder() const {
    QDir().mkpath(root.path() + "/LAYOUT");
    return root.path() + "/LAYOUT/";
  }
};

TEST_F(LayoutInMainWindow, StartLoadsTheLayoutInUseAndTheWindowLocksThePage) {
  layoutfile::LayoutPositions p = layoutfile::DefaultPositions();
  p.Left[0] = 3;
  p.Width[0] = 640;
  p.Height[0] = 400;
  p.Top[7] = 555;
  const QString dir = layoutFolder();
  ASSERT_TRUE(layoutfile::WriteLayoutFile(dir + "Anlage.ly5", p));
  QImage img(32, 16, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(dir + "Anlage.jpg", "JPG"));
  ASSERT_TRUE(layoutfile::WriteStartupFile(dir + "Startup.ini", {dir + "Anlage.ly5", dir + "Anlage.jpg"}));
  // What a save of this layout that a kill cut off left under its working
  // names goes at the start; the layout itself stays.
  for (const char* cut : {"Anlage.ly5.~999999999-1", "Anlage.jpg.~999999999-2"})
    ASSERT_TRUE(testsupport::writeFile(dir + cut, "cut off"));
  start();
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(".~"), QStringList());

  TForm_AnsichtEinstellen* w = Form_AnsichtEinstellen;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Positions(), p);
  EXPECT_EQ(w->windowTitle(), "Layout - 'Anlage'");
  QLabel* counterPicture = mainWindow().FrameZaehler()->Image_Ansicht;
  EXPECT_EQ(counterPicture->pixmap().size(), QSize(32, 16));

  mainWindow().SpeedButton_DruckerClick(nullptr);
  w->show();
  for (QWidget* b : {mainWindow().SpeedButton_Gruppen(), mainWindow().SpeedButton_Drucker(), mainWindow().SpeedButton_Zaehler(),
                     mainWindow().SpeedButton_Service()})
    EXPECT_FALSE(b->isEnabled());
  EXPECT_FALSE(mainWindow().FrameDrucker()->Panel_Aktion->isEnabled());
  EXPECT_FALSE(mainWindow().FrameDrucker()->SpeedButton_Start->isEnabled());

  w->close();
  EXPECT_FALSE(w->isVisible());
  for (QWidget* b : {mainWindow().SpeedButton_Gruppen(), mainWindow().SpeedButton_Drucker(), mainWindow().SpeedButton_Zaehler(),
                     mainWindow().SpeedButton_Service()})
    EXPECT_TRUE(b->isEnabled());
  EXPECT_TRUE(mainWindow().FrameDrucker()->Panel_Aktion->isEnabled());
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(LayoutInMainWindow, StartWithoutALayoutBuildsTheDefaultOne) {
  start();
  TForm_AnsichtEinstellen* w = Form_AnsichtEinstellen;
  ASSERT_NE(w, nullptr);
  layoutfile::LayoutPositions expected = layoutfile::DefaultPositions();
  const layoutfile::LayoutPositions got = w->Positions();
  EXPECT_EQ(got.Left, expected.Left);
  EXPECT_EQ(got.Top, expected.Top);
  EXPECT_EQ(got.Width[1], 190);
  EXPECT_EQ(w->windowTitle(), "Layout");
  EXPECT_TRUE(w->LayoutPath.isEmpty());
  EXPECT_TRUE(recorder.boxes().empty());
}

}  // namespace
