/*
 * Runs the group page inside the application's main window and checks that the window follows it.
 * The fixture writes small group files, LoadGroup reads them into the page's slots, and the tests
 * then look at the window's labels, lock actions, status fields, busy panel and popup menu. Beeps
 * go to a recorder, so a test can tell a successful load from a failed one by kind and count. One
 * test replaces that recorder by one that calls back into the page, to show that group operations
 * cannot be nested.
 */
#include <gtest/gtest.h>

#include "app/widgets/ClickLabel.h"
#include "app/main/ProcessEntry.h"
#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "app/main/UnitMain.h"
#include "common/MainWindowAccess.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

namespace {

class GroupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateWindows();
    ASSERT_NE(Form_Main, nullptr);
    // The page belongs to the main window, so this pointer is good only until DestroyWindows.
    g = mainWindow().FrameAuswahl();
    folder = root.path() + "/GROUPS/";
    QDir().mkpath(folder);
    TFrame_Drucktext t;
    // Every group file made by the helper names A.w56 as its first print text, so it has to exist
    // before any load.
    ASSERT_EQ(t.SaveToFile(folder + "A.w56"), 0);
  }
  void TearDown() override {
    DestroyWindows();
    // No event loop runs between tests, so objects marked with deleteLater would linger unless
    // their delete events are sent here. TearDown runs before the members are destroyed, so the
    // data root and recorder still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Writes a group of two print texts and returns its path. The first is A.w56; text names the
  // second, so a name with no file behind it gives a group whose load fails. An empty password
  // gives an unprotected group.
  QString group(const QString& name, const QString& password, const QString& text) {
    platform::saveTextList(folder + name,
                           {"V06.00", "-", "0", "G", "2", "0", "0", "0", password, "-", "A.w56", text, "-"});
    return folder + name;
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  TFrame_Auswahl* g = nullptr;
  QString folder;
};

TEST_F(GroupWindowTest, LoadShowsNameProtectionAndProgress) {
  // Shown beforehand, so that finding it hidden after the load proves the load hid it.
  mainWindow().SpeedButton_DrucktextgruppeSpeichern()->show();
  const QString path = group("G.gw5", "pw", "A.w56");
  ASSERT_EQ(g->LoadGroup(path, 1, 1), 0);
  EXPECT_EQ(mainWindow().Label_Gruppenname()->text(), "G.gw5");
  EXPECT_EQ(mainWindow().Label_Gruppenname()->toolTip(), path);
  EXPECT_EQ(mainWindow().Panel_Unten5()->text(), "R");
  EXPECT_TRUE(g->SpeedButton_Schutz->isChecked());
  // The lock actions mirror the protection: with the group locked, only unlocking is on offer.
  EXPECT_FALSE(Form_Main->findChild<QAction*>("Lock_On")->isEnabled());
  EXPECT_TRUE(Form_Main->findChild<QAction*>("Lock_Off")->isEnabled());
  EXPECT_FALSE(Form_Main->findChild<QAction*>("Lock_Entfernen")->isEnabled());
  EXPECT_TRUE(mainWindow().SpeedButton_DrucktextgruppeSpeichern()->isHidden());
  EXPECT_TRUE(mainWindow().Panel_DruckerSuchen()->isHidden());
  // A null override cursor means that no busy cursor was left on the stack; the failed load below
  // must meet the same condition.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Information});
  EXPECT_EQ(g->CountUsedSlots(), 2);
  EXPECT_EQ(g->GetCurrentIndex(), 0);
  // Numbers count from 0 inside the page and from 1 for the user, so current 0 of two texts reads
  // "1 / 2".
  EXPECT_EQ(mainWindow().Panel_Unten2()->text(), "1 / 2");

  // A failed load resets the protection, keeps the failed file's name and
  // leaves the group closed.
  recorder.clear();
  // This file carries a password too, so the empty GroupPassword below shows that nothing of it,
  // nor of the group loaded before, survives the failure.
  const QString broken = group("H.gw5", "pw", "FEHLT.w56");
  EXPECT_EQ(g->LoadGroup(broken, 1, 1), -42);
  EXPECT_EQ(mainWindow().Label_Gruppenname()->text(), "H.gw5");
  EXPECT_EQ(mainWindow().Panel_Unten5()->text(), "R/W");
  EXPECT_EQ(g->Locked, 0);
  EXPECT_TRUE(g->GroupPassword.isEmpty());
  EXPECT_TRUE(Form_Main->findChild<QAction*>("Lock_On")->isEnabled());
  EXPECT_EQ(g->CountUsedSlots(), 0);
  EXPECT_TRUE(mainWindow().Panel_DruckerSuchen()->isHidden());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Error});
}

