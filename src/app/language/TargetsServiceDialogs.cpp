/*
 * Holds a table of language-file sections for the printer's setting dialogs and links it to the
 * live windows. build() fills the table, Sections() hands it out, AddTargets() turns its lines
 * into setters, and CurrentText() reads a line's present text back. Setters and readers find the
 * dialog by object name at the moment they run, so a dialog that does not exist then is passed
 * over. An entry's position in its section is its line number, so inserting, removing or
 * reordering entries changes which line of the language file reaches which control.
 */
#include "app/language/TargetsServiceDialogs.h"

#include "app/service/ServiceDialog.h"
#include "language/LanguageTargets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace servicetexts {

namespace {

using K = Kind;

// The two refusal lines are separate lines in the language file but end up in one text of the
// dialog, so they are used as a pair.
const char* const kRefusal1 = "Einstellung wird vom Drucker nicht unterstützt.";
const char* const kRefusal2 = "Falsche Wahl oder neue Firmware auf dem Drucker installieren.";
// Also used directly by the counter section, which does not take its end from closing().
const char* const kFailed = "Einstellung konnte nicht auf den Drucker übertragen werden.";

// The closing lines that most setting dialogs share.
std::vector<Line> closing(bool refusal) {
  // The result has five lines with the refusal and three without. Callers put it last, and the
  // section for the programmes relies on the order of its final lines.
  std::vector<Line> l = {{K::Caption, "BitBtn_OK", "OK"}, {K::Caption, "BitBtn_Cancel", "Abbrechen"}};
  if (refusal) {
    // The second half has to follow the first directly, because AddTargets registers both from the
    // first one, as line and line + 1.
    l.push_back({K::UnsupportedFirst, "", kRefusal1});
    l.push_back({K::UnsupportedSecond, "", kRefusal2});
  }
  l.push_back({K::TransferFailed, "", kFailed});
  return l;
}

// Makes one line for each list item. Only the first gets ItemsFirst, which makes the setter empty
// the list before adding and marks for CurrentText where the list begins. An empty set of texts
// gives no lines.
std::vector<Line> items(const char* list, std::initializer_list<const char*> texts) {
  std::vector<Line> l;
  bool first = true;
  for (const char* t : texts) {
    l.push_back({first ? K::ItemsFirst : K::ItemsNext, list, t});
    first = false;
  }
  return l;
}

// Copies the parts one after the other without changing their order, since that order becomes the
// line numbering.
std::vector<Line> join(std::initializer_list<std::vector<Line>> parts) {
  std::vector<Line> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Each section is put together as its own lines, then list items where there are some, then
// usually closing(). Control names must match the object names in the dialogs exactly, because
// Targets() finds the controls by them.
std::vector<Section> build() {
  std::vector<Section> s;
  s.push_back({"[Printer_Einstellen_Printer_Geraet]", "FormServiceGeraet",
               join({{{K::WindowCaption, "", "Gerät"},
                      {K::Caption, "Label_GeraetTyp", "Typ:"},
                      {K::Caption, "Label_DruckkopfAnzahl", "Anzahl Druckköpfe:"},
                      {K::Caption, "Label_Info", "Mit [OK] startet der Printer neu auf."}},
                     closing(true)})});
  s.push_back({"[Printer_Einstellen_Printer_Aufstarten]", "FormServiceAufstarten",
               join({{{K::WindowCaption, "", "Aufstarten"}, {K::Caption, "Label_Modus", "Modus:"}},
                     items("ComboBox_Modus", {"Stop", "Drucken"}), closing(true)})});
  s.push_back({"[Printer_Einstellen_Printer_Zuordnung]", "FormServiceZuordnung",
               join({{{K::WindowCaption, "", "Zuordnung"}, {K::Caption, "Label_Modus", "Modus:"}},
                     items("ComboBox_Modus", {"Gleich Daten", "Unterschiedliche Daten"}), closing(true)})});
  s.push_back({"[Printer_Einstellen_Printer_Druckgeschwindigkeit]", "FormServiceGeschwindigkeit",
               join({{{K::WindowCaption, "", "Druckgeschwindigkeit"}, {K::Caption, "Label_Taktquelle", "Taktquelle:"}},
                     items("ComboBox_Taktquelle",
                           {"Intern", "Extern CPL [+]", "Extern CPL [-]", "Extern TTL [+]", "Extern TTL [-]"}),
                     {{K::Caption, "Label_DruckgeschwindigkeitSoll", "Soll:"}}, closing(true)})});
  s.push_back({"[Printer_Einstellen_Printer_Druckstart]", "FormServiceEinlauf",
               join({{{K::WindowCaption, "", "Druckstart"}, {K::Caption, "Label_Modus", "Modus:"}},
                     items("ComboBox_Modus",
                           {"Aus", "Positive Logik ViveZuru50", "Negative Logik ViveZuru50", "Druckkopf autonom",
                            "Positive Logik Druckkopf 1", "Negative Logik Druckkopf 1",
                            "Positive Logik ViveZuru50+Interface", "Negative Logik ViveZuru50+Interface"}),
                     closing(true)})});
  s.push_back({"[Printer_Einstellen_Printer_Interface]", "FormServiceInterface",
               join({{{K::WindowCaption, "", "Interface"}, {K::Caption, "Label_Modus", "Modus:"}},
                     items("ComboBox_Modus",
                           {"Aus", "Positive Logik SourceUnit 3bit", "Negative Logik SourceUnit 3bit",
                            "Positive Logik SourceUnit 4bit", "Negative Logik SourceUnit 4bit"}),
                     {{K::Caption, "Label_Code", "Wahlsignal:"}, {K::Caption, "Label_Drucktext", "Drucktext:"}},
                     closing(true)})});
  s.push_back({"[Printer_Einstellen_Printer_Horizontal]", "FormServiceDruckqualitaetHorizontal",
               join({{{K::WindowCaption, "", "Druckqualität"}, {K::Caption, "Label_Horizontal", "Horizontal:"}},
                     closing(false)})});
  // Written out without closing(), which would add a Cancel button and a transfer text that this
  // section does not have. Here BitBtn_OK carries the text "Abbrechen".
  s.push_back({"[Printer_Einstellen_Printer_Vertikal]", "FormServiceDruckqualitaetInfo",
               {{K::WindowCaption, "", "Druckqualität"},
                {K::Caption, "Label_Horizontal", "Horizontal"},
                {K::Caption, "Label_Vertikal", "Vertikal"},
                {K::Caption, "Label_DruckqualitaetReihen", "Düsenreihen:"},
                {K::Caption, "Label_DruckqualitaetProzent", "Tintenverbrauch:"},
                {K::Caption, "BitBtn_OK", "Abbrechen"}}});
  s.push_back({"[Printer_Einstellen_Printer_Bedienteil]", "FormServiceBedienteil",
               join({{{K::WindowCaption, "", "Bedienteil"}, {K::Caption, "Label_Typ", "Typ:"}},
                     items("ComboBox_Typ", {"Kein", "Schalter", "MMIUnit", "MMIUnit+Buzzer"}),
                     {{K::Caption, "Label_Info", "Mit [OK] startet der Printer neu auf."}}, closing(true)})});
  s.push_back({"[Printer_Einstellen_Printer_Bedienung]", "FormServiceBedienung",
               join({{{K::WindowCaption, "", "Bedienung"},
                      {K::Caption, "Label_Auswahl", "Auswahl:"},
                      {K::Caption, "RadioButton_Modus0", "Aus"},
                      {K::Caption, "RadioButton_Modus1", "Startverzögerung(t)"},
                      {K::Caption, "RadioButton_Modus2", "Ausrichter(t)"},
                      {K::Caption, "RadioButton_Modus3", "Band(v), Nichtdruck(v), Druck(v)"},
                      {K::Caption, "RadioButton_Modus7", "Nichtdruck(v), Druck(v)"},
                      {K::Caption, "RadioButton_Modus4", "Nichtdruck(v), Druck(v), Startverzögerung(t)"},
                      {K::Caption, "RadioButton_Modus9", "Band(v), Druck(v)"},
                      {K::Caption, "RadioButton_Modus10", "Druck(v)"},
                      {K::Caption, "RadioButton_Modus8", "Druck(v), Startverzögerung(t)"}},
                     closing(true)})});
  s.push_back({"[Printer_Einstellen_Printer_Duesenwahl]", "FormServiceDuesenwahl",
               join({{{K::WindowCaption, "", "Düsenwahl"}, {K::Caption, "Label_Modus", "Modus:"}},
                     items("ComboBox_Modus", {"Experten", "Einfach", "Test"}), closing(true)})});
  // Kept in a variable because one of its closing lines is changed before the section is stored.
  // The trailing "*" makes the five items go into the list of each row that exists.
  std::vector<Line> programme =
      join({{{K::WindowCaption, "", "Programme"},
             {K::Caption, "Label_Modus", "Modus:"},
             {K::Caption, "Label_Anfang", "Anfang:"},
             {K::Caption, "Label_Ende", "Ende:"},
             {K::Caption, "Label_Speed", "Geschwindigkeit:"},
             {K::Caption, "Label_Delay", "Pause:"}},
            items("ComboBox_ProgrammeModus*", {"Aus", "Aufsteigend", "Absteigend", "Zufällig", "Dauertest"}),
            closing(true)});
  programme[programme.size() - 2].german = "Falsche Wahl oder Update der Firmware notwendig.";
  s.push_back({"[Printer_Einstellen_Printer_Programme]", "FormServiceProgramme", programme});

  const char* const allHeads = "Für alle Druckköpfe übernehmen.";
  // BaseCaption puts the text into a field of the dialog and leaves the window title alone, unlike
  // WindowCaption.
  s.push_back({"[Printer_Einstellen_Druckkopf_Position]", "FormServicePosition",
               join({{{K::BaseCaption, "", "Position"},
                      {K::Caption, "Label_Position", "Position:"},
                      {K::Caption, "CheckBox_FuerAlle", allHeads}},
                     closing(false)})});
  s.push_back({"[Printer_Einstellen_Druckkopf_Richtung]", "FormServiceRichtung",
               join({{{K::BaseCaption, "", "Ausrichtung"},
                      {K::Caption, "Label_Druckrichtung", "Druckrichtung:"},
                      {K::Caption, "CheckBox_FuerAlle", allHeads}},
                     closing(true)})});
  s.push_back({"[Printer_Einstellen_Druckkopf_Eiererkennung]", "FormServiceEiererkennung",
               join({{{K::BaseCaption, "", "Eiererkennung"}, {K::Caption, "Label_Modus", "Modus:"}},
                     items("ComboBox_Modus", {"Aus", "Positive Logik", "Negative Logik"}),
                     {{K::Caption, "CheckBox_FuerAlle", allHeads}}, closing(false)})});
  // The line order is AD0, AD2, AD1, so the entries must not be sorted by control name.
  s.push_back({"[Printer_Einstellen_ViveZuru50_ViveZuru50]", "FormServiceViveZuru50",
               {{K::WindowCaption, "", "ViveZuru50 [0]"},
                {K::Caption, "GroupBox_IO", "Digitale Eingänge"},
                {K::Caption, "GroupBox_Stromversorgung", "Stromversorgung"},
                {K::Caption, "Label_ViveZuru50_AD0", "RedeRada50 Power 1"},
                {K::Caption, "Label_ViveZuru50_AD2", "RedeRada50 Power 2"},
                {K::Caption, "Label_ViveZuru50_AD1", "Logik Power"},
                {K::Caption, "BitBtn_OK", "Abbrechen"}}});
  s.push_back({"[Printer_Einstellen_ViveZuru50_Kommunikation]", "FormServiceKommunikation",
               join({{{K::WindowCaption, "", "Kommunikation"},
                      {K::Caption, "CheckBox_OnRS232", "COM Kommunikation aktiv."},
                      {K::Caption, "CheckBox_OnLAN", "LAN Kommunikation aktiv."},
                      {K::Caption, "Label_DruckerNameLAN", "Name:"},
                      {K::Caption, "Label_PortLAN", "TCP Port:"},
                      {K::Caption, "CheckBox_OnDHCP", "DHCP aktiv."},
                      {K::Caption, "Label_IPAdresseLAN", "IP Adresse:"},
                      {K::Caption, "Label_MACAdresseLAN", "MAC Adresse:"}},
                     closing(false)})});
  s.push_back({"[Printer_Einstellen_ViveZuru50_Zeit]", "FormServiceZeit",
               join({{{K::WindowCaption, "", "Zeit"},
                      {K::Caption, "Label_Stunden", "Stunden:"},
                      {K::Caption, "Label_Minuten", "Minuten:"},
                      {K::Caption, "Label_Sekunden", "Sekunden:"},
                      {K::Caption, "CheckBox_ZeitVonPC", "Zeit von PC übernehmen."}},
                     closing(false)})});
  s.push_back({"[Printer_Einstellen_ViveZuru50_Datum]", "FormServiceDatum",
               join({{{K::WindowCaption, "", "Datum"},
                      {K::Caption, "Label_Tag", "Tag:"},
                      {K::Caption, "Label_Monat", "Monat:"},
                      {K::Caption, "Label_Jahr", "Jahr:"},
                      {K::Caption, "CheckBox_DatumVonPC", "Datum von PC übernehmen."}},
                     closing(false)})});
  // The three TabSheet entries name tab pages, whose text is written to the tab and not to the
  // page widget. The section is written out in full because it has one button line and a transfer
  // text but no refusal.
  s.push_back({"[Printer_Einstellen_ViveZuru50_Zaehler]", "FormServiceCounter",
               {{K::WindowCaption, "", "Zähler"},
                {K::Caption, "TabSheet_Drucktext", "Ausdrucke"},
                {K::Caption, "TabSheet_Tropfen", "Tropfen"},
                {K::Caption, "TabSheet_Reset", "Reset"},
                {K::Caption, "Label_ZaehlerstandDrucktext", "Anzahl:"},
                {K::Caption, "Label_ZahlerstandDrucktextTotal", "Total:"},
                {K::Caption, "Label_ZaehlerstandTropfen", "Anzahl:"},
                {K::Caption, "Label_ZahlerstandTropfenTotal", "Total:"},
                {K::Caption, "Label_Passwort", "Passwort:"},
                {K::Caption, "SpeedButton_ResetStart", "Starten"},
                {K::Caption, "BitBtn_OK", "Abbrechen"},
                {K::TransferFailed, "", kFailed}}});
  s.push_back({"[Printer_Einstellen_RedeRada50_RedeRada50]", "FormServiceRedeRada50",
               {{K::BaseCaption, "", "RedeRada50"},
                {K::Caption, "GroupBox_IO", "Digitale Eingänge"},
                {K::Caption, "GroupBox_Stromversorgung", "Stromversorgung"},
                {K::Caption, "Label_RedeRada50_AD0", "Druckkopf Power"},
                {K::Caption, "Label_RedeRada50_AD2", "Druckkopf GND"},
                {K::Caption, "Label_RedeRada50_AD3", "Druckkopf Temperatur"},
                {K::Caption, "BitBtn_OK", "Abbrechen"}}});
  return s;
}

// Looks through the application's top-level widgets, hidden ones included. A widget of the right
// name but another class is skipped and the search goes on; null means that no such dialog exists
// at present.
ServiceDialog* windowNamed(const char* name) {
  const QString n = QString::fromLatin1(name);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == n)
      if (auto* d = qobject_cast<ServiceDialog*>(w)) return d;
  return nullptr;
}

// A tab page's caption is its tab's text.
QTabWidget* tabsOf(QWidget* page, int* index) {
  // Starts at the parent and climbs, because Qt keeps a tab page inside an inner widget of the
  // QTabWidget and not directly below it. A null page ends the loop at once.
  for (QWidget* p = page ? page->parentWidget() : nullptr; p; p = p->parentWidget()) {
    if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
      *index = tabs->indexOf(page);
      // A control lying inside a page also has a QTabWidget above it, but indexOf gives -1 for it.
      // Null then tells the caller to treat it as an ordinary control; without this test a label
      // on a page would be taken for a tab.
      return *index >= 0 ? tabs : nullptr;
    }
  }
  return nullptr;
}

