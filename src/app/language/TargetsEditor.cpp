/*
 * Fills the language table with one or more setters per section and line for the editor page and
 * the windows around it. The small helpers turn a member pointer, a control name or a button id
 * into a lambda, which language::caption or language::hint may wrap. AddEditorTargets then hands
 * each result to the table under its section and line number. The page or window is resolved
 * inside the lambda, each time it runs, so the table does not depend on what exists while it is
 * being filled. A setter whose page or window is absent does nothing.
 */
#include "app/language/TargetsEditor.h"

#include "app/editors/UnitPaint.h"
#include "app/editors/Unitbearbeiten.h"
#include "app/language/TargetsPages.h"
#include "app/printers/UnitFormular.h"
#include "editors/Unitbarcode.h"
#include "files/TForm_FileDialog.h"
#include "language/LanguageTargets.h"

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

#include <utility>
#include <vector>

// The helpers of this file's tables, apart from those of the other tables.
namespace editortexts {
namespace {

using language::Finder;
using language::LineSetter;

// Asks the registry anew on each call, so a page that was destroyed or registered again since the
// table was filled is seen as it is now. The result can be null and has to be tested before a
// member is reached through it.
TFrame_Bearbeiten* editor() { return languagepages::Editor(); }

// Stores the member pointer, not the control. For &TFrame_Bearbeiten::SpeedButton_OK the lambda
// reads that member from whichever page is registered when it runs, so a control made later is
// still found.
template <typename Member>
Finder page(Member member) {
  return [member]() -> QObject* { return editor() ? editor()->*member : nullptr; };
}

// A control of the parameter page, by name (the three boxes' rows).
Finder parameter(const QString& name) {
  // The name is captured as a QString by value and so outlives the caller's string. findChild
  // searches all levels below the tab sheet and gives null for an unknown name: a control renamed
  // on the page still compiles here but is no longer reached.
  return [name]() -> QObject* {
    return editor() ? editor()->TabSheet_Parameter->findChild<QObject*>(name) : nullptr;
  };
}

// Goes through two objects that may be missing, the page and the barcode frame inside it, so both
// are tested before the member is followed.
template <typename Member>
Finder barcodeFrame(Member member) {
  return [member]() -> QObject* {
    return editor() && editor()->Frame_BearbeitenBarcode ? editor()->Frame_BearbeitenBarcode->*member : nullptr;
  };
}

// For the separate barcode window, which is tested by itself and not through editor().
template <typename Member>
Finder barcodeWindow(Member member) {
  return [member]() -> QObject* { return Form_Barcode ? Form_Barcode->*member : nullptr; };
}

template <typename Member>
Finder formular(Member member) {
  return [member]() -> QObject* { return Form_Formular ? Form_Formular->*member : nullptr; };
}

// Member is deduced at each use, so one helper serves panels, check boxes, combo boxes and tool
// buttons alike. The lambda's stated return type converts them all to QObject*.
template <typename Member>
Finder paint(Member member) {
  return [member]() -> QObject* { return Form_Paint ? Form_Paint->*member : nullptr; };
}

template <typename Member>
Finder fileDialog(Member member) {
  return [member]() -> QObject* { return Form_FileDialog ? Form_FileDialog->*member : nullptr; };
}

// Item i of a fixed radio group: the file gives one line per item.
LineSetter radioItem(QButtonGroup* TFrame_Bearbeiten::*group, int item) {
  // item is the id the button has in its group, not its place in the layout. button(item) gives
  // null for an id the group lacks, and the line then changes nothing. The group pointer itself is
  // not tested, so the page must have made its groups before a line is applied.
  return [group, item](const QString& text) {
    if (!editor()) return;
    if (QAbstractButton* b = (editor()->*group)->button(item)) b->setText(text);
  };
}

// A text field of the editor page.
LineSetter pageText(QString TFrame_Bearbeiten::*field) {
  // Replaces only the stored string. A control that already shows the old text is not refreshed
  // from here.
  return [field](const QString& text) {
    if (editor()) editor()->*field = text;
  };
}

}  // namespace
}  // namespace editortexts

