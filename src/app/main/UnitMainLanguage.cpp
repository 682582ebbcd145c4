// The main window's side of the language files: the lines that reach its own
// captions, menu items and window texts, and those of the parts of its pages
// no other target table covers; and what it shows of the file read.
#include "app/group/UnitAuswahl.h"
#include "app/language/TargetsPages.h"
#include "app/language/UnitSprachen.h"
#include "app/main/UnitMain.h"
#include "language/LanguageTargets.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <utility>

// Fills the language loader's target table, where a section name and a line number lead to the
// setter that takes that line's text. The small lambdas at the top build those setters: finders
// for controls, menu items and counter headers, and writers that store text in UiTexts or in the
// counters page's own strings. Registering changes no caption yet; a setter does its work when the
// loader hands it a line, so this has to run before a file is applied. The last two connections go
// the other way and show the checksum and name of the file read on the service page.
void TForm_Main::WireLanguageLoader(TForm_Sprachen& loader) {
  // The target tables of the pages set their controls by name, on the
  // pages registered here.
  languagepages::Register({FrameBearbeiten, FrameDrucker, FrameService});
  using language::caption;
  using language::Finder;
  using language::hint;
  using language::LineSetter;
  // Each target is looked up when its line is applied: one of a window that
  // is gone or not built yet is passed over.
  const QPointer<TForm_Main> self(this);
  // Keeps the bare pointer to the name, not a copy, and uses it long after this function has
  // returned. Pass string literals or other static text only; the characters of a temporary would
  // be gone by the time a line is applied.
  auto mainItem = [self](const char* name) -> Finder {
    return [self, name]() -> QObject* { return self ? self->Item(QString::fromLatin1(name)) : nullptr; };
  };
  // Captures which member to read, not its present value. A button created or replaced after this
  // call is therefore still found when its line arrives.
  auto mainMember = [self](auto member) -> Finder {
    return [self, member]() -> QObject* { return self ? self.data()->*member : nullptr; };
  };
  // Needs two checks, since the main window can exist while its group page does not; a null finder
  // result stands for a target that is not there.
  auto auswahl = [self](auto member) -> Finder {
    return [self, member]() -> QObject* { return self && self->FrameAuswahl ? self->FrameAuswahl->*member : nullptr; };
  };
  auto zaehler = [self](auto member) -> Finder {
    return [self, member]() -> QObject* { return self && self->FrameZaehler ? self->FrameZaehler->*member : nullptr; };
  };
  // The entry goes into HeaderLabels unchecked, so the caller must keep it in range; the loop
  // below passes 1 to 4.
  auto zaehlerHeader = [self](int entry) -> Finder {
    return [self, entry]() -> QObject* {
      return self && self->FrameZaehler ? self->FrameZaehler->HeaderLabels[std::size_t(entry)] : nullptr;
    };
  };
  // Stores the text and redraws nothing. The page's string is read when it is next needed, as the
  // printer page's host does for its messages.
  auto zaehlerText = [self](QString TFrame_Zaehler::*member) -> LineSetter {
    return [self, member](const QString& text) {
      if (self && self->FrameZaehler) self->FrameZaehler->*member = text;
    };
  };
  // A control of the service page, by name.
  auto service = [self](const char* name) -> Finder {
    // Searches the service page's whole tree of children at each application; a name that matches
    // nothing gives null, just like a page that is not there.
    return [self, name]() -> QObject* {
      return self && self->FrameService ? self->FrameService->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
    };
  };
  // UiTexts is never grown here: a text for an entry beyond its end is dropped, so the list must
  // have its full size before a file is applied.
  auto setUiText = [self](int entry, const QString& text) {
    if (!self || entry < 0 || entry >= self->UiTexts.size()) return;
    self->UiTexts[entry] = text;
  };
  // Copies setUiText into the setter, because the setter lives on in the table after this
  // function's locals are gone.
  auto uiText = [setUiText](int entry) -> LineSetter {
    return [setUiText, entry](const QString& text) { setUiText(entry, text); };
  };

  language::SectionTable& table = loader.Targets();
  // Holds the table by reference, so it serves only within this function. Sections are named with
  // their brackets, and lines are counted from 1.
  auto at = [&table](const char* section, int line, LineSetter set) {
    table.target(QString::fromLatin1(section), line, std::move(set));
  };
  auto joined = [&](const char* section, int line, int entry) {
    auto [a, b] = language::joined([setUiText, entry](const QString& text) { setUiText(entry, text); });
    at(section, line, std::move(a));
    at(section, line + 1, std::move(b));
  };

  // ---- top of the window
  at("[Top]", 1, caption(mainItem("Bedienungsmodus")));
  at("[Top]", 2, caption(mainItem("Sprache")));
  at("[Top]", 3, caption(mainItem("PrintScreen")));
  at("[Top]", 4, caption(mainMember(&TForm_Main::SpeedButton_Gruppen)));
  at("[Top]", 5, caption(mainMember(&TForm_Main::SpeedButton_Drucker)));
  at("[Top]", 6, caption(mainMember(&TForm_Main::SpeedButton_Zaehler)));
  for (std::size_t i = 0; i < 3; ++i)
    at("[Top]", 6 + int(i), [self, i](const QString& text) {
      if (self && self->FrameZaehler) self->FrameZaehler->MainButtonCaptions[i] = text;
    });
  at("[Top]", 9, caption(mainMember(&TForm_Main::SpeedButton_Service)));
  at("[Top]", 10, caption(mainMember(&TForm_Main::SpeedButton_Hilfe)));
  at("[Top]", 11, caption(mainMember(&TForm_Main::SpeedButton_Kaufen)));
  joined("[Top_Info]", 1, 16);
  joined("[Top_Info]", 3, 17);

  // ---- data page
  at("[Daten]", 1, uiText(25));
  at("[Daten]", 2, uiText(26));
  at("[Daten]", 3, caption(auswahl(&TFrame_Auswahl::SpeedButton_Ansicht)));
  at("[Daten]", 4, caption(auswahl(&TFrame_Auswahl::SpeedButton_Oeffnen)));
  at("[Daten]", 5, caption(auswahl(&TFrame_Auswahl::SpeedButton_Speichern)));
  at("[Daten]", 6, caption(auswahl(&TFrame_Auswahl::SpeedButton_Schliessen)));
  at("[Daten]", 7, caption(auswahl(&TFrame_Auswahl::SpeedButton_Bearbeiten)));
  at("[Daten]", 8, caption(auswahl(&TFrame_Auswahl::SpeedButton_Schutz)));
  static const char* const kDatenMenus[] = {
      "MenuItem_AnsichtParameter",
      "MenuItem_AnsichtDatum",
      "MenuItem_AnsichtTyp1",
      "MenuItem_AnsichtTyp2",
      "DrucktextgruppeLadenNeu",
      "DrucktextgruppeLadenLaden",
      "OeffnenLoeschen",
      "DrucktextgruppeImportieren",
      "DrucktextgruppeSpeichernSpeichern",
      "DrucktextgruppeSpeichernSpeichernUnter",
      "DrucktextgruppeExportierenNach",
      "DrucktextgruppeSchliessenJa",
      "DrucktextgruppeSchliessenNein",
      "BearbeitenBearbeiten",
      "BearbeitenHinzufgenDrucktext",
      "BearbeitenLeeren",
      "BearbeitenEntfernen",
      "BearbeitenKopieren",
      "BearbeitenAusschneiden",
      "BearbeitenEinfuegen",
      "BearbeitenEinfuegenObjekte",
      "BearbeitenEinfuegenObjekte2",
      "BearbeitenEinfuegenObjekteK1",
      "BearbeitenEinfuegenObjekteK2",
      "BearbeitenEinfuegenObjekteK3",
      "BearbeitenEinfuegenObjekteK4",
      "BearbeitenEinfuegenParameter",
      "BearbeitenEinfuegenParameter2",
      "BearbeitenEinfuegenParameterX",
      "BearbeitenEinfuegenParameterXWarten",
      "BearbeitenEinfuegenParameterY",
      "BearbeitenEinfuegenAlle",
      "BearbeitenEinfuegenAlleObjekte",
      "BearbeitenEinfuegenAlleParameter",
      "BearbeitenEinfuegenAlle2",
      "BearbeitenEinfuegenAlleParameterX",
      "BearbeitenEinfuegenAlleParameterXWarten",
      "BearbeitenEinfuegenAlleParameterY",
      "Konvertieren",
      "Lock_On",
      "Lock_Off",
      "Lock_Entfernen",
  };
  int line = 9;
  for (const char* name : kDatenMenus) at("[Daten]", line++, caption(mainItem(name)));
  at("[Daten]", 17, hint(mainMember(&TForm_Main::SpeedButton_DrucktextgruppeSpeichern)));

  at("[Daten_Oeffnen]", 1, uiText(27));
  at("[Daten_Oeffnen]", 2, uiText(28));
  at("[Daten_Oeffnen]", 3, uiText(38));
  at("[Daten_Oeffnen]", 4, uiText(39));
  at("[Daten_Oeffnen]", 8, uiText(29));
  at("[Daten_Oeffnen]", 9, uiText(18));
  at("[Daten_Oeffnen]", 10, uiText(19));

  at("[Daten_Speichern]", 1, uiText(30));
  at("[Daten_Speichern]", 2, uiText(20));
  at("[Daten_Speichern]", 3, uiText(31));
  // A section of its own: the lines of a section are counted, and the files
  // made so far end "[Daten_Speichern]" after its third line.
  at("[Daten_Speichern_Ersetzen]", 1, uiText(44));

  for (int k = 1; k <= 4; ++k) at("[Daten_Lock_Unlock]", k, uiText(39 + k));

  // ---- editor tool buttons of the window and the window texts that
  // sections of other windows carry
  at("[Bearbeiten]", 8, hint(mainMember(&TForm_Main::SpeedButton_Exportieren)));
  // The same line once as the button's hint and once as a window text.
  at("[Bearbeiten]", 8, uiText(35));
  at("[Bearbeiten]", 9, hint(mainMember(&TForm_Main::SpeedButton_Raster1)));
  at("[Bearbeiten]", 10, hint(mainMember(&TForm_Main::SpeedButton_Raster2)));
  at("[Bearbeiten]", 11, hint(mainMember(&TForm_Main::SpeedButton_Raster3)));
  at("[Bearbeiten]", 12, hint(mainMember(&TForm_Main::SpeedButton_Fadenkreuz)));
  at("[Bearbeiten_Bild]", 3, uiText(32));
  // Here line and entry are the same number, 1 to 15; entry 0 receives nothing from this function.
  for (int k = 1; k <= 15; ++k) at("[Printer_Status]", k, uiText(k));
  at("[Printer_Einstellen]", 1, uiText(24));
  at("[PC_Rivezu50_Sprache]", 1, uiText(33));
  at("[PC_Verwaltung]", 6, uiText(36));
  at("[PC_Verwaltung]", 7, uiText(37));

  // ---- counters page
  at("[Zaehler]", 1, zaehlerText(&TFrame_Zaehler::TextZaehler));
  at("[Zaehler]", 2, caption(zaehler(&TFrame_Zaehler::SpeedButton_Ansicht)));
  at("[Zaehler]", 3, caption(zaehler(&TFrame_Zaehler::SpeedButton_Uebersicht)));
  at("[Zaehler]", 4, caption(zaehler(&TFrame_Zaehler::MenuItem_DruckerAnsichtTabelle)));
  at("[Zaehler]", 5, caption(zaehler(&TFrame_Zaehler::MenuItem_DruckerAnsichtLayout)));
  at("[Zaehler]", 6, caption(zaehler(&TFrame_Zaehler::MenuItem_DruckerAnsichtLayoutEinstellen)));
  at("[Zaehler]", 7, caption(zaehler(&TFrame_Zaehler::SpeedButton_ZaehlerEin)));
  at("[Zaehler]", 8, caption(zaehler(&TFrame_Zaehler::SpeedButton_ZaehlerSchutz)));
  at("[Zaehler]", 9, caption(zaehler(&TFrame_Zaehler::Label_AnzahlTotalSollTitel)));
  at("[Zaehler]", 10, caption(zaehler(&TFrame_Zaehler::Label_AnzahlTotalIstTitel)));
  at("[Zaehler]", 11, caption(zaehler(&TFrame_Zaehler::Fernsteuerung1_Modus0)));
  at("[Zaehler]", 12, caption(zaehler(&TFrame_Zaehler::Fernsteuerung1_Modus1)));
  at("[Zaehler]", 13, caption(zaehler(&TFrame_Zaehler::Fernsteuerung1_Modus2)));
  at("[Zaehler]", 14, caption(zaehler(&TFrame_Zaehler::Fernsteuerung1_Drucken)));
  at("[Zaehler]", 15, caption(zaehler(&TFrame_Zaehler::Fernsteuerung1_Stop)));
  at("[Zaehler]", 16, caption(zaehler(&TFrame_Zaehler::Fernsteuerung1_Standby)));
  at("[Zaehler]", 17, zaehlerText(&TFrame_Zaehler::TextStopCountersFirst));
  at("[Zaehler]", 18, zaehlerText(&TFrame_Zaehler::TextUsedByOtherPc));
  at("[Zaehler]", 19, zaehlerText(&TFrame_Zaehler::TextForAllOfCounter));
  for (int k = 1; k <= 4; ++k) at("[Zaehler]", 19 + k, caption(zaehlerHeader(k)));

  at("[Zaehler_Frage]", 1, zaehlerText(&TFrame_Zaehler::TextNotReached));
  at("[Zaehler_Frage]", 2, zaehlerText(&TFrame_Zaehler::TextSwitchOffReset));

  // ---- help menu and reports
  at("[Hilfe]", 1, caption(mainItem("PopupMenu_Hilfe_Hilfe")));
  at("[Hilfe]", 2, caption(mainItem("PopupMenu_Hilfe_Support")));
  at("[Hilfe]", 3, caption(mainItem("PopupMenu_Hilfe_Email")));
  at("[Hilfe]", 4, caption(mainItem("PopupMenu_Hilfe_Info")));
  at("[Hilfe]", 5, uiText(34));

  // One line captions both report buttons of the service page, which are found by name rather than
  // through members.
  at("[Rapport]", 1, caption(service("SpeedButton_RapportPrinter")));
  at("[Rapport]", 1, caption(service("SpeedButton_RapportPC")));
  at("[Rapport]", 2, caption(mainItem("PrintRapport")));
  at("[Rapport]", 2, caption(mainItem("RapportDaten")));

  // ---- what the service page shows of the file read
  connect(&loader, &TForm_Sprachen::checksumComputed, this, [this](const QString& checksum) {
    // The connection has the main window as its context object, so Qt drops it when the window is
    // destroyed and the members can be used without the guarded pointer.
    if (FrameService)
      if (auto* crc = FrameService->findChild<QLineEdit*>(QStringLiteral("Edit_SpracheCRC"))) crc->setText(checksum);
  });
  connect(&loader, &TForm_Sprachen::languageNamed, this, [this](const QString& name) {
    // The reports read their language back from this label, so the name shown here also decides
    // the language they are printed in.
    if (FrameService && FrameService->Label_Sprache) language::setCaption(FrameService->Label_Sprache, name);
  });
}
