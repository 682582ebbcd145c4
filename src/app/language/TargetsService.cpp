/*
 * Connects lines of the service page's language sections with the places their texts go: control
 * captions, entries of the page's MessageTexts, and fields of the mode window. The helpers wrap a
 * name or an index in a lambda that looks up the page or window when called, and gives null or
 * does nothing if it is missing. Both Add functions hand such lambdas to the table they are given.
 * They share MessageTexts: entries 0 to 32 are divided between them, each fed by one line or one
 * pair of lines, so a new text needs an index of its own.
 */
#include "app/language/TargetsService.h"

#include "app/language/TargetsPages.h"
#include "app/service/UnitFrameService.h"
#include "app/service/UnitServiceModus.h"
#include "app/service/Unitservicerederada50.h"
#include "app/service/Unitservicevivezuru50.h"

#include <QLabel>
#include "language/LanguageTargets.h"
#include "printers/Unitservicecomport.h"

#include <QToolButton>

// The helpers of this file's tables, apart from those of the other tables.
namespace servicepagetexts {
namespace {

using language::caption;
using language::Finder;
using language::LineSetter;

TFrame_Service* servicePage() { return languagepages::Service(); }

// The lambda keeps the pointer and not a copy of the name, so the name has to outlive the table;
// the callers here pass string literals. findChild gives a single object, so a name repeated on
// the page needs everyPageControl instead.
Finder pageControl(const char* name) {
  return [name]() -> QObject* {
    return servicePage()
               ? servicePage()->findChild<QObject*>(QString::fromLatin1(name))
               : nullptr;
  };
}

Finder modeDialog(const char* name) {
  return [name]() -> QObject* {
    if (!FormServiceModusRivezu50) return nullptr;
    if (!name) return FormServiceModusRivezu50;
    return FormServiceModusRivezu50->findChild<QObject*>(QString::fromLatin1(name));
  };
}

// Follows the rule of modeDialog for a null name, here with the connection settings window.
Finder comPort(const char* name) {
  return [name]() -> QObject* {
    if (!FormServiceComPort) return nullptr;
    if (!name) return FormServiceComPort;
    return FormServiceComPort->findChild<QObject*>(QString::fromLatin1(name));
  };
}

// An entry of the service page's text table.
LineSetter pageText(int entry) {
  // The size is checked when the text arrives, so an entry past the end of MessageTexts is dropped
  // and not written out of bounds.
  return [entry](const QString& text) {
    if (servicePage() && entry < servicePage()->MessageTexts.size())
      servicePage()->MessageTexts[entry] = text;
  };
}

// Every control of the service page of that name (a caption repeated on
// each row of a page).
LineSetter everyPageControl(const char* name) {
  return [name](const QString& text) {
    if (!servicePage()) return;
    // findChildren searches the whole tree below the page, so rows nested in other controls are
    // reached as well; without a match nothing happens.
    for (QObject* o : servicePage()->findChildren<QObject*>(QString::fromLatin1(name)))
      language::setCaption(o, text);
  };
}

// Takes the window pointer by reference because the variable may still be null at registration. A
// copy would keep that null for good, while the reference shows the lambda the value at call time.
// The argument must therefore be a variable that lives as long as the lambda, not a temporary.
template <typename Window>
Finder unitWindowControl(Window* const& window, const char* name) {
  return [&window, name]() -> QObject* {
    // The type of window depends on the template parameter, so the template keyword is needed for
    // findChild<QObject*> to be read as a template call.
    return window ? window->template findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
  };
}

}  // namespace
}  // namespace servicepagetexts

