#pragma once
// What the group save tests set in a group's print texts and read back.
#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace groupsave {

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
