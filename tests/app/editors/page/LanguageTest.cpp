// The language sections of the element editor, the barcode type window, the
// quick-edit form, the paint editor and the file dialog: every target
// exists and holds its German text until a file replaces it, and a file
// whose lines carry markers puts each line into its targets.
#include "app/AppFixture.h"
#include "app/editors/UnitPaint.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"
#include "app/printers/UnitFormular.h"
#include "editors/Unitbarcode.h"
#include "files/TForm_FileDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Checks, section by section, that each listed line of a language file arrives at the widgets and
// strings meant to show it. A test lists its targets as line number, reader and German default,
// and hands them to check(). That compares the defaults first, then writes and loads a file of
// numbered markers and runs the same readers again. The readers go through the global forms, so
// they see whatever the loaded file has put there. Two tests go one step further and look at a
// place where the replaced text is used later.
const QString kMissing = QStringLiteral("<no target>");

// The order of the casts matters: labels, buttons and group boxes are widgets too, so the plain
// widget case, which reads the window title, has to come last. For an action, only the part before
// a tab counts, since a shortcut may follow it: "Kopieren\tCtrl+C" gives "Kopieren".
QString caption(const QObject* o) {
  // A null object gives a text that no target expects, so a missing widget fails its comparison by
  // name instead of crashing the test.
  if (!o) return kMissing;
  if (auto* a = qobject_cast<const QAction*>(o)) return a->text().section(QLatin1Char('\t'), 0, 0);
  if (auto* l = qobject_cast<const QLabel*>(o)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(o)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(o)) return g->title();
  if (auto* w = qobject_cast<const QWidget*>(o)) return w->windowTitle();
  return kMissing;
}
QString hint(const QObject* o) {
  if (!o) return kMissing;
  if (auto* a = qobject_cast<const QAction*>(o)) return a->toolTip();
  if (auto* w = qobject_cast<const QWidget*>(o)) return w->toolTip();
  return kMissing;
}

class EditorLanguage : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }

  // One line may have several targets, and one target is read twice, before and after loading.
  // That is why the text is a function and not a stored string.
  struct Target {
    int line;
    std::function<QString()> text;
    // A null pointer skips only the check of the default; after loading, the target must still
    // show its line. The text is UTF-8, because of the umlauts.
    const char* german;  // none: the window sets no text of its own there
  };

  // Checks the defaults, loads a file with this one section whose line k
  // reads "<marker>#k", and checks that every target shows its line.
  void check(const char* section, int lines, const std::vector<Target>& targets) {
    // Strips the brackets, so "[Paint]" gives "MPaint" and its third line reads "MPaint#3". With
    // section and line number in it, a marker shows at once which line ended up in a wrong target,
    // and no German default can pass for it.
    const QString marker = QStringLiteral("M%1").arg(QString::fromLatin1(section).mid(1).section(QLatin1Char(']'), 0, 0));
    // Has to run before the load below, which overwrites the defaults.
    for (const Target& t : targets)
      if (t.german) EXPECT_EQ(t.text(), QString::fromUtf8(t.german)) << section << " line " << t.line;
    QStringList body{QString::fromLatin1(section)};
    // Every line up to the given count gets a marker, including those that no target reads.
    for (int k = 1; k <= lines; ++k) body << QStringLiteral("%1#%2").arg(marker).arg(k);
    const QString path = root.path() + QStringLiteral("/LANGUAGE/t.lng");
    // A failed ASSERT here leaves only check(), so the rest of the calling test still runs.
    ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
    // Starts at -1 so that the 0 expected below must have been written by the loader.
    int unknown = -1;
    ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path, nullptr, &unknown), 1);
    EXPECT_EQ(unknown, 0);
    for (const Target& t : targets)
      EXPECT_EQ(t.text(), QStringLiteral("%1#%2").arg(marker).arg(t.line)) << section << " line " << t.line;
  }

  static TFrame_Bearbeiten* ed() { return Form_Main->FrameBearbeiten; }
  // Searches all levels below the parent by object name. A null parent or an unknown name gives
  // null, which caption() turns into the missing text.
  static QObject* byName(QObject* parent, const char* name) {
    return parent ? parent->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
  }
  // Looks the button up by its id in the group, so the ids have to count from 0 in the order of
  // the lines.
  static QString item(QButtonGroup* group, int i) {
    return group && group->button(i) ? group->button(i)->text() : kMissing;
  }
};