void AddServicePrinterTargets(language::SectionTable& table) {
  using namespace servicepagetexts;
  auto at = [&table](const char* section, int line, LineSetter set) {
    table.target(QString::fromLatin1(section), line, std::move(set));
  };
  auto captions = [&](const char* section, std::initializer_list<const char*> names) {
    int line = 1;
    for (const char* name : names) {
      if (name) at(section, line, caption(pageControl(name)));
      ++line;
    }
  };
  // Line 1 is the main window's "Bitte warten..." (its own table).
  captions("[Printer_Einstellen]", {nullptr, "SpeedButton_Printer", "SpeedButton_Druckkopf", "SpeedButton_ViveZuru50",
                                    "SpeedButton_RedeRada50", "SpeedButton_CLI", "SpeedButton_Abbrechen"});
  captions("[Printer_Einstellen_Printer]",
           {"GroupBox_Geraet", "Label_GeraetTyp", "Label_Aufstarten", "Label_Backup", "Label_Restore",
            "Label_DruckkopAnzahl", "Label_Zuordnung", "GroupBox_Druckgeschwindigkeit",
            "Label_DruckgeschwindigkeitTaktquelle", "Label_DruckgeschwindigkeitIst", "GroupBox_Einlauferkennung",
            "Label_EinlauferkennungModus", "Label_Interface", "GroupBox_Druckqualitaet",
            "Label_DruckqualitaetHorizontal", "Label_DruckqualitaetVertikal", "GroupBox_Bedienteil",
            "Label_BedienteilTyp", "Label_Bedienung", "Label_Duesenwahl", "Label_Programme"});
  // The print-quality caption that the engine shows with the ink.
  at("[Printer_Einstellen_Printer]", 14, pageText(1));
  // The printer-settings backup and restore texts.
  for (int i = 0; i < 3; ++i) {
    at("[Printer_Einstellen_Printer_Sichern]", 1 + i, pageText(11 + i));
    at("[Printer_Einstellen_Printer_Herstellen]", 1 + i, pageText(14 + i));
  }
  captions("[Printer_Einstellen_Druckkopf]", {"Label_PositionDruckkopf50", "Label_AusrichtungDruckkopf50",
                                              "Label_EiererkennungDruckkopf50", "Label_TypDruckkopf50"});
  captions("[Printer_Einstellen_ViveZuru50]",
           {"GroupBox_VersionViveZuru50", "Label_DeviceViveZuru50", "Label_FirmwareViveZuru50",
            "GroupBox_KommunikationViveZuru50", "Label_KommunikationViveZuru50"});
  at("[Printer_Einstellen_ViveZuru50]", 6, caption(unitWindowControl(FormServiceViveZuru50, "GroupBox_FlashSpeicherkarte")));
  at("[Printer_Einstellen_ViveZuru50]", 6, caption(unitWindowControl(FormServiceRedeRada50, "GroupBox_FlashSpeicherkarte")));
  at("[Printer_Einstellen_ViveZuru50]", 7, caption(unitWindowControl(FormServiceViveZuru50, "Label_FlashSpeicherkarte")));
  at("[Printer_Einstellen_ViveZuru50]", 7, caption(unitWindowControl(FormServiceRedeRada50, "Label_FlashSpeicherkarte")));
  // The flash card's state texts.
  for (int i = 0; i < 4; ++i) at("[Printer_Einstellen_ViveZuru50]", 8 + i, pageText(2 + i));
  at("[Printer_Einstellen_ViveZuru50]", 12, caption(pageControl("GroupBox_Clock")));
  at("[Printer_Einstellen_ViveZuru50]", 13, caption(pageControl("Label_Zeit")));
  at("[Printer_Einstellen_ViveZuru50]", 14, caption(pageControl("Label_Datum")));
  at("[Printer_Einstellen_ViveZuru50]", 15, caption(pageControl("GroupBox_Zaehler")));
  at("[Printer_Einstellen_ViveZuru50]", 16, caption(pageControl("Label_Zaehler")));
  at("[Printer_Einstellen_RedeRada50]", 1, caption(pageControl("GroupBox_VersionRedeRada50")));
  at("[Printer_Einstellen_RedeRada50]", 2, everyPageControl("Label_DeviceRedeRada50"));
  at("[Printer_Einstellen_RedeRada50]", 3, everyPageControl("Label_FirmwareRedeRada50"));
}

