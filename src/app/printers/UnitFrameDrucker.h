#pragma once
// The printer page: 30 printer rows in five modes (overview, download, read
// back, search, settings), shown as a table or placed on the plant layout,
// with the target-group and remote-control menus of each row. The printer
// table, marks, threads and download/read-back machines are the core's
// (TFrame_DruckerCore); this is their page. It reaches the other pages
// through its host and tells the main window by its signals.
#include "app/printers/PrinterPageHost.h"
#include "files/FileDialogRequest.h"
#include "printers/Unitdrucker.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;

// Column ids of the printer rows.
namespace PrinterColumnId {
enum : std::uint8_t {
  None = 0,
  Mark = 1,
  MarkBox = 2,
  Location = 3,
  Name = 4,
  State = 5,
  SaveState = 6,
  OpenState = 7,
  GroupActual = 8,
  GroupTarget = 9,
  Interface = 10,
  Address = 11,
};
}

// The language the session's boxes speak (the common boxes' own), for the
// printer jobs' boxes; German once the window is gone. Any thread.
printers::BoxLanguage SessionBoxLanguage();

class TFrame_Drucker : public QWidget, public TFrame_DruckerCore {
  Q_OBJECT
 public:
  explicit TFrame_Drucker(QWidget* owner);
  ~TFrame_Drucker() override;
  // The other pages; null leaves them alone.
  void SetHost(PrinterPageHost* host) { host_ = host; }

  // ---- texts (the language file may replace them)
  QString PageTitle = QStringLiteral("Printer");
  QString StartCaption = QStringLiteral("Starten");
  QString BusyCaption = QStringLiteral("Aktiv");
  static const QStringList& DefaultStatusWords();
  QStringList StatusWordTexts = DefaultStatusWords();

  // ---- page state
  int Mode = 0;
  std::array<std::uint8_t, 10> ColumnIds{};
  std::array<int, 10> ColumnWidths{};
  QString GroupClipboard;

  // ---- page operations
  void ShowFrame();
  void HideFrame();
  int GetMode() const override { return Mode; }
  void SetMode(int mode);
  // Older callers set the mode by this name.
  void SetModeForStandIn(int mode) { SetMode(mode); }
  void RefreshView() override;
  void BuildView() override;
  void SwitchToOverview() override { SpeedButton_UebersichtClick(this); }
  void SetColumn(int position, int id, int width);
  void ShowTableView();
  void ShowLayoutView();
  void PlaceTableRow(int slot);
  void PlaceLayoutRow(int slot);
  void ShowPrinterRow(int slot, bool show);
  void SetHeaderTop(int y);
  void SetRowTop(int slot, int y);
  void ShowCounterNumbers();
  void ShowLayoutMarkers(bool show);
  void PlaceLayoutItem(int item);
  void RefreshPrinterRow(int slot) override;

  // ---- actions
  void StartSearch();
  void StartSettings();
  void MarkMultiClick(QObject* sender);
  void MarkSingleClick(QObject* sender);
  void ToggleCurrentPrinterMark();
  void ToggleAllPrinterMarks();
  // Calls of the two keyboard operations (the main window's tests count them).
  int ToggleCurrentCount = 0;
  int ToggleAllCount = 0;
  int SearchStarts = 0;

  // ---- hooks of the core
  bool HeartbeatRunning() const override;
  int ViewTag() const override;
  QString ConfigFolder() const override;
  QString TmpFolder() const override;
  bool PageVisible() const override { return isVisible(); }
  void StartHeartbeat() override;
  void StopHeartbeat() override;
  void EnableAfterAction() override;
  void FatalStartFailure() override;
  void SetBusyCursor(bool busy) override;
  void LockPageForAction() override { lockPage(false); }
  // The mode buttons and the Start button, off while the layout is edited.
  void SetControlsEnabled(bool on);
  void CloseGroupForReadBack() override;
  int OpenReadBackGroup(const QString& path) override;
  QString UiText(const QString& german) const override;
  BoxLanguage SessionLanguage() const override;
  QString StatusWords(const QString& german) const override;
  void RowChanged(int slot) override;
  void RowsShownChanged() override;
  int CounterOfPrinter(int slot) override;
  void ShowSearchWizard() override;
  // Runs the printer-search wizard modally; replaceable so that a started
  // program in a test is not held by it.
  std::function<void()> RunSearchWizard;

