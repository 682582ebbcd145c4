#pragma once
// The element editor page: the print text being edited on its designer
// canvas, six mode buttons with their pages (insert, move and align, element
// properties, delete, print parameters, settings), OK and Abbrechen. Every
// change goes straight into the edited print text; nothing reaches a file
// before OK, which writes the text back, with its pair or set of four.
#include "app/editors/EditedGroup.h"
#include "app/editors/ElementFrame.h"
#include "app/editors/UnitBearbeitenBarcode.h"
#include "app/editors/UnitBearbeitenBild.h"
#include "app/editors/UnitBearbeitenDatum.h"
#include "app/editors/UnitBearbeitenText.h"
#include "editors/DrucktextView.h"
#include "model/DrucktextUnit.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

// The print text of the editor page. A redraw asked for from outside (the
// clock when the date changes) also repaints the canvas.
class TDrucktextBearbeiten : public TFrame_Drucktext {
 public:
  void Update() {
    TFrame_Drucktext::Update();
    if (AfterUpdate) AfterUpdate();
  }
  std::function<void()> AfterUpdate;
};

// The designer canvas of the editor page: after the print text's own
// handler, a press on an element or on the cover goes to the page.
class TDesignerView : public DrucktextView {
 public:
  using DrucktextView::DrucktextView;
  std::function<void(drucktext::TMouseButton)> ElementPressed;
  std::function<void(drucktext::TMouseButton)> CoverPressed;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TFrame_Bearbeiten : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_Bearbeiten(QWidget* owner);
  ~TFrame_Bearbeiten() override;

  // ---- fields
  // 1 while the settings page's controls may write into the print text.
  std::uint8_t Active = 0;
  // Move step in pixels: 1, 3, 6 or 12.
  int StepSize = 6;
  std::int8_t OrientationAtStart = 0;
  // 1 after a change that no ident word shows (quick-edit flag, form fields).
  std::uint8_t ForceSave = 0;
  // Four print texts of the edited pair or set and a fifth as swap space;
  // the group panel's paste commands and the quick-edit form use them too.
  std::array<TFrame_Drucktext*, 5> PartnerFrames{};
  // 1 when the texts of the edited pair or set had equal parameters (always
  // 1 for one-text groups); set by the edit command before BeginEdit.
  std::uint8_t PartnersEqual = 1;
  // Texts a language file may replace. The new text element's text and the
  // date-limit message are lent to the designer through DesignerLink.
  QString TitleText = QStringLiteral("Bearbeiten");
  QString InsertCaption = QStringLiteral("Einfügen");
  QString TotalLengthText = QStringLiteral("Gesamtlänge");
  TDesignerEditorLink DesignerLink;
  // Tests make the write of partner i (its temporary file) or its rename
  // into place fail by returning true.
  std::function<bool(int)> PartnerWriteFault;
  std::function<bool(int)> PartnerRenameFault;

  // ---- operations
  // The group the edited print text belongs to (handed over by the main
  // window); without one nothing is written back.
  void SetEditedGroup(EditedGroup* group) { group_ = group; }
  // Opens the editor on what the caller loaded into the designer.
  void BeginEdit();
  // Applies the active page: closes the property frames and sets the
  // designer's mode for it.
  void PageControl_BearbeitenChange(QObject* sender);
  void SpeedButton_OKClick(QObject* sender);
  void SpeedButton_AbbrechenClick(QObject* sender);
  void RadioGroup_EinfuegenClick();
  void RadioGroup_DruckkopfClick();
  // After the print text handled a press on an element or the cover.
  void ElementMouseDown(drucktext::TMouseButton button);
  void CoverMouseDown(drucktext::TMouseButton button);
  void HideMoveControls();
  void ShowMoveControlsDisabled();
  void EnableMoveControls();
  // The file path of a print text for the other head type: ".w56" becomes
  // ".w57" (three colours) or back, at the end of the path only, the letter
  // keeping its case; any other path stays.
  static QString HeadTypePath(const QString& path, bool threeColours);