// The lambdas capture nothing, so an expression may use globals and static functions such as ed(),
// but no local variable of the test. It is evaluated anew on each call, which lets the same target
// show the default first and the marker later.
#define CAP(expr) [] { return caption(expr); }
#define HINT(expr) [] { return hint(expr); }
#define TEXT(expr) [] { return QString(expr); }

TEST_F(EditorLanguage, Bearbeiten) {
  check("[Bearbeiten]", 14,
        {{1, TEXT(ed()->TitleText), "Bearbeiten"},
         {2, CAP(ed()->SpeedButton_Einfuegen), "Einfügen"},
         {3, CAP(ed()->SpeedButton_Entfernen), "Entfernen"},
         {4, CAP(ed()->SpeedButton_Verschieben), "Verschieben"},
         {5, CAP(ed()->SpeedButton_Bearbeiten), "Bearbeiten"},
         {6, CAP(ed()->SpeedButton_Parameter), "Parameter"},
         {7, CAP(ed()->SpeedButton_Einstellungen), "Einstellungen"},
         {8, HINT(Form_Main->SpeedButton_Exportieren), "Exportieren Objekt als Grafik"},
         {8, TEXT(Form_Main->UiTexts.value(35)), "Exportieren Objekt als Grafik"},
         {9, HINT(Form_Main->SpeedButton_Raster1), "Raster (0.25mm x 0.25mm)"},
         {10, HINT(Form_Main->SpeedButton_Raster2), "Raster (0.5mm x 0.5mm)"},
         {11, HINT(Form_Main->SpeedButton_Raster3), "Raster (1mm x 1mm)"},
         {12, HINT(Form_Main->SpeedButton_Fadenkreuz), "Fadenkreuz"},
         {13, CAP(ed()->SpeedButton_OK), "OK"},
         {14, CAP(ed()->SpeedButton_Abbrechen), "Abbrechen"}});
}

TEST_F(EditorLanguage, BearbeitenEinfuegen) {
  check("[Bearbeiten_Einfuegen]", 7,
        {{1, TEXT(item(ed()->RadioGroup_EinfuegenItems, 0)), "Text Objekt"},
         {2, TEXT(item(ed()->RadioGroup_EinfuegenItems, 1)), "Datum Objekt"},
         {3, TEXT(item(ed()->RadioGroup_EinfuegenItems, 2)), "Grafik Objekt"},
         {4, TEXT(item(ed()->RadioGroup_EinfuegenItems, 3)), "Strichcode Objekt"},
         {5, TEXT(ed()->DesignerLink.NewTextDefault), "[Text Objekt]"},
         {6, TEXT(ed()->InsertCaption), "Einfügen"},
         {7, TEXT(ed()->DesignerLink.DateLimitMessage), "Maximal 4 Datums-Objekte möglich."}});
  // The designer gives a new text element the replaced text.
  TFrame_Drucktext* d = ed()->Frame_DrucktextBearbeiten;
  d->SetMode(20);
  d->SetInsertKind(10);
  d->Panel_HintergrundMouseDown(drucktext::mbLeft, 200, 60);
  // Stops the test before the null pointer would be dereferenced, should the press insert nothing.
  ASSERT_NE(d->SelectedParameter, nullptr);
  EXPECT_EQ(*d->SelectedParameter, QStringLiteral("MBearbeiten_Einfuegen#5"));
}

