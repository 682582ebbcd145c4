/*
 * Drives the print text group panel of the running application and checks which text is current,
 * what is scrolled into view and which menu items are offered. The fixture starts the application
 * and switches to the group page. Most tests then call openGroup to build a group of a given type
 * and size, act through the panel's methods, the buttons or the main window's key handler, and
 * read the result back from the widgets. Print texts are addressed by their index in the group,
 * which the helpers translate to a slot before reaching a thumbnail or parameter panel.
 */
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"

#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"
#include "platform/DataRoot.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace apptest;

namespace {

class NavigationTest : public AppFixture {
 protected:
  void SetUp() override {
    start();
    m = Form_Main;
    g = mainWindow(m).FrameAuswahl();
    mainWindow(m).SpeedButton_GruppenClick(m);
  }
  // Builds a fresh group of n empty print texts, closing whatever group the previous table row
  // left open, so rows don't influence each other. If appending fails, the assertion leaves only
  // this helper, and the group is not marked open.
  void openGroup(int type, int n) {
    g->CloseGroup();
    g->SetView(-1, type, -1, -1);
    g->SetView(-1, type, -1, -1);
    ASSERT_EQ(g->AppendEmptyPrintTexts(n), 0);
    g->SetGroupOpen();
    settle();
  }
  // Runs several passes because handling one event can post another, such as a layout request;
  // positions measured before those have run would be stale.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Top and bottom of a control in the visible part of the scroll box.
  int top(QWidget* w) const { return w->mapTo(g->ScrollBox_Auswahl->viewport(), QPoint(0, 0)).y(); }
  // Like top, this counts from the upper edge of the viewport, so the value changes with the
  // scroll position. A control is fully visible when top is at least 0 and bottom is at most
  // visibleHeight.
  int bottom(QWidget* w) const { return top(w) + w->height(); }
  int visibleHeight() const { return g->ScrollBox_Auswahl->viewport()->height(); }
  int scroll() const { return g->ScrollBox_Auswahl->verticalScrollBar()->value(); }
  // The index must belong to an existing print text, since the slot found for it is used directly
  // as an array subscript.
  TFrameDrucktext* thumb(int index) const { return g->Thumbnails[g->FindSlotOfIndex(index)]; }
  TFrameParameter* panel(int index) const { return g->ParameterPanels[g->FindSlotOfIndex(index)]; }
  // Searches all descendants of the main form and gives null for an unknown name. It suits only
  // names that occur once; recent exists for those that don't.
  QAction* item(const char* name) const { return m->findChild<QAction*>(QString::fromLatin1(name)); }
  // The recent-group item of the group page's own "Öffnen" menu (the
  // printer page's menu has items of the same names).
  QAction* recent(int i) const {
    for (QAction* a : mainWindow(m).PopupMenu_AuswahlGruppeLaden()->actions())
      if (a->objectName() == QStringLiteral("OeffnenLast%1").arg(i)) return a;
    return nullptr;
  }

