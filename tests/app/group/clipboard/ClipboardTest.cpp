#include <gtest/gtest.h>

#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <vector>

namespace {

// What a print text's working file holds, as far as the clipboard moves it.
struct Seen {
  QString text;  // the text of element 1, "" when the element is free
  int leadIn = 0, orientation = 0, waitLeft = 0, leadInY = 0, dateOffset = 0;
};

// The values a test gives a print text.
struct Text {
  QString text;
  int leadIn = 0, orientation = 0, waitLeft = 0, leadInY = 0, dateOffset = 0;
};

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g.Init(), 0);
    ASSERT_EQ(g.SetWorkFolder(root.path() + "/TMP/WORK/"), 0);
  }

  // Twice, so that the type is also the previous type and no refresh ever
  // converts the texts of the test.
  void setType(int type) {
    g.SetView(-1, type, -1, -1);
    g.SetView(-1, type, -1, -1);
  }
  void openGroup(int type, int n) {
    g.CloseGroup();
    setType(type);
    ASSERT_EQ(g.AppendEmptyPrintTexts(n), 0);
  }
  // Writes print text `index` with these values and stores its slot.
  void write(int index, const Text& v) {
    const QString path = g.GetPrintTextPath(index);
    ASSERT_FALSE(path.isEmpty());
    TFrame_Drucktext t;
    ASSERT_EQ(t.LoadFromFile(path), 0);
    if (!v.text.isEmpty()) {
      t.SelectedImage = t.GetElementImage(1);
      t.SelectedParameter = t.GetElementParameter(1);
      t.GetElementImage(1)->Left = 10;
      t.GetElementImage(1)->Top = 10;
      t.SetTextElement(v.text, 0, -1, 20);
      t.Deselect();
    }
    t.SetPrintParameters(v.leadIn, -1, -1, -1, -1, static_cast<std::uint8_t>(v.orientation), v.waitLeft, -1, -1,
                         -1, -1, -1, -1);
    t.SetParametersY(v.leadInY, -1, -1, -1);
    t.SetDateOffset(v.dateOffset);
    t.UpdateParameterChecksum();
    ASSERT_EQ(t.SaveToFile(path), 0);
    const int keep = g.GetCurrentIndex();
    g.SelectPrintText(index);
    ASSERT_EQ(g.ReloadCurrent(path), 0);
    g.SelectPrintText(keep);
  }
  void writeAll(const std::vector<Text>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) write(static_cast<int>(i), texts[i]);
  }
  static Seen seenIn(TFrame_Drucktext& t) {
    Seen s;
    if (t.GetElementImage(1)->Visible) s.text = t.ElementParameters[0];
    s.leadIn = t.LeadIn;
    s.orientation = t.Orientation;
    s.waitLeft = t.WaitLeft;
    s.leadInY = t.LeadInY;
    s.dateOffset = t.GetDateOffset();
    return s;
  }
  Seen read(int index) {
    TFrame_Drucktext t;
    EXPECT_EQ(t.LoadFromFile(g.GetPrintTextPath(index)), 0) << index;
    return seenIn(t);
  }
  QStringList texts() {
    QStringList out;
    for (int i = 0; i < g.CountUsedSlots(); ++i) out << read(i).text;
    return out;
  }
  QStringList clipboardTexts() {
    QStringList out;
    for (int k = 2; k < 6; ++k) out << seenIn(*g.WorkFrames[k]).text;
    return out;
  }
  TFrameDrucktext* thumb(int index) { return g.Thumbnails[g.FindSlotOfIndex(index)]; }
  // The slot's stored summary must show what its file holds.
  void expectSummaryMatchesFile(int index) {
    TFrame_Drucktext t;
    ASSERT_EQ(t.LoadFromFile(g.GetPrintTextPath(index)), 0);
    TFrameDrucktext* s = thumb(index);
    EXPECT_EQ(s->LeadIn, t.LeadIn) << index;
    EXPECT_EQ(s->Orientation, t.Orientation) << index;
    EXPECT_EQ(s->LeadInY, t.LeadInY) << index;
    for (int k = 0; k < 32; ++k) EXPECT_EQ(s->DisplayTexts[k], t.DisplayTexts[k]) << index << " text " << k;
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  TFrame_Auswahl g;
};