TEST_F(EditorLanguage, BearbeitenVerschieben) {
  check("[Bearbeiten_Verschieben]", 12,
        {{1, CAP(ed()->GroupBox_Verschieben), "Modus"},
         {2, CAP(ed()->RadioButton_VerschiebenModus0), "Maus"},
         {3, CAP(ed()->RadioButton_VerschiebenModus1), "Ausrichten"},
         {4, CAP(ed()->GroupBox_Tasten), "Tasten"},
         {5, CAP(ed()->GroupBox_Horizontal), "Horizontal"},
         {6, HINT(ed()->SpeedButton_AusrichtenLinks), "Links"},
         {7, HINT(ed()->SpeedButton_AusrichtenMitteH), "Zentriert"},
         {8, HINT(ed()->SpeedButton_AusrichtenRechts), "Rechts"},
         {9, CAP(ed()->GroupBox_Vertikal), "Vertikal"},
         {10, HINT(ed()->SpeedButton_AusrichtenOben), "Oben"},
         {11, HINT(ed()->SpeedButton_AusrichtenMitteV), "Zentriert"},
         {12, HINT(ed()->SpeedButton_AusrichtenUnten), "Unten"}});
}

TEST_F(EditorLanguage, BearbeitenStrichcode) {
  auto* b = ed()->Frame_BearbeitenBarcode;
  (void)b;
  check("[Bearbeiten_Strichcode]", 18,
        {{1, CAP(ed()->Frame_BearbeitenBarcode->GroupBox_Eingabe), "Strichcode Objekt"},
         {2, CAP(ed()->Frame_BearbeitenBarcode->Label_Eingabe), "Eingabe:"},
         {3, TEXT(ed()->Frame_BearbeitenBarcode->RangeTextEan2), "[maximal 2 Zeichen (0..9)]"},
         {4, TEXT(ed()->Frame_BearbeitenBarcode->RangeTextEan5), "[maximal 5 Zeichen (0..9)]"},
         {5, TEXT(ed()->Frame_BearbeitenBarcode->RangeTextEan8), "[maximal 8 Zeichen (0..9)]"},
         {6, TEXT(ed()->Frame_BearbeitenBarcode->RangeTextEan8Check), "[maximal 7 Zeichen (0..9)]"},
         {7, TEXT(ed()->Frame_BearbeitenBarcode->RangeTextEan13), "[maximal 13 Zeichen (0..9)]"},
         {8, TEXT(ed()->Frame_BearbeitenBarcode->RangeTextEan13Check), "[maximal 12 Zeichen (0..9)]"},
         {9, TEXT(ed()->Frame_BearbeitenBarcode->GroupText), "Strichcode"},
         {10, CAP(Form_Barcode), "Strichcode"},
         {11, CAP(Form_Barcode->Label_BarcodeTyp), "Typ:"},
         {12, CAP(Form_Barcode->BitBtn_OK), "OK"},
         {13, CAP(Form_Barcode->BitBtn_Cancel), "Abbrechen"},
         {14, CAP(ed()->Frame_BearbeitenBarcode->SpeedButton_BarcodeTyp), "Öffnen"},
         {15, CAP(ed()->Frame_BearbeitenBarcode->Label_Hoehe), "Höhe:"},
         {16, CAP(ed()->Frame_BearbeitenBarcode->Label_Breite), "Breite:"},
         {17, CAP(ed()->Frame_BearbeitenBarcode->Label_Winkel), "Winkel:"},
         {18, CAP(ed()->Frame_BearbeitenBarcode->CheckBox_Proportional), "Proportional"}});
}