// Registers everything in one pass. Line numbers count from 1 within a section and must match the
// language file, so adding an entry in the middle of a run shifts the meaning of all later lines.
// The same section and line may be given more than once when one text serves several targets.
void AddEditorTargets(language::SectionTable& table) {
  using namespace editortexts;
  using language::caption;
  using language::hint;
  // Captures the table by reference, which is fine because at is used only during this call. The
  // setters handed over hold no reference to the table or to at.
  auto at = [&table](const char* section, int line, LineSetter set) {
    table.target(QString::fromLatin1(section), line, std::move(set));
  };
  using E = TFrame_Bearbeiten;

  // ---- the page itself (lines 8 to 12 are the main window's tool buttons)
  at("[Bearbeiten]", 1, pageText(&E::TitleText));
  at("[Bearbeiten]", 2, caption(page(&E::SpeedButton_Einfuegen)));
  at("[Bearbeiten]", 3, caption(page(&E::SpeedButton_Entfernen)));
  at("[Bearbeiten]", 4, caption(page(&E::SpeedButton_Verschieben)));
  at("[Bearbeiten]", 5, caption(page(&E::SpeedButton_Bearbeiten)));
  at("[Bearbeiten]", 6, caption(page(&E::SpeedButton_Parameter)));
  at("[Bearbeiten]", 7, caption(page(&E::SpeedButton_Einstellungen)));
  at("[Bearbeiten]", 13, caption(page(&E::SpeedButton_OK)));
  at("[Bearbeiten]", 14, caption(page(&E::SpeedButton_Abbrechen)));

  for (int k = 0; k < 4; ++k) at("[Bearbeiten_Einfuegen]", k + 1, radioItem(&E::RadioGroup_EinfuegenItems, k));
  // DesignerLink is a part of the page object itself, so testing the page is enough to reach its
  // fields.
  at("[Bearbeiten_Einfuegen]", 5, [](const QString& text) {
    if (editor()) editor()->DesignerLink.NewTextDefault = text;
  });
  at("[Bearbeiten_Einfuegen]", 6, pageText(&E::InsertCaption));
  at("[Bearbeiten_Einfuegen]", 7, [](const QString& text) {
    if (editor()) editor()->DesignerLink.DateLimitMessage = text;
  });

  at("[Bearbeiten_Verschieben]", 1, caption(page(&E::GroupBox_Verschieben)));
  at("[Bearbeiten_Verschieben]", 2, caption(page(&E::RadioButton_VerschiebenModus0)));
  at("[Bearbeiten_Verschieben]", 3, caption(page(&E::RadioButton_VerschiebenModus1)));
  at("[Bearbeiten_Verschieben]", 4, caption(page(&E::GroupBox_Tasten)));
  at("[Bearbeiten_Verschieben]", 5, caption(page(&E::GroupBox_Horizontal)));
  // The alignment buttons take their line as a hint, while the group boxes around them in this
  // section take theirs as a caption.
  at("[Bearbeiten_Verschieben]", 6, hint(page(&E::SpeedButton_AusrichtenLinks)));
  at("[Bearbeiten_Verschieben]", 7, hint(page(&E::SpeedButton_AusrichtenMitteH)));
  at("[Bearbeiten_Verschieben]", 8, hint(page(&E::SpeedButton_AusrichtenRechts)));
  at("[Bearbeiten_Verschieben]", 9, caption(page(&E::GroupBox_Vertikal)));
  at("[Bearbeiten_Verschieben]", 10, hint(page(&E::SpeedButton_AusrichtenOben)));
  at("[Bearbeiten_Verschieben]", 11, hint(page(&E::SpeedButton_AusrichtenMitteV)));
  at("[Bearbeiten_Verschieben]", 12, hint(page(&E::SpeedButton_AusrichtenUnten)));

  // ---- barcode frame and the barcode type window
  using B = TFrame_BearbeitenBarcode;
  at("[Bearbeiten_Strichcode]", 1, caption(barcodeFrame(&B::GroupBox_Eingabe)));
  at("[Bearbeiten_Strichcode]", 2, caption(barcodeFrame(&B::Label_Eingabe)));
  QString B::*const ranges[] = {&B::RangeTextEan2, &B::RangeTextEan5,  &B::RangeTextEan8,
                                &B::RangeTextEan8Check, &B::RangeTextEan13, &B::RangeTextEan13Check};
  for (int k = 0; k < 6; ++k) {
    // Copied into a local so that the lambda captures the member pointer by value and not the
    // array, which is gone when this function returns.
    QString B::*field = ranges[k];
    at("[Bearbeiten_Strichcode]", 3 + k, [field](const QString& text) {
      if (editor() && editor()->Frame_BearbeitenBarcode) editor()->Frame_BearbeitenBarcode->*field = text;
    });
  }
  at("[Bearbeiten_Strichcode]", 9, [](const QString& text) {
    if (editor() && editor()->Frame_BearbeitenBarcode) editor()->Frame_BearbeitenBarcode->GroupText = text;
  });
  // The target is the window's own title and not one of its members, so barcodeWindow() cannot
  // express it.
  at("[Bearbeiten_Strichcode]", 10, [](const QString& text) {
    if (Form_Barcode) Form_Barcode->setWindowTitle(text);
  });
  at("[Bearbeiten_Strichcode]", 11, caption(barcodeWindow(&TForm_Barcode::Label_BarcodeTyp)));
  at("[Bearbeiten_Strichcode]", 12, caption(barcodeWindow(&TForm_Barcode::BitBtn_OK)));
  at("[Bearbeiten_Strichcode]", 13, caption(barcodeWindow(&TForm_Barcode::BitBtn_Cancel)));
  at("[Bearbeiten_Strichcode]", 14, caption(barcodeFrame(&B::SpeedButton_BarcodeTyp)));
  at("[Bearbeiten_Strichcode]", 15, caption(barcodeFrame(&B::Label_Hoehe)));
  at("[Bearbeiten_Strichcode]", 16, caption(barcodeFrame(&B::Label_Breite)));
  at("[Bearbeiten_Strichcode]", 17, caption(barcodeFrame(&B::Label_Winkel)));
  at("[Bearbeiten_Strichcode]", 18, caption(barcodeFrame(&B::CheckBox_Proportional)));

  // ---- parameter page: one line names the same row in every box
  at("[Bearbeiten_Parameter]", 1, pageText(&E::TotalLengthText));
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
      {11, {"Label_WartepositionRechts"}},
  };
  // Each name gets its own registration on the same line number, so one missing label does not
  // keep the others in its row from being set.
  for (const auto& [line, names] : rows)
    for (const char* name : names) at("[Bearbeiten_Parameter]", line, caption(parameter(QString::fromLatin1(name))));

  at("[Bearbeiten_Einstellungen]", 1, caption(page(&E::GroupBox_Basisdatum)));
  at("[Bearbeiten_Einstellungen]", 2, caption(page(&E::Label_Heute)));
  at("[Bearbeiten_Einstellungen]", 3, caption(page(&E::Label_Offset)));
  at("[Bearbeiten_Einstellungen]", 4, caption(page(&E::Label_Basisdatum)));
  at("[Bearbeiten_Einstellungen]", 5, caption(page(&E::Label_FastEdit)));
  at("[Bearbeiten_Einstellungen]", 6, caption(page(&E::RadioGroup_Druckkopf)));
  at("[Bearbeiten_Einstellungen]", 7, radioItem(&E::RadioGroup_DruckkopfItems, 0));
  at("[Bearbeiten_Einstellungen]", 8, radioItem(&E::RadioGroup_DruckkopfItems, 1));

  // ---- quick-edit form
  at("[Bearbeiten_Formular]", 1, [](const QString& text) {
    if (Form_Formular) Form_Formular->TitleText = text;
  });
  at("[Bearbeiten_Formular]", 2, caption(formular(&TForm_Formular::GroupBox_FastEditText)));
  at("[Bearbeiten_Formular]", 3, caption(formular(&TForm_Formular::GroupBox_FastEditDatum)));
  at("[Bearbeiten_Formular]", 4, caption(formular(&TForm_Formular::Label_Heute)));
  at("[Bearbeiten_Formular]", 5, caption(formular(&TForm_Formular::Label_Offset)));
  at("[Bearbeiten_Formular]", 6, caption(formular(&TForm_Formular::Label_Basisdatum)));
  at("[Bearbeiten_Formular]", 7, caption(formular(&TForm_Formular::BitBtn_OK)));

  // ---- paint editor
  using P = TForm_Paint;
  at("[Paint]", 1, hint(paint(&P::Panel_Zoom)));
  at("[Paint]", 1, hint(paint(&P::ComboBox_Zoom)));
  at("[Paint]", 2, hint(paint(&P::Panel_Raster)));
  at("[Paint]", 2, hint(paint(&P::CheckBox_Raster)));
  at("[Paint]", 2, caption(paint(&P::CheckBox_Raster)));
  at("[Paint]", 3, hint(paint(&P::SpeedButton_SW)));
  at("[Paint]", 4, hint(paint(&P::SpeedButton_WS)));
  at("[Paint]", 5, hint(paint(&P::Panel_Dicke)));
  at("[Paint]", 5, hint(paint(&P::ComboBox_Dicke)));
  at("[Paint]", 6, hint(paint(&P::Panel_Transparent)));
  at("[Paint]", 6, hint(paint(&P::CheckBox_Transparent)));
  at("[Paint]", 6, caption(paint(&P::CheckBox_Transparent)));
  // File order again. The element type is exactly QToolButton*, and a member declared with a
  // derived button type would not convert to it, unlike in the paint() helper, which takes any
  // member type.
  QToolButton* P::*const paintButtons[] = {
      &P::SpeedButton_Invertieren, &P::SpeedButton_RasternH,     &P::SpeedButton_RasternV,
      &P::SpeedButton_Rastern,     &P::SpeedButton_SpiegelnH,    &P::SpeedButton_SpiegelnV,
      &P::SpeedButton_UndoBwd,     &P::SpeedButton_UndoFwd,      &P::SpeedButton_Zeichnen,
      &P::SpeedButton_Pinsel,      &P::SpeedButton_Linie,        &P::SpeedButton_Rechteck,
      &P::SpeedButton_RechteckGefuellt, &P::SpeedButton_Kreis,   &P::SpeedButton_KreisGefuellt,
      &P::SpeedButton_Fuellen,     &P::SpeedButton_Kopieren,     &P::SpeedButton_Ausschneiden,
      &P::SpeedButton_Einfuegen};
  int line = 7;
  for (QToolButton* P::*b : paintButtons) at("[Paint]", line++, hint(paint(b)));
  at("[Paint]", 26, caption(paint(&P::BitBtn_OK)));
  at("[Paint]", 27, caption(paint(&P::BitBtn_Cancel)));

  // ---- file dialog
  using D = TForm_FileDialog;
  QToolButton* D::*const dialogButtons[] = {&D::SpeedButton_Back,    &D::SpeedButton_Home,   &D::SpeedButton_Browse,
                                            &D::SpeedButton_Refresh, &D::SpeedButton_Icons,  &D::SpeedButton_List,
                                            &D::SpeedButton_Report,  &D::SpeedButton_Delete, &D::SpeedButton_Cut,
                                            &D::SpeedButton_Copy,    &D::SpeedButton_Insert, &D::SpeedButton_Rename,
                                            &D::SpeedButton_MakeDir};
  line = 1;
  for (QToolButton* D::*b : dialogButtons) at("[FileDialog]", line++, hint(fileDialog(b)));
  at("[FileDialog]", 14, caption(fileDialog(&D::InsertListeLoeschen)));
  for (int c = 0; c < 5; ++c)
    at("[FileDialog]", 15 + c, [c](const QString& text) {
      if (Form_FileDialog) Form_FileDialog->SetColumnCaption(c, text);
    });
  at("[FileDialog]", 20, caption(fileDialog(&D::Label_FileName)));
  QString D::*const dialogTexts[] = {&D::TextNewFolderTitle, &D::TextNewFolderPrompt, &D::TextNewFolderName,
                                     &D::TextRenameTitle,    &D::TextRenamePrompt,    &D::TextCancel,
                                     &D::TextOpen,           &D::TextSave};
  line = 21;
  for (QString D::*field : dialogTexts)
    at("[FileDialog]", line++, [field](const QString& text) {
      if (Form_FileDialog) Form_FileDialog->*field = text;
    });
}
