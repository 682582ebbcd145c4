/*
 * Supplies the setters for the printer page, the status words, the layout settings and the
 * printer-search wizard. Most controls are found by object name when a setter runs, and strings
 * are reached through member pointers. The start button needs more care, as its caption depends on
 * whether a start is running. The wizard pages differ too: they get a block handler on a section
 * already in the table instead of single line targets.
 */
#include "app/language/TargetsPrinters.h"

#include "app/language/TargetsPages.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/printers/UnitFrameDrucker.h"
#include "language/LanguageTargets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

// The helpers of this file's tables, apart from those of the other tables.
namespace printerpagetexts {
namespace {

using language::caption;
using language::Finder;
using language::LineSetter;

TFrame_Drucker* page() { return languagepages::Printers(); }

// Only the pointer is captured, so name must be a literal or otherwise live as long as the table.
// The literals in the arrays below meet this.
Finder pageControl(const char* name) {
  return [name]() -> QObject* {
    TFrame_Drucker* p = page();
    return p ? p->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
  };
}

LineSetter pageField(QString TFrame_Drucker::*member) {
  return [member](const QString& text) {
    if (TFrame_Drucker* p = page()) p->*member = text;
  };
}

Finder layoutControl(const char* name) {
  return [name]() -> QObject* {
    if (!Form_AnsichtEinstellen) return nullptr;
    return Form_AnsichtEinstellen->findChild<QObject*>(QString::fromLatin1(name));
  };
}

LineSetter layoutField(QString TForm_AnsichtEinstellen::*member) {
  return [member](const QString& text) {
    if (Form_AnsichtEinstellen) Form_AnsichtEinstellen->*member = text;
  };
}

// A null name stands for the wizard window itself, which lets its title use the same helper as its
// buttons.
Finder wizard(const char* name) {
  return [name]() -> QObject* {
    if (!Form_AssistentDruckersuchen) return nullptr;
    if (!name) return Form_AssistentDruckersuchen;
    return Form_AssistentDruckersuchen->findChild<QObject*>(QString::fromLatin1(name));
  };
}

}  // namespace
}  // namespace printerpagetexts

