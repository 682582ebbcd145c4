#pragma once
// The counters page: an overview of the printers and one page per counter.
// On a counter page the operator assigns printers to the counter, switches
// it on and off, protects the assignments, sets target and mode and reads
// the totals; every printer row offers the remote-control menu. The counter
// data and their steps are TFrame_ZaehlerCore's; this is their view.
#include "app/counters/UnitZaehlerDaten.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class TFormZaehlerSoll;

// Column kinds of the page.
namespace CounterColumn {
enum : std::uint8_t { None = 0, Number = 1, NumberCheck = 2, Location = 3, State = 4, Group = 5, Count = 6 };
}

class TFrame_Zaehler : public QWidget, public TFrame_ZaehlerCore {
  Q_OBJECT
 public:
  TFrame_Zaehler(QWidget* owner, TFrame_DruckerCore& printers);
  ~TFrame_Zaehler() override;

  // ---- texts (the language file may replace all but the button captions)
  QString TextZaehler = QStringLiteral("Zähler");
  QString TextNotReached = QStringLiteral("Total Anzahl (Soll) noch nicht erreicht!");
  QString TextSwitchOffReset = QStringLiteral("Ausschalten und zurücksetzen?");
  QString TextStopCountersFirst = QStringLiteral("Bitte stoppen Sie zuerst alle Zähler.");
  QString TextUsedByOtherPc = QStringLiteral("Drucker wird von einem Zähler (ext PC) verwendet.");
  QString TextForAllOfCounter = QStringLiteral("für alle (Zähler");
  // The main window's counter button: idle, and the two captions it
  // alternates while a counter runs; a language file may replace them.
  std::array<QString, 3> MainButtonCaptions = {QStringLiteral("&Zähler"), QStringLiteral("(&Zähler)"),
                                                     QStringLiteral("( &Zähler )")};

  // ---- page fields
  int CurrentPage = 0;
  std::array<std::uint8_t, 10> ColumnKind{};
  std::array<int, 10> ColumnWidth{};
  std::uint8_t CounterColouring = 0;
  // One blink phase (0, 1, 2) for the whole program.
  static inline int BlinkPhase = 0;

  // ---- operations
  void ShowFrame();
  void HideFrame();
  void ShowCurrentCounter();
  void SelectPage(int page);
  void LoadCounterPage();
  void ArrangeRows();
  void ShowPresentRows();
  void RefreshRow(int slot);
  void RefreshRows();
  void UpdateTotals() override;
  void SetColumn(int position, int kind, int width);
  void BlinkCounterButtons();
  // The view of both pages: 0 table, 1 layout.
  int ViewTag() const;
  // Ticks the view item (table or layout) of a view menu of this page or
  // the printer page.
  static void ShowViewTicks(QMenu* menu, int view);
  // The frame's button of this page: it blinks while a counter runs and the
  // page is not shown. The main window hands it over.
  void SetFrameButton(QToolButton* button) { frameButton_ = button; }

  // ---- handlers
  void SpeedButton_UebersichtClick(QObject* sender);
  void SpeedButton_ZaehlerClick(int counter);
  void SpeedButton_AnsichtClick(QObject* sender);
  void MenuItem_DruckerAnsichtTabelleClick(QObject* sender);
  void MenuItem_DruckerAnsichtLayoutClick(QObject* sender);
  void MenuItem_DruckerAnsichtLayoutEinstellenClick(QObject* sender);
  void SpeedButton_ZaehlerEinClick(QObject* sender);
  void SpeedButton_ZaehlerSchutzClick(QObject* sender);
  void SpeedButton_AnzahlTotalSollClick(QObject* sender);
  void SpeedButton_FernsteuerungMouseUp(QObject* sender, Qt::MouseButton button);
  void Fernsteuerung1_ModusClick(int range);
  void Fernsteuerung1_CommandClick(int command);
  void RowClick(QObject* sender);

  // Shows the target dialog modally and returns its result (tests script it).
  std::function<int(TFormZaehlerSoll&)> ShowTargetDialog;
  // Pops a menu up at a screen point without waiting (tests record it).
  std::function<void(QMenu*, const QPoint&)> PopupAt;
  // Where the remote-control menu was last popped up.
  QPoint RemoteMenuPoint;

