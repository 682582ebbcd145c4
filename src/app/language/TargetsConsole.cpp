/*
 * Connects the lines of the language sections for the print head window and the command console to
 * the places that show their texts. Each line holds the German text, a function that sets a
 * translation and one that reads the present text back. The setters and getters look up their
 * window on every call, so the table can be built before the windows exist. AddTargets hands the
 * setters to the language table, numbered by their position in the section.
 */
#include "app/language/TargetsConsole.h"

#include "app/language/TargetsPages.h"
#include "app/service/UnitConsole.h"
#include "app/service/UnitFrameService.h"
#include "app/service/Unitservicedruckkopf50.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

namespace consoletexts {

namespace {

// Searches anew on each call and gives null while the service page or its console is missing, so
// no pointer to a destroyed control is kept.
QObject* consoleChild(const char* name) {
  TFrame_Service* page = languagepages::Service();
  if (!page || !page->Console) return nullptr;
  return page->Console->findChild<QObject*>(QString::fromLatin1(name));
}

// The same for the print head window, through its global pointer.
QObject* headChild(const char* name) {
  return FormServiceDruckkopf50 ? FormServiceDruckkopf50->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
}

// A tab page's caption is its tab's text.
QTabWidget* tabOf(QObject* o) {
  // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
  // grandparent. Null or a widget placed elsewhere gives null.
  auto* page = qobject_cast<QWidget*>(o);
  if (!page || !page->parentWidget()) return nullptr;
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// The casts find out which kind of control it is. Tab pages come last, as they are plain widgets
// without a caption of their own. A null object fails every cast and tabOf, so nothing happens.
void setCaption(QObject* o, const QString& text) {
  if (auto* l = qobject_cast<QLabel*>(o)) l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(o)) g->setTitle(text);
  else if (auto* a = qobject_cast<QAction*>(o)) a->setText(text);
  else if (QTabWidget* t = tabOf(o)) t->setTabText(t->indexOf(static_cast<QWidget*>(o)), text);
}

// Tests the kinds in the same order as setCaption, so it reads the text that setCaption wrote.
// Null and other kinds give the marker text.
QString captionOf(QObject* o) {
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
  if (auto* a = qobject_cast<QAction*>(o)) return a->text();
  if (QTabWidget* t = tabOf(o)) return t->tabText(t->indexOf(static_cast<QWidget*>(o)));
  return QStringLiteral("<no target>");
}

using Finder = QObject* (*)(const char*);

// One line may serve several controls: the setter writes to all of them, the getter reads only the
// first. The list must therefore not be empty. The names are kept as bare pointers, so they have
// to be string literals or live as long.
Line caption(Finder find, std::vector<const char*> names, const char* german) {
  return {german,
          [find, names](const QString& text) {
            for (const char* n : names) setCaption(find(n), text);
          },
          [find, names] { return captionOf(find(names.front())); }};
}

// For controls whose translated text is their tooltip. Only widgets qualify; for any other object
// the setter does nothing.
Line hint(Finder find, const char* name, const char* german) {
  return {german,
          [find, name](const QString& text) {
            if (auto* w = qobject_cast<QWidget*>(find(name))) w->setToolTip(text);
          },
          [find, name] {
            auto* w = qobject_cast<QWidget*>(find(name));
            return w ? w->toolTip() : QStringLiteral("<no target>");
          }};
}

// Stores the text in a string member of the window instead of a control. The member pointer is
// applied to the window that exists at the time of the call; without one the text is dropped.
Line field(QString TFormServiceDruckkopf50::*member, const char* german) {
  return {german,
          [member](const QString& text) {
            if (FormServiceDruckkopf50) FormServiceDruckkopf50->*member = text;
          },
          [member] { return FormServiceDruckkopf50 ? FormServiceDruckkopf50->*member : QStringLiteral("<no window>"); }};
}

// One element of a string list in the window. The setter fills a short list with empty strings
// first: index 3 in a list of one adds three, then writes the fourth. The getter gives an empty
// string for an index beyond the end.
Line entry(QStringList TFormServiceDruckkopf50::*member, int index, const char* german) {
  return {german,
          [member, index](const QString& text) {
            if (!FormServiceDruckkopf50) return;
            QStringList& l = FormServiceDruckkopf50->*member;
            while (l.size() <= index) l << QString();
            l[index] = text;
          },
          [member, index] {
            return FormServiceDruckkopf50 ? (FormServiceDruckkopf50->*member).value(index) : QStringLiteral("<no window>");
          }};
}

// The order inside a section is part of the data, because AddTargets derives the line number from
// it. A line put in the middle moves the numbers of all later ones, so the order has to agree with
// the language files.
std::vector<Section> build() {
  using W = TFormServiceDruckkopf50;
  std::vector<Section> s;
  s.push_back({"[Printer_Einstellen_Druckkopf_Druckkopf]",
               {field(&W::BaseCaption, "Druckkopf"), caption(headChild, {"TabSheet_Info"}, "Info"),
                caption(headChild, {"TabSheet_Duesentest"}, "Test"),
                caption(headChild, {"TabSheet_Reinigung"}, "Reinigung"),
                caption(headChild, {"BitBtn_OK"}, "Abbrechen")}});
  s.push_back({"[Printer_Einstellen_Druckkopf_Druckkopf_Info]",
               {caption(headChild, {"Label_Druckkopf50_Typ"}, "Typ:"), caption(headChild, {"Label_ID"}, "ID:"),
                caption(headChild, {"Label_AnzahlDuesen"}, "Anzahl Düsen:"),
                caption(headChild, {"Label_AnzahlDuesenOK"}, "Anzahl Düsen OK:"),
                caption(headChild, {"Label_AnzahlDuesenUnterbruch"}, "Anzahl Düsen mit Unterbruch:"),
                caption(headChild, {"Label_AnzahlDuesenKurzschluss"}, "Anzahl Düsen mit Kurzschluss:"),
                caption(headChild, {"SpeedButton_InfoStart"}, "Starten"),
                entry(&W::HeadTypeTexts, 0, "1 Farbe (Typ 21)"), entry(&W::HeadTypeTexts, 1, "1 Farbe (Typ 27)"),
                entry(&W::HeadTypeTexts, 2, "1 Farbe (Typ 56)"), entry(&W::HeadTypeTexts, 3, "3 Farben (Typ 22)"),
                entry(&W::HeadTypeTexts, 4, "3 Farben (Typ 28)"), entry(&W::HeadTypeTexts, 5, "3 Farben (Typ 57)"),
                entry(&W::HeadTypeTexts, 6, "3 Farben (Typ 58)"), entry(&W::HeadStateTexts, 0, "LESEN"),
                entry(&W::HeadStateTexts, 1, "NICHT VORHANDEN"), entry(&W::HeadStateTexts, 2, "DEFEKT"),
                field(&W::InfoFailedText, "Info konnte nicht vom Drucker gelesen werden.")}});
  s.push_back({"[Printer_Einstellen_Druckkopf_Druckkopf_Test]",
               {hint(headChild, "SpeedButton_Neu", "Clear"), hint(headChild, "SpeedButton_Oeffnen", "Öffnen"),
                hint(headChild, "SpeedButton_Speichern", "Speichern"),
                hint(headChild, "SpeedButton_PrintScreen", "Drucken"),
                caption(headChild, {"SpeedButton_DruesentestStart"}, "Starten"),
                field(&W::OpenTestFileTitle, "Druckkopf Testfile öffnen"),
                field(&W::SaveTestFileTitle, "Druckkopf Testfile speichern"),
                entry(&W::NozzleTestTexts, 0, "Keine elektrischen Probleme festgestellt."),
                entry(&W::NozzleTestTexts, 1, "Elektrische Unterbrüche oder Kontaktprobleme festgestellt."),
                entry(&W::NozzleTestTexts, 2, "Elektrische Kurzschlüsse festgestellt."),
                entry(&W::NozzleTestTexts, 3, "Düsentest konnte nicht durchgeführt werden.")}});
  s.push_back({"[Printer_Einstellen_Druckkopf_Druckkopf_Reinigen]",
               {caption(headChild, {"GroupBox_ReinigungStufe1"}, "Stufe 1"),
                caption(headChild, {"GroupBox_ReinigungStufe2"}, "Stufe 2"),
                caption(headChild, {"GroupBox_ReinigungStufe3"}, "Stufe 3"),
                caption(headChild,
                        {"SpeedButton_StartReinigungStufe1", "SpeedButton_StartReinigungStufe2",
                         "SpeedButton_StartReinigungStufe3"},
                        "Starten"),
                field(&W::CleaningFailedText, "Düsenreinigung konnte nicht durchgeführt werden.")}});
  // The only section looked up in the console instead of the print head window.
  s.push_back({"[Printer_Einstellen_CLI]",
               {caption(consoleChild, {"Label_CmdCLI"}, "Eingabe:"),
                caption(consoleChild, {"SpeedButton_SendCmdCLI"}, "Ausführen"),
                caption(consoleChild, {"SpeedButton_TerminateCLI"}, "Abbrechen"),
                caption(consoleChild, {"Label_ReturnCLI"}, "Antwort:"), caption(consoleChild, {"CearCLI"}, "Löschen"),
                caption(consoleChild, {"SpeichernUnterCLI"}, "Speichern unter..."),
                caption(consoleChild, {"DruckenCLI"}, "Drucken...")}});
  return s;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. Building
// touches no window, as the lookups sit inside the stored functions.
const std::vector<Section>& Sections() {
  static const std::vector<Section> sections = build();
  return sections;
}

void AddTargets(language::SectionTable& table) {
  for (const Section& s : Sections())
    for (std::size_t i = 0; i < s.lines.size(); ++i) table.target(QString::fromLatin1(s.name), int(i) + 1, s.lines[i].set);
}

}  // namespace consoletexts
