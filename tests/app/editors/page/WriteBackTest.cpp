// OK of the editor page: what reaches the files of a single text, a pair
// and a set of four, with and without a turned print direction; what an
// unchanged OK, a forced save and a failed save do.
#include "app/editors/page/EditorPageFixture.h"
#include "platform/SaveFailure.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using editorpage::EditorPageTest;
using WriteBack = EditorPageTest;

// Each row runs a whole edit: label the group, open one slot, change what the row asks for, press
// OK and compare every slot with the expected texts and parameters.
TEST_F(WriteBack, ByGroupTypeWithAndWithoutATurn) {
  struct Case {
    const char* what;
    int type;
    int edited;
    bool changeElement;
    bool turn;
    // Slot 1 starts with another print length, so the partners differ.
    bool partnersDiffer;
    bool typeLeadIn;
    QStringList texts;  // the element text of every slot afterwards
  };
  // A turn reverses the order of the slots, so old slot i ends at count - 1 - i. In the set of
  // four the edited slot 2 ends at 1, and in a pair the edited slot 1 ends at 0. A single text
  // stays where it is and only takes the new orientation.
  const Case cases[] = {
      {"single", 0, 0, true, false, false, true, {"E"}},
      {"single turned", 20, 0, false, true, false, false, {"T0"}},
      {"pair", 30, 1, true, false, false, true, {"T0", "E"}},
      {"pair turned", 50, 1, true, true, false, true, {"E", "T0"}},
      {"pair unchanged, parameters differed", 30, 0, false, false, true, false, {"T0", "T1"}},
      {"set", 40, 2, true, false, false, true, {"T0", "T1", "E", "T3"}},
      // Old text 3 comes first, the edited one second, old 1 third, old 0 last.
      {"set turned", 40, 2, true, true, false, true, {"T3", "E", "T1", "T0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    labelledGroup(c.type);
    ASSERT_EQ(g->GetCount(), c.texts.size());
    // The other slots have a print length of 400. After an OK on slot 0 this one must hold 400 as
    // well, although nothing was typed.
    if (c.partnersDiffer) label(1, QStringLiteral("T1"), 800);
    // Hidden anew for each row, so that a save mark left by the row before cannot stand in for
    // this one.
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
    open(c.edited);
    if (c.changeElement) {
      putText(*d(), QStringLiteral("E"));
      e()->Redraw();
    }
    // The parameter page has to be opened first, because it writes into the print text only once
    // it is filled.
    e()->SpeedButton_ParameterClick();
    if (c.typeLeadIn) edit("Vorlauf")->setText(QStringLiteral("12.5"));
    if (c.turn) edit("Lage")->setText(QStringLiteral("180"));
    e()->SpeedButton_OKClick(e());

    EXPECT_TRUE(e()->isHidden());
    EXPECT_FALSE(g->isHidden());
    EXPECT_TRUE(saveMarked());
    // The selection stays on the slot number that was opened, even when a turn has moved the
    // edited text to another slot.
    EXPECT_EQ(g->GetCurrentIndex(), c.edited);
    for (int i = 0; i < c.texts.size(); ++i) {
      const auto s = stored(i);
      EXPECT_EQ(s.text, c.texts.at(i)) << "slot " << i;
      // Parameters travel to every partner.
      EXPECT_EQ(s.leadIn, c.typeLeadIn ? 125 : 0) << "slot " << i;
      EXPECT_EQ(s.orientation, c.turn ? 10 : 0) << "slot " << i;
      EXPECT_EQ(s.printLength, 400) << "slot " << i;
    }
    EXPECT_EQ(errorBeeps(), 0);
  }
}

TEST_F(WriteBack, AnUnchangedOkWritesNothingButTheQuickEditBoxForcesASave) {
  labelledGroup(0);
  const QString path = g->GetPrintTextPath(0);
  // An old modification time is the sign for "not written": a rewrite with the same content would
  // not show in the bytes.
  const QDateTime old = QDateTime::currentDateTime().addDays(-3);
  auto age = [&] {
    QFile f(path);
    // setFileTime works only on an open file, hence the opening without any write.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  };
  auto written = [&] { return QFileInfo(path).lastModified() != old; };

  age();
  open(0);
  e()->SpeedButton_OKClick(e());
  EXPECT_TRUE(e()->isHidden());
  EXPECT_FALSE(written());
  EXPECT_FALSE(saveMarked());

  // Ticked and unticked again: nothing shows, but OK writes.
  open(0);
  e()->SpeedButton_EinstellungenClick();
  e()->CheckBox_FastEdit->click();
  e()->CheckBox_FastEdit->click();
  // The second click brings the box back to its first state but does not take the request back, so
  // ForceSave counts the touch and not a difference.
  EXPECT_EQ(e()->ForceSave, 1);
  e()->SpeedButton_OKClick(e());
  EXPECT_TRUE(e()->isHidden());
  EXPECT_TRUE(written());
  EXPECT_TRUE(saveMarked());
  EXPECT_EQ(stored(0).text, QStringLiteral("T0"));

  // A new edit starts without the forced save.
  open(0);
  EXPECT_EQ(e()->ForceSave, 0);
}

TEST_F(WriteBack, AbbrechenLeavesTheFilesAndClearsTheDesigner) {
  labelledGroup(40);
  QList<QByteArray> before;
  for (int i = 0; i < 4; ++i) before << bytes(i);
  open(3);
  putText(*d(), QStringLiteral("E"));
  e()->SpeedButton_ParameterClick();
  // The turn is typed but not carried out: the texts change places only on OK, so cancelling has
  // to leave all four files byte for byte as they were.
  edit("Lage")->setText(QStringLiteral("180"));
  e()->SpeedButton_AbbrechenClick(e());
  EXPECT_TRUE(e()->isHidden());
  EXPECT_FALSE(g->isHidden());
  EXPECT_FALSE(d()->GetElementImage(1)->Visible);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes(i), before.at(i)) << i;
  EXPECT_FALSE(saveMarked());
  // Beginning an edit disables this button, and cancelling has to give it back.
  EXPECT_TRUE(mainWindow(m).SpeedButton_Gruppen()->isEnabled());
}

TEST_F(WriteBack, AFileThatCannotBeWrittenKeepsTheEditorOpenAndASecondOkWorks) {
  labelledGroup(0);
  const QByteArray before = bytes(0);
  const QString path = g->GetPrintTextPath(0);
  open(0);
  putText(*d(), QStringLiteral("E"));
  // The folder does not exist, so the write fails with ENOENT, which is the cause expected in the
  // box below.
  const QString missing = root.path() + QStringLiteral("/missing/folder/x.w56");
  d()->SetFilePath(missing);
  e()->SpeedButton_OKClick(e());
  EXPECT_FALSE(e()->isHidden());
  EXPECT_EQ(errorBoxes(), 1);
  // In the group save's words, with the system's cause.
  EXPECT_EQ(recorder.boxes().at(0).text,
            platform::SaveFailureText(ENOENT, missing,
                                      QStringLiteral("\"%1\" kann nicht geschrieben werden: %2.\n\"%1\" cannot be written: %2.")
                                          .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT)))));
  EXPECT_FALSE(saveMarked());
  EXPECT_EQ(bytes(0), before);
  EXPECT_EQ(g->GetCount(), 1);

  // With the path put right the same open editor is saved again; the edit made before the failure
  // must still be there to be written.
  d()->SetFilePath(path);
  e()->SpeedButton_OKClick(e());
  EXPECT_TRUE(e()->isHidden());
  EXPECT_EQ(stored(0).text, QStringLiteral("E"));
  EXPECT_TRUE(saveMarked());
}

