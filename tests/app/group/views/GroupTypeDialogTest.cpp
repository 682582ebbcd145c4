// The group type dialog, the status fields and the paste entries, in the
// running program.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"

#include "app/widgets/ClickLabel.h"
#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitGruppeKonvertieren.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace apptest;
using platform::BeepKind;
using platform::MessageAnswer;

namespace {

// Runs the group type dialog inside the started program. The RunModal hook stands in for the modal
// loop, so Execute returns without a user: answerDialog or a test installs the hook, then convert
// or a menu command opens the dialog, and the fields below keep what it showed at that moment.
class GroupTypeDialogTest : public AppFixture {
 protected:
  void SetUp() override {
    start();
    m = Form_Main;
    g = mainWindow(m).FrameAuswahl();
    d = FormGruppeKonvertieren;
    ASSERT_NE(d, nullptr);
    // Beeps and boxes recorded during the start are dropped, so the counts in the tests cover the
    // test body alone.
    recorder.clear();
  }
  void TearDown() override {
    // The hook captures this fixture, so it is removed before the fixture goes away. TearDown also
    // runs after a failed SetUp, when d may still be null.
    if (d) d->RunModal = nullptr;
    AppFixture::TearDown();
  }

  // A new group of the type with n print texts, as the program makes it.
  void group(int type, int n) {
    mainWindow(m).CloseGroup();
    g->SetView(-1, type, -1, -1);
    mainWindow(m).NewGroup();
    const int unit = TFrame_Auswahl::UnitSize(type);
    // NewGroup has already made one unit, so only the rest is appended: group(40, 8) gets 4 from
    // NewGroup and 4 here.
    if (n > unit) ASSERT_EQ(g->AppendEmptyPrintTexts(n - unit), 0);
    // Below one unit only n = 0 works: the group is closed and the panel opened again without
    // print texts. A call such as group(40, 2) would fail the count check at the end.
    if (n < unit) {
      mainWindow(m).CloseGroup();
      g->SetGroupOpen();
    }
    ASSERT_EQ(g->GetCount(), n);
  }
  // The next dialog picks this list entry and presses OK (or Cancel).
  void answerDialog(const char* entry, bool ok = true) {
    // The lambda keeps the pointer, not the text, so entry has to outlive the dialog run; string
    // literals do. A null entry leaves the list where the dialog opened it.
    d->RunModal = [this, entry, ok] {
      ++shown;
      openedAt = d->ComboBox_Typ->currentText();
      caption = d->windowTitle();
      // findText matches the whole entry and gives -1 for an unknown one, which would clear the
      // selection, so the names in the tests must equal the list texts.
      if (entry) d->ComboBox_Typ->setCurrentIndex(d->ComboBox_Typ->findText(QString::fromUtf8(entry)));
      if (ok) d->BitBtn_OK->click();
      else d->BitBtn_Cancel->click();
      return d->result();
    };
  }
  // Mode 0 is conversion and is set on each call, because Execute is called directly here and not
  // through a menu command.
  void convert(const char* entry, bool ok = true) {
    answerDialog(entry, ok);
    d->NewGroupMode = 0;
    d->Execute();
  }
  // The visible save button is the mark for unsaved changes. isHidden looks at the button's own
  // state, so a parent that is not shown does not matter.
  bool saveMarked() const { return !mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->isHidden(); }
  int errorBeeps() const {
    int n = 0;
    for (BeepKind b : recorder.beeps()) n += b == BeepKind::Error;
    return n;
  }
  // Paths in index order, so comparing two snapshots detects a changed order as well as a replaced
  // file.
  QStringList paths() const {
    QStringList out;
    for (int i = 0; i < g->GetCount(); ++i) out << g->GetPrintTextPath(i);
    return out;
  }

