// The printer page's side of the two machines in the running program: Start
// in the download and read-back modes, and the restored group in the group
// panel.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "model/files/FileFixtures.h"
#include "app/main/PageFrames.h"
#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "model/DrucktextUnit.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {

class PrinterPage : public apptest::AppFixture {
 protected:
  // A group of print texts in the restore folder, as a read-back leaves it.
  QString restoredGroup(int count = 2) {
    const QString folder = mainWindow().FrameDrucker()->TmpFolder() + QStringLiteral("RESTORE/");
    QStringList lines = {"V06.00", "-", "0", "Eier", QString::number(count), "490", "0", "0", "", "-"};
    for (int i = 1; i <= count; ++i) {
      TFrame_Drucktext f;
      filefixtures::putText(f, 1, QStringLiteral("Ei %1").arg(i), 2, 2, 22);
      QDir().mkpath(folder);
      EXPECT_EQ(f.WritePrintTextFile(folder + QStringLiteral("T%1.w56").arg(i)), 0);
      lines << QStringLiteral("T%1.w56").arg(i);
    }
    lines << "-";
    testsupport::writeFile(folder + "Eier.gw5", lines.join("\r\n").toLatin1() + "\r\n");
    return folder + "Eier.gw5";
  }
};

TEST_F(PrinterPage, TheRestoredGroupOpensUnsavedOnTheGroupPageAndBlocksTheNextReadBack) {
  start();
  TFrame_Drucker* d = mainWindow().FrameDrucker();
  mainWindow().SpeedButton_DruckerClick(Form_Main);
  ASSERT_FALSE(d->isHidden());

  EXPECT_EQ(d->OpenReadBackGroup(restoredGroup()), 0);
  EXPECT_EQ(mainWindow().FrameAuswahl()->GetCount(), 2);
  EXPECT_EQ(mainWindow().FrameAuswahl()->GetGroupPath(), QString()) << "saved only under a new name";
  EXPECT_FALSE(mainWindow().SpeedButton_DrucktextgruppeSpeichern()->isHidden());
  EXPECT_FALSE(mainWindow().FrameAuswahl()->isHidden());
  EXPECT_TRUE(d->isHidden());

  // A read-back would close this unsaved group: Start refuses it.
  mainWindow().SpeedButton_DruckerClick(Form_Main);
  d->SetModeForStandIn(2);
  recorder.clear();
  d->SpeedButton_StartClick(d->SpeedButton_Start);
  const auto boxes = recorder.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Bitte speichern oder schliessen Sie die geöffneten Daten"));
  EXPECT_FALSE(d->Timer_Oeffnen->isActive());
  EXPECT_TRUE(d->Panel_Aktion->isEnabled());
  EXPECT_FALSE(mainWindow().FrameAuswahl()->isHidden()) << "the group page comes to the front";

  // The read-back's start closes the open group.
  d->CloseGroupForReadBack();
  EXPECT_EQ(mainWindow().FrameAuswahl()->GetCount(), 0);
  EXPECT_TRUE(mainWindow().SpeedButton_DrucktextgruppeSpeichern()->isHidden());
}

// The group page was scrolled down the group the read-back closed; the
// restored group shows from its current print text, the first.
TEST_F(PrinterPage, TheRestoredGroupShowsItsCurrentText) {
  start();
  TFrame_Drucker* d = mainWindow().FrameDrucker();
  TFrame_Auswahl* g = mainWindow().FrameAuswahl();
  QScrollBar* bar = g->ScrollBox_Auswahl->verticalScrollBar();
  const auto inView = [g](int index) {
    const QWidget* t = g->Thumbnails[g->FindSlotOfIndex(index)];
    const int top = t->mapTo(g->ScrollBox_Auswahl->viewport(), QPoint(0, 0)).y();
    return top >= 0 && top + t->height() <= g->ScrollBox_Auswahl->viewport()->height();
  };
  mainWindow().SpeedButton_DruckerClick(Form_Main);
  ASSERT_EQ(d->OpenReadBackGroup(restoredGroup(30)), 0);
  g->SelectPrintText(29);
  QCoreApplication::processEvents();
  ASSERT_GT(bar->value(), 0);
  ASSERT_TRUE(inView(29));

  // The next read-back, from the printer page.
  mainWindow().SpeedButton_DruckerClick(Form_Main);
  QCoreApplication::processEvents();
  d->CloseGroupForReadBack();
  QCoreApplication::processEvents();
  ASSERT_EQ(d->OpenReadBackGroup(restoredGroup(30)), 0);
  QCoreApplication::processEvents();
  ASSERT_FALSE(g->isHidden());
  EXPECT_EQ(g->GetCurrentIndex(), 0);
  EXPECT_TRUE(inView(0)) << "scrolled to " << bar->value();
}

TEST_F(PrinterPage, StartLocksThePageUntilTheMachineHasRun) {
  start();
  TFrame_Drucker* d = mainWindow().FrameDrucker();
  d->SetModeForStandIn(1);
  // The start-up search found no printer and left its placeholder row, which
  // the download mode marks as the only printer: a run over no printer here.
  {
    PrinterLockGuard lock(*d);
    for (auto& p : d->Printers) p.Marked = 0;
  }
  recorder.clear();
  d->SpeedButton_StartClick(d->SpeedButton_Start);
  EXPECT_TRUE(d->Timer_Speichern->isActive());
  EXPECT_FALSE(d->Panel_Aktion->isEnabled());
  EXPECT_FALSE(d->SpeedButton_Start->isEnabled());
  EXPECT_FALSE(mainWindow().SpeedButton_Gruppen()->isEnabled());
  EXPECT_FALSE(mainWindow().SpeedButton_Service()->isEnabled());

  // A second Start while locked is refused with the error beep.
  d->SpeedButton_StartClick(d->SpeedButton_Start);
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Error});

  ASSERT_TRUE(apptest::pumpUntil([&] { return TFrame_DruckerCore::TimerTag(d->Timer_Speichern) == 0; }, 10000));
  EXPECT_FALSE(d->Timer_Speichern->isActive());
  EXPECT_TRUE(d->Panel_Aktion->isEnabled());
  EXPECT_TRUE(d->SpeedButton_Start->isEnabled());
  EXPECT_TRUE(mainWindow().SpeedButton_Gruppen()->isEnabled());
  EXPECT_FALSE(d->HeartbeatRunning());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(recorder.beeps().back(), platform::BeepKind::Information);
}

}  // namespace
