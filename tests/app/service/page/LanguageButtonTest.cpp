// The language file's sections of the service page's PC part and of the
// windows it opens: each line lands on its target. Also the language button,
// which reports a load with the loader's counts.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/AppFixture.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"
#include "app/service/UnitFrameService.h"

namespace {

using Getter = std::function<QString()>;

struct Line {
  int line;
  Getter get;
};

class PcSections : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }

  // Loads a file holding `section` with the lines "<tag>#1" ... and checks
  // that every listed line reached its target.
  void check(const QString& section, int count, const std::vector<Line>& lines) {
    QStringList body{section};
    for (int k = 1; k <= count; ++k) body << QStringLiteral("L#%1").arg(k);
    const QString path = root.path() + "/LANGUAGE/t.lng";
    ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
    ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path), 1);
    for (const Line& l : lines)
      EXPECT_EQ(l.get(), QStringLiteral("L#%1").arg(l.line)) << section.toStdString() << " " << l.line;
  }
  static Getter text(const char* name) {
    return [name] {
      QObject* o = Form_Main->FrameService->findChild<QObject*>(QString::fromLatin1(name));
      if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
      if (auto* a = qobject_cast<QAction*>(o)) return a->text();
      return QStringLiteral("<missing %1>").arg(QLatin1String(name));
    };
  }
  static Getter pageText(int i) {
    return [i] { return Form_Main->FrameService->MessageTexts.value(i); };
  }
  static Getter in(QWidget* window, const char* name) {
    return [window, name] {
      if (!name) return window->windowTitle();
      QObject* o = window->findChild<QObject*>(QString::fromLatin1(name));
      if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
      return QStringLiteral("<missing %1>").arg(QLatin1String(name));
    };
  }
};

TEST_F(PcSections, Pc) {
  check("[PC]", 7,
        {{1, pageText(0)},
         {2, text("SpeedButton_Software")},
         {3, text("SpeedButton_Tools")},
         {4, text("SpeedButton_Backup")},
         {5, text("SpeedButton_Restore")},
         {6, text("SpeedButton_Sichern")},
         {6, text("SpeedButton_Herstellen")},
         {6, pageText(31)},
         {7, pageText(32)}});
}

TEST_F(PcSections, PcRivezu50) {
  check("[PC_Rivezu50]", 4,
        {{1, text("Label_VersionRivezu50Titel")},
         {2, text("Label_BedienungsmodusTitel")},
         {3, text("Label_SpracheTitel")},
         {4, text("Label_KommunikationTitel")}});
}

TEST_F(PcSections, PcRivezu50Bedienungsmodus) {
  auto mode = [](int i) -> Getter { return [i] { return FormServiceModusRivezu50->ModeNames.value(i); }; };
  check("[PC_Rivezu50_Bedienungsmodus]", 11,
        {{1, in(FormServiceModusRivezu50, nullptr)},
         {2, in(FormServiceModusRivezu50, "Label_Modus")},
         {3, mode(0)},
         {4, mode(1)},
         {5, mode(2)},
         {6, mode(3)},
         {7, mode(4)},
         {8, in(FormServiceModusRivezu50, "Label_Passwort")},
         {9, in(FormServiceModusRivezu50, "BitBtn_OK")},
         {10, in(FormServiceModusRivezu50, "BitBtn_Cancel")},
         {11, [] { return FormServiceModusRivezu50->PasswordUnknownText; }}});
  // The current mode shows under its new name at once.
  EXPECT_EQ(Form_Main->FrameService->Label_Bedienungsmodus->text(), "L#3");
}

TEST_F(PcSections, PcRivezu50Sprache) {
  auto joined = [](int a) { return QStringLiteral("L#%1\n\nL#%2").arg(a).arg(a + 1); };
  check("[PC_Rivezu50_Sprache]", 10, {{1, [] { return Form_Main->UiTexts.value(33); }}, {2, pageText(6)}});
  for (int e = 0; e < 4; ++e) EXPECT_EQ(Form_Main->FrameService->MessageTexts.value(7 + e), joined(3 + 2 * e)) << e;
}

TEST_F(PcSections, PcRivezu50Kommunikation) {
  QWidget* w = FormServiceComPort;
  check("[PC_Rivezu50_Kommunikation]", 12,
        {{1, in(w, nullptr)},
         {2, in(w, "CheckBox_OnRS232")},
         {3, in(w, "CheckBox_OnLAN1")},
         {4, in(w, "Label_DruckerStandortLAN1")},
         {5, in(w, "Label_DruckerNameLAN1")},
         {6, in(w, "Label_PortLAN1")},
         {7, in(w, "CheckBox_OnLAN2")},
         {8, in(w, "Label_DruckerStandortLAN2")},
         {9, in(w, "Label_DruckerNameLAN2")},
         {10, in(w, "Label_PortLAN2")},
         {11, in(w, "BitBtn_OK")},
         {12, in(w, "BitBtn_Cancel")}});
}

