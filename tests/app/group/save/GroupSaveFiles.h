#pragma once
// What the group save tests set in a group's print texts and read back, and
// the folder they save groups into.
#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <memory>

namespace groupsave {

// A data root with a group folder, and group panels that each work in a
// folder of their own.
class GroupFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = root.path() + "/GROUPS/";
    QDir().mkpath(folder);
  }
  void TearDown() override { TFrame_Auswahl::SaveFault = nullptr; }

  std::unique_ptr<TFrame_Auswahl> panel() {
    auto p = std::make_unique<TFrame_Auswahl>();
    EXPECT_EQ(p->Init(), 0);
    EXPECT_EQ(p->SetWorkFolder(root.path() + QStringLiteral("/TMP/W%1/").arg(++panels)), 0);
    return p;
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  QString folder;
  int panels = 0;
};

// Gives the group's print text at index the print length, through its file,
// as an edit of that text would.
inline void setLength(TFrame_Auswahl& group, int index, int printLength) {
  group.SelectPrintText(index);
  const QString path = group.GetCurrentPrintTextPath();
  TFrame_Drucktext t;
  t.PrintLength = printLength;
  ASSERT_EQ(t.SaveToFile(path), 0);
  ASSERT_EQ(group.ReloadCurrent(path), 0);
}

// The print lengths of the group's texts in their order: which version of
// each text the group holds.
inline QStringList lengths(TFrame_Auswahl& group) {
  QStringList out;
  for (int i = 0; i < group.CountUsedSlots(); ++i)
    out << QString::number(group.Thumbnails[group.FindSlotOfIndex(i)]->PrintLength);
  return out;
}

}  // namespace groupsave