TEST_F(GroupWindowTest, OpenAndClosedButtonStates) {
  // With no group loaded the status field is disabled and its text grey; the same refresh after a
  // load must turn both round.
  g->ShowFrame();
  EXPECT_FALSE(g->SpeedButton_Speichern->isEnabled());
  EXPECT_FALSE(mainWindow().Panel_Unten1()->isEnabled());
  EXPECT_EQ(mainWindow().Panel_Unten1()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
  ASSERT_EQ(g->LoadGroup(group("G.gw5", "", "A.w56"), 0, 0), 0);
  g->ShowFrame();
  for (auto* b : {g->SpeedButton_Ansicht, g->SpeedButton_Oeffnen, g->SpeedButton_Speichern, g->SpeedButton_Schliessen,
                  g->SpeedButton_Bearbeiten, g->SpeedButton_Schutz})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(mainWindow().Panel_Unten5()->isEnabled());
  EXPECT_EQ(mainWindow().Panel_Unten5()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// The printer page folds the status bar away; back on the group page all
// five fields are there again, at the height of the bottom row.
TEST_F(GroupWindowTest, StatusBarComesBackWithTheGroupPage) {
  TForm_Main* m = Form_Main;
  // The window has to be on screen, because isVisible is true only when all parents are shown as
  // well.
  m->show();
  const QList<QWidget*> panels{mainWindow(m).Panel_Unten1(), mainWindow(m).Panel_Unten2(), mainWindow(m).Panel_Unten3(), mainWindow(m).Panel_Unten4(), mainWindow(m).Panel_Unten5()};
  // The second round starts from the heights the first one restored, so a height lost while
  // folding would show up here.
  for (int round = 0; round < 2; ++round) {
    mainWindow(m).SpeedButton_DruckerClick(m);
    for (QWidget* p : panels) EXPECT_EQ(p->height(), 0) << p->objectName().toStdString();
    mainWindow(m).SpeedButton_GruppenClick(m);
    for (QWidget* p : panels) {
      EXPECT_EQ(p->height(), mainWindow(m).Panel_LinksUnten()->height()) << p->objectName().toStdString();
      EXPECT_TRUE(p->isVisible()) << p->objectName().toStdString();
    }
  }
}

TEST_F(GroupWindowTest, RightClickSelectsThenOpensTheToolsMenu) {
  ASSERT_EQ(g->LoadGroup(group("G.gw5", "", "A.w56"), 0, 0), 0);
  g->ShowFrame();
  // Thumbnails is indexed by slot, not by number, hence the lookup.
  TFrameDrucktext* second = g->Thumbnails[g->FindSlotOfIndex(1)];
  second->FrameMouseDown(Qt::LeftButton);
  EXPECT_EQ(g->GetCurrentIndex(), 1);
  EXPECT_FALSE(mainWindow().PopupMenu_AuswahlBearbeiten()->isVisible());
  g->Thumbnails[g->FindSlotOfIndex(0)]->FrameMouseDown(Qt::RightButton);
  EXPECT_EQ(g->GetCurrentIndex(), 0);
  // The menu is already open when the mouse handler returns, so it is opened without waiting for a
  // choice; a waiting call would hang the test.
  EXPECT_TRUE(mainWindow().PopupMenu_AuswahlBearbeiten()->isVisible());
  mainWindow().PopupMenu_AuswahlBearbeiten()->hide();
  EXPECT_TRUE(g->Thumbnails[g->FindSlotOfIndex(0)]->IsMarked());
  EXPECT_FALSE(second->IsMarked());
}

// A beep handler that starts another group operation, as a command reached
// through the event processing of a long load could.
class ReentrantBeeps : public platform::MessageRecorder {
 public:
  // Records the beep first, then tries a load and a save from within the operation that beeped.
  // Without a panel or a path it is a plain recorder. A beep from one of the inner calls would
  // enter here again and add more results, so exactly two entries also mean that the refusals are
  // silent.
  void beep(platform::BeepKind kind) override {
    platform::MessageRecorder::beep(kind);
    if (panel && !path.isEmpty()) {
      inner.push_back(panel->LoadGroup(path, 0, 0));
      inner.push_back(panel->SaveGroup(path, 0, 0));
    }
  }
  TFrame_Auswahl* panel = nullptr;
  QString path;
  std::vector<int> inner;
};

TEST_F(GroupWindowTest, NoSecondGroupOperationStartsInsideOne) {
  ReentrantBeeps beeps;
  platform::MessageService::setInstance(&beeps);
  beeps.panel = g;
  // The inner calls get a loadable group, so their -46 comes from the nesting and not from a bad
  // file.
  beeps.path = group("G.gw5", "", "A.w56");
  EXPECT_EQ(g->LoadGroup(folder + "fehlt.gw5", 1, 0), -1);
  // Put back before the local recorder goes out of scope, or the service would keep a dangling
  // pointer for the teardown.
  platform::MessageService::setInstance(&recorder);
  EXPECT_EQ(beeps.inner, (std::vector<int>{-46, -46}));
  EXPECT_EQ(g->CountUsedSlots(), 0);
  EXPECT_FALSE(QFileInfo::exists(folder + "G_1.w56"));
}

// The main window shows what the group page announces, in the fields the
// page once wrote itself.
TEST_F(GroupWindowTest, TheMainWindowShowsWhatTheGroupPageAnnounces) {
  // Emitted by hand with a path that need not exist: the window only splits the text into label
  // and tooltip and opens nothing.
  emit g->groupPathChanged("/daten/GROUPS/Rivezu50/Ostern.gw5");
  EXPECT_EQ(mainWindow().Label_Gruppenname()->text(), "Ostern.gw5");
  EXPECT_EQ(mainWindow().Label_Gruppenname()->toolTip(), "/daten/GROUPS/Rivezu50/Ostern.gw5");

  emit g->unsavedChanged(true);
  EXPECT_FALSE(mainWindow().SpeedButton_DrucktextgruppeSpeichern()->isHidden());
  emit g->unsavedChanged(false);
  EXPECT_TRUE(mainWindow().SpeedButton_DrucktextgruppeSpeichern()->isHidden());

  const QList<QLabel*> fields{mainWindow().Panel_Unten1(), mainWindow().Panel_Unten2(), mainWindow().Panel_Unten3(),
                              mainWindow().Panel_Unten4(), mainWindow().Panel_Unten5()};
  // The signal counts status fields from 1 and the list from 0, so field 5 is fields[4].
  for (int f = 1; f <= 5; ++f) {
    emit g->statusTextChanged(f, QStringLiteral("Feld %1").arg(f));
    EXPECT_EQ(fields[f - 1]->text(), QStringLiteral("Feld %1").arg(f));
  }

  // A load with its busy panel: named by the window's text, run to the
  // group's count, hidden at the end.
  mainWindow().UiTexts()[29] = "Laden";
  ASSERT_EQ(g->LoadGroup(group("G.gw5", "", "A.w56"), 1, 0), 0);
  EXPECT_EQ(mainWindow().Label_DruckerSuchen()->text(), "Laden...");
  EXPECT_EQ(mainWindow().ProgressBar_DruckerSuchen()->maximum(), 2);
  EXPECT_EQ(mainWindow().ProgressBar_DruckerSuchen()->value(), 2);
  EXPECT_TRUE(mainWindow().Panel_DruckerSuchen()->isHidden());
}

}  // namespace
