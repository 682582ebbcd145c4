// Loading a group puts each print text straight into its slot: nothing but
// the working copies is written, the slots show exactly what a full render
// gives, and a preview is drawn once the whole group is in.
#include <gtest/gtest.h>

#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"
#include "platform/WholeFile.h"

#include <QDir>

namespace {

class GroupLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g.Init(), 0);
    ASSERT_EQ(g.SetWorkFolder(root.path() + "/TMP/WORK/"), 0);
    folder = root.path() + "/GROUPS/";
    QDir().mkpath(folder);
  }
  void TearDown() override { platform::setFileWriteObserver({}); }

  // A print text with a turned and an upright text element, so that the
  // turned picture differs from the upright one; the print length and count
  // tell the texts apart.
  void writeText(const QString& name, int printLength, int count, std::uint8_t orientation = 255) {
    TFrame_Drucktext t;
    t.SetPrintParameters(100, printLength, 50, 100, count, orientation, -1, -1, -1, -1, -1, -1, -1);
    for (int n : {1, 2}) {
      t.Deselect();
      t.SelectedImage = t.GetElementImage(n);
      t.SelectedParameter = t.GetElementParameter(n);
      t.SelectedImage->Left = 20 * n;
      t.SelectedImage->Top = 10 * n;
      t.SetTextElement(QStringLiteral("Ei %1").arg(n), n == 2 ? 900 : 0, -1, 14);
    }
    t.Deselect();
    ASSERT_EQ(t.SaveToFile(folder + name), 0);
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  TFrame_Auswahl g;
  QString folder;
};

TEST_F(GroupLoadTest, WritesOnlyTheWorkingCopiesAndShowsWhatARenderGives) {
  writeText("A.w56", 400, 1);
  writeText("B.w56", 500, 2);
  writeText("C.w56", 600, 3);
  ASSERT_TRUE(platform::saveTextList(folder + "LINE1.gw5", {"V06.00", "-", "0", "LINE1", "3", "600", "0", "0", "", "-",
                                                            "A.w56", "B.w56", "C.w56", "-"}));
  g.SetView(1, -1, -1, -1);
  QStringList written;
  platform::setFileWriteObserver([&](const QString& p, bool) { written << p; });
  ASSERT_EQ(g.LoadGroup(folder + "LINE1.gw5", 0, 0), 0);
  platform::setFileWriteObserver({});

  // No empty placeholder is written (and deleted) for any slot.
  EXPECT_EQ(written, QStringList());
  EXPECT_EQ(QDir(g.WorkFolder).entryList(QDir::Files, QDir::Name), QStringList({"A.w56", "B.w56", "C.w56"}));
  const int lengths[] = {400, 500, 600}, counts[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int s = g.FindSlotOfIndex(i);
    ASSERT_GE(s, 0);
    EXPECT_EQ(testsupport::readFile(g.GetPrintTextPath(i)),
              testsupport::readFile(folder + QFileInfo(g.GetPrintTextPath(i)).fileName()));
    EXPECT_EQ(g.Thumbnails[s]->PrintLength, lengths[i]);
    // Both stored pictures are those of a full render of the file.
    TFrame_Drucktext t;
    ASSERT_EQ(t.LoadFromFile(g.GetPrintTextPath(i)), 0);
    EXPECT_EQ(g.SlotBitmaps[s], t.RenderToImage(0));
    // No text is turned: no turned copy is held, and one asked for is what
    // a turned render gives.
    EXPECT_TRUE(g.SlotBitmapsRotated[s].isNull());
    EXPECT_EQ(g.RotatedSlotBitmap(s), t.RenderToImage(10));
    EXPECT_NE(g.RotatedSlotBitmap(s), g.SlotBitmaps[s]);
    // The preview was drawn once the group was in: lead-in, prints, spacings
    // and lead-out of this print text.
    const int run = 120 + counts[i] * lengths[i] * 12 / 10 + (counts[i] - 1) * 60 + 120;
    EXPECT_EQ(g.Thumbnails[s]->Image_Drucktext->Picture.width(), run);
    EXPECT_TRUE(g.Thumbnails[s]->isEnabled());
  }
  EXPECT_EQ(g.CountUsedSlots(), 3);
  EXPECT_EQ(g.GetCurrentIndex(), 0);
}

TEST_F(GroupLoadTest, TurnedCopyOnlyForTheRunOfATurnedText) {
  writeText("A.w56", 400, 1);
  writeText("B.w56", 500, 1, 1);
  ASSERT_TRUE(platform::saveTextList(folder + "LINE1.gw5", {"V06.00", "-", "0", "LINE1", "2", "600", "0", "0", "", "-",
                                                            "A.w56", "B.w56", "-"}));
  // The print images show every text upright: no turned copy at all.
  g.SetView(0, -1, -1, -1);
  ASSERT_EQ(g.LoadGroup(folder + "LINE1.gw5", 0, 0), 0);
  const int a = g.FindSlotOfIndex(0), b = g.FindSlotOfIndex(1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_TRUE(g.SlotBitmapsRotated[a].isNull());
  EXPECT_TRUE(g.SlotBitmapsRotated[b].isNull());

  // The print run of the turned text draws its turned picture.
  g.SetView(1, -1, -1, -1);
  EXPECT_TRUE(g.SlotBitmapsRotated[a].isNull());
  TFrame_Drucktext t;
  ASSERT_EQ(t.LoadFromFile(g.GetPrintTextPath(1)), 0);
  EXPECT_EQ(g.SlotBitmapsRotated[b], t.RenderToImage(10));

  // Storing the slot anew drops the copy of the old picture.
  TFrame_Drucktext& w = *g.WorkFrames[0];
  ASSERT_EQ(w.LoadFromFile(g.GetPrintTextPath(1)), 0);
  w.SetPrintParameters(-1, 800, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1);
  g.SetView(0, -1, -1, -1);
  ASSERT_EQ(g.StoreSlotFromWorkFrame(b), 0);
  EXPECT_TRUE(g.SlotBitmapsRotated[b].isNull());
  EXPECT_EQ(g.RotatedSlotBitmap(b).width(), 800 * 12 / 10);
}

TEST_F(GroupLoadTest, UsedSlotsAreThoseThatHoldAPrintTextWhateverTheWindowsState) {
  writeText("A.w56", 400, 1);
  writeText("B.w56", 700, 2);
  ASSERT_TRUE(platform::saveTextList(folder + "LINE2.gw5", {"V06.00", "-", "0", "LINE2", "2", "700", "0", "0", "", "-",
                                                            "A.w56", "B.w56", "-"}));
  g.SetView(1, -1, -1, -1);
  ASSERT_EQ(g.LoadGroup(folder + "LINE2.gw5", 0, 0), 0);
  const int free = g.FindFreeSlot();
  // A report disables the main window, and with it every slot widget.
  g.setEnabled(false);
  EXPECT_EQ(g.CountUsedSlots(), 2);
  EXPECT_EQ(g.GetFreeCount(), TFrame_Auswahl::SlotCount - 2);
  EXPECT_EQ(g.FindFreeSlot(), free);
  EXPECT_EQ(g.GetMaxPrintLength(), 700);
  g.SelectPrintText(1);
  EXPECT_EQ(g.GetCurrentIndex(), 1);
  g.setEnabled(true);
}

}  // namespace