  TForm_Main* m = nullptr;
  TFrame_Auswahl* g = nullptr;
  TFormGruppeKonvertieren* d = nullptr;
  // Counts runs of the hook over the whole test; 0 proves that the dialog was never opened.
  int shown = 0;
  QString openedAt, caption;
};

TEST_F(GroupTypeDialogTest, ConversionFillsUpToWholeUnits) {
  struct Case {
    int count;
    const char* entry;
    int type, after;
  };
  // The count is rounded up to the unit of the new type: 5 in sets of four becomes 8, 7 in pairs
  // becomes 8, 95 becomes 96. Full units (8) and an empty group (0) gain nothing, and 3 stays 3
  // where a unit is one print text.
  const Case cases[] = {{5, "Vizoza50 2S2K", 40, 8},   {7, "Vizoza50 1S2K", 30, 8}, {7, "Devovuza50 1S2K", 50, 8},
                        {0, "Vizoza50 2S2K", 40, 0},   {8, "Vizoza50 2S2K", 40, 8}, {95, "Vizoza50 2S2K", 40, 96},
                        {3, "Vizoza50 1S1K", 20, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.count).arg(c.type).toStdString());
    group(0, c.count);
    // Each case starts as a named group without a save mark, so the empty path and the mark
    // checked below can only come from the conversion.
    g->SetGroupPath(root.path() + "/GROUPS/old.gw5");
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
    const QStringList before = paths();
    convert(c.entry);
    EXPECT_EQ(g->GetGroupType(), c.type);
    EXPECT_EQ(g->GetCount(), c.after);
    // The print texts keep their order; the new ones come after the last.
    EXPECT_EQ(paths().mid(0, c.count), before);
    EXPECT_TRUE(g->GetGroupPath().isEmpty());
    // This holds for the empty group too: the change of type alone counts as a change to be saved.
    EXPECT_TRUE(saveMarked());
    EXPECT_EQ(mainWindow(m).Panel_Unten1()->text(), QString::fromUtf8(c.entry));
    EXPECT_EQ(d->NewGroupMode, 0);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(errorBeeps(), 0);
  }
}

TEST_F(GroupTypeDialogTest, ConversionAlignsThePairsOfTheOpenGroup) {
  group(0, 3);
  TFrame_Drucktext& f = *g->WorkFrames[0];
  ASSERT_EQ(f.LoadFromFile(g->GetPrintTextPath(1)), 0);
  // -1 leaves a value as it is. The second text gets lead-in 30, length 500 and lead-out 70, while
  // the first keeps the length 400 of an empty print text.
  f.SetPrintParameters(30, 500, -1, 70, -1, 255, -1, -1, -1, -1, -1, -1, -1);
  f.SetParametersY(20, 10, 10, 2);
  f.UpdateParameterChecksum();
  ASSERT_EQ(f.SaveToFile(f.GetFilePath()), 0);
  // The changed working file is also stored in its slot, so that both agree when the conversion
  // reads the group.
  ASSERT_EQ(g->StoreSlotFromWorkFrame(g->FindSlotOfIndex(1)), 0);
  convert("Vizoza50 1S2K");
  ASSERT_EQ(g->GetCount(), 4);
  TFrame_Drucktext first, second;
  ASSERT_EQ(first.LoadFromFile(g->GetPrintTextPath(0)), 0);
  ASSERT_EQ(second.LoadFromFile(g->GetPrintTextPath(1)), 0);
  // The lead-in 30 and lead-out 70 of the second text come back as the wait values of the first.
  // The second takes the first one's length 400 and loses its own Y repetition.
  EXPECT_EQ(first.WaitLeft, 30);
  EXPECT_EQ(first.WaitRight, 70);
  EXPECT_EQ(second.PrintLength, 400);
  EXPECT_EQ(second.SpacingY, 0);
  EXPECT_EQ(second.PrintCountY, 1);
  // The part after the slash numbers the last print text: the fourth one in pairs is pair 2,
  // member 2.
  EXPECT_EQ(mainWindow(m).Panel_Unten2()->text().section(" / ", 1), "2.2");
}