void AddPrinterPageTargets(language::SectionTable& table) {
  using namespace printerpagetexts;
  auto at = [&table](const char* section, int line, LineSetter set) {
    table.target(QString::fromLatin1(section), line, std::move(set));
  };

  // ---- printer page
  at("[Printer]", 1, pageField(&TFrame_Drucker::PageTitle));
  static const char* const kButtons[] = {"SpeedButton_Ansicht",    "SpeedButton_Uebersicht", "SpeedButton_Oeffnen",
                                         "SpeedButton_Speichern",  "SpeedButton_Einstellen", "SpeedButton_Suchen"};
  int line = 2;
  for (const char* name : kButtons) at("[Printer]", line++, caption(pageControl(name)));
  // The start button shows its caption only while no start is running.
  at("[Printer]", 8, pageField(&TFrame_Drucker::StartCaption));
  at("[Printer]", 8, [](const QString& text) {
    TFrame_Drucker* p = page();
    if (p && p->SpeedButton_Start && p->SpeedButton_Start->text() != p->BusyCaption)
      language::setCaption(p->SpeedButton_Start, text);
  });
  at("[Printer]", 9, [](const QString& text) {
    TFrame_Drucker* p = page();
    if (!p) return;
    // Must be worked out before BusyCaption is replaced. Afterwards the button's old text would be
    // compared with the new caption, would not match, and the button would keep the old language.
    const bool busyShown = p->SpeedButton_Start && p->SpeedButton_Start->text() == p->BusyCaption;
    p->BusyCaption = text;
    if (busyShown) language::setCaption(p->SpeedButton_Start, text);
  });
  static const char* const kMenus[] = {
      "MenuItem_DruckerAnsichtTabelle",
      "MenuItem_DruckerAnsichtLayout",
      "MenuItem_DruckerAnsichtLayoutEinstellen",
      "GruppeSoll_Modus0",
      "GruppeSoll_Modus1",
      "GruppeSoll_Modus2",
      "GruppeSoll_Modus3",
      "GruppeSoll_Oeffnen",
      "GruppeSollLoeschen",
      "GruppeSoll_Kopieren",
      "GruppeSoll_Ausschneiden",
      "GruppeSoll_Einfuegen",
      "GruppeSoll_BearbeitenFormular",
      "GruppeSoll_Bearbeiten",
      "Fernsteuerung1_Modus0",
      "Fernsteuerung1_Modus1",
      "Fernsteuerung1_Modus2",
      "Fernsteuerung1_Drucken",
      "Fernsteuerung1_Stop",
      "Fernsteuerung1_Standby",
  };
  line = 10;
  for (const char* name : kMenus) at("[Printer]", line++, caption(pageControl(name)));
  for (int k = 1; k <= 9; ++k)
    at("[Printer]", 29 + k, caption([k]() -> QObject* {
         TFrame_Drucker* p = page();
         return p ? p->HeaderLabels[std::size_t(k)] : nullptr;
       }));

  for (int k = 0; k < 18; ++k)
    at("[Printer_Status_OeffnenSpeichern]", k + 1, [k](const QString& text) {
      TFrame_Drucker* p = page();
      if (!p) return;
      while (p->StatusWordTexts.size() <= k) p->StatusWordTexts.append(QString());
      p->StatusWordTexts[k] = text;
    });

  // ---- layout settings
  const char* const L = "[Printer_Einstellen_Layout]";
  at(L, 1, layoutField(&TForm_AnsichtEinstellen::TitleText));
  at(L, 2, caption(layoutControl("SpeedButton_AnlageOeffnen")));
  at(L, 3, caption(layoutControl("SpeedButton_AnlageSpeichern")));
  at(L, 4, layoutField(&TForm_AnsichtEinstellen::PictureText));
  at(L, 5, layoutField(&TForm_AnsichtEinstellen::Lan1Text));
  at(L, 6, layoutField(&TForm_AnsichtEinstellen::Lan2Text));
  at(L, 7, layoutField(&TForm_AnsichtEinstellen::ComText));
  static const char* const kLayoutControls[] = {
      "Label_BildLinks", "Label_BildOben",         "Label_BildBreite",       "Label_BildHoehe",
      "BitBtn_OK",       "AnlageNeu",              "AnlageOeffnen",          "AnlageImportieren",
      "AnlageSpeichern", "AnlageSpeichernUnter",   "AnlageExportierenNach",  "AnlagePositionKopieren",
      "AnlagePositionEinfuegen", "AnlagePositionEinfuegenAlle"};
  line = 8;
  for (const char* name : kLayoutControls) at(L, line++, caption(layoutControl(name)));
  at(L, 22, layoutField(&TForm_AnsichtEinstellen::NotSavedText));
  at(L, 23, layoutField(&TForm_AnsichtEinstellen::LeaveText));

  // ---- printer-search wizard
  const char* const W = "[Form_AssistentDruckersuchen]";
  at(W, 1, caption(wizard(nullptr)));
  at(W, 2, caption(wizard("BitBtn_OK")));
  at(W, 3, caption(wizard("BitBtn_Ja")));
  at(W, 4, caption(wizard("BitBtn_Nein")));
  at(W, 5, caption(wizard("BitBtn_Abbrechen")));
  const QStringList& sections = TForm_AssistentDruckersuchen::PageSections();
  // The position of a name in PageSections() is the number of the wizard page its texts belong to.
  // Inside this loop page is that number and hides the page() helper.
  for (int page = 0; page < sections.size(); ++page) {
    language::Section* s = table.find(sections.at(page));
    // find() only looks up, so the sections must be in the table before this function runs; a page
    // without one is passed over.
    if (!s) continue;
    s->blockField = [page](int field, const QString& text) {
      // The section list and the Pages array have separate sizes, so the page number is checked
      // against kPageCount as well.
      if (!Form_AssistentDruckersuchen || page >= TForm_AssistentDruckersuchen::kPageCount) return;
      // field counts from 0, and values outside 0 to kPageLines - 1 are ignored, so surplus lines
      // in a block cannot write past the array.
      if (field < 0 || field >= TForm_AssistentDruckersuchen::kPageLines) return;
      Form_AssistentDruckersuchen->Pages[std::size_t(page)][std::size_t(field)] = text;
    };
  }
}