// The tab test comes first, and whatever is not a tab page goes on to the general function of the
// language namespace.
void setCaption(QObject* target, const QString& text) {
  int index = -1;
  if (QTabWidget* tabs = tabsOf(qobject_cast<QWidget*>(target), &index)) tabs->setTabText(index, text);
  else language::setCaption(target, text);
}

// Counterpart of setCaption for reading, with the same tab test first. An object of none of these
// classes, or a null one, gives an empty string.
QString captionOf(QObject* target) {
  int index = -1;
  if (QTabWidget* tabs = tabsOf(qobject_cast<QWidget*>(target), &index)) return tabs->tabText(index);
  if (auto* l = qobject_cast<QLabel*>(target)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(target)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(target)) return g->title();
  // Labels, buttons and group boxes are widgets too, so this cast must stay last; placed earlier
  // it would return their window title and not their caption.
  if (auto* w = qobject_cast<QWidget*>(target)) return w->windowTitle();
  return QString();
}

}  // namespace

const std::vector<Section>& Sections() {
  // Built on the first call and kept until the program ends. The setters made by AddTargets hold
  // pointers and references into this vector, so it must not be changed or rebuilt afterwards.
  static const std::vector<Section> sections = build();
  return sections;
}

// Looks the objects up anew on each call and keeps none of them, so the result is meant for
// immediate use. A missing window gives an empty list.
QList<QObject*> Targets(const Section& section, const Line& line) {
  ServiceDialog* d = windowNamed(section.window);
  if (!d) return {};
  switch (line.kind) {
    case Kind::WindowCaption:
      return {d};
    case Kind::Caption:
    case Kind::ItemsFirst:
    case Kind::ItemsNext: {
      QString name = QString::fromLatin1(line.control);
      QList<QObject*> found;
      if (name.endsWith(QLatin1Char('*'))) {
        name.chop(1);
        // With the star removed, ComboBox_ProgrammeModus* becomes ComboBox_ProgrammeModus1 to
        // ComboBox_ProgrammeModus9. Rows without such an object add nothing, and the results come
        // in row order.
        for (int r = 1; r <= 9; ++r)
          for (QObject* o : d->findChildren<QObject*>(name + QString::number(r))) found << o;
      } else {
        for (QObject* o : d->findChildren<QObject*>(name)) found << o;
      }
      return found;
    }
    // BaseCaption, the refusal halves and the failed transfer live in fields of the dialog, so
    // there is no object to return.
    default:
      return {};
  }
}

