/*
 * Connects the lines of a language file to the controls that show them. The constructor fills one
 * table, first with the sections, then with the setters for single lines; this only registers them
 * and needs no target window to exist. LoadLanguageFile reads a file, checks its header and only
 * then walks it against that table. The finders here follow global window pointers at the time
 * they run, so windows made after the loader are reached as well. The header lines are kept in
 * members, and the language name is put together from two of them.
 */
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

#include "app/group/UnitGruppeKonvertieren.h"
#include "app/counters/UnitZaehlerSoll.h"
#include "language/LanguageTargets.h"
#include "platform/TextList.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <utility>


namespace {

using language::Finder;
using language::LineSetter;

// Every section of a language file and the number of lines it takes; -1
// marks the text blocks of the printer-search wizard.
struct SectionSize {
  // The heading with its brackets. The targets in buildSections name their section by the same
  // string, so a change here has to be made there too.
  const char* name;
  // Zero or more is a line count handed to add(); a negative value selects addTextBlock() instead
  // and is never passed on as a count.
  int lines;
};
// For example {"[Update]", 2} is registered as a section of two lines, while {"[TextFEHLER_INFO]",
// -1} becomes a text block without a line count.
const SectionSize kSections[] = {
    {"[Header]", 5},
    {"[Top]", 11},
    {"[Top_Info]", 4},
    {"[Daten]", 50},
    {"[Daten_Oeffnen]", 10},
    {"[Daten_Speichern]", 3},
    {"[Daten_Speichern_Ersetzen]", 1},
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
template <typename Member>
Finder konvertieren(Member member) {
  // Only the pointer to member is captured, not the window. The global is read anew on each call,
  // and since it is set back to null when the window is destroyed, the finder then gives null
  // instead of a dangling control.
  return [member]() -> QObject* { return FormGruppeKonvertieren ? FormGruppeKonvertieren->*member : nullptr; };
}

template <typename Member>
Finder zaehlerSoll(Member member) {
  return [member]() -> QObject* { return FormZaehlerSoll ? FormZaehlerSoll->*member : nullptr; };
}

}  // namespace

// Qt::Window keeps this a top-level window even when an owner is given, so it does not appear
// inside the owner. The table is complete for the loader's own targets when the constructor
// returns.
TForm_Sprachen::TForm_Sprachen(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("Form_Sprachen"));
  setWindowTitle(QStringLiteral("Form_Sprachen"));
  buildSections();
}

// Called once, from the constructor. A second call would register the sections and setters again
// on the same table.
void TForm_Sprachen::buildSections() {
  using language::caption;
  // The sections go in first because the header lookup further down searches the table for an
  // entry made by this loop.
  for (const SectionSize& s : kSections) {
    if (s.lines < 0)
      table_.addTextBlock(QString::fromLatin1(s.name));
    else
      table_.add(QString::fromLatin1(s.name), s.lines);
  }
  // Shortens the registrations below. Line numbers count from 1 within a section: [Zaehler_Soll]
  // is declared with 6 lines and its targets use 1 to 6. The setter is taken by value and moved on
  // into the table.
  auto at = [this](const char* section, int line, LineSetter set) {
    table_.target(QString::fromLatin1(section), line, std::move(set));
  };

  // The language name is shown from the kept header lines, wherever the
  // header section stands.
  if (language::Section* header = table_.find(QStringLiteral("[Header]"))) {
    // The lambda reads the two members when it runs, not now. LoadLanguageFile must therefore
    // store the header lines before it starts the walk, or the name of the previous file would be
    // announced.
    header->finished = [this] { emit languageNamed(HeaderLine6 + QLatin1Char(' ') + HeaderLine7); };
  }

  // ---- the group type dialog
  at("[Daten_Oeffnen]", 5, caption(konvertieren(&TFormGruppeKonvertieren::Label_GeraetTyp)));
  at("[Daten_Oeffnen]", 6, caption(konvertieren(&TFormGruppeKonvertieren::BitBtn_OK)));
  at("[Daten_Oeffnen]", 7, caption(konvertieren(&TFormGruppeKonvertieren::BitBtn_Cancel)));

  // ---- the counters' target dialog
  at("[Zaehler_Soll]", 1, caption(zaehlerSoll(&TFormZaehlerSoll::Label_AnzahlSoll)));
  at("[Zaehler_Soll]", 2, caption(zaehlerSoll(&TFormZaehlerSoll::Label_AnzahlSollModus)));
  at("[Zaehler_Soll]", 3, language::items({zaehlerSoll(&TFormZaehlerSoll::ComboBox_AnzahlSollModus)}, true));
  at("[Zaehler_Soll]", 4, language::items({zaehlerSoll(&TFormZaehlerSoll::ComboBox_AnzahlSollModus)}, false));
  at("[Zaehler_Soll]", 5, caption(zaehlerSoll(&TFormZaehlerSoll::BitBtn_OK)));
  at("[Zaehler_Soll]", 6, caption(zaehlerSoll(&TFormZaehlerSoll::BitBtn_Cancel)));

  // These functions add the targets of the other windows to the same table. The main window adds
  // its own later through Targets(), which has to happen before a file is loaded for that file to
  // reach them.
  AddElementFrameTargets(table_);
  AddServicePcTargets(table_);
  AddServicePrinterTargets(table_);
  servicetexts::AddTargets(table_);
  AddEditorTargets(table_);
  AddReportTargets(table_);
  AddPrinterPageTargets(table_);
  AddOnlineTargets(table_);
  consoletexts::AddTargets(table_);
}

// Works in stages: read, compute the checksum, check the header, walk. The first stage that fails
// decides the result, and the later ones are skipped.
int TForm_Sprachen::LoadLanguageFile(const QString& path, int* entries, int* unknown, int* comments, int* empty) {
  language::Counts counts;
  int result = language::Result::Loaded;
  QStringList lines;
  if (!platform::loadTextList(path, lines, language::kMaxFileBytes)) {
    // Without readable lines there is no checksum to announce, so checksumComputed is not emitted
    // on this path.
    result = language::Result::Unreadable;
  } else {
    // The computed checksum is shown for every file that could be read, so
    // that a rejected file can be told apart from a wrong one.
    const QString checksum = language::checksumText(lines);
    emit checksumComputed(checksum);
    result = language::checkHeader(lines, checksum);
    // Zero means the header was accepted and is not a final result; walk() below replaces it with
    // the value the caller gets.
    if (result == 0) {
      // A file rejected by the header check leaves the path and header lines of the earlier file
      // in place. One that passes but fails in the walk has already replaced them.
      PfadFileName = path;
      // Indices count from 0, so at(4) is the fifth line of the file. Reading up to at(8) needs at
      // least nine lines, which rests on the header check having passed.
      HeaderLine4 = lines.at(4);
      HeaderLine5 = lines.at(5);
      HeaderLine6 = lines.at(6);
      HeaderLine7 = lines.at(7);
      HeaderLine8 = lines.at(8);
      // Setters run during the walk, so texts written before a failure further down are not taken
      // back here.
      result = language::walk(lines, table_, counts);
      // The file may have renamed the operating modes: show the current one
      // under its new name.
      if (result == language::Result::Loaded && FormServiceModusRivezu50)
        FormServiceModusRivezu50->ApplyAccessLevel(accesslevel::Current);
    }
  }
  // The counts are written on every path, also after a failure; a file that never reached the walk
  // gives the values of a fresh Counts. A null pointer means the caller does not want that count.
  if (entries) *entries = counts.entries;
  if (unknown) *unknown = counts.unknown;
  if (comments) *comments = counts.comments;
  if (empty) *empty = counts.empty;
  return result;
}