  // ---- controls
  struct Row {
    QCheckBox* CheckBox = nullptr;
    QLabel* Number = nullptr;
    QLabel* Location = nullptr;
    QLabel* State = nullptr;
    QToolButton* StateButton = nullptr;  // transparent, over the state label
    QToolButton* StateGlyph = nullptr;   // 21 px, with the arrow glyph
    QLabel* Group = nullptr;
    QLabel* Count = nullptr;
    // Bindings: the check box and number label run RowClick; the state
    // label and its two buttons open the remote-control menu on mouse-up.
    bool ClickBound = false;
    bool MenuBound = false;
  };
  std::array<Row, kSlots> RowControls;
  // Number, location, state, group, count.
  std::array<QLabel*, 5> HeaderLabels{};

  QWidget* Panel_Top = nullptr;
  QToolButton* SpeedButton_Ansicht = nullptr;
  QToolButton* SpeedButton_Uebersicht = nullptr;
  std::array<QToolButton*, kCounters> SpeedButton_Zaehler{};
  QWidget* ShapeUebersicht = nullptr;
  std::array<QWidget*, kCounters> ShapeZaehler{};
  QToolButton* SpeedButton_Dummy = nullptr;
  QLabel* Image_Markiert = nullptr;
  QLabel* Image_Unmarkiert = nullptr;
  QScrollArea* ScrollBox_Zaehler = nullptr;
  QWidget* ScrollContent = nullptr;
  QLabel* Image_Ansicht = nullptr;
  QWidget* Panel_Aktion = nullptr;
  QToolButton* SpeedButton_ZaehlerEin = nullptr;
  QWidget* ShapeZaehlerEin = nullptr;
  QLabel* Label_AnzahlTotalSollTitel = nullptr;
  QLabel* Label_AnzahlTotalSoll = nullptr;
  QToolButton* SpeedButton_AnzahlTotalSoll = nullptr;
  QLabel* Label_AnzahlTotalSollModus = nullptr;
  QLabel* Label_AnzahlTotalIstTitel = nullptr;
  QLabel* Label_AnzahlTotalIst = nullptr;
  QLabel* Label_AnzahlTotalIst2 = nullptr;
  QToolButton* SpeedButton_ZaehlerSchutz = nullptr;
  QWidget* ShapeZaehlerSchutz = nullptr;
  QLabel* Image_Locked = nullptr;
  QLabel* Image_Unlocked = nullptr;
  QWidget* Panel_AktionLeer = nullptr;
  QMenu* PopupMenu_DruckerAnsicht = nullptr;
  QAction* MenuItem_DruckerAnsichtTabelle = nullptr;
  QAction* MenuItem_DruckerAnsichtLayout = nullptr;
  QAction* MenuItem_DruckerAnsichtLayoutEinstellen = nullptr;
  QMenu* PopupMenu_Fernsteuerung1 = nullptr;
  QAction* Fernsteuerung1_Modus0 = nullptr;
  QAction* Fernsteuerung1_Modus1 = nullptr;
  QAction* Fernsteuerung1_Modus2 = nullptr;
  QAction* Fernsteuerung1_Separator = nullptr;
  QAction* Fernsteuerung1_Drucken = nullptr;
  QAction* Fernsteuerung1_Stop = nullptr;
  QAction* Fernsteuerung1_Standby = nullptr;

 signals:
  // The caption strip shows this page's title, or the group's again.
  void pageCaptionShown(const QString& text);
  void groupCaptionShown();
  // The status panels have nothing to say on this page: their text greys.
  void statusTextGreyed();
  // The view chosen here holds for the printer page too.
  void printerViewChosen(int view);
  // The layout settings are made on the printer page.
  void printerPageWanted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildTop();
  void buildAction();
  void buildRows();
  void buildMenus();
  void applyColouring(int colouring);
  void applyProtection();
  void unbindRows(bool clicks, bool menus);
  int rowOf(QObject* sender, bool stateControls) const;
  TFormZaehlerSoll& targetDialog();
  TFormZaehlerSoll* ownDialog_ = nullptr;
  // The access level the rows' count column was last shown for.
  int shownAccessLevel_ = 0;
  QPointer<QToolButton> frameButton_;
};