QString CurrentText(const Section& section, int line) {
  ServiceDialog* d = windowNamed(section.window);
  if (!d || line < 1 || line > int(section.lines.size())) return QString();
  const Line& l = section.lines[std::size_t(line - 1)];
  switch (l.kind) {
    // Both halves return the whole joined text, because the dialog does not keep them apart.
    case Kind::UnsupportedFirst:
    case Kind::UnsupportedSecond:
      return d->UnsupportedText;
    case Kind::TransferFailed:
      return d->TransferFailedText;
    case Kind::BaseCaption:
      return d->BaseCaption;
    case Kind::ItemsFirst:
    case Kind::ItemsNext: {
      int first = line;
      while (section.lines[std::size_t(first - 1)].kind != Kind::ItemsFirst) --first;
      const QList<QObject*> lists = Targets(section, l);
      // For a name with a star the first list found speaks for all rows, which the setters fill
      // with the same items.
      auto* list = lists.isEmpty() ? nullptr : qobject_cast<QComboBox*>(lists.first());
      return list ? list->itemText(line - first) : QString();
    }
    default: {
      const QList<QObject*> t = Targets(section, l);
      // A caption is returned only if exactly one object matches; with several it would be unclear
      // which one is meant, so the result is empty as it is for none.
      return t.size() == 1 ? captionOf(t.first()) : QString();
    }
  }
}

