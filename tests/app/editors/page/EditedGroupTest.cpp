// The editor page on its own, with the environment and the group it is
// handed: it locks the frame while open, writes the edited text back into
// that group on OK and gives the page back; without a group nothing is
// written and the editor stays open.
#include "app/editors/EditedGroup.h"
#include "app/editors/Unitbearbeiten.h"
#include "common/FakeMainServices.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FakeGroup : public EditedGroup {
 public:
  int current = 0;
  int type = 0;
  QStringList calls;
  int CurrentIndex() const override { return current; }
  int GroupType() const override { return type; }
  void SelectPrintText(int index) override { calls << QStringLiteral("select %1").arg(index); }
  void ReloadCurrent(const QString& path) override { calls << QStringLiteral("reload ") + QFileInfo(path).fileName(); }
  void ShowSlots() override { calls << QStringLiteral("slots"); }
  void MarkUnsaved() override { calls << QStringLiteral("unsaved"); }
  void ShowPage() override { calls << QStringLiteral("show"); }
  void HidePage() override { calls << QStringLiteral("hide"); }
};

class EditorAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.path() + QStringLiteral("/text.w56");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RIVEZU50_TEST_DATA "/files/cleared.w56"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(e.Frame_DrucktextBearbeiten->LoadFromFile(path), 0);
  }
  QByteArray stored() const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  testsupport::FakeMainServices env;
  platform::ScopedMessageRecorder messages;
  QTemporaryDir dir;
  QString path;
  TFrame_Bearbeiten e{nullptr};
  FakeGroup group;
};

TEST_F(EditorAlone, LocksTheFrameWhileOpenAndWritesBackIntoTheGroupItWasHanded) {
  e.SetEditedGroup(&group);
  QSignalSpy frame(&e, &TFrame_Bearbeiten::frameEnabled);
  QSignalSpy caption(&e, &TFrame_Bearbeiten::pageCaptionShown);
  QSignalSpy groupCaption(&e, &TFrame_Bearbeiten::groupCaptionShown);
  QSignalSpy tools(&e, &TFrame_Bearbeiten::editToolsShown);
  QSignalSpy exports(&e, &TFrame_Bearbeiten::exportEnabled);

  e.BeginEdit();
  ASSERT_EQ(frame.count(), 1);
  EXPECT_FALSE(frame.at(0).at(0).toBool());
  ASSERT_EQ(caption.count(), 1);
  EXPECT_EQ(caption.at(0).at(0).toString(), e.TitleText);
  ASSERT_EQ(tools.count(), 1);
  EXPECT_TRUE(tools.at(0).at(0).toBool());
  ASSERT_GE(exports.count(), 1);
  EXPECT_FALSE(exports.at(0).at(0).toBool());
  EXPECT_EQ(group.calls, QStringList{"hide"});
  EXPECT_FALSE(e.isHidden());

  // A change no ident word shows still has OK write the text.
  e.ForceSave = 1;
  ASSERT_TRUE(QFile::remove(path));
  e.SpeedButton_OKClick(&e);
  EXPECT_EQ(group.calls, QStringList({"hide", "reload text.w56", "slots", "select 0", "unsaved", "show"}));
  EXPECT_TRUE(e.isHidden());
  ASSERT_EQ(frame.count(), 2);
  EXPECT_TRUE(frame.at(1).at(0).toBool());
  ASSERT_EQ(tools.count(), 2);
  EXPECT_FALSE(tools.at(1).at(0).toBool());
  EXPECT_EQ(groupCaption.count(), 1);
  // The text is written again where it came from.
  TFrame_Drucktext back;
  EXPECT_EQ(back.LoadFromFile(path), 0);
}

TEST_F(EditorAlone, WithoutAGroupOkWritesNothingAndTheEditorStaysOpen) {
  e.BeginEdit();
  e.ForceSave = 1;
  const QByteArray before = stored();
  e.SpeedButton_OKClick(&e);
  EXPECT_FALSE(e.isHidden());
  EXPECT_EQ(stored(), before);
}

}  // namespace
