#include "app/language/UnitSprachen.h"
#include "app/service/AccessLevel.h"
#include "app/service/UnitServiceModus.h"
#include "app/language/TargetsConsole.h"
#include "app/language/TargetsEditor.h"
#include "app/language/TargetsReports.h"
#include "app/language/TargetsOnline.h"
#include "app/language/TargetsPrinters.h"
#include "app/language/TargetsElementFrames.h"
#include "app/language/TargetsService.h"
#include "app/language/TargetsServiceDialogs.h"

#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/group/UnitGruppeKonvertieren.h"
#include "app/main/UnitMain.h"
#include "app/counters/UnitZaehlerSoll.h"
#include "language/LanguageTargets.h"
#include "platform/TextList.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <utility>


namespace {

using language::Finder;
using language::LineSetter;

// Every section of a language file and the number of lines it takes; -1
// marks the text blocks of the printer-search wizard.
struct SectionSize {
  const char* name;
  int lines;
};
const SectionSize kSections[] = {
    {"[Header]", 5},
    {"[Top]", 11},
    {"[Top_Info]", 4},
    {"[Daten]", 50},
    {"[Daten_Oeffnen]", 10},
    {"[Daten_Speichern]", 3},
    {"[Daten_Lock_Unlock]", 4},
    {"[Bearbeiten]", 14},
    {"[Bearbeiten_Schriftauswahl]", 10},
    {"[Bearbeiten_Einfuegen]", 7},
    {"[Bearbeiten_Verschieben]", 12},
    {"[Bearbeiten_Text]", 14},
    {"[Bearbeiten_Datum]", 25},
    {"[Bearbeiten_Bild]", 8},
    {"[Bearbeiten_Strichcode]", 18},
    {"[Bearbeiten_Parameter]", 11},
    {"[Bearbeiten_Einstellungen]", 8},
    {"[Bearbeiten_Formular]", 7},
    {"[Printer]", 38},
    {"[Printer_Status]", 15},
    {"[Printer_Status_OeffnenSpeichern]", 18},
    {"[Printer_Einstellen_Layout]", 23},
    {"[Printer_Einstellen]", 7},
    {"[Printer_Einstellen_Printer]", 21},
    {"[Printer_Einstellen_Printer_Geraet]", 9},
    {"[Printer_Einstellen_Printer_Aufstarten]", 9},
    {"[Printer_Einstellen_Printer_Sichern]", 3},
    {"[Printer_Einstellen_Printer_Herstellen]", 3},
    {"[Printer_Einstellen_Printer_Zuordnung]", 9},
    {"[Printer_Einstellen_Printer_Druckgeschwindigkeit]", 13},
    {"[Printer_Einstellen_Printer_Druckstart]", 15},
    {"[Printer_Einstellen_Printer_Interface]", 14},
    {"[Printer_Einstellen_Printer_Horizontal]", 5},
    {"[Printer_Einstellen_Printer_Vertikal]", 6},
    {"[Printer_Einstellen_Printer_Bedienteil]", 12},
    {"[Printer_Einstellen_Printer_Bedienung]", 16},
    {"[Printer_Einstellen_Printer_Duesenwahl]", 10},
    {"[Printer_Einstellen_Printer_Programme]", 16},
    {"[Printer_Einstellen_Druckkopf]", 4},
    {"[Printer_Einstellen_Druckkopf_Position]", 6},
    {"[Printer_Einstellen_Druckkopf_Richtung]", 8},
    {"[Printer_Einstellen_Druckkopf_Eiererkennung]", 9},
    {"[Printer_Einstellen_Druckkopf_Druckkopf]", 5},
    {"[Printer_Einstellen_Druckkopf_Druckkopf_Info]", 18},
    {"[Printer_Einstellen_Druckkopf_Druckkopf_Test]", 11},
    {"[Printer_Einstellen_Druckkopf_Druckkopf_Reinigen]", 5},
    {"[Printer_Einstellen_ViveZuru50]", 16},
    {"[Printer_Einstellen_ViveZuru50_ViveZuru50]", 7},
    {"[Printer_Einstellen_ViveZuru50_Kommunikation]", 11},
    {"[Printer_Einstellen_ViveZuru50_Zeit]", 8},
    {"[Printer_Einstellen_ViveZuru50_Datum]", 8},
    {"[Printer_Einstellen_ViveZuru50_Zaehler]", 12},
    {"[Printer_Einstellen_RedeRada50]", 3},
    {"[Printer_Einstellen_RedeRada50_RedeRada50]", 7},
    {"[Printer_Einstellen_CLI]", 7},
    {"[Zaehler]", 23},
    {"[Zaehler_Soll]", 6},
    {"[Zaehler_Frage]", 2},
    {"[PC]", 7},
    {"[PC_Rivezu50]", 4},
    {"[PC_Rivezu50_Bedienungsmodus]", 11},
    {"[PC_Rivezu50_Sprache]", 10},
    {"[PC_Rivezu50_Kommunikation]", 12},
    {"[PC_Verwaltung]", 7},
    {"[PC_Sichern]", 16},
    {"[PC_Herstellen]", 14},
    {"[Hilfe]", 5},
    {"[Paint]", 27},
    {"[FileDialog]", 28},
    {"[Form_AssistentDruckersuchen]", 5},
    {"[TextSTART_INFO]", -1},
    {"[TextSCHNITTSTELLE_FRAGE_USB]", -1},
    {"[TextSCHNITTSTELLE_FRAGE_BOX]", -1},
    {"[TextSCHNITTSTELLE_FRAGE_LAN]", -1},
    {"[TextKONFIGURATION_INFO_PRUEFEN]", -1},
    {"[TextKONFIGURATION_INFO_AENDERN]", -1},
    {"[TextKONFIGURATION_INFO_USB]", -1},
    {"[TextKONFIGURATION_INFO_BOX]", -1},
    {"[TextEINGESCHALTET_FRAGE]", -1},
    {"[TextEINGESCHALTET_LOESUNG]", -1},
    {"[TextRELVOX_FRAGE_PC]", -1},
    {"[TextRELVOX_FRAGE_ADAPTER]", -1},
    {"[TextRELVOX_FRAGE_PRINTER]", -1},
    {"[TextRELVOX_LOESUNG]", -1},
    {"[TextRELVOXCABLEUSB_FRAGE_PC]", -1},
    {"[TextRELVOXCABLEUSB_FRAGE_PRINTER]", -1},
    {"[TextRELVOXCABLEUSB_LOESUNG]", -1},
    {"[TextCOMPORTUSB_ANLEITUNG_AUSZIEHEN]", -1},
    {"[TextCOMPORTUSB_INFO_PRUEFEN]", -1},
    {"[TextCOMPORTUSB_ANLEITUNG_EINSTECKEN]", -1},
    {"[TextCOMPORTUSB_INFO_SUCHEN]", -1},
    {"[TextCOMPORTUSB_INFO_GEFUNDEN]", -1},
    {"[TextTREIBER_INFO_PROBLEM]", -1},
    {"[TextTREIBER_ANLEITUNG_AUSZIEHEN]", -1},
    {"[TextTREIBER_INFO_INSTALLATION_1]", -1},
    {"[TextTREIBER_INFO_INSTALLATION_2]", -1},
    {"[TextTREIBER_INFO_FEHLT]", -1},
    {"[TextUNGELOEST_INFO]", -1},
    {"[TextFEHLER_INFO]", -1},
    {"[Update]", 2},
    {"[Browser]", 3},
    {"[Rapport]", 9},
};

// ---- finders: each looks the target up when its line is applied, so a
// window that is missing or not built yet is passed over.
Finder mainItem(const char* name) {
  return [name]() -> QObject* { return Form_Main ? Form_Main->Item(QString::fromLatin1(name)) : nullptr; };
}

template <typename Member>
Finder mainMember(Member member) {
  return [member]() -> QObject* { return Form_Main ? Form_Main->*member : nullptr; };
}

template <typename Member>
Finder auswahl(Member member) {
  return [member]() -> QObject* {
    return Form_Main && Form_Main->FrameAuswahl ? Form_Main->FrameAuswahl->*member : nullptr;
  };
}

template <typename Member>
Finder zaehler(Member member) {
  return [member]() -> QObject* {
    return Form_Main && Form_Main->FrameZaehler ? Form_Main->FrameZaehler->*member : nullptr;
  };
}

Finder zaehlerHeader(int entry) {
  return [entry]() -> QObject* {
    return Form_Main && Form_Main->FrameZaehler ? Form_Main->FrameZaehler->HeaderLabels[std::size_t(entry)] : nullptr;
  };
}

// A control of the service page, by name.
Finder service(const char* name) {
  return [name]() -> QObject* {
    return Form_Main && Form_Main->FrameService
               ? Form_Main->FrameService->findChild<QObject*>(QString::fromLatin1(name))
               : nullptr;
  };
}

template <typename Member>
Finder konvertieren(Member member) {
  return [member]() -> QObject* { return FormGruppeKonvertieren ? FormGruppeKonvertieren->*member : nullptr; };
}

template <typename Member>
Finder zaehlerSoll(Member member) {
  return [member]() -> QObject* { return FormZaehlerSoll ? FormZaehlerSoll->*member : nullptr; };
}

void setUiText(int entry, const QString& text) {
  if (!Form_Main || entry < 0 || entry >= Form_Main->UiTexts.size()) return;
  Form_Main->UiTexts[entry] = text;
}

LineSetter uiText(int entry) {
  return [entry](const QString& text) { setUiText(entry, text); };
}

template <typename Member>
LineSetter zaehlerText(Member member) {
  return [member](const QString& text) {
    if (Form_Main && Form_Main->FrameZaehler) Form_Main->FrameZaehler->*member = text;
  };
}

}  // namespace