TEST_F(GroupTypeDialogTest, SameTypeChangesNothingButReopensThePanel) {
  group(30, 4);
  const QString path = root.path() + "/GROUPS/kept.gw5";
  g->SetGroupPath(path);
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  // With the group closed beforehand, the edit button enabled at the end shows that OK reopened
  // the panel even though there was nothing to convert.
  g->SetGroupClosed();
  const QStringList before = paths();
  convert("Vizoza50 1S2K");
  EXPECT_EQ(g->GetGroupPath(), path);
  EXPECT_FALSE(saveMarked());
  EXPECT_EQ(paths(), before);
  EXPECT_TRUE(g->SpeedButton_Bearbeiten->isEnabled());
}

TEST_F(GroupTypeDialogTest, CancelKeepsTheGroup) {
  group(0, 5);
  const QString path = root.path() + "/GROUPS/kept.gw5";
  g->SetGroupPath(path);
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  const QStringList before = paths();
  // Another type is picked before Cancel, so the checks show that a mere selection in the list
  // does not touch the group.
  convert("Vizoza50 2S2K", false);
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_EQ(g->GetGroupType(), 0);
  EXPECT_EQ(paths(), before);
  EXPECT_EQ(g->GetGroupPath(), path);
  EXPECT_FALSE(saveMarked());

  // Escape cancels as well and ends the new-group mode.
  d->NewGroupMode = 1;
  // QDialog turns Escape into reject(), so calling it takes the same path. A mode left at 1 would
  // make the next run start as a new group.
  d->RunModal = [this] {
    d->reject();
    return d->result();
  };
  d->Execute();
  EXPECT_EQ(d->NewGroupMode, 0);
  EXPECT_EQ(g->GetCount(), 5);
}

TEST_F(GroupTypeDialogTest, FailedFillLeavesTypePathAndSaveMark) {
  group(0, 5);
  const QString path = root.path() + "/GROUPS/kept.gw5";
  g->SetGroupPath(path);
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  // No empty print text can be written.
  const QString work = g->WorkFolder;
  // Going from 5 to 8 needs three new files, and writing them fails in a folder that does not
  // exist. The real folder is put back before the checks.
  g->WorkFolder = root.path() + "/missing/folder/";
  convert("Vizoza50 2S2K");
  g->WorkFolder = work;
  EXPECT_EQ(g->GetGroupType(), 0);
  EXPECT_EQ(g->GetGroupPath(), path);
  EXPECT_FALSE(saveMarked());
  EXPECT_EQ(errorBeeps(), 1);
  // The result only says that OK was pressed; the failed fill is reported by the error beep.
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(d->NewGroupMode, 0);
}

TEST_F(GroupTypeDialogTest, ConversionModeKeepsTheLastChosenEntry) {
  group(0, 2);
  convert("Vizoza50 1S1K");
  ASSERT_EQ(g->GetGroupType(), 20);
  convert(nullptr, false);
  EXPECT_EQ(openedAt, "Vizoza50 1S1K");
  EXPECT_EQ(caption, "Konvertieren");
  // The group's type changes without the dialog. The list still opens at the entry chosen last,
  // because conversion mode does not follow the group.
  g->SetView(-1, 40, -1, -1);
  convert(nullptr, false);
  EXPECT_EQ(openedAt, "Vizoza50 1S1K");
  // The list change rule: only a different type is work for OK.
  d->ComboBox_Typ->setCurrentIndex(4);
  // The group is of type 40 by now, so choosing that type's entry leaves OK nothing to do.
  EXPECT_EQ(d->TypeChanged, 0);
  d->ComboBox_Typ->setCurrentIndex(0);
  EXPECT_EQ(d->TypeChanged, 1);
}

