// The configuration editor's save writes its archive beside the target under
// a name of its own: a file of the user's next to the target is never taken
// or deleted, whether the save succeeds or fails.
#include "app/service/Unit_Editor.h"
#include "common/FileMode.h"
#include "common/TempDir.h"
#include "common/ServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

class EditorSaveName : public ServiceFixture {
 protected:
  void SetUp() override {
    TForm_Editor::LocalPauseMs = 0;
    TForm_Editor::TmpFolderOverride = tmp.path() + QLatin1Char('/');
    w = std::make_unique<TForm_Editor>();
    LinkKind = -1;
    w->CurrentFile = QStringLiteral("KONFIG");
    w->FormShow();
    w->Memo_Editor->setEnabled(true);
    w->Memo_Editor->setPlainText(QStringLiteral("A=1"));
  }
  void TearDown() override {
    w.reset();
    TForm_Editor::TmpFolderOverride.clear();
    ServiceFixture::TearDown();
  }
  QTemporaryDir tmp;
  QTemporaryDir target;
  std::unique_ptr<TForm_Editor> w;
};

TEST_F(EditorSaveName, TheUsersFileBesideTheTargetStays) {
  const QString path = target.path() + QStringLiteral("/drucker.zsys5");
  ASSERT_TRUE(testsupport::writeFile(path + QStringLiteral(".neu"), "eigene Datei"));
  // A save that succeeds, and one that fails (the target is a folder).
  w->AskFile = [&](bool) { return path; };
  w->SpeedButton_SpeichernClick();
  ASSERT_TRUE(QFile::exists(path));
  const QString blocked = target.path() + QStringLiteral("/ordner.zsys5");
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
  ASSERT_TRUE(testsupport::writeFile(blocked + QStringLiteral(".neu"), "auch eigen"));
  w->AskFile = [&](bool) { return blocked; };
  w->SpeedButton_SpeichernClick();
  EXPECT_EQ(testsupport::readFile(path + QStringLiteral(".neu")), "eigene Datei");
  EXPECT_EQ(testsupport::readFile(blocked + QStringLiteral(".neu")), "auch eigen");
  // Nothing of the saves' own is left behind.
  QStringList left = QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, (QStringList{"drucker.zsys5", "drucker.zsys5.neu", "ordner.zsys5", "ordner.zsys5.neu"}));
}

// The archive holds the printer's settings: only its owner may read it, and
// a save over an older archive replaces it in one step, so that no moment
// (a kill, a power cut) leaves neither of them.
TEST_F(EditorSaveName, TheArchiveIsTheOwnersAndReplacesTheOldOneInOneStep) {
  const QString path = target.path() + QStringLiteral("/drucker.zsys5");
  ASSERT_TRUE(testsupport::writeFile(path, "altes Archiv"));
  ASSERT_TRUE(testsupport::setFileMode(path, 0644));
  testsupport::FolderDeletions deletions(target.path());
  ASSERT_TRUE(deletions.ok());
  w->AskFile = [&](bool) { return path; };
  w->SpeedButton_SpeichernClick();
  EXPECT_NE(testsupport::readFile(path), QByteArray("altes Archiv"));
  EXPECT_FALSE(deletions.names().contains(QStringLiteral("drucker.zsys5")));
  EXPECT_EQ(testsupport::fileMode(path), 0600);
  // So is the plain copy it was packed from.
  for (const QString& f : QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_EQ(testsupport::fileMode(tmp.path() + QLatin1Char('/') + f), 0600) << f.toStdString();
  // A new archive too.
  const QString fresh = target.path() + QStringLiteral("/neu.zecomsys5");
  w->AskFile = [&](bool) { return fresh; };
  w->SpeedButton_SpeichernClick();
  EXPECT_EQ(testsupport::fileMode(fresh), 0600);
}

}  // namespace