TForm_Sprachen::TForm_Sprachen(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("Form_Sprachen"));
  setWindowTitle(QStringLiteral("Form_Sprachen"));
  buildSections();
}

void TForm_Sprachen::buildSections() {
  using language::caption;
  using language::hint;
  for (const SectionSize& s : kSections) {
    if (s.lines < 0)
      table_.addTextBlock(QString::fromLatin1(s.name));
    else
      table_.add(QString::fromLatin1(s.name), s.lines);
  }
  auto at = [this](const char* section, int line, LineSetter set) {
    table_.target(QString::fromLatin1(section), line, std::move(set));
  };
  auto joined = [&](const char* section, int line, int entry) {
    auto [a, b] = language::joined([entry](const QString& text) { setUiText(entry, text); });
    at(section, line, std::move(a));
    at(section, line + 1, std::move(b));
  };

  // The language name is shown from the kept header lines, wherever the
  // header section stands.
  if (language::Section* header = table_.find(QStringLiteral("[Header]"))) {
    header->finished = [this] {
      if (Form_Main && Form_Main->FrameService && Form_Main->FrameService->Label_Sprache)
        language::setCaption(Form_Main->FrameService->Label_Sprache, HeaderLine6 + QLatin1Char(' ') + HeaderLine7);
    };
  }

  // ---- main window top
  at("[Top]", 1, caption(mainItem("Bedienungsmodus")));
  at("[Top]", 2, caption(mainItem("Sprache")));
  at("[Top]", 3, caption(mainItem("PrintScreen")));
  at("[Top]", 4, caption(mainMember(&TForm_Main::SpeedButton_Gruppen)));
  at("[Top]", 5, caption(mainMember(&TForm_Main::SpeedButton_Drucker)));
  at("[Top]", 6, caption(mainMember(&TForm_Main::SpeedButton_Zaehler)));
  for (std::size_t i = 0; i < 3; ++i)
    at("[Top]", 6 + int(i), [i](const QString& text) {
      if (Form_Main && Form_Main->FrameZaehler) Form_Main->FrameZaehler->MainButtonCaptions[i] = text;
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
  at("[Daten_Oeffnen]", 5, caption(konvertieren(&TFormGruppeKonvertieren::Label_GeraetTyp)));
  at("[Daten_Oeffnen]", 6, caption(konvertieren(&TFormGruppeKonvertieren::BitBtn_OK)));
  at("[Daten_Oeffnen]", 7, caption(konvertieren(&TFormGruppeKonvertieren::BitBtn_Cancel)));
  at("[Daten_Oeffnen]", 8, uiText(29));
  at("[Daten_Oeffnen]", 9, uiText(18));
  at("[Daten_Oeffnen]", 10, uiText(19));

  at("[Daten_Speichern]", 1, uiText(30));
  at("[Daten_Speichern]", 2, uiText(20));
  at("[Daten_Speichern]", 3, uiText(31));

  for (int k = 1; k <= 4; ++k) at("[Daten_Lock_Unlock]", k, uiText(39 + k));

  // ---- editor tool buttons of the main window and the window texts that
  // sections of other windows carry
  at("[Bearbeiten]", 8, hint(mainMember(&TForm_Main::SpeedButton_Exportieren)));
  at("[Bearbeiten]", 8, uiText(35));
  at("[Bearbeiten]", 9, hint(mainMember(&TForm_Main::SpeedButton_Raster1)));
  at("[Bearbeiten]", 10, hint(mainMember(&TForm_Main::SpeedButton_Raster2)));
  at("[Bearbeiten]", 11, hint(mainMember(&TForm_Main::SpeedButton_Raster3)));
  at("[Bearbeiten]", 12, hint(mainMember(&TForm_Main::SpeedButton_Fadenkreuz)));
  at("[Bearbeiten_Bild]", 3, uiText(32));
  AddElementFrameTargets(table_);
  for (int k = 1; k <= 15; ++k) at("[Printer_Status]", k, uiText(k));
  at("[Printer_Einstellen]", 1, uiText(24));
  at("[PC_Rivezu50_Sprache]", 1, uiText(33));
  at("[PC_Verwaltung]", 6, uiText(36));
  at("[PC_Verwaltung]", 7, uiText(37));

  // ---- counters page and its dialogs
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

  at("[Zaehler_Soll]", 1, caption(zaehlerSoll(&TFormZaehlerSoll::Label_AnzahlSoll)));
  at("[Zaehler_Soll]", 2, caption(zaehlerSoll(&TFormZaehlerSoll::Label_AnzahlSollModus)));
  at("[Zaehler_Soll]", 3, language::items({zaehlerSoll(&TFormZaehlerSoll::ComboBox_AnzahlSollModus)}, true));
  at("[Zaehler_Soll]", 4, language::items({zaehlerSoll(&TFormZaehlerSoll::ComboBox_AnzahlSollModus)}, false));
  at("[Zaehler_Soll]", 5, caption(zaehlerSoll(&TFormZaehlerSoll::BitBtn_OK)));
  at("[Zaehler_Soll]", 6, caption(zaehlerSoll(&TFormZaehlerSoll::BitBtn_Cancel)));

  at("[Zaehler_Frage]", 1, zaehlerText(&TFrame_Zaehler::TextNotReached));
  at("[Zaehler_Frage]", 2, zaehlerText(&TFrame_Zaehler::TextSwitchOffReset));

  // ---- help menu and reports
  at("[Hilfe]", 1, caption(mainItem("PopupMenu_Hilfe_Hilfe")));
  at("[Hilfe]", 2, caption(mainItem("PopupMenu_Hilfe_Support")));
  at("[Hilfe]", 3, caption(mainItem("PopupMenu_Hilfe_Email")));
  at("[Hilfe]", 4, caption(mainItem("PopupMenu_Hilfe_Info")));
  at("[Hilfe]", 5, uiText(34));

  at("[Rapport]", 1, caption(service("SpeedButton_RapportPrinter")));
  at("[Rapport]", 1, caption(service("SpeedButton_RapportPC")));
  at("[Rapport]", 2, caption(mainItem("PrintRapport")));
  at("[Rapport]", 2, caption(mainItem("RapportDaten")));
  AddServicePcTargets(table_);
  AddServicePrinterTargets(table_);
  servicetexts::AddTargets(table_);
  AddEditorTargets(table_);
  AddReportTargets(table_);
  AddPrinterPageTargets(table_);
  AddOnlineTargets(table_);
  consoletexts::AddTargets(table_);
}

int TForm_Sprachen::LoadLanguageFile(const QString& path, int* entries, int* unknown, int* comments, int* empty) {
  language::Counts counts;
  int result = language::Result::Loaded;
  QStringList lines;
  if (!platform::loadTextList(path, lines)) {
    result = language::Result::Unreadable;
  } else {
    // The computed checksum is shown for every file that could be read, so
    // that a rejected file can be told apart from a wrong one.
    const QString checksum = language::checksumText(lines);
    if (Form_Main && Form_Main->FrameService)
      if (auto* crc = Form_Main->FrameService->findChild<QLineEdit*>(QStringLiteral("Edit_SpracheCRC")))
        crc->setText(checksum);
    result = language::checkHeader(lines, checksum);
    if (result == 0) {
      PfadFileName = path;
      HeaderLine4 = lines.at(4);
      HeaderLine5 = lines.at(5);
      HeaderLine6 = lines.at(6);
      HeaderLine7 = lines.at(7);
      HeaderLine8 = lines.at(8);
      result = language::walk(lines, table_, counts);
      // The file may have renamed the operating modes: show the current one
      // under its new name.
      if (result == language::Result::Loaded && FormServiceModusRivezu50)
        FormServiceModusRivezu50->ApplyAccessLevel(accesslevel::Current);
    }
  }
  if (entries) *entries = counts.entries;
  if (unknown) *unknown = counts.unknown;
  if (comments) *comments = counts.comments;
  if (empty) *empty = counts.empty;
  return result;
}