TEST_F(ClipboardTest, CopyFillsTheFourFramesByGroupTypeAndLeavesTheGroupAlone) {
  struct Case {
    int type, count, current;
    QStringList expected;
  };
  const Case cases[] = {
      {0, 3, 1, {"B", "B", "B", "B"}},
      {20, 2, 0, {"A", "A", "A", "A"}},
      {30, 4, 3, {"C", "D", "C", "D"}},
      {50, 4, 2, {"C", "D", "C", "D"}},
      {40, 8, 6, {"E", "F", "G", "H"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    openGroup(c.type, c.count);
    std::vector<Text> all;
    for (int i = 0; i < c.count; ++i) all.push_back({QString(QChar('A' + i)), 10 * i});
    writeAll(all);
    QList<QByteArray> before;
    for (int i = 0; i < c.count; ++i) before << testsupport::readFile(g.GetPrintTextPath(i));
    g.SelectPrintText(c.current);
    ASSERT_EQ(g.CopyCurrent(), 0);
    EXPECT_EQ(clipboardTexts(), c.expected);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(testsupport::readFile(g.GetPrintTextPath(i)), before[i]) << i;
    EXPECT_EQ(g.GetCurrentIndex(), c.current);
  }
}

TEST_F(ClipboardTest, RefusalsChangeNothing) {
  openGroup(30, 3);  // the last pair lacks its second member
  writeAll({{"A"}, {"B"}, {"C"}});
  g.SelectPrintText(0);
  ASSERT_EQ(g.CopyCurrent(), 0);

  // No current print text.
  g.UnmarkCurrent();
  EXPECT_EQ(g.CopyCurrent(), -1);
  EXPECT_EQ(g.CutCurrent(), -1);
  EXPECT_EQ(g.PasteIntoCurrent(0), -1);
  EXPECT_EQ(g.PasteElementsOfHead(0), -1);
  EXPECT_EQ(g.PasteIntoAll(0), -1);
  EXPECT_EQ(g.ClearSlot(-1), -1);
  EXPECT_EQ(g.ClearSlot(g.FindFreeSlot()), -2);

  // A unit with a member missing.
  g.SelectPrintText(2);
  EXPECT_EQ(g.CopyCurrent(), -3);
  EXPECT_EQ(g.CutCurrent(), -3);
  EXPECT_EQ(g.PasteIntoCurrent(1), -2);
  EXPECT_EQ(g.PasteElementsOfHead(4), -2);

  // A group type outside the six.
  g.GroupType = 60;
  EXPECT_EQ(g.CopyCurrent(), -2);
  EXPECT_EQ(g.CutCurrent(), -2);
  EXPECT_EQ(g.PasteIntoCurrent(0), -2);
  EXPECT_EQ(g.PasteIntoAll(0), -2);
  g.GroupType = 30;

  EXPECT_EQ(texts(), QStringList({"A", "B", "C"}));
  EXPECT_EQ(clipboardTexts(), QStringList({"A", "B", "A", "B"}));
  EXPECT_EQ(g.CountUsedSlots(), 3);
}

TEST_F(ClipboardTest, SingleTextCarriedIntoAPairOfAnotherGroup) {
  openGroup(0, 2);
  writeAll({{"Einzel", 120}, {"Anderer"}});
  g.SelectPrintText(0);
  ASSERT_EQ(g.CopyCurrent(), 0);
  // The clipboard outlives the group it was copied from.
  g.CloseGroup();
  EXPECT_EQ(clipboardTexts(), QStringList({"Einzel", "Einzel", "Einzel", "Einzel"}));

  openGroup(30, 4);
  writeAll({{"p0"}, {"p1"}, {"q0"}, {"q1"}});
  g.SelectPrintText(1);
  ASSERT_EQ(g.PasteIntoCurrent(1), 0);
  EXPECT_EQ(texts(), QStringList({"Einzel", "Einzel", "q0", "q1"}));
  // Elements only: the pair keeps its own parameters.
  EXPECT_EQ(read(0).leadIn, 0);
  EXPECT_EQ(g.GetCurrentIndex(), 1);
  for (int i = 0; i < 4; ++i) expectSummaryMatchesFile(i);
}

// The source pair prints at 0 degrees, the destination pair turned by 180:
// the modes that carry elements or the X direction reverse the members.
TEST_F(ClipboardTest, PasteModesIntoATurnedPair) {
  const Text k1{"P", 111, 0, 22, 33, 5};
  const Text k2{"Q", 999, 0, 98, 97, 7};
  const Text d0{"R", 444, 10, 55, 66, 0};
  const Text d1{"S", 444, 10, 55, 66, 0};
  struct Case {
    unsigned mode;
    QStringList texts;
    Seen first;  // member 0 after the paste (text left out)
  };
  const Case cases[] = {
      {0, {"P", "Q"}, {"", 111, 0, 22, 33, 5}},
      {1, {"Q", "P"}, {"", 444, 10, 55, 66, 0}},
      {2, {"S", "R"}, {"", 111, 0, 22, 33, 0}},
      {3, {"S", "R"}, {"", 111, 0, 22, 66, 0}},
      {4, {"R", "S"}, {"", 444, 10, 22, 66, 0}},
      {5, {"R", "S"}, {"", 444, 10, 55, 33, 0}},
      {6, {"R", "S"}, {"", 444, 10, 55, 66, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    openGroup(30, 4);
    writeAll({k1, k2, d0, d1});
    g.SelectPrintText(0);
    ASSERT_EQ(g.CopyCurrent(), 0);
    g.SelectPrintText(3);
    ASSERT_EQ(g.PasteIntoCurrent(c.mode), 0);
    EXPECT_EQ(texts(), QStringList({"P", "Q"}) + c.texts);
    // Both members take K1's values; K2 only lends its elements.
    for (int m = 2; m < 4; ++m) {
      const Seen s = read(m);
      EXPECT_EQ(s.leadIn, c.first.leadIn) << m;
      EXPECT_EQ(s.orientation, c.first.orientation) << m;
      EXPECT_EQ(s.waitLeft, c.first.waitLeft) << m;
      EXPECT_EQ(s.leadInY, c.first.leadInY) << m;
      EXPECT_EQ(s.dateOffset, c.first.dateOffset) << m;
      expectSummaryMatchesFile(m);
    }
    EXPECT_EQ(g.GetCurrentIndex(), 3);
    EXPECT_TRUE(thumb(3)->IsMarked());
  }
}

TEST_F(ClipboardTest, SetOfFourTurnedTakesTheFirstMembersParametersAndReversesElements) {
  openGroup(40, 8);
  writeAll({{"a", 100}, {"b", 200}, {"c", 300}, {"d", 400},
            {"w", 50, 10}, {"x", 50, 10}, {"y", 50, 10}, {"z", 50, 10}});
  g.SelectPrintText(2);
  ASSERT_EQ(g.CopyCurrent(), 0);
  g.SelectPrintText(5);
  ASSERT_EQ(g.PasteIntoCurrent(2), 0);
  EXPECT_EQ(texts(), QStringList({"a", "b", "c", "d", "z", "y", "x", "w"}));
  for (int m = 4; m < 8; ++m) {
    EXPECT_EQ(read(m).leadIn, 100) << m;
    EXPECT_EQ(read(m).orientation, 0) << m;
    expectSummaryMatchesFile(m);
  }
  // Now that the directions agree, a second paste leaves the order alone.
  ASSERT_EQ(g.PasteIntoCurrent(1), 0);
  EXPECT_EQ(texts().mid(4), QStringList({"a", "b", "c", "d"}));
}

TEST_F(ClipboardTest, ElementsOfOneHeadGoOnlyIntoTheCurrentText) {
  openGroup(30, 4);
  writeAll({{"K1", 10}, {"K2", 20}, {"m0", 30}, {"m1", 30}});
  g.SelectPrintText(0);
  ASSERT_EQ(g.CopyCurrent(), 0);
  g.SelectPrintText(3);
  ASSERT_EQ(g.PasteElementsOfHead(1), 0);
  EXPECT_EQ(texts(), QStringList({"K1", "K2", "m0", "K2"}));
  EXPECT_EQ(read(3).leadIn, 30);
  ASSERT_EQ(g.PasteElementsOfHead(0), 0);
  EXPECT_EQ(texts(), QStringList({"K1", "K2", "m0", "K1"}));
  expectSummaryMatchesFile(3);
}

TEST_F(ClipboardTest, CutEmptiesTheUnitKeepingParametersAndPasteBringsItBack) {
  openGroup(30, 4);
  writeAll({{"a0", 70, 0, 5, 0, 3}, {"a1", 70, 0, 5, 0, 4}, {"b0", 80}, {"b1", 80}});
  g.SelectPrintText(1);
  ASSERT_EQ(g.CopyCurrent(), 0);
  ASSERT_EQ(g.CutCurrent(), 0);
  EXPECT_EQ(texts(), QStringList({"", "", "b0", "b1"}));
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(read(m).leadIn, 70);
    EXPECT_EQ(read(m).waitLeft, 5);
    EXPECT_EQ(read(m).dateOffset, 0);
    expectSummaryMatchesFile(m);
  }
  EXPECT_EQ(g.CountUsedSlots(), 4);
  EXPECT_EQ(g.GetCurrentIndex(), 1);
  // Cutting does not touch the clipboard.
  EXPECT_EQ(clipboardTexts(), QStringList({"a0", "a1", "a0", "a1"}));

  ASSERT_EQ(g.PasteIntoCurrent(0), 0);
  EXPECT_EQ(texts(), QStringList({"a0", "a1", "b0", "b1"}));
  EXPECT_EQ(read(1).dateOffset, 3);  // the date offset of K1
}

TEST_F(ClipboardTest, ClearedTextKeepsItsHeadsEmptyIdentWord) {
  openGroup(0, 2);
  writeAll({{"eins"}, {"drei Farben"}});
  // Text 1 is for a three-colour head; text 0 was the last one cleared into
  // the template, so the template is of the other kind.
  const QString path = g.GetPrintTextPath(1);
  TFrame_Drucktext t;
  ASSERT_EQ(t.LoadFromFile(path), 0);
  t.SetPrintHeight(1800, 100, 3);
  ASSERT_EQ(t.SaveToFile(path), 0);
  ASSERT_EQ(g.ClearSlot(g.FindSlotOfIndex(0)), 0);
  ASSERT_EQ(g.ClearSlot(g.FindSlotOfIndex(1)), 0);
  TFrame_Drucktext one, three;
  ASSERT_EQ(one.LoadFromFile(g.GetPrintTextPath(0)), 0);
  ASSERT_EQ(three.LoadFromFile(path), 0);
  EXPECT_EQ(three.ColourMode, 3);
  EXPECT_EQ(three.PrintHeight, 100);
  EXPECT_EQ(texts(), QStringList({"", ""}));
  TFrame_Drucktext emptyThree;
  emptyThree.ColourMode = 3;
  emptyThree.ClearPrintText();
  TFrame_Drucktext emptyOne;
  emptyOne.ClearPrintText();
  EXPECT_EQ(one.IdentWords[1], emptyOne.IdentWords[1]);
  EXPECT_EQ(three.IdentWords[1], emptyThree.IdentWords[1]);
  EXPECT_NE(emptyOne.IdentWords[1], emptyThree.IdentWords[1]);
}

TEST_F(ClipboardTest, PasteForAllGoesUnitByUnitAndKeepsTheCurrentText) {
  openGroup(50, 6);
  writeAll({{"s0", 10}, {"s1", 10}, {"t0", 20, 10}, {"t1", 20, 10}, {"u0", 30}, {"u1", 30}});
  g.SelectPrintText(0);
  ASSERT_EQ(g.CopyCurrent(), 0);
  g.SelectPrintText(3);
  ASSERT_EQ(g.PasteIntoAll(1), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Only the pair turned against the clipboard has its members exchanged.
  EXPECT_EQ(texts(), QStringList({"s0", "s1", "s1", "s0", "s0", "s1"}));
  EXPECT_EQ(read(2).leadIn, 20);
  EXPECT_EQ(g.GetCurrentIndex(), 3);
  EXPECT_TRUE(thumb(3)->IsMarked());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(thumb(i)->IsMarked(), i == 3) << i;

  ASSERT_EQ(g.PasteIntoAll(5), 0);
  for (int i = 0; i < 6; ++i) expectSummaryMatchesFile(i);
}

TEST_F(ClipboardTest, FullGroupTakesParametersEverywhereAndAnIncompleteLastSetIsLeftOut) {
  openGroup(0, 96);
  write(95, {"letzter", 250});
  g.SelectPrintText(95);
  ASSERT_EQ(g.CopyCurrent(), 0);
  g.SelectPrintText(0);
  ASSERT_EQ(g.PasteIntoAll(2), 0);
  EXPECT_EQ(g.FindFreeSlot(), -1);
  for (int i : {0, 1, 47, 94}) {
    EXPECT_EQ(read(i).leadIn, 250) << i;
    EXPECT_EQ(read(i).text, "") << i;
    EXPECT_EQ(thumb(i)->LeadIn, 250) << i;
  }
  // Every slot is used: a paste into the current text needs none.
  ASSERT_EQ(g.PasteIntoCurrent(0), 0);
  EXPECT_EQ(read(0).text, "letzter");

  // A set group whose file held ten texts: the last two form no set.
  openGroup(40, 10);
  write(0, {"k", 77});
  g.SelectPrintText(0);
  ASSERT_EQ(g.CopyCurrent(), 0);
  ASSERT_EQ(g.PasteIntoAll(2), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(read(i).leadIn, 77) << i;
  EXPECT_EQ(read(8).leadIn, 0);
  EXPECT_EQ(read(9).leadIn, 0);
}

TEST_F(ClipboardTest, AFileThatCannotBeWrittenFailsThePasteAndTheSlotKeepsItsSummary) {
  openGroup(0, 2);
  writeAll({{"quelle", 300}, {"ziel", 100}});
  g.SelectPrintText(0);
  ASSERT_EQ(g.CopyCurrent(), 0);
  // The working file of text 1 is replaced by a folder of the same name.
  const QString path = g.GetPrintTextPath(1);
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkpath(path));
  g.SelectPrintText(1);
  // Each refusal is told once in the group save's words, with the file and
  // the system's cause, and the page shows the group again.
  const QString shown = QDir::toNativeSeparators(path);
  const auto told = [&](const char* command) {
    SCOPED_TRACE(command);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    const QString box = recorder.boxes().at(0).text;
    EXPECT_TRUE(box.startsWith(QStringLiteral("Die Daten können nicht gespeichert werden (Fehler ")) &&
                !box.startsWith(QStringLiteral("Die Daten können nicht gespeichert werden (Fehler -1)")) &&
                box.contains(QStringLiteral("\"%1\" kann nicht geschrieben werden: ").arg(shown)))
        << box.toStdString();
    EXPECT_FALSE(thumb(0)->isHidden());
    EXPECT_FALSE(thumb(1)->isHidden());
    recorder.clear();
  };
  recorder.clear();
  EXPECT_EQ(g.PasteIntoCurrent(2), -3);
  told("paste");
  EXPECT_EQ(thumb(1)->LeadIn, 100);
  EXPECT_EQ(g.PasteElementsOfHead(0), -3);
  told("paste of a head");
  EXPECT_EQ(g.CutCurrent(), -5);
  told("cut");
  EXPECT_EQ(g.PasteIntoAll(2), -3);
  told("paste into all");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(thumb(1)->LeadIn, 100);
  EXPECT_EQ(g.GetCurrentIndex(), 1);
  EXPECT_EQ(read(0).leadIn, 300);
}

// A message handler that tries the clipboard while a group load is running,
// as a key command processed during the load could.
class ClipboardDuringLoad : public platform::MessageRecorder {
 public:
  void beep(platform::BeepKind kind) override {
    platform::MessageRecorder::beep(kind);
    if (!panel) return;
    codes = {panel->CopyCurrent(), panel->CutCurrent(),          panel->ClearSlot(0),
             panel->PasteElementsOfHead(0), panel->PasteIntoCurrent(0), panel->PasteIntoAll(0)};
  }
  TFrame_Auswahl* panel = nullptr;
  std::vector<int> codes;
};

TEST_F(ClipboardTest, RefusedWhileAGroupLoads) {
  openGroup(0, 1);
  write(0, {"bleibt"});
  g.SelectPrintText(0);
  ASSERT_EQ(g.CopyCurrent(), 0);
  ClipboardDuringLoad beeps;
  beeps.panel = &g;
  platform::MessageService::setInstance(&beeps);
  EXPECT_EQ(g.LoadGroup(root.path() + "/fehlt.gw5", 0, 0), -1);
  platform::MessageService::setInstance(&recorder);
  // Each answers with its general failure, not with the group's state.
  EXPECT_EQ(beeps.codes, (std::vector<int>{-5, -6, -3, -4, -4, -3}));
  EXPECT_EQ(clipboardTexts(), QStringList({"bleibt", "bleibt", "bleibt", "bleibt"}));
  // Outside the load the clipboard works again.
  openGroup(0, 1);
  g.SelectPrintText(0);
  EXPECT_EQ(g.PasteIntoCurrent(0), 0);
  EXPECT_EQ(read(0).text, "bleibt");
}

}  // namespace