void AddServicePcTargets(language::SectionTable& table) {
  using namespace servicepagetexts;
  auto at = [&table](const char* section, int line, LineSetter set) {
    table.target(QString::fromLatin1(section), line, std::move(set));
  };
  auto joinedText = [&](const char* section, int line, int entry) {
    auto [a, b] = language::joined(pageText(entry));
    at(section, line, std::move(a));
    at(section, line + 1, std::move(b));
  };

  at("[PC]", 1, pageText(0));
  at("[PC]", 2, caption(pageControl("SpeedButton_Software")));
  at("[PC]", 3, caption(pageControl("SpeedButton_Tools")));
  at("[PC]", 4, caption(pageControl("SpeedButton_Backup")));
  at("[PC]", 5, caption(pageControl("SpeedButton_Restore")));
  at("[PC]", 6, pageText(31));
  // A button of a run in progress keeps showing that it is active.
  at("[PC]", 6, [](const QString& text) {
    TFrame_Service* s = servicePage();
    if (!s) return;
    // Backup and restore are tested separately, so a running backup keeps its own button text
    // while the restore button still takes the new one.
    if (!s->BackupRunning()) s->SpeedButton_Sichern->setText(text);
    if (!s->RestoreRunning()) s->SpeedButton_Herstellen->setText(text);
  });
  at("[PC]", 7, pageText(32));

  at("[PC_Rivezu50]", 1, caption(pageControl("Label_VersionRivezu50Titel")));
  at("[PC_Rivezu50]", 2, caption(pageControl("Label_BedienungsmodusTitel")));
  at("[PC_Rivezu50]", 3, caption(pageControl("Label_SpracheTitel")));
  at("[PC_Rivezu50]", 4, caption(pageControl("Label_KommunikationTitel")));

  at("[PC_Rivezu50_Bedienungsmodus]", 1, caption(modeDialog(nullptr)));
  at("[PC_Rivezu50_Bedienungsmodus]", 2, caption(modeDialog("Label_Modus")));
  for (int i = 0; i < 5; ++i)
    at("[PC_Rivezu50_Bedienungsmodus]", 3 + i, [i](const QString& text) {
      if (FormServiceModusRivezu50 && i < FormServiceModusRivezu50->ModeNames.size())
        FormServiceModusRivezu50->ModeNames[i] = text;
    });
  at("[PC_Rivezu50_Bedienungsmodus]", 8, caption(modeDialog("Label_Passwort")));
  at("[PC_Rivezu50_Bedienungsmodus]", 9, caption(modeDialog("BitBtn_OK")));
  at("[PC_Rivezu50_Bedienungsmodus]", 10, caption(modeDialog("BitBtn_Cancel")));
  at("[PC_Rivezu50_Bedienungsmodus]", 11, [](const QString& text) {
    if (FormServiceModusRivezu50) FormServiceModusRivezu50->PasswordUnknownText = text;
  });

  at("[PC_Rivezu50_Sprache]", 2, pageText(6));
  joinedText("[PC_Rivezu50_Sprache]", 3, 7);
  joinedText("[PC_Rivezu50_Sprache]", 5, 8);
  joinedText("[PC_Rivezu50_Sprache]", 7, 9);
  joinedText("[PC_Rivezu50_Sprache]", 9, 10);

  at("[PC_Rivezu50_Kommunikation]", 1, caption(comPort(nullptr)));
  at("[PC_Rivezu50_Kommunikation]", 2, caption(comPort("CheckBox_OnRS232")));
  at("[PC_Rivezu50_Kommunikation]", 3, caption(comPort("CheckBox_OnLAN1")));
  at("[PC_Rivezu50_Kommunikation]", 4, caption(comPort("Label_DruckerStandortLAN1")));
  at("[PC_Rivezu50_Kommunikation]", 5, caption(comPort("Label_DruckerNameLAN1")));
  at("[PC_Rivezu50_Kommunikation]", 6, caption(comPort("Label_PortLAN1")));
  at("[PC_Rivezu50_Kommunikation]", 7, caption(comPort("CheckBox_OnLAN2")));
  at("[PC_Rivezu50_Kommunikation]", 8, caption(comPort("Label_DruckerStandortLAN2")));
  at("[PC_Rivezu50_Kommunikation]", 9, caption(comPort("Label_DruckerNameLAN2")));
  at("[PC_Rivezu50_Kommunikation]", 10, caption(comPort("Label_PortLAN2")));
  at("[PC_Rivezu50_Kommunikation]", 11, caption(comPort("BitBtn_OK")));
  at("[PC_Rivezu50_Kommunikation]", 12, caption(comPort("BitBtn_Cancel")));

  at("[PC_Verwaltung]", 1, caption(pageControl("Label_UpdateTitel")));
  at("[PC_Verwaltung]", 2, caption(pageControl("SpeedButton_Update")));
  at("[PC_Verwaltung]", 3, caption(pageControl("Label_VerwaltenTitel")));
  at("[PC_Verwaltung]", 4, caption(pageControl("SpeedButton_VerwaltenDaten")));
  at("[PC_Verwaltung]", 5, caption(pageControl("SpeedButton_VerwaltenGrafiken")));

  at("[PC_Sichern]", 1, caption(pageControl("Label_SichernZielTitel")));
  at("[PC_Sichern]", 2, caption(pageControl("SichernAuswaehlen")));
  at("[PC_Sichern]", 3, caption(pageControl("SichernLoeschen")));
  at("[PC_Sichern]", 4, pageText(17));
  at("[PC_Sichern]", 5, pageText(18));
  at("[PC_Sichern]", 6, caption(pageControl("Label_SichernQuelleTitel")));
  at("[PC_Sichern]", 7, caption(pageControl("Label_SichernDatenText")));
  at("[PC_Sichern]", 8, caption(pageControl("Label_SichernGrafikenText")));
  at("[PC_Sichern]", 9, caption(pageControl("Label_SichernLayoutText")));
  at("[PC_Sichern]", 10, caption(pageControl("Label_SichernEinstellungenText")));
  at("[PC_Sichern]", 11, pageText(30));
  for (int i = 0; i < 5; ++i) at("[PC_Sichern]", 12 + i, pageText(19 + i));

  at("[PC_Herstellen]", 1, caption(pageControl("Label_HerstellenQuelleTitel")));
  at("[PC_Herstellen]", 2, caption(pageControl("HerstellenAuswaehlen")));
  at("[PC_Herstellen]", 3, caption(pageControl("HerstellenLoeschen")));
  at("[PC_Herstellen]", 4, caption(pageControl("Label_HerstellenZielTitel")));
  at("[PC_Herstellen]", 5, caption(pageControl("Label_HerstellenDatenText")));
  at("[PC_Herstellen]", 6, caption(pageControl("Label_HerstellenGrafikenText")));
  at("[PC_Herstellen]", 7, caption(pageControl("Label_HerstellenLayoutText")));
  at("[PC_Herstellen]", 8, caption(pageControl("Label_HerstellenEinstellungenText")));
  for (int i = 0; i < 6; ++i) at("[PC_Herstellen]", 9 + i, pageText(24 + i));
}
