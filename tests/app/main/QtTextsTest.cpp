#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/main/QtTranslations.h"
#include "app/main/PageFrames.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QString yesText() {
  QMessageBox box(QMessageBox::Question, "T", "Fortfahren?", QMessageBox::Yes | QMessageBox::No);
  return box.button(QMessageBox::Yes)->text();
}

}  // namespace

// Standard buttons speak the language of the program's own texts.
TEST(QtTexts, StandardButtonsFollowTheLanguage) {
  struct Case {
    MessageLanguage language;
    const char* yes;
  };
  const Case cases[] = {{MessageLanguage::German, "&Ja"},
                        {MessageLanguage::French, "&Oui"},
                        {MessageLanguage::English, "&Yes"},
                        {MessageLanguage::German, "&Ja"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ApplyQtTranslations(c.language)) << c.yes;
    EXPECT_EQ(yesText(), QString::fromUtf8(c.yes));
  }
  ApplyQtTranslations(MessageLanguage::English);
}

class QtTextsApp : public apptest::AppFixture {};

// A language file loaded while the program runs changes the service page's
// label; the next box that opens follows it.
TEST_F(QtTextsApp, NextWindowFollowsTheLanguageLabel) {
  start();
  FollowLanguageForQtTexts();
  for (const auto& [label, yes] : std::vector<std::pair<QString, QString>>{
           {QString(), "&Ja"}, {"Français", "&Oui"}, {"English", "&Yes"}, {"Deutsch (Schweiz)", "&Ja"}}) {
    mainWindow().FrameService()->Label_Sprache->setText(label);
    QWidget w;
    w.show();
    EXPECT_EQ(yesText(), yes) << label.toStdString();
  }
  ApplyQtTranslations(MessageLanguage::English);
}