  // Mode buttons.
  void SpeedButton_EinfuegenClick();
  void SpeedButton_VerschiebenClick();
  void SpeedButton_BearbeitenClick();
  void SpeedButton_EntfernenClick();
  void SpeedButton_ParameterClick();
  void SpeedButton_EinstellungenClick();
  // Move and align buttons, step size, arrow keys.
  void MoveSelected(int dx, int dy);
  void AlignSelected(int horizontal, int vertical);
  void Panel_StepSizeClick();
  // Item 0..3 of the step-size menu: 1, 3, 6 or 12 pixels.
  void SteppSizeClick(int item);
  // True when the key moved the element.
  bool Edit_StepSizeKeyDown(int key, Qt::KeyboardModifiers modifiers);

  // Parameter page.
  void TabSheet_ParameterShow();
  void UpdateTotalX();
  void UpdateTotalX2();
  void UpdateTotalY();
  void Edit_LageChange();
  // Settings page.
  void TabSheet_EinstellungenShow();
  void Edit_BasisdatumChange();
  void DateTimePicker_BasisdatumChange();
  void CheckBox_FastEditClick();
  // Today for the settings page (the main window's clock).
  std::function<QDate()> Today;

  // Redraws the canvas after a change made in the print text.
  void Redraw();

  // ---- components
  QScrollArea* ScrollBox_Bearbeiten = nullptr;
  TDrucktextBearbeiten* Frame_DrucktextBearbeiten = nullptr;
  TDesignerView* DesignerView = nullptr;
  QWidget* Panel1 = nullptr;
  QToolButton* SpeedButton_Einfuegen = nullptr;
  QToolButton* SpeedButton_Entfernen = nullptr;
  QToolButton* SpeedButton_Verschieben = nullptr;
  QToolButton* SpeedButton_Bearbeiten = nullptr;
  QToolButton* SpeedButton_Parameter = nullptr;
  QToolButton* SpeedButton_Einstellungen = nullptr;
  QFrame* ShapeEinfuegen = nullptr;
  QFrame* ShapeEntfernen = nullptr;
  QFrame* ShapeVerschieben = nullptr;
  QFrame* ShapeBearbeiten = nullptr;
  QFrame* ShapeParameter = nullptr;
  QFrame* ShapeEinstellungen = nullptr;
  QWidget* Panel_Bearbeiten = nullptr;
  QTabWidget* PageControl_Bearbeiten = nullptr;
  QWidget* TabSheet_Einfuegen = nullptr;
  QWidget* TabSheet_Verschieben = nullptr;
  QWidget* TabSheet_Bearbeiten = nullptr;
  QWidget* TabSheet_Entfernen = nullptr;
  QWidget* TabSheet_Parameter = nullptr;
  QWidget* TabSheet_Einstellungen = nullptr;
  QGroupBox* RadioGroup_Einfuegen = nullptr;
  QButtonGroup* RadioGroup_EinfuegenItems = nullptr;
  TFrame_BearbeitenText* Frame_BearbeitenText = nullptr;
  TFrame_BearbeitenDatum* Frame_BearbeitenDatum = nullptr;
  TFrame_BearbeitenBild* Frame_BearbeitenBild = nullptr;
  TFrame_BearbeitenBarcode* Frame_BearbeitenBarcode = nullptr;
  // Move page.
  QGroupBox* GroupBox_Verschieben = nullptr;
  QRadioButton* RadioButton_VerschiebenModus0 = nullptr;
  QRadioButton* RadioButton_VerschiebenModus1 = nullptr;
  QGroupBox* GroupBox_Tasten = nullptr;
  QGroupBox* GroupBox_Horizontal = nullptr;
  QGroupBox* GroupBox_Vertikal = nullptr;
  QToolButton* SpeedButton_MoveLeftUp = nullptr;
  QToolButton* SpeedButton_MoveUp = nullptr;
  QToolButton* SpeedButton_MoveRightUp = nullptr;
  QToolButton* SpeedButton_MoveLeft = nullptr;
  QToolButton* SpeedButton_MoveRight = nullptr;
  QToolButton* SpeedButton_MoveLeftDown = nullptr;
  QToolButton* SpeedButton_MoveDown = nullptr;
  QToolButton* SpeedButton_MoveRightDown = nullptr;
  QLabel* Panel_StepSize = nullptr;
  QLineEdit* Edit_StepSize = nullptr;
  QToolButton* SpeedButton_AusrichtenLinks = nullptr;
  QToolButton* SpeedButton_AusrichtenMitteH = nullptr;
  QToolButton* SpeedButton_AusrichtenRechts = nullptr;
  QToolButton* SpeedButton_AusrichtenOben = nullptr;
  QToolButton* SpeedButton_AusrichtenMitteV = nullptr;
  QToolButton* SpeedButton_AusrichtenUnten = nullptr;
  QMenu* PopupMenu_SteppSize = nullptr;
  std::array<QAction*, 4> SteppSize{};
  // Where the step-size menu pops up (a test seam; the menu's own popup
  // when unset).
  std::function<void(QMenu*, const QPoint&)> PopupAt;
  // Parameter page: the three boxes; the rows are reached by name
  // (Label_<row>, Edit_<row>, UpDown_<row>, Label_<row>Einheit).
  QGroupBox* GroupBox_Parameter = nullptr;
  QGroupBox* GroupBox_Parameter2 = nullptr;
  QGroupBox* GroupBox_ParameterZ = nullptr;
  QLineEdit* ParameterEdit(const QString& row) const;
  TUpDown* ParameterUpDown(const QString& row) const;
  // Settings page.
  QGroupBox* GroupBox_Basisdatum = nullptr;
  QLabel* Label_Heute = nullptr;
  QLineEdit* Edit_Heute = nullptr;
  QLabel* Label_Offset = nullptr;
  QLineEdit* Edit_Basisdatum = nullptr;
  TUpDown* UpDown_Basisdatum = nullptr;
  QLabel* Label_Basisdatum = nullptr;
  QDateEdit* DateTimePicker_Basisdatum = nullptr;
  QLabel* Label_FastEdit = nullptr;
  QCheckBox* CheckBox_FastEdit = nullptr;
  QGroupBox* RadioGroup_Druckkopf = nullptr;
  QButtonGroup* RadioGroup_DruckkopfItems = nullptr;
  QWidget* BottomPanel = nullptr;
  QToolButton* SpeedButton_OK = nullptr;
  QToolButton* SpeedButton_Abbrechen = nullptr;

