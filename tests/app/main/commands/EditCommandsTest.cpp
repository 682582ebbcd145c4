/*
 * Calls the edit handlers of the main window directly and checks what each one does to the open
 * group, the clipboard, the paste items, the save mark and the count of error beeps. In
 * EditCommandsTest the group panel's clipboard is replaced by callbacks that only write to a log,
 * so a test sees which operation ran, with which mode and in what order, while no print text
 * changes. PanelClipboardTest leaves those callbacks alone and follows a copy and a paste through
 * the files. Most tests build a group by type first, because the type decides how many print texts
 * make one unit.
 */
#include "MainCmdsFixture.h"

#include "app/group/UnitGruppeKonvertieren.h"
#include "model/DrucktextUnit.h"

#include <QAction>
#include <QFrame>
#include <QStringList>

using namespace maincmds;

namespace {

// The items allPasteItems looks up by object name. The X, Y and waiting-position variants of the
// parameter paste are not in the list, so allPasteItems says nothing about them.
const char* const kPasteItems[] = {"BearbeitenEinfuegen",           "BearbeitenEinfuegenObjekte",
                                   "BearbeitenEinfuegenParameter",  "BearbeitenEinfuegenObjekte2",
                                   "BearbeitenEinfuegenParameter2", "BearbeitenEinfuegenAlle",
                                   "BearbeitenEinfuegenAlleObjekte", "BearbeitenEinfuegenAlleParameter",
                                   "BearbeitenEinfuegenAlle2"};

// The callbacks capture this and read log, copyResult, cutResult and g when they are called, so a
// test can change a result between two commands without installing anything again.
class EditCommandsTest : public MainCmdsTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first, since the next statement already needs the main window m.
    MainCmdsTest::SetUp();
    // The group panel's clipboard, faked: each operation is logged and
    // answers with the result set here.
    auto& c = mainWindow(m).GroupClipboard();
    c.CopyCurrent = [this] {
      log << QStringLiteral("copy");
      return copyResult;
    };
    c.CutCurrent = [this] {
      log << QStringLiteral("cut");
      return cutResult;
    };
    // The target index is read at the time of the paste. If a handler adds or selects a print text
    // first, the log shows the index after that step, not before it.
    c.PasteIntoCurrent = [this](int mode) {
      log << QStringLiteral("paste %1 into %2").arg(mode).arg(g->GetCurrentIndex());
      return 0;
    };
    c.PasteElementsOfHead = [this](unsigned head) {
      log << QStringLiteral("head %1").arg(head);
      return 0;
    };
    c.PasteIntoAll = [this](int mode) {
      log << QStringLiteral("all %1").arg(mode);
      return 0;
    };
  }

  // Items the group type hides count as neither (a hidden action is never enabled).
  bool allPasteItems(bool on) const {
    // True when no visible item differs from the wanted state. With mixed states both
    // allPasteItems(true) and allPasteItems(false) are false, so either expectation proves that
    // the visible items agree.
    for (const char* n : kPasteItems) {
      QAction* a = m->findChild<QAction*>(QString::fromLatin1(n));
      if (a->isVisible() && a->isEnabled() != on) return false;
    }
    return true;
  }

  // Rewrites print text i of the group with another print length.
  void setPrintLength(int i, int length) {
    // Goes through the file rather than through an open editor, so the next command that loads
    // this print text sees the new length. The assertions leave only this helper; the calling test
    // carries on after a failure.
    TFrame_Drucktext f;
    const QString path = g->GetPrintTextPath(i);
    ASSERT_EQ(f.LoadFromFile(path), 0);
    f.PrintLength = length;
    // The checksum must follow the new length before saving, because the editor tells equal
    // partners from unequal ones by their parameter checksums.
    f.UpdateParameterChecksum();
    ASSERT_EQ(f.SaveToFile(path), 0);
  }

  // What the faked copy and cut return: 0 is success, and the tests use negative values for
  // failure.
  int copyResult = 0;
  int cutResult = 0;
  QStringList log;
};

