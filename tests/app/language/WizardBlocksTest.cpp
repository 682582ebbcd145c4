// The language file's sections of the printer page, the layout settings
// window and the printer-search wizard: each line lands on its target.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>

#include "app/AppFixture.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/printers/UnitFrameDrucker.h"

namespace {

using Getter = std::function<QString()>;

struct Line {
  int line;
  Getter get;
};

QString textOf(QObject* o, const char* name) {
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
  if (auto* a = qobject_cast<QAction*>(o)) return a->text();
  return QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

class PrinterSections : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }

  void load(const QStringList& body) {
    const QString path = root.path() + "/LANGUAGE/t.lng";
    ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
    ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path), 1);
  }
  // Loads a file holding `section` with the lines "L#1" ... and checks that
  // every listed line reached its target.
  void check(const QString& section, int count, const std::vector<Line>& lines) {
    QStringList body{section};
    for (int k = 1; k <= count; ++k) body << QStringLiteral("L#%1").arg(k);
    load(body);
    for (const Line& l : lines)
      EXPECT_EQ(l.get(), QStringLiteral("L#%1").arg(l.line)) << section.toStdString() << " " << l.line;
  }
  static Getter page(const char* name) {
    return [name] { return textOf(Form_Main->FrameDrucker->findChild<QObject*>(QString::fromLatin1(name)), name); };
  }
  static Getter layout(const char* name) {
    return [name] { return textOf(Form_AnsichtEinstellen->findChild<QObject*>(QString::fromLatin1(name)), name); };
  }
  static Getter wizard(const char* name) {
    return [name] { return textOf(Form_AssistentDruckersuchen->findChild<QObject*>(QString::fromLatin1(name)), name); };
  }
};

TEST_F(PrinterSections, Printer) {
  TFrame_Drucker* p = Form_Main->FrameDrucker;
  std::vector<Line> lines{{1, [p] { return p->PageTitle; }},
                          {8, [p] { return p->StartCaption; }},
                          {8, page("SpeedButton_Start")},
                          {9, [p] { return p->BusyCaption; }}};
  const char* const buttons[] = {"SpeedButton_Ansicht",   "SpeedButton_Uebersicht", "SpeedButton_Oeffnen",
                                 "SpeedButton_Speichern", "SpeedButton_Einstellen", "SpeedButton_Suchen"};
  for (int k = 0; k < 6; ++k) lines.push_back({2 + k, page(buttons[k])});
  const char* const menus[] = {
      "MenuItem_DruckerAnsichtTabelle", "MenuItem_DruckerAnsichtLayout", "MenuItem_DruckerAnsichtLayoutEinstellen",
      "GruppeSoll_Modus0",              "GruppeSoll_Modus1",             "GruppeSoll_Modus2",
      "GruppeSoll_Modus3",              "GruppeSoll_Oeffnen",            "GruppeSollLoeschen",
      "GruppeSoll_Kopieren",            "GruppeSoll_Ausschneiden",       "GruppeSoll_Einfuegen",
      "GruppeSoll_BearbeitenFormular",  "GruppeSoll_Bearbeiten",         "Fernsteuerung1_Modus0",
      "Fernsteuerung1_Modus1",          "Fernsteuerung1_Modus2",         "Fernsteuerung1_Drucken",
      "Fernsteuerung1_Stop",            "Fernsteuerung1_Standby"};
  for (int k = 0; k < 20; ++k) lines.push_back({10 + k, page(menus[k])});
  for (int k = 1; k <= 9; ++k) lines.push_back({29 + k, [p, k] { return p->HeaderLabels[std::size_t(k)]->text(); }});
  check("[Printer]", 38, lines);
  // The mark column has no caption of its own.
  EXPECT_EQ(p->HeaderLabels[0]->text(), QString());
}

TEST_F(PrinterSections, TransferStateWordsAndTheirLookUp) {
  TFrame_Drucker* p = Form_Main->FrameDrucker;
  std::vector<Line> lines;
  for (int k = 0; k < 18; ++k) lines.push_back({k + 1, [p, k] { return p->StatusWordTexts.value(k); }});
  check("[Printer_Status_OeffnenSpeichern]", 18, lines);
  // The page shows a state by its German word in the loaded language.
  EXPECT_EQ(p->StatusWords(QStringLiteral("FEHLER VERBINDEN")), "L#9");
  EXPECT_EQ(p->StatusWords(QStringLiteral("OK")), "L#18");
}