 signals:
  // While the editor is open the frame around the pages is locked: its page
  // buttons and status panels are disabled and their text greys.
  void frameEnabled(bool on);
  // The caption strip shows the editor's title, or the group's again.
  void pageCaptionShown(const QString& text);
  void groupCaptionShown();
  // The frame's export button: on while an element's properties are shown.
  void exportEnabled(bool on);
  // The frame's tool strips of the editor (grid, crosshair), or the group's.
  void editToolsShown(bool show);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct MmRow;
  struct CountRow;
  void buildPages();
  void buildMovePage();
  void buildParameterPage();
  void buildSettingsPage();
  void hideFrames();
  void modeButton(int page);
  bool prepareBarcode();
  void mmChange(MmRow& row);
  void mmStep(MmRow& row, int delta);
  void countChange(CountRow& row);
  void setLengthText(MmRow& row, int value);
  int writeBack();
  // Writes the texts of a pair or set to their paths as one step (see the
  // definition); false with the path that failed and the system error of
  // the step that failed (0 when there is none), and every file as before.
  bool writePartnersTogether(const std::vector<std::unique_ptr<TFrame_Drucktext>>& texts, const QStringList& paths,
                             QString& failedPath, int& failedError);
  QDate today() const;

  std::vector<MmRow*> mmRows_;
  std::vector<CountRow*> countRows_;
  bool fromArrows_ = false;
  bool open_ = false;
  EditedGroup* group_ = nullptr;
};