  TForm_Main* m = nullptr;
  TFrame_Auswahl* g = nullptr;
};

// Each row selects a start index, takes one step and names the index expected afterwards. Type 0
// steps singly, type 30 in pairs and type 40 in sets of four. A set step adds or subtracts the set
// size, so in pairs 3 goes to 5, while in fours 5 would go to 9, beyond the last index 7, and
// stays at 5. With nothing current, stepping forward lands on the last text and stepping back on
// the first, except that a lone text stays unselected.
TEST_F(NavigationTest, SteppingRules) {
  using Step = void (TFrame_Auswahl::*)();
  struct Case {
    const char* label;
    int type, count, start;
    Step step;
    int expected;
  };
  const Case cases[] = {
      {"one text, none current: next", 0, 1, -1, &TFrame_Auswahl::SelectNext, -1},
      {"one text, none current: previous set", 0, 1, -1, &TFrame_Auswahl::SelectPreviousSet, -1},
      {"one text current: next", 0, 1, 0, &TFrame_Auswahl::SelectNext, 0},
      {"none current: next", 30, 4, -1, &TFrame_Auswahl::SelectNext, 3},
      {"none current: next set", 30, 4, -1, &TFrame_Auswahl::SelectNextSet, 3},
      {"none current: previous", 30, 4, -1, &TFrame_Auswahl::SelectPrevious, 0},
      {"none current: previous set", 30, 4, -1, &TFrame_Auswahl::SelectPreviousSet, 0},
      {"last: next", 30, 10, 9, &TFrame_Auswahl::SelectNext, 9},
      {"first: previous", 30, 10, 0, &TFrame_Auswahl::SelectPrevious, 0},
      {"previous", 30, 10, 4, &TFrame_Auswahl::SelectPrevious, 3},
      {"pair: next set keeps the member", 30, 10, 3, &TFrame_Auswahl::SelectNextSet, 5},
      {"pair: previous set before the first", 30, 10, 1, &TFrame_Auswahl::SelectPreviousSet, 1},
      {"set: next set beyond the last", 40, 8, 5, &TFrame_Auswahl::SelectNextSet, 5},
      {"set: previous set", 40, 8, 5, &TFrame_Auswahl::SelectPreviousSet, 1},
      {"set: next set", 40, 8, 2, &TFrame_Auswahl::SelectNextSet, 6},
      {"single: next set is next", 0, 3, 0, &TFrame_Auswahl::SelectNextSet, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    openGroup(c.type, c.count);
    g->SelectPrintText(c.start);
    // Makes sure the start was accepted, including -1 for no current text; otherwise a step that
    // does nothing could pass for a correct one.
    ASSERT_EQ(g->GetCurrentIndex(), c.start);
    (g->*c.step)();
    EXPECT_EQ(g->GetCurrentIndex(), c.expected);
    // Exactly the current print text is marked.
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(thumb(i)->IsMarked(), i == c.expected) << i;
  }

  // A type outside the six steps nowhere.
  openGroup(0, 3);
  g->SelectPrintText(1);
  // The type is overwritten directly, leaving the three texts in place, so only the type can be
  // what stops the steps. A direct selection of index 2 is refused as well, and index 1 stays
  // current.
  g->GroupType = 60;
  g->SelectNext();
  g->SelectPreviousSet();
  g->SelectPrintText(2);
  EXPECT_EQ(g->GetCurrentIndex(), 1);
  g->GroupType = 0;
}

// Calls the key handler directly, so the result doesn't depend on which widget has the focus. In
// an empty group the current slot must stay -1, and the number and path read as empty strings.
TEST_F(NavigationTest, KeysNeverSelectAFreeSlot) {
  openGroup(0, 0);
  mainWindow(m).FormKeyDown(m, Qt::Key_End, Qt::NoModifier);
  mainWindow(m).FormKeyDown(m, Qt::Key_Home, Qt::NoModifier);
  mainWindow(m).FormKeyDown(m, Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(g->CurrentSlot, -1);
  g->SetCurrentSlot(5);  // free
  EXPECT_EQ(g->CurrentSlot, -1);
  EXPECT_EQ(g->GetCurrentNumberText(), "");
  EXPECT_EQ(g->GetCurrentPrintTextPath(), "");

  openGroup(0, 4);
  mainWindow(m).FormKeyDown(m, Qt::Key_End, Qt::NoModifier);
  EXPECT_EQ(g->GetCurrentIndex(), 3);
  mainWindow(m).FormKeyDown(m, Qt::Key_Home, Qt::NoModifier);
  EXPECT_EQ(g->GetCurrentIndex(), 0);
  EXPECT_EQ(g->GetCurrentPrintTextPath(), g->GetPrintTextPath(0));
}

// For grouped types the caption is set number, dot, member number. Index 4 in pairs gives 4 / 2 +
// 1 = 3 and 4 % 2 + 1 = 1, hence "3.1"; the last index 9 gives "5.2". Types 0 and 20 show index +
// 1 alone. The status joins the current caption with that of the last text.
TEST_F(NavigationTest, StatusFieldShowsCaptionAndCount) {
  struct Case {
    int type, count, index;
    const char* caption;
    const char* status;
  };
  const Case cases[] = {
      {0, 5, 1, "2", "2 / 5"},
      {20, 1, 0, "1", "1 / 1"},
      {30, 10, 4, "3.1", "3.1 / 5.2"},
      {50, 6, 3, "2.2", "2.2 / 3.2"},
      {40, 8, 5, "2.2", "2.2 / 2.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    openGroup(c.type, c.count);
    g->SelectPrintText(c.index);
    EXPECT_EQ(g->GetCurrentNumberText(), c.caption);
    EXPECT_EQ(mainWindow(m).Panel_Unten2()->text(), c.status);
  }
}

TEST_F(NavigationTest, SelectionScrollsItsUnitTwentyPixelsIntoView) {
  openGroup(0, 24);
  ASSERT_GT(bottom(thumb(23)), visibleHeight()) << "the group must not fit the window";
  // Starting from the first text puts the last one below the visible part, so selecting it has to
  // scroll down and aligns its lower edge. Going back to index 8 scrolls up and aligns the upper
  // edge instead.
  g->SelectPrintText(0);
  g->SelectPrintText(23);
  EXPECT_EQ(bottom(thumb(23)), visibleHeight() - 20);
  g->SelectPrintText(8);
  EXPECT_EQ(top(thumb(8)), 20);
  // Already in view: nothing moves.
  const int before = scroll();
  g->SelectNext();
  EXPECT_EQ(scroll(), before);

  // With the parameter panels shown, the panel below the unit counts.
  g->SetView(-1, -1, 1, -1);
  settle();
  g->SelectPrintText(0);
  g->SelectPrintText(20);
  ASSERT_TRUE(panel(20)->isVisibleTo(g->ScrollBox_Auswahl));
  EXPECT_EQ(bottom(panel(20)), visibleHeight() - 20);
}

TEST_F(NavigationTest, PairScrollsAsOneUnit) {
  openGroup(30, 24);
  g->SelectPrintText(0);
  // The second member of the last pair: the pair's lower edge comes into view.
  g->SelectPrintText(23);
  // The outermost edge of both members counts, whichever of the two reaches further down.
  EXPECT_EQ(std::max(bottom(thumb(22)), bottom(thumb(23))), visibleHeight() - 20);
  // Moving up to a first member shows the pair's upper edge.
  g->SelectPrintText(4);
  EXPECT_EQ(std::min(top(thumb(4)), top(thumb(5))), 20);
}

TEST_F(NavigationTest, EveryButtonOpensItsMenu) {
  openGroup(0, 2);
  struct Case {
    QToolButton* button;
    QMenu* menu;
  };
  const Case cases[] = {
      {g->SpeedButton_Ansicht, mainWindow(m).PopupMenu_Vorschau()},
      {g->SpeedButton_Oeffnen, mainWindow(m).PopupMenu_AuswahlGruppeLaden()},
      {g->SpeedButton_Speichern, mainWindow(m).PopupMenu_AuswahlGruppeSpeichern()},
      {g->SpeedButton_Schliessen, mainWindow(m).PopupMenu_AuswahlGruppeSchliessen()},
      {g->SpeedButton_Bearbeiten, mainWindow(m).PopupMenu_AuswahlBearbeiten()},
      {g->SpeedButton_Schutz, mainWindow(m).PopupMenu_Lock()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    ASSERT_FALSE(c.menu->isVisible());
    c.button->click();
    // Checked directly after the click, so the button must open its menu without blocking. Hiding
    // it again leaves no popup open when the next button is clicked.
    EXPECT_TRUE(c.menu->isVisible());
    c.menu->hide();
  }
}

// One unit is a single text for types 0 and 20, a pair for 30 and 50, and four texts for 40.
// Removing needs a second unit, so 2 texts suffice for type 0, while type 30 needs 4 and type 40
// needs 8.
TEST_F(NavigationTest, ToolsMenuOffersRemoveAndCutOnlyBeyondOneUnit) {
  struct Case {
    int type, count;
    bool enabled;
  };
  const Case cases[] = {{0, 1, false}, {0, 2, true},  {20, 2, true},  {30, 2, false},
                        {30, 4, true}, {50, 2, false}, {40, 4, false}, {40, 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.count);
    openGroup(c.type, c.count);
    g->SpeedButton_BearbeitenClick(g);
    mainWindow(m).PopupMenu_AuswahlBearbeiten()->hide();
    EXPECT_EQ(item("BearbeitenEntfernen")->isEnabled(), c.enabled);
    EXPECT_EQ(item("BearbeitenAusschneiden")->isEnabled(), c.enabled);
  }
}

TEST_F(NavigationTest, ExportIsOfferedOnlyForASavedGroupOnDisk) {
  openGroup(0, 1);
  const QString file = root.path() + "/GROUPS/Rivezu50/G.gw5";
  ASSERT_TRUE(testsupport::writeFile(file, "V06.00\r\n"));
  // The item's state is worked out when the save menu opens, so every query has to open it anew.
  auto offered = [&] {
    g->SpeedButton_SpeichernClick(g);
    mainWindow(m).PopupMenu_AuswahlGruppeSpeichern()->hide();
    return item("DrucktextgruppeExportierenNach")->isEnabled();
  };
  // Three conditions must hold together: a group path is set, the file exists, and the save button
  // is hidden. The steps below break one at a time and restore it before the next.
  g->SetGroupPath(QString());
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  EXPECT_FALSE(offered());
  g->SetGroupPath(file);
  EXPECT_TRUE(offered());
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
  EXPECT_FALSE(offered());
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_FALSE(offered());
}

TEST_F(NavigationTest, RecentGroupEntries) {
  const QString inside = mainWindow(m).PathTable().value(platform::PathIndex::PathGroups) + "LINIE 1.gw5";
  const QString outside = root.path() + "/ANDERS/B.gw5";
  for (const QString& f : {inside, outside}) ASSERT_TRUE(testsupport::writeFile(f, "V06.00\r\n"));
  // Entries 0 to 9 of the path table hold the recent groups. The missing file in entry 1 is left
  // out and later entries move up, so the group from entry 2 appears as item 1.
  mainWindow(m).PathTable()[0] = inside;
  mainWindow(m).PathTable()[1] = root.path() + "/GROUPS/Rivezu50/weg.gw5";  // no longer on disk
  mainWindow(m).PathTable()[2] = outside;
  for (int i = 3; i < 10; ++i) mainWindow(m).PathTable()[i].clear();
  // "Liste löschen" is shown from the administrator mode on.
  FormServiceModusRivezu50->ApplyAccessLevel(10);
  g->SpeedButton_OeffnenClick(g);
  mainWindow(m).PopupMenu_AuswahlGruppeLaden()->hide();
  ASSERT_NE(recent(0), nullptr);
  EXPECT_EQ(recent(0)->text(), "- Rivezu50/LINIE 1.gw5     ");
  EXPECT_TRUE(recent(0)->isVisible());
  // A group outside the group folders keeps its whole path.
  EXPECT_EQ(recent(1)->text(), "- " + outside + "     ");
  EXPECT_TRUE(recent(1)->isVisible());
  for (int i = 2; i < 10; ++i) EXPECT_FALSE(recent(i)->isVisible()) << i;
  EXPECT_TRUE(item("OeffnenLoeschen")->isEnabled());

  mainWindow(m).ClearRecentGroups();
  // The menu has to be opened again, as its items are refreshed at that point.
  g->SpeedButton_OeffnenClick(g);
  mainWindow(m).PopupMenu_AuswahlGruppeLaden()->hide();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(recent(i)->isVisible()) << i;
  EXPECT_FALSE(item("OeffnenLoeschen")->isEnabled());
}

// A click toggles a checkable button by itself, so the click handler must set the checked state
// again from Locked. The second click with Locked still 1 shows this: plain toggling would leave
// the button unchecked.
TEST_F(NavigationTest, ProtectionButtonShowsTheProtectionNotTheClick) {
  openGroup(0, 1);
  g->Locked = 1;
  g->SpeedButton_Schutz->click();
  mainWindow(m).PopupMenu_Lock()->hide();
  EXPECT_TRUE(g->SpeedButton_Schutz->isChecked());
  g->SpeedButton_Schutz->click();
  mainWindow(m).PopupMenu_Lock()->hide();
  EXPECT_TRUE(g->SpeedButton_Schutz->isChecked());
  g->Locked = 0;
  g->SpeedButton_Schutz->click();
  mainWindow(m).PopupMenu_Lock()->hide();
  EXPECT_FALSE(g->SpeedButton_Schutz->isChecked());
}

}  // namespace
