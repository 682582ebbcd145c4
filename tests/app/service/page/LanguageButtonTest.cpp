// The service page's language button: it loads the chosen file and reports
// the load with the loader's counts, and it refuses a path that the settings
// files cannot hold.
#include <gtest/gtest.h>
#include "common/MainWindowAccess.h"

#include <QLabel>

#include "app/AppFixture.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"
#include "app/service/UnitFrameService.h"

namespace {

class LanguageButton : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }
};

TEST_F(LanguageButton, LanguageButtonLoadsTheChosenFileAndReportsItsCounts) {
  // Three sections it knows and one it does not; in the new file's own words.
  QStringList body{"[PC_Rivezu50_Sprache]", "Language", "Loaded.", "a", "b", "c", "d", "e", "f", "g", "h"};
  body << "[Unbekannt]"
       << "x";
  body << "[PC_Rivezu50]"
       << "Version:"
       << "Mode:"
       << "Language:"
       << "Connection:";
  body << "[PC_Sichern]"
       << "Target:"
       << "Choose..."
       << "Clear list"
       << "Never backed up."
       << "Last backup on";
  for (int k = 6; k <= 16; ++k) body << QStringLiteral("S%1").arg(k);
  const QString path = root.path() + "/LANGUAGE/en.lng";
  ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
  QString caption;
  mainWindow().ShowFileDialog() = [&](const FileDialogRequest&) {
    caption = Form_FileDialog->windowTitle();
    return FileDialogResult::choice(path);
  };
  recorder.clear();
  mainWindow().FrameService()->SpeedButton_SpracheClick(Form_Main);
  EXPECT_EQ(caption, "Sprache");
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, "Loaded.");
  // Header, three known sections and the unknown head plus its line: 6 - 2 = 4.
  EXPECT_EQ(recorder.boxes()[0].caption, "Rivezu50 - Redad AG [6-2=4]");
  // The last-backup line speaks the new language at once.
  EXPECT_EQ(mainWindow().FrameService()->Label_SichernInfo->text(), "Never backed up.");
  EXPECT_EQ(mainWindow().FrameService()->Label_Sprache->toolTip(), path);
  EXPECT_EQ(mainWindow().FrameService()->findChild<QLabel*>("Label_SpracheTitel")->text(), "Language:");
  QStringList ini;
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50.ini"), ini));
  EXPECT_EQ(ini.value(1), path);
}

// A path outside the Windows code page cannot be kept in the settings files
// (it would read back with "?" in it): choosing one as the language file or
// as the backup target is refused with a message, and nothing changes.
TEST_F(LanguageButton, APathTheSettingsFilesCannotHoldIsRefusedWhenChosen) {
  const QString folder = root.path() + QStringLiteral("/\u0141ukasz");
  const QString language = folder + QStringLiteral("/en.lng");
  ASSERT_TRUE(testsupport::writeFile(language, langtest::build(langtest::fileLines({"[PC_Sichern]", "Target:"}))));
  TFrame_Service* page = mainWindow().FrameService();
  mainWindow().ShowFileDialog() = [&](const FileDialogRequest&) { return FileDialogResult::choice(language); };
  const QString hintBefore = page->Label_Sprache->toolTip();
  recorder.clear();
  page->SpeedButton_SpracheClick(Form_Main);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
  EXPECT_TRUE(recorder.boxes()[0].text.contains(language));
  EXPECT_EQ(page->Label_Sprache->toolTip(), hintBefore);
  EXPECT_NE(Form_Sprachen->PfadFileName, language);
  QStringList ini;
  if (platform::loadTextList(config("Rivezu50.ini"), ini)) EXPECT_FALSE(ini.join(QString()).contains(QLatin1Char('?')));

  const QString target = folder + QStringLiteral("/PC.bak50");
  const QString targetBefore = page->BackupTarget();
  mainWindow().ShowFileDialog() = [&](const FileDialogRequest&) { return FileDialogResult::choice(target); };
  recorder.clear();
  page->SichernAuswaehlenClick(Form_Main);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes()[0].text.contains(target));
  EXPECT_EQ(page->BackupTarget(), targetBefore);

  // Letters the code page has are taken as before.
  const QString german = root.path() + QStringLiteral("/M\u00fcller/PC.bak50");
  mainWindow().ShowFileDialog() = [&](const FileDialogRequest&) { return FileDialogResult::choice(german); };
  recorder.clear();
  page->SichernAuswaehlenClick(Form_Main);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_EQ(page->BackupTarget(), german);
}

}  // namespace