TEST_F(EditCommandsTest, CopyAndCutDriveThePasteItems) {
  newGroup(0);
  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  ASSERT_EQ(g->GetCount(), 2);
  EXPECT_TRUE(allPasteItems(false)) << "the clipboard is empty at start";

  mainWindow(m).BearbeitenKopierenClick(m);
  EXPECT_TRUE(allPasteItems(true));
  EXPECT_EQ(errorBeeps(), 0);

  // A refusal by a guard leaves the items as they were.
  g->UnmarkCurrent();
  // With no current slot the handler refuses before it reaches CopyCurrent. That is why the log
  // below still holds the single copy from before, and why the paste items stay on.
  g->CurrentSlot = -1;
  mainWindow(m).BearbeitenKopierenClick(m);
  EXPECT_EQ(errorBeeps(), 1);
  EXPECT_TRUE(allPasteItems(true));
  EXPECT_EQ(log, QStringList{"copy"});

  // A failing copy empties the clipboard.
  g->SelectPrintText(0);
  // This time the callback does run and reports the failure itself, so unlike the guard's refusal
  // it switches the paste items off.
  copyResult = -1;
  mainWindow(m).BearbeitenKopierenClick(m);
  EXPECT_TRUE(allPasteItems(false));
  EXPECT_EQ(errorBeeps(), 2);

  // Cut: copy then clear; it needs more than one unit.
  copyResult = 0;
  // Hiding the save button takes back the mark left by adding a print text, so saveMarked below
  // can only be true because of the cut.
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  mainWindow(m).BearbeitenAusschneidenClick(m);
  EXPECT_TRUE(allPasteItems(true));
  EXPECT_TRUE(saveMarked());
  // Skips the good copy and the failed copy logged so far; the refused one left no entry. What
  // remains is the cut, which runs the copy callback before the cut callback.
  EXPECT_EQ(log.mid(2), (QStringList{"copy", "cut"}));

  // A cut that fails after a good copy leaves the clipboard unusable.
  cutResult = -3;
  // The copy part still succeeds here, as copyResult is 0. Only the second half fails, and that is
  // enough to turn the items off again and beep.
  mainWindow(m).BearbeitenAusschneidenClick(m);
  EXPECT_TRUE(allPasteItems(false));
  EXPECT_EQ(errorBeeps(), 3);
}

TEST_F(EditCommandsTest, RemoveAndCutNeedMoreThanOneUnit) {
  newGroup(40);
  // Type 40 works in units of four print texts, so these four are a single unit and may be neither
  // removed nor cut.
  ASSERT_EQ(g->GetCount(), 4);
  mainWindow(m).BearbeitenEntfernenClick(m);
  mainWindow(m).BearbeitenAusschneidenClick(m);
  EXPECT_EQ(errorBeeps(), 2);
  EXPECT_EQ(g->GetCount(), 4);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_FALSE(saveMarked());

  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  // One add brings a whole unit: 4 + 4 = 8.
  ASSERT_EQ(g->GetCount(), 8);
  EXPECT_TRUE(saveMarked());
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  mainWindow(m).BearbeitenAusschneidenClick(m);
  EXPECT_EQ(log, (QStringList{"copy", "cut"}));
  // The faked cut took nothing out of the group, so there are still two units and this removal is
  // allowed: 8 - 4 = 4.
  mainWindow(m).BearbeitenEntfernenClick(m);
  EXPECT_EQ(g->GetCount(), 4);
  EXPECT_TRUE(saveMarked());
  EXPECT_EQ(errorBeeps(), 2);
}