TEST_F(EditorLanguage, BearbeitenParameter) {
  // These labels are looked up by object name, so renaming one in the page shows up here as the
  // missing text and not as a compile error.
  auto p = [](const char* name) { return caption(byName(ed()->TabSheet_Parameter, name)); };
  std::vector<Target> t{{1, TEXT(ed()->TotalLengthText), "Gesamtlänge"}};
  // Each row is a line number with the labels that share it. The 23 names below and the total's
  // word make 24 targets out of 11 lines.
  const std::pair<int, std::vector<const char*>> rows[] = {
      {2, {"Label_Vorlauf", "Label_Vorlauf2", "Label_VorlaufZ"}},
      {3, {"Label_DrucktextLaenge", "Label_DrucktextLaenge2"}},
      {4, {"Label_Abstand", "Label_Abstand2", "Label_AbstandZ"}},
      {5, {"Label_Anzahl", "Label_Anzahl2", "Label_AnzahlZ"}},
      {6, {"Label_AnzahlEinheit", "Label_Anzahl2Einheit", "Label_AnzahlZEinheit"}},
      {7, {"Label_Nachlauf", "Label_Nachlauf2", "Label_NachlaufZ"}},
      {8, {"Label_Lage", "Label_Lage2"}},
      {9, {"Label_LageEinheit", "Label_Lage2Einheit"}},
      {10, {"Label_WartepositionLinks"}},
      {11, {"Label_WartepositionRechts"}}};
  const char* const german[] = {"", "", "Vorlauf:", "Drucklänge:", "Abstand:", "Anzahl:", "Stk.",
                                "Nachlauf:", "Lage:", "Grad", "Warten Links:", "Warten Rechts:"};
  // The lambda copies p and the name, because it is called in check(), long after the loop
  // variables are gone.
  for (const auto& [line, names] : rows)
    for (const char* name : names) t.push_back({line, [p, name] { return p(name); }, german[line]});
  check("[Bearbeiten_Parameter]", 11, t);
  // The total's word reaches the captions.
  ed()->TabSheet_ParameterShow();
  // The title is put together when the page is shown, hence the call before it. Only the word is
  // looked for, which leaves room for whatever else the title holds.
  EXPECT_TRUE(ed()->GroupBox_Parameter->title().contains(QStringLiteral("MBearbeiten_Parameter#1")));
}

TEST_F(EditorLanguage, BearbeitenEinstellungen) {
  check("[Bearbeiten_Einstellungen]", 8,
        {{1, CAP(ed()->GroupBox_Basisdatum), "Basisdatum"},
         {2, CAP(ed()->Label_Heute), "Heute:"},
         {3, CAP(ed()->Label_Offset), "Offset:"},
         {4, CAP(ed()->Label_Basisdatum), "Basisdatum:"},
         {5, CAP(ed()->Label_FastEdit), "Formularfeld:"},
         {6, CAP(ed()->RadioGroup_Druckkopf), "Druckkopf"},
         {7, TEXT(item(ed()->RadioGroup_DruckkopfItems, 0)), "1 Farbe"},
         {8, TEXT(item(ed()->RadioGroup_DruckkopfItems, 1)), "3 Farben"}});
}

TEST_F(EditorLanguage, BearbeitenFormular) {
  // The title is checked in TitleText, the string the form keeps, and not in the window's caption.
  check("[Bearbeiten_Formular]", 7,
        {{1, TEXT(Form_Formular->TitleText), "Formular"},
         {2, CAP(Form_Formular->GroupBox_FastEditText), "Text"},
         {3, CAP(Form_Formular->GroupBox_FastEditDatum), "Basisdatum"},
         {4, CAP(Form_Formular->Label_Heute), "Heute:"},
         {5, CAP(Form_Formular->Label_Offset), "Offset:"},
         {6, CAP(Form_Formular->Label_Basisdatum), "Basisdatum:"},
         {7, CAP(Form_Formular->BitBtn_OK), "OK"}});
}