TEST_F(PcSections, PcVerwaltung) {
  check("[PC_Verwaltung]", 7,
        {{1, text("Label_UpdateTitel")},
         {2, text("SpeedButton_Update")},
         {3, text("Label_VerwaltenTitel")},
         {4, text("SpeedButton_VerwaltenDaten")},
         {5, text("SpeedButton_VerwaltenGrafiken")},
         {6, [] { return Form_Main->UiTexts.value(36); }},
         {7, [] { return Form_Main->UiTexts.value(37); }}});
}

TEST_F(PcSections, PcSichern) {
  check("[PC_Sichern]", 16,
        {{1, text("Label_SichernZielTitel")},
         {2, text("SichernAuswaehlen")},
         {3, text("SichernLoeschen")},
         {4, pageText(17)},
         {5, pageText(18)},
         {6, text("Label_SichernQuelleTitel")},
         {7, text("Label_SichernDatenText")},
         {8, text("Label_SichernGrafikenText")},
         {9, text("Label_SichernLayoutText")},
         {10, text("Label_SichernEinstellungenText")},
         {11, pageText(30)},
         {12, pageText(19)},
         {13, pageText(20)},
         {14, pageText(21)},
         {15, pageText(22)},
         {16, pageText(23)}});
}

TEST_F(PcSections, PcHerstellen) {
  check("[PC_Herstellen]", 14,
        {{1, text("Label_HerstellenQuelleTitel")},
         {2, text("HerstellenAuswaehlen")},
         {3, text("HerstellenLoeschen")},
         {4, text("Label_HerstellenZielTitel")},
         {5, text("Label_HerstellenDatenText")},
         {6, text("Label_HerstellenGrafikenText")},
         {7, text("Label_HerstellenLayoutText")},
         {8, text("Label_HerstellenEinstellungenText")},
         {9, pageText(24)},
         {10, pageText(25)},
         {11, pageText(26)},
         {12, pageText(27)},
         {13, pageText(28)},
         {14, pageText(29)}});
}

TEST_F(PcSections, LanguageButtonLoadsTheChosenFileAndReportsItsCounts) {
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
  Form_Main->ShowFileDialog = [&] {
    caption = Form_FileDialog->windowTitle();
    Form_FileDialog->ResultPath = path;
    return int(TForm_FileDialog::kResultOk);
  };
  recorder.clear();
  Form_Main->FrameService->SpeedButton_SpracheClick(Form_Main);
  EXPECT_EQ(caption, "Sprache");
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, "Loaded.");
  // Header, three known sections and the unknown head plus its line: 6 - 2 = 4.
  EXPECT_EQ(recorder.boxes()[0].caption, "Rivezu50 - Redad AG [6-2=4]");
  // The last-backup line speaks the new language at once.
  EXPECT_EQ(Form_Main->FrameService->Label_SichernInfo->text(), "Never backed up.");
  EXPECT_EQ(Form_Main->FrameService->Label_Sprache->toolTip(), path);
  EXPECT_EQ(Form_Main->FrameService->findChild<QLabel*>("Label_SpracheTitel")->text(), "Language:");
  QStringList ini;
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50.ini"), ini));
  EXPECT_EQ(ini.value(1), path);
}

// A path outside the Windows code page cannot be kept in the settings files
// (it would read back with "?" in it): choosing one as the language file or
// as the backup target is refused with a message, and nothing changes.
TEST_F(PcSections, APathTheSettingsFilesCannotHoldIsRefusedWhenChosen) {
  const QString folder = root.path() + QStringLiteral("/\u0141ukasz");
  const QString language = folder + QStringLiteral("/en.lng");
  ASSERT_TRUE(testsupport::writeFile(language, langtest::build(langtest::fileLines({"[PC_Sichern]", "Target:"}))));
  TFrame_Service* page = Form_Main->FrameService;
  Form_Main->ShowFileDialog = [&] {
    Form_FileDialog->ResultPath = language;
    return int(TForm_FileDialog::kResultOk);
  };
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
  Form_Main->ShowFileDialog = [&] {
    Form_FileDialog->ResultPath = target;
    return int(TForm_FileDialog::kResultOk);
  };
  recorder.clear();
  page->SichernAuswaehlenClick(Form_Main);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes()[0].text.contains(target));
  EXPECT_EQ(page->BackupTarget(), targetBefore);

  // Letters the code page has are taken as before.
  const QString german = root.path() + QStringLiteral("/M\u00fcller/PC.bak50");
  Form_Main->ShowFileDialog = [&] {
    Form_FileDialog->ResultPath = german;
    return int(TForm_FileDialog::kResultOk);
  };
  recorder.clear();
  page->SichernAuswaehlenClick(Form_Main);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_EQ(page->BackupTarget(), german);
}

}  // namespace
