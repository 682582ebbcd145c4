// What a change of the group type does to the print texts of the open group.
#include "app/group/views/PanelFixture.h"

#include "common/FileSizeLimit.h"

#include <QDir>
#include <QScrollArea>

#include <cerrno>

using groupview::PanelFixture;

namespace {

using TypeChangeTest = PanelFixture;

// Drives a change of group type through g.SetView() and compares three views of the result: the
// print text loaded from its file, the thumb in its slot, and the raw bytes of the files. fill()
// gives the type and the number of texts, and edit() puts single texts out of step. fileContents()
// has to be taken after the edits and before the call under test, or the edit itself would count
// as a rewrite. This helper sets just lead-in, length and lead-out; callers pass -1 for a value
// that the edit is not about.
void setX(TFrame_Drucktext& f, int leadIn, int length, int leadOut) {
  f.SetPrintParameters(leadIn, length, -1, leadOut, -1, 255, -1, -1, -1, -1, -1, -1, -1);
}

// Texts 0/1 and 2/3 are the pairs, and the first of a pair is the model for the second. Text 1
// starts with length 600 and Y lead-in 80 and ends with the 400 and 50 of text 0. Texts 2 and 3
// already agree on 40 and keep it.
TEST_F(TypeChangeTest, FromTwentyToThirtyKeepsLeadInYAndAlignsPairs) {
  fill(20, 4);
  edit(0, [](TFrame_Drucktext& f) { f.SetParametersY(50, -1, -1, -1); });
  edit(1, [](TFrame_Drucktext& f) {
    setX(f, 30, 600, 0);
    f.SetParametersY(80, -1, -1, -1);
  });
  edit(2, [](TFrame_Drucktext& f) { f.SetParametersY(40, -1, -1, -1); });
  edit(3, [](TFrame_Drucktext& f) { f.SetParametersY(40, -1, -1, -1); });
  const QList<QByteArray> before = fileContents();

  g.SetView(-1, 30, -1, -1);
  EXPECT_EQ(g.GroupType, 30);
  const int leadInY[] = {50, 50, 40, 40};
  for (int i = 0; i < 4; ++i) {
    auto f = load(i);
    EXPECT_EQ(f->LeadInY, leadInY[i]) << i;
    EXPECT_EQ(f->PrintLength, 400) << i;
    EXPECT_EQ(f->LeadIn, 0) << i;
    EXPECT_EQ(thumb(i)->LeadInY, leadInY[i]) << i;
    EXPECT_EQ(thumb(i)->PrintLength, 400) << i;
  }
  EXPECT_EQ(load(1)->IdentWords[0], load(0)->IdentWords[0]);
  // Only the print text out of step was written.
  const QList<QByteArray> after = fileContents();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_NE(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(after[3], before[3]);
}

// Lead-in 30 and lead-out 70 of the second text become WaitLeft and WaitRight of both texts, while
// its own X values 30, 500, 70 end as the first text's 0, 400, 0. The wait positions must be read
// before the second text is aligned, or the 30 and 70 would be gone.
TEST_F(TypeChangeTest, FromSinglesToPairsTakesTheWaitPositionsFromTheSecondText) {
  fill(0, 4);
  edit(1, [](TFrame_Drucktext& f) { setX(f, 30, 500, 70); });
  const QList<QByteArray> before = fileContents();

  g.SetView(-1, 30, -1, -1);
  auto first = load(0);
  auto second = load(1);
  EXPECT_EQ(first->WaitLeft, 30);
  EXPECT_EQ(first->WaitRight, 70);
  EXPECT_EQ(first->LeadIn, 0);
  EXPECT_EQ(first->PrintLength, 400);
  EXPECT_EQ(second->LeadIn, 0);
  EXPECT_EQ(second->LeadOut, 0);
  EXPECT_EQ(second->PrintLength, 400);
  EXPECT_EQ(second->WaitLeft, 30);
  EXPECT_EQ(second->WaitRight, 70);
  EXPECT_EQ(second->IdentWords[0], first->IdentWords[0]);
  // The slots show what the files hold.
  EXPECT_EQ(thumb(1)->PrintLength, 400);
  // Slot 0 is checked too, because the first text receives the wait positions and is rewritten
  // although only the second was edited.
  EXPECT_EQ(thumb(0)->DisplayTexts[6], first->DisplayTexts[6]);
  // A pair that agrees is left alone.
  const QList<QByteArray> after = fileContents();
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(after[3], before[3]);
}

// In a set of four the wait positions still come from the second text: text 1 supplies 30 and 70,
// and the lead-in 10 of text 3 is dropped. The lengths 500, 600 and 700 all become the 400 of text
// 0.
TEST_F(TypeChangeTest, FromSinglesToSetsAlignsAllFourMembers) {
  fill(0, 8);
  edit(1, [](TFrame_Drucktext& f) { setX(f, 30, 500, 70); });
  edit(2, [](TFrame_Drucktext& f) { setX(f, -1, 600, -1); });
  edit(3, [](TFrame_Drucktext& f) { setX(f, 10, 700, -1); });
  const QList<QByteArray> before = fileContents();
  g.SetView(-1, 40, -1, -1);
  auto first = load(0);
  EXPECT_EQ(first->WaitLeft, 30);
  for (int i = 1; i < 4; ++i) {
    auto f = load(i);
    EXPECT_EQ(f->PrintLength, 400) << i;
    EXPECT_EQ(f->LeadIn, 0) << i;
    EXPECT_EQ(f->WaitRight, 70) << i;
    EXPECT_EQ(f->IdentWords[0], first->IdentWords[0]) << i;
  }
  const QList<QByteArray> after = fileContents();
  // Texts 4 to 7 are a second set whose members agree, so not one byte of it may change.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(TypeChangeTest, IncompleteLastSetIsAlignedAsFarAsItGoes) {
  // A group file may hold a type-40 group that does not end on a whole set.
  fill(0, 6);
  // Six texts leave the second set with members 4 and 5 only. Text 5 must take the 400 of text 4
  // although texts 6 and 7 do not exist.
  edit(5, [](TFrame_Drucktext& f) { setX(f, -1, 900, -1); });
  g.SetView(-1, 40, -1, -1);
  EXPECT_EQ(g.GroupType, 40);
  EXPECT_EQ(load(5)->PrintLength, 400);
  EXPECT_EQ(g.CountUsedSlots(), 6);
  EXPECT_FALSE(g.ScrollBox_Auswahl->isHidden());
}

// Which Y values survive depends on both types, not on the new one alone: 10 to 0 resets all four,
// while 50 to 0 keeps 50, 30, 20 and 3. From 10 to 20 just the lead-in stays. A reset count is 1,
// not 0.
TEST_F(TypeChangeTest, YParametersFollowWhatTheNewTypeUses) {
  struct Case {
    int from, to;
    int leadInY, spacingY, leadOutY, countY;
  };
  const Case cases[] = {
      {10, 0, 0, 0, 0, 1},   {50, 0, 50, 30, 20, 3}, {20, 0, 0, 0, 0, 1},  {10, 20, 50, 0, 0, 1},
      {10, 50, 0, 0, 0, 1},  {0, 10, 50, 30, 20, 3}, {30, 20, 50, 30, 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
    fill(c.from, 2);
    // Both texts get the same four values, so each case starts from 50, 30, 20, 3 whatever the one
    // before left, and pairs have no Y difference to align.
    for (int i = 0; i < 2; ++i) edit(i, [](TFrame_Drucktext& f) { f.SetParametersY(50, 30, 20, 3); });
    g.SetView(-1, c.to, -1, -1);
    for (int i = 0; i < 2; ++i) {
      auto f = load(i);
      EXPECT_EQ(f->LeadInY, c.leadInY);
      EXPECT_EQ(f->SpacingY, c.spacingY);
      EXPECT_EQ(f->LeadOutY, c.leadOutY);
      EXPECT_EQ(f->PrintCountY, c.countY);
      EXPECT_EQ(thumb(i)->SpacingY, c.spacingY);
      EXPECT_EQ(thumb(i)->PrintCountY, c.countY);
    }
  }
}

// Conversion belongs to the change of type, not to a redraw. If a later zoom or view call
// converted again, the new lead-in 90 of text 1 would replace the 30 in WaitLeft of text 0.
TEST_F(TypeChangeTest, LaterZoomAndViewChangesRewriteNothing) {
  fill(0, 2);
  edit(1, [](TFrame_Drucktext& f) { setX(f, 30, 500, 70); });
  g.SetView(-1, 30, -1, -1);
  // The pair is then changed on its own, as an editor might store it.
  edit(1, [](TFrame_Drucktext& f) { setX(f, 90, -1, 80); });
  const QList<QByteArray> before = fileContents();
  g.SetZoom(25);
  g.SetZoom(100);
  g.SetView(1, -1, 1, 1);
  g.SetView(0, -1, 0, 0);
  EXPECT_EQ(fileContents(), before);
  EXPECT_EQ(load(0)->WaitLeft, 30);
}

TEST_F(TypeChangeTest, UnknownTypeIsStoredAndLeavesTheSlotsHidden) {
  fill(0, 3);
  g.SetView(-1, 60, -1, -1);
  EXPECT_EQ(g.GroupType, 60);
  EXPECT_TRUE(g.ScrollBox_Auswahl->isHidden());
  // isHidden() reports the widget's own flag and not that of its parent, so the thumbs are checked
  // apart from the scroll box.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(thumb(i)->isHidden());
  // Back to a known type, everything shows again.
  g.SetView(-1, 0, -1, -1);
  EXPECT_FALSE(g.ScrollBox_Auswahl->isHidden());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(thumb(i)->isHidden());
}

TEST_F(TypeChangeTest, LoadedGroupIsNotConvertedByRefreshes) {
  fill(0, 2);
  edit(1, [](TFrame_Drucktext& f) { setX(f, 30, 500, 70); });
  const QString file = root.path() + "/G/LINE1.gw5";
  QDir().mkpath(root.path() + "/G");
  // Assigning the member bypasses the conversion in SetView(), so the differing pair reaches the
  // file as it is.
  g.GroupType = 30;  // a pair group whose members differ, as a file may hold
  ASSERT_EQ(g.SaveGroup(file, 0, 0), 0);
  ASSERT_EQ(g.LoadGroup(file, 0, 0), 0);
  ASSERT_EQ(g.GroupType, 30);
  const QList<QByteArray> before = fileContents();
  g.SetZoom(75);
  g.SetView(1, -1, -1, -1);
  EXPECT_EQ(fileContents(), before);
}

// A change of type whose rewrites the disk refuses: one box in the group
// save's words naming the first refused text and the cause, every file as it
// was, and the slots showing what the files hold, not the unsaved change.
TEST_F(TypeChangeTest, RefusedRewritesAreToldAndTheSlotsKeepTheFiles) {
  struct Case {
    const char* name;
    int from, to, count;
    std::function<void(TFrame_Drucktext&)> change;
    int index;  // a print text the conversion would rewrite
    // The lowest index that the conversion writes. It is 0 where the first text takes over wait
    // positions, even though text 1 was edited, and 1 where only the edited text is out of step.
    int firstRefused;
  } cases[] = {
      {"singles to pairs", 0, 30, 4, [](TFrame_Drucktext& f) { setX(f, 30, 500, 70); }, 1, 0},
      {"singles to sets", 0, 40, 4, [](TFrame_Drucktext& f) { setX(f, 30, 500, 70); }, 1, 0},
      {"pairs aligned", 20, 30, 2, [](TFrame_Drucktext& f) { setX(f, 30, 600, 0); }, 1, 1},
      {"Y reset", 20, 0, 2, [](TFrame_Drucktext& f) { f.SetParametersY(-1, 25, -1, -1); }, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill(c.from, c.count);
    edit(c.index, c.change);
    const QList<QByteArray> before = fileContents();
    const QString shownBefore = thumb(c.index)->DisplayTexts[1];
    const int lengthBefore = thumb(c.index)->PrintLength;
    const int spacingYBefore = thumb(c.index)->SpacingY;
    // Boxes from an earlier case must not count towards the single box expected below.
    recorder.clear();
    {
      // With a limit of zero bytes, writing any data to a file fails with EFBIG, the number the
      // box has to show. The limit ends with this block, before the results are examined.
      testsupport::ScopedFileSizeLimit limit(0);
      ASSERT_TRUE(limit.active());
      g.SetView(-1, c.to, -1, -1);
    }
    // The new type stays in force even though no text could be rewritten.
    EXPECT_EQ(g.GroupType, c.to);
    EXPECT_EQ(fileContents(), before);
    ASSERT_EQ(recorder.boxes().size(), 1);
    const QString box = recorder.boxes().at(0).text;
    const QString refused = QDir::toNativeSeparators(g.GetPrintTextPath(c.firstRefused));
    EXPECT_TRUE(box.startsWith(QStringLiteral("Die Daten können nicht gespeichert werden (Fehler %1):\n%2\n")
                                   .arg(EFBIG)
                                   .arg(refused)))
        << box.toStdString();
    // Only the fixed words and the path are compared; the reason after the colon is left open.
    EXPECT_TRUE(box.contains(QStringLiteral("\"%1\" kann nicht geschrieben werden: ").arg(refused)))
        << box.toStdString();
    EXPECT_EQ(thumb(c.index)->PrintLength, lengthBefore);
    EXPECT_EQ(thumb(c.index)->SpacingY, spacingYBefore);
    EXPECT_EQ(thumb(c.index)->DisplayTexts[1], shownBefore);
  }
}

}  // namespace