TEST_F(EditCommandsTest, NewFollowsTheFreeSlotsAndRemoveGivesThemBack) {
  newGroup(0);
  while (g->GetFreeCount() > 0 && enabled("BearbeitenHinzufgenDrucktext")) mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  EXPECT_EQ(g->GetCount(), TFrame_Auswahl::SlotCount);
  EXPECT_FALSE(enabled("BearbeitenHinzufgenDrucktext"));
  // Calls the handler although its item is disabled, which a menu click could not do. The handler
  // checks the item itself and beeps.
  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  EXPECT_EQ(errorBeeps(), 1) << "a full group refuses through the item";
  mainWindow(m).BearbeitenEntfernenClick(m);
  EXPECT_EQ(g->GetCount(), TFrame_Auswahl::SlotCount - 1);
  EXPECT_TRUE(enabled("BearbeitenHinzufgenDrucktext"));
}

TEST_F(EditCommandsTest, ClearIsRefusedWhileCutIsDisabled) {
  newGroup(0);
  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  recorder.clear();
  // Clearing has no check item of its own here; it depends on the cut item, so disabling that one
  // must stop it before the callback.
  m->findChild<QAction*>("BearbeitenAusschneiden")->setEnabled(false);
  mainWindow(m).BearbeitenLeerenClick(m);
  EXPECT_EQ(errorBeeps(), 1);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_FALSE(saveMarked());

  m->findChild<QAction*>("BearbeitenAusschneiden")->setEnabled(true);
  mainWindow(m).BearbeitenLeerenClick(m);
  EXPECT_EQ(log, QStringList{"cut"}) << "clearing copies nothing";
  EXPECT_TRUE(saveMarked());
  // The paste items were off before the clearing. A cut would have switched them on after its
  // copy, so their staying off separates the two commands.
  EXPECT_TRUE(allPasteItems(false)) << "clearing leaves the clipboard alone";
}

TEST_F(EditCommandsTest, PasteOnAnEmptyGroupAddsFirstButPasteForAllDoesNot) {
  g->GroupType = 0;
  mainWindow(m).NewGroup();
  g->CloseGroup();
  // Closing drops the print texts and this marks the group open again, which gives an open group
  // with a count of 0.
  g->SetGroupOpen();
  ASSERT_EQ(g->GetCount(), 0);
  // With the items on, the refusal below comes from the empty group and not from a disabled item.
  mainWindow(m).SetPasteItemsEnabled(true);
  recorder.clear();

  mainWindow(m).BearbeitenEinfuegenAlleClick(m);
  EXPECT_EQ(g->GetCount(), 0);
  EXPECT_EQ(errorBeeps(), 1);
  EXPECT_TRUE(log.isEmpty());

  mainWindow(m).BearbeitenEinfuegenClick(m);
  EXPECT_EQ(g->GetCount(), 1);
  // Index 0 is the print text the handler has just added, so the adding came before the paste.
  EXPECT_EQ(log, QStringList{"paste 0 into 0"});
  EXPECT_EQ(errorBeeps(), 1);
}