  // ---- handlers
  void SpeedButton_UebersichtClick(QObject* sender);
  void SpeedButton_SpeichernClick(QObject* sender);
  void SpeedButton_OeffnenClick(QObject* sender);
  void SpeedButton_SuchenClick(QObject* sender);
  void SpeedButton_EinstellenClick(QObject* sender);
  void SpeedButton_StartClick(QObject* sender);
  void Timer_HerzschlagTimer();
  void SpeedButton_AnsichtClick(QObject* sender);
  void MenuItem_DruckerAnsichtTabelleClick(QObject* sender);
  void MenuItem_DruckerAnsichtLayoutClick(QObject* sender);
  void MenuItem_DruckerAnsichtLayoutEinstellenClick(QObject* sender);

  // Target-group menus.
  void SpeedButton_GruppeSollMouseUp(QObject* sender, Qt::MouseButton button);
  void GruppeSoll_ModusClick(int mode, QObject* sender);
  void GruppeSoll_OeffnenClick(QObject* sender);
  void OeffnenLastClick(int k);
  void GruppeSollLoeschenClick(QObject* sender);
  void GruppeSoll_KopierenClick(QObject* sender);
  void GruppeSoll_AusschneidenClick(QObject* sender);
  void GruppeSoll_EinfuegenClick(QObject* sender);
  void GruppeSoll_BearbeitenClick(QObject* sender);
  void GruppeSoll_BearbeitenFormularClick(QObject* sender);
  // Puts a target path into the printers of the apply mode.
  void ApplyTargetGroup(const QString& path);

  // Remote-control menu.
  void SpeedButton_FernsteuerungMouseUp(QObject* sender, Qt::MouseButton button);
  void Fernsteuerung1_ModusClick(int mode, QObject* sender);
  void Fernsteuerung1_CommandClick(int request);

  // Pops a menu up at a screen point without waiting (tests record it).
  std::function<void(QMenu*, const QPoint&)> PopupAt;
  // Shows the file dialog for the request modally; the choice carries the
  // root folder it came from (tests script it).
  std::function<FileDialogResult(const FileDialogRequest&)> ChooseGroupFile;
  // Shows the quick-edit form of a group modally.
  std::function<void(const QString& path)> ShowGroupForm;
  // Opens the service page for a printer; it unlocks the page when it closes.
  std::function<void(int slot)> ShowPrinterService;
  QPoint GroupMenuPoint;
  QPoint RemoteMenuPoint;

  // ---- controls
  struct Row {
    QCheckBox* MarkBox = nullptr;
    QLabel* MarkLabel = nullptr;
    QLabel* Location = nullptr;
    QLabel* Name = nullptr;
    QLabel* State = nullptr;
    QToolButton* StateButton = nullptr;
    QToolButton* StateArrow = nullptr;
    QLabel* SaveState = nullptr;
    QLabel* OpenState = nullptr;
    QLabel* GroupActual = nullptr;
    QLabel* GroupTarget = nullptr;
    QToolButton* GroupTargetButton = nullptr;
    QToolButton* GroupTargetArrow = nullptr;
    QLabel* Interface = nullptr;
    QLabel* Address = nullptr;
    // The label of a column id 3..11 (nullptr for others).
    QLabel* LabelOf(int id) const;
  };
  std::array<Row, kPrinterSlots> RowControls;
  // Mark column, then the headers of the column ids 3..11.
  std::array<QLabel*, 10> HeaderLabels{};
  std::array<QWidget*, kPrinterSlots> LayoutMarkers{};

