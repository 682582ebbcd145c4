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
#include <QMap>
#include <QSignalSpy>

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

// What the main window shows of a load, the page announces: the group's
// file, the protection, the status fields, the busy panel and the saved
// state. A page on its own has no window texts and names its busy panel in
// German.
TEST_F(GroupLoadTest, ALoadAnnouncesWhatTheMainWindowShows) {
  writeText("A.w56", 400, 1);
  writeText("B.w56", 500, 1);
  writeText("C.w56", 600, 1);
  const QString path = folder + "LINE3.gw5";
  ASSERT_TRUE(platform::saveTextList(path, {"V06.00", "-", "0", "LINE3", "3", "600", "0", "0", "pw", "-", "A.w56",
                                            "B.w56", "C.w56", "-"}));
  QSignalSpy named(&g, &TFrame_Auswahl::groupPathChanged), unsaved(&g, &TFrame_Auswahl::unsavedChanged),
      status(&g, &TFrame_Auswahl::statusTextChanged), protection(&g, &TFrame_Auswahl::protectionShown),
      busy(&g, &TFrame_Auswahl::busyShown), steps(&g, &TFrame_Auswahl::busyStepsChanged),
      progress(&g, &TFrame_Auswahl::busyProgress), hidden(&g, &TFrame_Auswahl::busyHidden);
  ASSERT_EQ(g.LoadGroup(path, 1, 0), 0);

  ASSERT_EQ(named.size(), 1);
  EXPECT_EQ(named[0][0].toString(), path);
  ASSERT_EQ(unsaved.size(), 1);
  EXPECT_FALSE(unsaved[0][0].toBool());
  // Open first, then protected by the group's password.
  ASSERT_EQ(protection.size(), 2);
  EXPECT_FALSE(protection[0][0].toBool());
  EXPECT_TRUE(protection[1][0].toBool());
  ASSERT_FALSE(status.isEmpty());
  QMap<int, QString> fields;
  for (const QList<QVariant>& s : status) fields[s[0].toInt()] = s[1].toString();
  EXPECT_EQ(fields.value(1), "Rivezu50");
  EXPECT_EQ(fields.value(2), "1 / 3");
  EXPECT_EQ(status.last()[0].toInt(), 2);

  ASSERT_EQ(busy.size(), 1);
  EXPECT_EQ(busy[0][0].toString(), QString::fromUtf8("Öffnen Daten..."));
  ASSERT_EQ(steps.size(), 1);
  EXPECT_EQ(steps[0][0].toInt(), 3);
  // The bar only moves forward and ends full.
  ASSERT_FALSE(progress.isEmpty());
  int last = 0;
  for (const QList<QVariant>& p : progress) {
    EXPECT_GT(p[0].toInt(), last);
    last = p[0].toInt();
  }
  EXPECT_EQ(last, 3);
  EXPECT_EQ(hidden.size(), 1);

  // Without the busy panel asked for, none shows; a failed load hides the
  // panel it showed and marks nothing saved.
  for (QSignalSpy* spy : {&named, &unsaved, &busy, &steps, &progress, &hidden}) spy->clear();
  ASSERT_EQ(g.LoadGroup(path, 0, 0), 0);
  EXPECT_TRUE(busy.isEmpty());
  EXPECT_TRUE(progress.isEmpty());
  EXPECT_TRUE(hidden.isEmpty());
  EXPECT_EQ(unsaved.size(), 1);
  unsaved.clear();
  ASSERT_TRUE(platform::saveTextList(path, {"V06.00", "-", "0", "LINE3", "1", "600", "0", "0", "", "-", "FEHLT.w56",
                                            "-"}));
  EXPECT_LT(g.LoadGroup(path, 1, 0), 0);
  EXPECT_EQ(named.size(), 2);
  EXPECT_EQ(busy.size(), 1);
  EXPECT_EQ(hidden.size(), 1);
  EXPECT_TRUE(unsaved.isEmpty());
}

}  // namespace