// Each row is run twice, once with its guard item enabled and once with it disabled.
TEST_F(EditCommandsTest, EachPasteCommandPassesItsModeAndChecksItsItem) {
  newGroup(0);
  mainWindow(m).SetPasteItemsEnabled(true);
  struct Case {
    void (*handler)(TForm_Main*);
    const char* guard;
    const char* call;
  };
  // The guard is not always named like the handler: the K3 row is checked against
  // BearbeitenEinfuegenObjekte and pastes by head, with head 2 instead of a mode.
  const Case cases[] = {
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenClick(w); },
       "BearbeitenEinfuegen", "paste 0 into 0"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenObjekteClick(w); },
       "BearbeitenEinfuegenObjekte", "paste 1 into 0"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenObjekteK3Click(w); },
       "BearbeitenEinfuegenObjekte", "head 2"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenParameterClick(w); },
       "BearbeitenEinfuegenParameter", "paste 2 into 0"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenParameterXClick(w); },
       "BearbeitenEinfuegenParameterX", "paste 3 into 0"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenParameterXWartenClick(w); },
       "BearbeitenEinfuegenParameterXWarten", "paste 4 into 0"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenParameterYClick(w); },
       "BearbeitenEinfuegenParameterY", "paste 5 into 0"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenAlleClick(w); },
       "BearbeitenEinfuegenAlle", "all 0"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenAlleObjekteClick(w); },
       "BearbeitenEinfuegenAlleObjekte", "all 1"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenAlleParameterClick(w); },
       "BearbeitenEinfuegenAlleParameter", "all 2"},
      {[](TForm_Main* w) { mainWindow(w).BearbeitenEinfuegenAlleParameterYClick(w); },
       "BearbeitenEinfuegenAlleParameterY", "all 5"},
  };
  for (const Case& c : cases) {
    log.clear();
    recorder.clear();
    // Takes back the mark of the previous row, so each row has to set it by itself.
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
    m->findChild<QAction*>(QString::fromLatin1(c.guard))->setVisible(true);  // whatever the type shows
    c.handler(m);
    EXPECT_EQ(log, QStringList{QString::fromLatin1(c.call)}) << c.guard;
    EXPECT_TRUE(saveMarked()) << c.guard;
    // Its guard item off: refused with the beep, nothing pasted.
    QAction* guard = m->findChild<QAction*>(QString::fromLatin1(c.guard));
    const bool was = guard->isEnabled();
    guard->setEnabled(false);
    log.clear();
    c.handler(m);
    EXPECT_TRUE(log.isEmpty()) << c.guard;
    // The recorder was cleared before the first call, so a count of 1 also shows that the accepted
    // paste did not beep.
    EXPECT_EQ(errorBeeps(), 1) << c.guard;
    // Put back because a later row can use the same item, as the second and third rows do.
    guard->setEnabled(was);
  }
}

TEST_F(EditCommandsTest, AProtectedGroupAsksForThePasswordBeforeAnyChange) {
  newGroup(0);
  g->Locked = 1;
  g->GroupPassword = QStringLiteral("Egg42");

  // Differs from the group password only in the case of the first letter, so the comparison must
  // be case-sensitive. The list holds one answer; the second query finds none left and counts as
  // cancelled.
  answers = {QStringLiteral("egg42")};
  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);  // cancelled
  EXPECT_EQ(passwordQueries, 2);
  EXPECT_EQ(g->GetCount(), 1);
  EXPECT_EQ(errorBeeps(), 2);
  EXPECT_FALSE(saveMarked());

  int modal = 0;
  mainWindow(m).ShowModal() = [&modal](QWidget* w) {
    modal += w == FormGruppeKonvertieren;
    return 0;
  };
  mainWindow(m).KonvertierenClick(m);  // cancelled
  EXPECT_EQ(modal, 0);
  EXPECT_EQ(errorBeeps(), 3);

  answers = {QStringLiteral("Egg42")};
  // The right password clears Locked, so the conversion further down opens without another query,
  // although the answers are used up by then.
  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  EXPECT_EQ(g->Locked, 0);
  EXPECT_EQ(g->GetCount(), 2);
  EXPECT_TRUE(saveMarked());
  mainWindow(m).KonvertierenClick(m);
  EXPECT_EQ(modal, 1) << "the conversion needs no item and no count";
}

TEST_F(EditCommandsTest, ConvertOpensTheTypeDialogForTheOpenGroup) {
  newGroup(0);
  // Set to the opposite of what is expected, so the 0 seen inside RunModal proves that the handler
  // resets it before the dialog runs.
  FormGruppeKonvertieren->NewGroupMode = 1;
  int runs = 0, mode = -1;
  FormGruppeKonvertieren->RunModal = [&] {
    ++runs;
    mode = FormGruppeKonvertieren->NewGroupMode;
    return int(QDialog::Rejected);
  };
  mainWindow(m).Panel_Unten1MouseDown(Qt::LeftButton);
  // The callback refers to local variables of this test and the dialog outlives them, so it has to
  // be removed before the test returns.
  FormGruppeKonvertieren->RunModal = nullptr;
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(errorBeeps(), 0);
}