// A turn exchanges the two texts, so applying it again on the second OK would bring back the old
// order, T0 and then E. The expected result is one exchange: E in slot 0 and T0 in slot 1.
TEST_F(WriteBack, APairThatFailsHalfWayIsNotTurnedTwiceOnTheNextOk) {
  labelledGroup(30);
  open(1);
  putText(*d(), QStringLiteral("E"));
  e()->SpeedButton_ParameterClick();
  edit("Lage")->setText(QStringLiteral("180"));
  const QString second = e()->PartnerFrames[1]->GetFilePath();
  // Only the second partner gets a path that cannot be written, so the first OK fails after the
  // turn has been asked for.
  e()->PartnerFrames[1]->SetFilePath(root.path() + QStringLiteral("/missing/x.w56"));
  e()->SpeedButton_OKClick(e());
  ASSERT_FALSE(e()->isHidden());
  EXPECT_EQ(errorBoxes(), 1);

  e()->PartnerFrames[1]->SetFilePath(second);
  e()->SpeedButton_OKClick(e());
  EXPECT_TRUE(e()->isHidden());
  EXPECT_EQ(stored(0).text, QStringLiteral("E"));
  EXPECT_EQ(stored(1).text, QStringLiteral("T0"));
}

// A pair or set is written as one: when any partner cannot be written or
// put in place, every file stays as it was, with nothing of ours left
// beside them, nothing is reloaded or marked, and Abbrechen leaves it so.
TEST_F(WriteBack, APairOrSetThatFailsAtAnyPartnerChangesNothingOnDisk) {
  struct Case {
    const char* what;
    int type;
    int edited;
    // The slot at which the fault strikes, either while its file is written or, with atRename,
    // while the written file is put in its place.
    int failing;
    bool atRename;
  };
  const Case cases[] = {
      {"pair, second text not written", 30, 1, 1, false},
      {"pair, second text not put in place", 50, 0, 1, true},
      {"set, last text not put in place", 40, 2, 3, true},
      {"set, first text not written", 40, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    labelledGroup(c.type);
    const QDir folder = QFileInfo(g->GetPrintTextPath(0)).dir();
    // Hidden files are included, so a temporary file left beside the texts would make the lists
    // differ.
    const QStringList filesBefore = folder.entryList(QDir::Files | QDir::Hidden);
    QList<QByteArray> before;
    for (int i = 0; i < g->GetCount(); ++i) before << bytes(i);
    open(c.edited);
    putText(*d(), QStringLiteral("E"));
    e()->SpeedButton_ParameterClick();
    edit("Vorlauf")->setText(QStringLiteral("12.5"));
    edit("Lage")->setText(QStringLiteral("180"));
    (c.atRename ? e()->PartnerRenameFault : e()->PartnerWriteFault) = [&c](int i) { return i == c.failing; };
    e()->SpeedButton_OKClick(e());
    // The hooks belong to the editor, which lives on into the next row; left in place they would
    // make that row fail at the wrong slot or stage.
    e()->PartnerRenameFault = nullptr;
    e()->PartnerWriteFault = nullptr;

    EXPECT_FALSE(e()->isHidden());
    EXPECT_EQ(errorBoxes(), 1);
    EXPECT_FALSE(saveMarked());
    for (int i = 0; i < g->GetCount(); ++i) EXPECT_EQ(bytes(i), before.at(i)) << "slot " << i;
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), filesBefore);
    // The panel still shows what the files hold.
    for (int i = 0; i < g->GetCount(); ++i) EXPECT_EQ(stored(i).text, QStringLiteral("T%1").arg(i)) << i;

    e()->SpeedButton_AbbrechenClick(e());
    for (int i = 0; i < g->GetCount(); ++i) EXPECT_EQ(bytes(i), before.at(i)) << "slot " << i;
    EXPECT_FALSE(saveMarked());
    // errorBoxes() is expected to be 1 in every row, so the boxes of this one are dropped before
    // the next.
    recorder.clear();
  }
}

