#pragma once
// A group panel of its own (no main window) in a temporary data root, with
// helpers that change a print text the way the program does: through its
// working file and the slot's store.
#include <gtest/gtest.h>

#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QFile>
#include <QLabel>

#include <functional>
#include <memory>

namespace groupview {

class PanelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g.Init(), 0);
    ASSERT_EQ(g.SetWorkFolder(root.path() + "/TMP/WORK/"), 0);
  }

  // An empty group of the type with n empty print texts, none current.
  void fill(int type, int n) {
    g.CloseGroup();
    g.SetView(-1, type, -1, -1);
    ASSERT_EQ(g.GroupType, type);
    if (n > 0) ASSERT_EQ(g.AppendEmptyPrintTexts(n), 0);
    ASSERT_EQ(g.CountUsedSlots(), n);
  }

  int slot(int index) const { return g.FindSlotOfIndex(index); }
  TFrameDrucktext* thumb(int index) const { return g.Thumbnails[slot(index)]; }
  TFrameParameter* panel(int index) const { return g.ParameterPanels[slot(index)]; }
  QString label(int index, const char* name) const {
    QLabel* l = panel(index)->Value(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
  }
  QColor labelColour(int index, const char* name) const {
    return panel(index)->Value(QString::fromLatin1(name))->palette().color(QPalette::Window);
  }

  // Changes print text `index` in its working file and stores its slot.
  void edit(int index, const std::function<void(TFrame_Drucktext&)>& change) {
    const int s = slot(index);
    ASSERT_GE(s, 0);
    TFrame_Drucktext& f = *g.WorkFrames[0];
    ASSERT_EQ(f.LoadFromFile(g.Thumbnails[s]->GetFilePath()), 0);
    change(f);
    f.Update();
    f.UpdateParameterChecksum();
    ASSERT_EQ(f.SaveToFile(f.GetFilePath()), 0);
    ASSERT_EQ(g.StoreSlotFromWorkFrame(s), 0);
  }

  // The print text as its working file holds it.
  std::unique_ptr<TFrame_Drucktext> load(int index) const {
    auto f = std::make_unique<TFrame_Drucktext>();
    EXPECT_EQ(f->LoadFromFile(g.GetPrintTextPath(index)), 0);
    return f;
  }

  QList<QByteArray> fileContents() const {
    QList<QByteArray> out;
    for (int i = 0; i < g.CountUsedSlots(); ++i) out << testsupport::readFile(g.GetPrintTextPath(i));
    return out;
  }

  static QColor colour(TColor bgr) { return platform::colourFromBgr(bgr); }
  QColor pixel(int index, int x, int y) const { return QColor(thumb(index)->Image_Drucktext->Picture.pixel(x, y)); }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  TFrame_Auswahl g;
};

}  // namespace groupview