TEST_F(EditCommandsTest, CommandsWaitForALongGroupOperation) {
  newGroup(0);
  mainWindow(m).SetPasteItemsEnabled(true);
  // The visible search panel is what makes the commands refuse. Four commands follow, and each
  // must beep once and change nothing.
  mainWindow(m).Panel_DruckerSuchen()->show();
  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  mainWindow(m).BearbeitenKopierenClick(m);
  mainWindow(m).BearbeitenEinfuegenClick(m);
  mainWindow(m).BearbeitenBearbeitenClick(m);
  mainWindow(m).Panel_DruckerSuchen()->hide();
  EXPECT_EQ(g->GetCount(), 1);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(mainWindow(m).FrameBearbeiten()->isHidden());
  EXPECT_EQ(errorBeeps(), 4);
}

TEST_F(EditCommandsTest, TheKeyMapReachesTheCommandsOnTheGroupPage) {
  newGroup(0);
  mainWindow(m).SpeedButton_GruppenClick(m);
  g->SpeedButton_Bearbeiten->setEnabled(true);
  // Ignored without a beep, as the final count of 0 shows, and it leaves no entry in the log.
  mainWindow(m).FormKeyDown(m, Qt::Key_V, Qt::ControlModifier);  // nothing to paste yet
  mainWindow(m).FormKeyDown(m, Qt::Key_C, Qt::ControlModifier);
  mainWindow(m).FormKeyDown(m, Qt::Key_V, Qt::ControlModifier);
  mainWindow(m).FormKeyDown(m, Qt::Key_Insert, Qt::NoModifier);
  EXPECT_EQ(log, (QStringList{"copy", "paste 0 into 0"}));
  EXPECT_EQ(g->GetCount(), 2);
  mainWindow(m).FormKeyDown(m, Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(g->GetCount(), 1);
  EXPECT_EQ(errorBeeps(), 0);
}

// ------------------------------------------------------------ editor runs

TEST_F(EditCommandsTest, EditOnAnEmptyGroupAddsAPrintTextAndOpensIt) {
  g->GroupType = 0;
  mainWindow(m).NewGroup();
  g->CloseGroup();
  ASSERT_EQ(g->GetCount(), 0);
  // The group is closed as well as empty here, and the handler still adds the print text before it
  // opens the editor.
  mainWindow(m).BearbeitenBearbeitenClick(m);
  ASSERT_EQ(g->GetCount(), 1);
  TFrame_Bearbeiten* e = mainWindow(m).FrameBearbeiten();
  EXPECT_FALSE(e->isHidden());
  EXPECT_EQ(e->PartnersEqual, 1);
  EXPECT_EQ(e->Frame_DrucktextBearbeiten->GetFilePath(), g->GetCurrentPrintTextPath());
  EXPECT_EQ(e->Frame_DrucktextBearbeiten->Panel_Nummer.Caption, QStringLiteral("1"));
  EXPECT_FALSE(e->isHidden());
  EXPECT_TRUE(g->isHidden());
  EXPECT_FALSE(mainWindow(m).SpeedButton_Exportieren()->isEnabled());
}

TEST_F(EditCommandsTest, EditingTheSecondOfAPairGivesItTheFirstOnesParameters) {
  newGroup(30);
  ASSERT_EQ(g->GetCount(), 2);
  // Makes the pair unequal: the first keeps its length of 400 and the second now has 800.
  setPrintLength(1, 800);
  g->SelectPrintText(1);
  mainWindow(m).BearbeitenBearbeitenClick(m);
  TFrame_Bearbeiten* e = mainWindow(m).FrameBearbeiten();
  ASSERT_FALSE(e->isHidden());
  EXPECT_EQ(e->PartnersEqual, 0);
  EXPECT_EQ(e->PartnerFrames[0]->GetFilePath(), g->GetPrintTextPath(0));
  EXPECT_EQ(e->PartnerFrames[1]->GetFilePath(), g->GetPrintTextPath(1));
  // The frame was loaded from the second file but carries the first one's length, so 800 has
  // become 400 in the partner frame and in the editor.
  EXPECT_EQ(e->PartnerFrames[1]->PrintLength, 400);
  EXPECT_EQ(e->Frame_DrucktextBearbeiten->GetFilePath(), g->GetPrintTextPath(1));
  EXPECT_EQ(e->Frame_DrucktextBearbeiten->PrintLength, 400);
  EXPECT_EQ(e->Frame_DrucktextBearbeiten->Panel_Nummer.Caption, QStringLiteral("1.2"));
}

TEST_F(EditCommandsTest, ASetIsEqualOnlyWhenAllFourParameterChecksumsAre) {
  newGroup(40);
  for (int i = 0; i < 4; ++i) setPrintLength(i, 500);
  g->SelectPrintText(2);
  mainWindow(m).BearbeitenBearbeitenClick(m);
  EXPECT_EQ(mainWindow(m).FrameBearbeiten()->PartnersEqual, 1);
  // Leaves the editor, so the second half starts from the group page and opens the set afresh.
  mainWindow(m).FrameBearbeiten()->SpeedButton_AbbrechenClick(m);

  // Only the last of the four differs, and it is not the one being edited. That alone makes the
  // set unequal, and its partner frame then shows 500 instead of 700.
  setPrintLength(3, 700);
  g->SelectPrintText(2);
  mainWindow(m).BearbeitenBearbeitenClick(m);
  EXPECT_EQ(mainWindow(m).FrameBearbeiten()->PartnersEqual, 0);
  EXPECT_EQ(mainWindow(m).FrameBearbeiten()->PartnerFrames[3]->PrintLength, 500);
  EXPECT_FALSE(mainWindow(m).FrameBearbeiten()->isHidden());
}

TEST_F(EditCommandsTest, AnUnreadablePrintTextIsNotOpened) {
  newGroup(0);
  QFile::remove(g->GetCurrentPrintTextPath());
  mainWindow(m).BearbeitenBearbeitenClick(m);
  EXPECT_TRUE(mainWindow(m).FrameBearbeiten()->isHidden());
  EXPECT_EQ(errorBeeps(), 1);
}

TEST_F(EditCommandsTest, ParameterTabIsLaidOutPerGroupType) {
  auto w = [this](const char* name) { return mainWindow(m).FrameBearbeiten()->findChild<QWidget*>(QString::fromLatin1(name)); };
  struct Case {
    int type;
    int box1Height, labelTop, editTop, unitTop;
    bool leadOut, wait;
    int lageLeft, lageUpDown, lageUnit;
    bool box2;
    int box2Top;
    bool boxZ;
    int boxZTop;
    bool ySpacing;
  };
  // The boxes stack with a gap of 6. For type 10, box 2 starts at 95 + 6 = 101 and box Z at 101 +
  // 95 + 6 = 202. For type 20, box 2 is hidden and box Z takes its place at 125 + 6 = 131.
  const Case cases[] = {
      {0, 95, 30, 46, 50, true, false, 509, 549, 567, false, 101, false, 101, false},
      {10, 95, 30, 46, 50, true, false, 509, 549, 567, true, 101, true, 202, true},
      {20, 125, 23, 39, 43, false, true, 409, 449, 467, false, 131, true, 131, false},
      {30, 125, 23, 39, 43, false, true, 409, 449, 467, false, 131, true, 131, false},
      {40, 125, 23, 39, 43, false, true, 409, 449, 467, false, 131, true, 131, false},
      {50, 95, 30, 46, 50, true, false, 509, 549, 567, false, 101, false, 101, false},
  };
  for (const Case& c : cases) {
    // The same widgets are laid out again for each row, so a layout must also undo the one before:
    // going from type 10 to 20 has to hide box 2 and move box Z up.
    mainWindow(m).LayoutParameterTab(c.type);
    EXPECT_EQ(w("GroupBox_Parameter")->y(), 0) << c.type;
    EXPECT_EQ(w("GroupBox_Parameter")->height(), c.box1Height) << c.type;
    EXPECT_EQ(w("Label_Abstand")->y(), c.labelTop) << c.type;
    EXPECT_EQ(w("Edit_Abstand")->y(), c.editTop) << c.type;
    EXPECT_EQ(w("UpDown_Lage")->y(), c.editTop) << c.type;
    EXPECT_EQ(w("Label_AnzahlEinheit")->y(), c.unitTop) << c.type;
    // Asks isHidden because isVisible would be false for every widget as long as the page around
    // it is not shown.
    EXPECT_EQ(!w("Edit_Nachlauf")->isHidden(), c.leadOut) << c.type;
    EXPECT_EQ(!w("Edit_WartepositionRechts")->isHidden(), c.wait) << c.type;
    EXPECT_EQ(w("Label_Lage")->x(), c.lageLeft) << c.type;
    EXPECT_EQ(w("Edit_Lage")->x(), c.lageLeft) << c.type;
    EXPECT_EQ(w("UpDown_Lage")->x(), c.lageUpDown) << c.type;
    EXPECT_EQ(w("Label_LageEinheit")->x(), c.lageUnit) << c.type;
    EXPECT_EQ(!w("GroupBox_Parameter2")->isHidden(), c.box2) << c.type;
    EXPECT_EQ(w("GroupBox_Parameter2")->y(), c.box2Top) << c.type;
    EXPECT_EQ(!w("GroupBox_ParameterZ")->isHidden(), c.boxZ) << c.type;
    EXPECT_EQ(w("GroupBox_ParameterZ")->y(), c.boxZTop) << c.type;
    EXPECT_EQ(w("GroupBox_ParameterZ")->height(), 95) << c.type;
    EXPECT_EQ(!w("Edit_AbstandZ")->isHidden(), c.ySpacing) << c.type;
    EXPECT_FALSE(w("Edit_VorlaufZ")->isHidden()) << c.type;
  }
}

}  // namespace