TEST_F(PrinterSections, Layout) {
  TForm_AnsichtEinstellen* w = Form_AnsichtEinstellen;
  std::vector<Line> lines{{1, [w] { return w->TitleText; }},
                          {2, layout("SpeedButton_AnlageOeffnen")},
                          {3, layout("SpeedButton_AnlageSpeichern")},
                          {4, [w] { return w->PictureText; }},
                          {5, [w] { return w->Lan1Text; }},
                          {6, [w] { return w->Lan2Text; }},
                          {7, [w] { return w->ComText; }},
                          {22, [w] { return w->NotSavedText; }},
                          {23, [w] { return w->LeaveText; }}};
  const char* const controls[] = {"Label_BildLinks",        "Label_BildOben",
                                  "Label_BildBreite",       "Label_BildHoehe",
                                  "BitBtn_OK",              "AnlageNeu",
                                  "AnlageOeffnen",          "AnlageImportieren",
                                  "AnlageSpeichern",        "AnlageSpeichernUnter",
                                  "AnlageExportierenNach",  "AnlagePositionKopieren",
                                  "AnlagePositionEinfuegen", "AnlagePositionEinfuegenAlle"};
  for (int k = 0; k < 14; ++k) lines.push_back({8 + k, layout(controls[k])});
  check("[Printer_Einstellen_Layout]", 23, lines);
}

TEST_F(PrinterSections, WizardWindow) {
  check("[Form_AssistentDruckersuchen]", 5,
        {{1, [] { return Form_AssistentDruckersuchen->windowTitle(); }},
         {2, wizard("BitBtn_OK")},
         {3, wizard("BitBtn_Ja")},
         {4, wizard("BitBtn_Nein")},
         {5, wizard("BitBtn_Abbrechen")}});
}

TEST_F(PrinterSections, EveryWizardBlockIsFilledByItsSectionInAnyOrder) {
  const QStringList& sections = TForm_AssistentDruckersuchen::PageSections();
  ASSERT_EQ(sections.size(), TForm_AssistentDruckersuchen::kPageCount);
  // Written backwards: the blocks go by section name, not by position.
  QStringList body;
  for (qsizetype b = sections.size() - 1; b >= 0; --b)
    body << sections.at(b) << QStringLiteral("B%1#0").arg(b) << QStringLiteral("B%1#1").arg(b) << QString();
  load(body);
  for (int b = 0; b < sections.size(); ++b) {
    const auto& fields = Form_AssistentDruckersuchen->Pages[std::size_t(b)];
    EXPECT_EQ(fields[0], QStringLiteral("B%1#0").arg(b)) << b;
    EXPECT_EQ(fields[1], QStringLiteral("B%1#1").arg(b)) << b;
    // The German default's further lines are gone.
    for (int f = 2; f < TForm_AssistentDruckersuchen::kPageLines; ++f) EXPECT_EQ(fields[std::size_t(f)], QString()) << b;
  }
}

TEST_F(PrinterSections, WizardBlockEdgeCases) {
  struct Case {
    const char* what;
    QStringList lines;  // after the section name
    std::array<const char*, 8> expect;
  };
  const std::vector<Case> cases = {
      {"empty line at once empties the block", {""}, {"", "", "", "", "", "", "", ""}},
      {"eight lines, no ending line", {"a", "b", "c", "d", "e", "f", "g", "h"}, {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"blank line ends the block", {"a", "   ", "c"}, {"a", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    QStringList body{QStringLiteral("[TextFEHLER_INFO]")};
    body << c.lines;
    body << QStringLiteral("[Form_AssistentDruckersuchen]") << "t" << "o" << "j" << "n" << "x";
    load(body);
    const auto& fields = Form_AssistentDruckersuchen->Pages[28];
    for (int f = 0; f < 8; ++f) EXPECT_EQ(fields[std::size_t(f)], QString::fromLatin1(c.expect[std::size_t(f)])) << c.what;
    // The walk stayed aligned: the next section was read in full.
    EXPECT_EQ(Form_AssistentDruckersuchen->windowTitle(), "t") << c.what;
  }
}

}  // namespace