TEST_F(EditorLanguage, Paint) {
  using P = TForm_Paint;
  // The paint window gives its zoom and line-width lists no hint of their own.
  std::vector<Target> t{{1, HINT(Form_Paint->Panel_Zoom), "Zoom"},
                        {1, HINT(Form_Paint->ComboBox_Zoom), nullptr},
                        {2, HINT(Form_Paint->Panel_Raster), "Raster"},
                        {2, HINT(Form_Paint->CheckBox_Raster), "Raster"},
                        {2, CAP(Form_Paint->CheckBox_Raster), "Raster"},
                        {3, HINT(Form_Paint->SpeedButton_SW), "Schwarz Weiss"},
                        {4, HINT(Form_Paint->SpeedButton_WS), "Weiss Schwarz"},
                        {5, HINT(Form_Paint->Panel_Dicke), "Strichdicke"},
                        {5, HINT(Form_Paint->ComboBox_Dicke), nullptr},
                        {6, HINT(Form_Paint->Panel_Transparent), "Transparent"},
                        {6, HINT(Form_Paint->CheckBox_Transparent), "Transparent"},
                        {6, CAP(Form_Paint->CheckBox_Transparent), "Transparent"},
                        {26, CAP(Form_Paint->BitBtn_OK), "OK"},
                        {27, CAP(Form_Paint->BitBtn_Cancel), "Abbrechen"}};
  const std::pair<QToolButton* P::*, const char*> buttons[] = {
      {&P::SpeedButton_Invertieren, "Invertieren"},
      {&P::SpeedButton_RasternH, "Rastern Horizontal"},
      {&P::SpeedButton_RasternV, "Rastern Vertikal"},
      {&P::SpeedButton_Rastern, "Rastern"},
      {&P::SpeedButton_SpiegelnH, "Spiegeln Horizontal"},
      {&P::SpeedButton_SpiegelnV, "Spiegeln Vertikal"},
      {&P::SpeedButton_UndoBwd, "Rückgängig"},
      {&P::SpeedButton_UndoFwd, "Wiederherstellen"},
      {&P::SpeedButton_Zeichnen, "Zeichnen"},
      {&P::SpeedButton_Pinsel, "Pinsel"},
      {&P::SpeedButton_Linie, "Linie"},
      {&P::SpeedButton_Rechteck, "Rechteck"},
      {&P::SpeedButton_RechteckGefuellt, "Rechteck gefüllt"},
      {&P::SpeedButton_Kreis, "Kreis"},
      {&P::SpeedButton_KreisGefuellt, "Kreis gefüllt"},
      {&P::SpeedButton_Fuellen, "Füllen"},
      {&P::SpeedButton_Kopieren, "Kopieren"},
      {&P::SpeedButton_Ausschneiden, "Ausschneiden"},
      {&P::SpeedButton_Einfuegen, "Einfügen"}};
  int line = 7;
  for (const auto& [member, german] : buttons) {
    // A copy under a plain name, because a lambda cannot capture a structured binding before
    // C++20.
    QToolButton* P::*b = member;
    t.push_back({line++, [b] { return hint(Form_Paint->*b); }, german});
  }
  check("[Paint]", 27, t);
}

TEST_F(EditorLanguage, FileDialog) {
  using D = TForm_FileDialog;
  std::vector<Target> t;
  const std::pair<QToolButton* D::*, const char*> buttons[] = {
      {&D::SpeedButton_Back, "Zurück"},    {&D::SpeedButton_Home, "Home"},       {&D::SpeedButton_Browse, "Suchen"},
      {&D::SpeedButton_Refresh, "Aktualisieren"}, {&D::SpeedButton_Icons, "Symbole"}, {&D::SpeedButton_List, "Liste"},
      {&D::SpeedButton_Report, "Details"}, {&D::SpeedButton_Delete, "Löschen"}, {&D::SpeedButton_Cut, "Ausschneiden"},
      {&D::SpeedButton_Copy, "Kopieren"},  {&D::SpeedButton_Insert, "Einfügen"}, {&D::SpeedButton_Rename, "Umbenennen"},
      {&D::SpeedButton_MakeDir, "Neuer Ordner"}};
  int line = 1;
  for (const auto& [member, german] : buttons) {
    QToolButton* D::*b = member;
    t.push_back({line++, [b] { return hint(Form_FileDialog->*b); }, german});
  }
  t.push_back({14, CAP(Form_FileDialog->InsertListeLoeschen), "Liste löschen"});
  t.push_back({20, CAP(Form_FileDialog->Label_FileName), "Dateiname:"});
  // These are strings the dialog keeps, not widgets, so they are read directly and not through
  // caption() or hint().
  const std::pair<QString D::*, const char*> texts[] = {
      {&D::TextNewFolderTitle, "Neuer Ordner"}, {&D::TextNewFolderPrompt, "Ordnername:"},
      {&D::TextNewFolderName, "Neuer Ordner"},  {&D::TextRenameTitle, "Umbenennen"},
      {&D::TextRenamePrompt, "Neuer Name:"},    {&D::TextCancel, "Abbrechen"},
      {&D::TextOpen, "Öffnen"},                 {&D::TextSave, "Speichern"}};
  line = 21;
  for (const auto& [member, german] : texts) {
    QString D::*f = member;
    t.push_back({line++, [f] { return Form_FileDialog->*f; }, german});
  }
  check("[FileDialog]", 28, t);
}

}  // namespace