TEST_F(GroupTypeDialogTest, NewCommandOpensAtTheGroupsTypeAndStartsANewGroup) {
  group(40, 8);
  g->SetGroupPath(root.path() + "/GROUPS/old.gw5");
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  // Taken before the command, since paths() afterwards lists the files of the new group.
  const QStringList old = paths();
  answerDialog(nullptr);
  mainWindow(m).DrucktextgruppeLadenNeuClick(m);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(openedAt, "Vizoza50 2S2K");
  EXPECT_EQ(caption, "Neu");
  // The same type still starts a new, empty group: one set.
  EXPECT_EQ(g->GetGroupType(), 40);
  EXPECT_EQ(g->GetCount(), 4);
  // The old working files went with the old group (the new set reuses the
  // first four names).
  for (int i = 4; i < 8; ++i) EXPECT_FALSE(QFileInfo::exists(old[i])) << old[i].toStdString();
  EXPECT_TRUE(g->GetGroupPath().isEmpty());
  EXPECT_TRUE(saveMarked());
  EXPECT_EQ(mainWindow(m).Label_Gruppenname()->text(), mainWindow(m).UiTexts().value(26));
  EXPECT_EQ(d->NewGroupMode, 0);

  answerDialog("Rivezu50 VOR1-50 Daravevi");
  // The group just made carries the save mark, so the second command asks first, and Yes lets it
  // go on to the dialog. The first command ran without the mark.
  recorder.setAnswer(MessageAnswer::Yes);
  mainWindow(m).DrucktextgruppeLadenNeuClick(m);
  EXPECT_EQ(g->GetGroupType(), 10);
  EXPECT_EQ(g->GetCount(), 1);
  EXPECT_EQ(mainWindow(m).Panel_Unten1()->text(), "Rivezu50 VOR1-50 Daravevi");
}

TEST_F(GroupTypeDialogTest, NewCommandAsksBeforeDroppingUnsavedChanges) {
  group(0, 3);
  ASSERT_TRUE(saveMarked());
  const QStringList before = paths();
  answerDialog("Vizoza50 1S2K");
  recorder.setAnswer(MessageAnswer::No);
  mainWindow(m).DrucktextgruppeLadenNeuClick(m);
  // The question comes before the dialog: No ends the command without opening it.
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(paths(), before);
  EXPECT_EQ(g->GetGroupType(), 0);
  // Cancel in the dialog keeps the group too.
  recorder.setAnswer(MessageAnswer::Yes);
  answerDialog("Vizoza50 1S2K", false);
  mainWindow(m).DrucktextgruppeLadenNeuClick(m);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(paths(), before);
  EXPECT_EQ(d->NewGroupMode, 0);
}

TEST_F(GroupTypeDialogTest, ShownDialogIsSetUpForItsMode) {
  group(30, 2);
  d->NewGroupMode = 1;
  // The list is moved off the group's type first, so opening at the entry for type 30 must be the
  // work of Execute.
  d->ComboBox_Typ->setCurrentIndex(0);
  // The real modal loop, closed from inside by Cancel.
  QTimer::singleShot(0, d, [this] {
    openedAt = d->ComboBox_Typ->currentText();
    caption = d->windowTitle();
    d->BitBtn_Cancel->click();
  });
  EXPECT_EQ(d->Execute(), int(QDialog::Rejected));
  EXPECT_EQ(openedAt, "Vizoza50 1S2K");
  EXPECT_EQ(caption, "Neu");
  EXPECT_EQ(d->NewGroupMode, 0);
  EXPECT_EQ(g->GetCount(), 2);
}

TEST_F(GroupTypeDialogTest, DialogCentresOnTheMainWindow) {
  // If the window gets this geometry, the dialog belongs at x = 100 + 450 - 169 = 381 and y = 80 +
  // 350 - 108 = 322. The check reads the geometry back in case the platform grants another one.
  m->setGeometry(100, 80, 900, 700);
  d->NewGroupMode = 0;
  d->FormShow();
  EXPECT_EQ(d->size(), QSize(339, 216));
  const QRect main = m->geometry();
  EXPECT_EQ(d->pos(), QPoint(main.left() + main.width() / 2 - 339 / 2, main.top() + main.height() / 2 - 216 / 2));
  EXPECT_TRUE(d->BitBtn_OK->isDefault());
  EXPECT_EQ(d->BottomPanel->palette().color(QPalette::Window), mainWindow(m).PageColour());
}