// The same with a real refusal of the file system: a folder stands where the
// second text's file belongs.
TEST_F(WriteBack, APartnerWhosePlaceIsTakenLeavesThePairWhole) {
  labelledGroup(30);
  const QByteArray first = bytes(0);
  open(0);
  putText(*d(), QStringLiteral("E"));
  const QString blocked = root.path() + QStringLiteral("/blocked.w56");
  // A folder under the file's name cannot be replaced by a file, so the refusal comes from the
  // system and no fault hook is needed.
  ASSERT_TRUE(QDir().mkpath(blocked));
  e()->PartnerFrames[1]->SetFilePath(blocked);
  e()->SpeedButton_OKClick(e());
  EXPECT_FALSE(e()->isHidden());
  EXPECT_EQ(errorBoxes(), 1);
  // The box names the file in the way and the system's refusal.
  const QString box = recorder.boxes().at(0).text;
  // The number in the heading has to be a real error number; -1 is ruled out explicitly.
  EXPECT_TRUE(box.startsWith(QStringLiteral("Die Daten können nicht gespeichert werden (Fehler ")) &&
              !box.startsWith(QStringLiteral("Die Daten können nicht gespeichert werden (Fehler -1)")))
      << box.toStdString();
  EXPECT_TRUE(box.contains(QStringLiteral("\"%1\" kann nicht geschrieben werden: ").arg(blocked)))
      << box.toStdString();
  EXPECT_EQ(bytes(0), first);
  EXPECT_TRUE(QFileInfo(blocked).isDir());
  // Looks for hidden files named after the blocked one, which is what an abandoned temporary file
  // would look like.
  EXPECT_EQ(QDir(root.path()).entryList(QStringList{QStringLiteral(".blocked*")}, QDir::Files | QDir::Hidden),
            QStringList());
  EXPECT_FALSE(saveMarked());
}