namespace {

// The commands on the group panel's own clipboard.
using PanelClipboardTest = maincmds::MainCmdsTest;

// No callbacks are faked here, so the length of 777 has to travel from the first file through the
// panel's clipboard into the second.
TEST_F(PanelClipboardTest, CopyThenPasteParametersReachesTheOtherPrintText) {
  newGroup(0);
  mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  ASSERT_EQ(g->GetCount(), 2);
  {
    TFrame_Drucktext f;
    const QString path = g->GetPrintTextPath(0);
    ASSERT_EQ(f.LoadFromFile(path), 0);
    f.PrintLength = 777;
    f.UpdateParameterChecksum();
    ASSERT_EQ(f.SaveToFile(path), 0);
  }
  g->SelectPrintText(0);
  mainWindow(m).BearbeitenKopierenClick(m);
  ASSERT_TRUE(enabled("BearbeitenEinfuegenParameter"));
  g->SelectPrintText(1);
  mainWindow(m).BearbeitenEinfuegenParameterClick(m);
  // A fresh frame, loaded from the disk, so the check covers what the paste has saved and not what
  // is held in memory.
  TFrame_Drucktext f;
  ASSERT_EQ(f.LoadFromFile(g->GetPrintTextPath(1)), 0);
  EXPECT_EQ(f.PrintLength, 777);
  EXPECT_TRUE(saveMarked());
  EXPECT_EQ(errorBeeps(), 0);

  // The number caption comes from the panel.
  mainWindow(m).BearbeitenBearbeitenClick(m);
  EXPECT_EQ(mainWindow(m).FrameBearbeiten()->Frame_DrucktextBearbeiten->Panel_Nummer.Caption, g->GetCurrentNumberText());
}

}  // namespace