  QWidget* Panel_Top = nullptr;
  QToolButton* SpeedButton_Uebersicht = nullptr;
  QToolButton* SpeedButton_Oeffnen = nullptr;
  QToolButton* SpeedButton_Speichern = nullptr;
  QToolButton* SpeedButton_Einstellen = nullptr;
  QToolButton* SpeedButton_Suchen = nullptr;
  QWidget* ShapeUebersicht = nullptr;
  QWidget* ShapeOeffnen = nullptr;
  QWidget* ShapeSpeichern = nullptr;
  QWidget* ShapeEinstellen = nullptr;
  QWidget* ShapeSuchen = nullptr;
  QToolButton* SpeedButton_Ansicht = nullptr;
  QLabel* Image_Markiert = nullptr;
  QLabel* Image_Unmarkiert = nullptr;
  QWidget* Panel_Aktion = nullptr;
  QToolButton* SpeedButton_Start = nullptr;
  QScrollArea* ScrollBox_Drucker = nullptr;
  QWidget* ScrollContent = nullptr;
  QLabel* Image_Ansicht = nullptr;
  QWidget* Shape_AnsichtEinstellen = nullptr;
  QTimer* Timer_Herzschlag = nullptr;

  QMenu* PopupMenu_DruckerAnsicht = nullptr;
  QAction* MenuItem_DruckerAnsichtTabelle = nullptr;
  QAction* MenuItem_DruckerAnsichtLayout = nullptr;
  QAction* MenuItem_DruckerAnsichtLayoutEinstellen = nullptr;

  QMenu* PopupMenu_GruppeSoll1 = nullptr;
  std::array<QAction*, 4> GruppeSoll_Modus{};
  QAction* GruppeSoll_Oeffnen = nullptr;
  std::array<QAction*, 10> OeffnenLast{};
  QAction* GruppeSollLoeschen = nullptr;
  QAction* GruppeSoll_Kopieren = nullptr;
  QAction* GruppeSoll_Ausschneiden = nullptr;
  QAction* GruppeSoll_Einfuegen = nullptr;
  QMenu* PopupMenu_GruppeSoll2 = nullptr;
  QAction* GruppeSoll_BearbeitenFormular = nullptr;
  QAction* GruppeSoll_Bearbeiten = nullptr;

  QMenu* PopupMenu_Fernsteuerung1 = nullptr;
  std::array<QAction*, 3> Fernsteuerung1_Modus{};
  QAction* Fernsteuerung1_Separator = nullptr;
  QAction* Fernsteuerung1_Drucken = nullptr;
  QAction* Fernsteuerung1_Stop = nullptr;
  QAction* Fernsteuerung1_Standby = nullptr;

 signals:
  // The page came to the front with its caption for the strip on top, or
  // went.
  void pageShown(const QString& caption);
  void pageHidden();
  // The main window's page buttons, with its help, shop and menu buttons
  // when asked, locked for a printer action or free again.
  void pageButtonsEnabled(bool enabled, bool withHelpButtons);
  // The table (0) or layout view (1) was chosen.
  void viewChosen(int view);
  // The group page is to come to the front.
  void groupPageWanted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildTop();
  void buildAction();
  void buildRows();
  void buildMenus();
  void placeTopButtons();
  void modeButtonClick(int mode);
  void lockPage(bool search);
  void dispatchMark(int slot, QObject* sender);
  void setViewTicks(int view);
  void chooseView(int view);
  void fitScrollContent();
  // The slot whose control is the sender: kinds 0 mark, 1 state, 2 target.
  int slotOf(const QObject* sender, int kind) const;
  bool unsavedGroupRefused();
  bool targetFileMissing(const QString& path) const;
  void disableTargetItems();
  QString pageText(PrinterPageHost::Text which, const char* fallback) const;
  PrinterPageHost* host_ = nullptr;
  bool busyCursor_ = false;
};