TEST(HeadType, TheExtensionChangesOnlyAtTheEndAndKeepsItsCase) {
  struct Case {
    const char* path;
    bool threeColours;
    const char* expected;
  };
  // Three colours ask for the ending 57, otherwise 56. Only the last digit changes, so .W56
  // becomes .W57 with its capital kept. A folder called x.W56 is left alone, and so is a path that
  // has another ending, no ending or nothing in it.
  const Case cases[] = {
      {"/d/TEXT01.w56", true, "/d/TEXT01.w57"},
      {"/d/TEXT01.W56", true, "/d/TEXT01.W57"},
      {"/d/TEXT01.W57", false, "/d/TEXT01.W56"},
      {"/d/TEXT01.w57", false, "/d/TEXT01.w56"},
      {"/d/x.W56/TEXT01.txt", true, "/d/x.W56/TEXT01.txt"},
      {"/d/x.W56/TEXT01.w56", true, "/d/x.W56/TEXT01.w57"},
      {"/d/TEXT01.w57", true, "/d/TEXT01.w57"},
      {"/d/TEXT01", false, "/d/TEXT01"},
      {"", true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFrame_Bearbeiten::HeadTypePath(QString::fromLatin1(c.path), c.threeColours),
              QString::fromLatin1(c.expected))
        << c.path << " " << c.threeColours;
}

TEST_F(EditorPageTest, BeginEditFollowsTheColourModeWithHeightAndExtension) {
  struct Case {
    int colourMode;
    const char* path;
    int height;
    const char* expected;
  };
  // Colour mode 3 goes with a height of 100 and the ending 57, mode 1 with 104 and 56. A path
  // without an ending gets none added.
  const Case cases[] = {{3, "/d/A.w56", 100, "/d/A.w57"}, {1, "/d/A.W57", 104, "/d/A.W56"}, {1, "/d/A", 104, "/d/A"}};
  for (const Case& c : cases) {
    d()->ClearPrintText();
    d()->ColourMode = std::uint8_t(c.colourMode);
    d()->SetFilePath(QString::fromLatin1(c.path));
    e()->BeginEdit();
    EXPECT_EQ(d()->GetFilePath(), QString::fromLatin1(c.expected));
    EXPECT_EQ(d()->PrintHeight, c.height);
    EXPECT_EQ(d()->ColourMode, c.colourMode);
    EXPECT_EQ(d()->GetMode(), 20) << "an edit starts on the insert page";
    EXPECT_EQ(d()->InsertKind, 10);
    EXPECT_FALSE(mainWindow(m).SpeedButton_Gruppen()->isEnabled());
    // Ends the edit, so that the next row begins a new one with the group button enabled again.
    e()->SpeedButton_AbbrechenClick(e());
  }
}

}  // namespace