TEST_F(GroupTypeDialogTest, StatusFieldsFollowTheGroupType) {
  struct Case {
    int type, count;
    const char* name;
    const char* status;
  };
  const Case cases[] = {
      {40, 0, "Vizoza50 2S2K", "0.0 / 0.0"},   {50, 0, "Devovuza50 1S2K", "0 / 0"},
      {30, 0, "Vizoza50 1S2K", "0.0 / 0.0"},   {0, 0, "Rivezu50", "0 / 0"},
      {30, 10, "Vizoza50 1S2K", "?.? / 5.2"},  {50, 10, "Devovuza50 1S2K", "? / 10"},
      {40, 8, "Vizoza50 2S2K", "?.? / 2.4"},   {10, 3, "Rivezu50 VOR1-50 Daravevi", "? / 3"},
      {20, 2, "Vizoza50 1S1K", "? / 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->CloseGroup();
    g->SetView(-1, c.type, -1, -1);
    if (c.count) ASSERT_EQ(g->AppendEmptyPrintTexts(c.count), 0);
    // With no print text current, the left part shows question marks. The right part numbers the
    // last one in the style of the type: 10 texts end at 5.2 for type 30 but at 10 for type 50. An
    // empty group shows zeros on both sides.
    g->UnmarkCurrent();
    g->LayoutSlots();
    EXPECT_EQ(mainWindow(m).Panel_Unten1()->text(), QString::fromUtf8(c.name));
    EXPECT_EQ(mainWindow(m).Panel_Unten2()->text(), QString::fromUtf8(c.status));
  }
}

TEST_F(GroupTypeDialogTest, PasteEntriesFollowTheGroupType) {
  // Entries the Werkzeug menu may not carry yet are made here by name.
  const char* names[] = {"BearbeitenEinfuegenObjekte2",        "BearbeitenEinfuegenObjekteK1",
                         "BearbeitenEinfuegenObjekteK2",       "BearbeitenEinfuegenObjekteK3",
                         "BearbeitenEinfuegenObjekteK4",       "BearbeitenEinfuegenParameter2",
                         "BearbeitenEinfuegenParameterX",      "BearbeitenEinfuegenParameterY",
                         "BearbeitenEinfuegenParameterXWarten", "BearbeitenEinfuegenAlle2",
                         "BearbeitenEinfuegenAlleParameterX",  "BearbeitenEinfuegenAlleParameterY",
                         "BearbeitenEinfuegenAlleParameterXWarten"};
  // Only missing entries are added, so existing ones are not doubled. The object name matters
  // because findChild searches by it.
  for (const char* n : names)
    if (!m->findChild<QAction*>(QString::fromLatin1(n))) mainWindow(m).PopupMenu_AuswahlBearbeiten()->addAction(n)->setObjectName(n);
  // Visible per type 0, 10, 20, 30, 40, 50.
  const char* table[] = {"000111", "000111", "000111", "000010", "000010", "011110", "011110",
                         "011110", "001110", "011110", "011110", "011110", "001110"};
  // The order matches the characters of each table string, and the table rows match names. The
  // fourth row, "000010", is thus visible for type 40 alone. The loop bounds 6 and 13 must grow
  // with these arrays.
  const int types[] = {0, 10, 20, 30, 40, 50};
  for (int column = 0; column < 6; ++column) {
    g->SetView(-1, types[column], -1, -1);
    for (int row = 0; row < 13; ++row)
      EXPECT_EQ(m->findChild<QAction*>(QString::fromLatin1(names[row]))->isVisible(), table[row][column] == '1')
          << names[row] << " type " << types[column];
  }
  // An unknown type leaves them as they were.
  g->SetView(-1, 60, -1, -1);
  // Type 50 was the last one set, so its column still holds: the first entry is visible there and
  // the second is not.
  EXPECT_TRUE(m->findChild<QAction*>("BearbeitenEinfuegenObjekteK1")->isVisible());
  EXPECT_FALSE(m->findChild<QAction*>("BearbeitenEinfuegenParameterX")->isVisible());
}

}  // namespace