// Registers setters without needing the dialogs, since the lookup happens inside each setter. A
// setter therefore reaches only a dialog that exists when it runs.
void AddTargets(language::SectionTable& table) {
  for (const Section& s : Sections()) {
    const QString name = QString::fromLatin1(s.name);
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
      const Line& l = s.lines[i];
      const int line = int(i) + 1;
      // The lambdas capture this pointer and a reference to the line, not copies; both stay valid
      // because the vector behind Sections() outlives this function.
      const Section* section = &s;
      switch (l.kind) {
        case Kind::WindowCaption:
        case Kind::Caption:
          table.target(name, line, [section, &l](const QString& text) {
            for (QObject* o : Targets(*section, l)) setCaption(o, text);
          });
          break;
        case Kind::ItemsFirst:
        case Kind::ItemsNext:
          // The first line of a list empties it; every line is added to
          // each list the line names.
          table.target(name, line, [section, &l](const QString& text) {
            for (QObject* o : Targets(*section, l)) {
              auto* c = qobject_cast<QComboBox*>(o);
              if (!c) continue;
              // Emptying first keeps a second language load from appending to the old items. It
              // also means that the lines of a list have to be applied in ascending order, since
              // an item added before the first line would be lost. clear() drops the list's
              // current selection as well.
              if (l.kind == Kind::ItemsFirst) c->clear();
              c->addItem(text);
            }
          });
          break;
        case Kind::UnsupportedFirst: {
          // One setter for the whole text is split into two, for this line and the next, so
          // UnsupportedText receives both halves as one string.
          auto [a, b] = language::joined([section](const QString& text) {
            if (ServiceDialog* d = windowNamed(section->window)) d->UnsupportedText = text;
          });
          table.target(name, line, std::move(a));
          table.target(name, line + 1, std::move(b));
          break;
        }
        // Its target was registered together with the first half, so nothing is left to do here.
        case Kind::UnsupportedSecond:
          break;
        case Kind::TransferFailed:
          table.target(name, line, [section](const QString& text) {
            if (ServiceDialog* d = windowNamed(section->window)) d->TransferFailedText = text;
          });
          break;
        case Kind::BaseCaption:
          // Only the field is updated here; the title of a window already open is not touched by
          // this setter.
          table.target(name, line, [section](const QString& text) {
            if (ServiceDialog* d = windowNamed(section->window)) d->BaseCaption = text;
          });
          break;
      }
    }
  }
}

}  // namespace servicetexts
