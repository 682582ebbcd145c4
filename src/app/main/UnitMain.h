#pragma once
// The main window: page buttons on the left, the caption strips on top, the
// five page frames in the middle and the status bar at the bottom.
#include "app/main/PageFrames.h"
#include "app/main/UnitStartup.h"
#include "files/FileDialogRequest.h"
#include "platform/KeptList.h"
#include "platform/SingleInstance.h"

#include <QColor>
#include <QPointer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace reports {
class PrintTarget;
}

class QAction;
class QFrame;
class QImage;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;

class ClickLabel;
class MainServices;
class PrinterPageHost;
class TForm_AnsichtEinstellen;
class TForm_AssistentDruckersuchen;
class TForm_Editor;
class EditedGroup;
class ServicePageLinks;
class TFormInfo;
class TForm_Update;
namespace platform {
class KeyPreview;
}
class TFormGruppeKonvertieren;
class TForm_Sprachen;
class Thread_ExportGruppe;
class Thread_ImportGruppe;
struct GroupExchangeUi;

// Thrown where the program must end with the given exit code; the process
// entry catches it and returns the code.
struct ProcessExit {
  int code;
};

// The main window's side of MainServices (UnitMainServices.cpp).
MainServices* mainWindowLink();

class TForm_Main : public QWidget {
  Q_OBJECT
 public:
  // Ends with ProcessExit{-1} on a refusal (second instance, screen not at
  // 96 DPI), when the group panel cannot start or the start-up thread cannot
  // be created; with ProcessExit{0} when the session ended while it started.
  explicit TForm_Main(QWidget* owner = nullptr);
  ~TForm_Main() override;

  // ---- the start-up thread
  // The start-up sequence's last step calls this (also after a failed step).
  void StartupEnded();
  // True between showing and hiding.
  bool VisibleFlag() const { return visibleFlag_.load(); }

  // ---- wiring of the windows made after this one (by the process entry)
  // Hands the group type dialog the group it converts and the new-group
  // command.
  void WireGroupTypeDialog(TFormGruppeKonvertieren& dialog);
  // The layout window and the printer-search wizard reach the pages through
  // the main window (UnitMainPrinters.cpp).
  void WirePrinterWindows(TForm_AnsichtEinstellen& layout, TForm_AssistentDruckersuchen& wizard);
  // Adds the targets of this window's controls and texts (and of the parts
  // of its pages no other table covers) to the loader, and shows on the
  // service page what the loader reads of a file (UnitMainLanguage.cpp).
  void WireLanguageLoader(TForm_Sprachen& loader);
  // The info window takes the language and the identifier from the pages
  // and opens the maker's mail and shop pages here; the update window's
  // state shows on the service page (UnitMainHelp.cpp).
  void WireInfoWindow(TFormInfo& info);
  void WireUpdateWindow(TForm_Update& update);
  // Hands the service page the launchers of its setting dialogs.
  void WireServiceLaunchers();
  // The configuration editor transfers over the printer page's link
  // (UnitMainService.cpp).
  void WireEditor(TForm_Editor& editor);

  // ---- the process's end
  // The close's last steps, run by the process entry once the worker threads
  // have ended: when the user agreed to an update, the data root is given
  // free and the installer started; otherwise the data root stays locked
  // until the process has ended.
  void FinishClose();
  // At a close and at every end of a session (a signal, the session manager,
  // the display gone): every list that may be written, without a question.
  // Left to a PC restore that replaces the settings while it runs.
  void SaveKeptLists();
  // Once the end has stopped the worker threads: a restore that the lists
  // were left to and that ended before it replaced anything leaves them to
  // this session after all.
  void SaveKeptListsLeftToRestore();

  // ---- texts and helpers that hold no state of a window
  static QStringList DefaultUiTexts();
  // The texts of the start refusals.
  static QString DpiRefusalText();
  static QString DateText(const QDateTime& t);
  static QString TimeText(const QDateTime& t);
  // "&Sprache=DE", "&Sprache=EN" or "&Sprache=FR" for the language label.
  static QString LanguageQueryPart(const QString& languageLabel);

  // In place of the group panel's clipboard operations (each 0 on success)
  // when set; tests put fakes here.
  struct GroupClipboardOps {
    std::function<int()> CopyCurrent;
    std::function<int()> CutCurrent;
    std::function<int(int mode)> PasteIntoCurrent;
    std::function<int(unsigned head)> PasteElementsOfHead;
    std::function<int(int mode)> PasteIntoAll;
    std::function<QString()> GetCurrentNumberText;
  };

 private:
  // The start-up thread fills the path table and the pages, the process
  // entry saves what the window holds at the end of a session, the
  // services are this window's side of MainServices; tests reach the rest
  // through one accessor (tests/common/MainWindowAccess.h).
  friend class Thread_Startup;
  friend class MainWindowLink;
  friend void CloseForEndOfSession();
  friend struct MainWindowTestAccess;

  platform::SingleInstance InstanceMutex;
  // Set by a close the user went through with an update agreed.
  bool installAtEnd_ = false;
  // A save of the lists was left to a restore that was running.
  bool listsLeftToRestore_ = false;
  // While a report shows parameters and dates of its own choice on the group
  // page: the user's ticks of those view items (item name -> tag). The lists
  // keep these, also when the session ends in the middle of the report.
  QMap<QString, int> userViewTicks_;
  QColor FormColour;
  QColor PageColour;
  QStringList PathTable;
  QStringList UiTexts;
  TFrame_Auswahl* FrameAuswahl = nullptr;
  TFrame_Bearbeiten* FrameBearbeiten = nullptr;
  TFrame_Drucker* FrameDrucker = nullptr;
  TFrame_Service* FrameService = nullptr;
  TFrame_Zaehler* FrameZaehler = nullptr;
  Thread_Startup* StartupThread = nullptr;
  // Runs the whole start-up sequence again (after restored settings); the
  // window waits for it when it closes, as for the first run.
  void RunStartupAgain();

  // ---- pages
  void SpeedButton_GruppenClick(QObject* sender);
  void SpeedButton_DruckerClick(QObject* sender);
  void SpeedButton_ZaehlerClick(QObject* sender);
  void SpeedButton_ServiceClick(QObject* sender);

  // ---- input
  void FormKeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
  // Returns true when the wheel step was taken (the event is then handled).
  bool FormMouseWheelDown(QObject* sender, Qt::KeyboardModifiers shift);
  bool FormMouseWheelUp(QObject* sender, Qt::KeyboardModifiers shift);

  // ---- clock
  void Timer_DatumTimer(QObject* sender);
  // The clock reads the time through this (tests put a fixed clock here).
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

  // ---- close; true when the window may close
  bool FormClose();

  // ---- menus of the left column and the status bar
  void Label_LinksObenClick(QObject* sender);
  void SpeedButton_HilfeClick(QObject* sender);
  void Panel_Unten1MouseDown(Qt::MouseButton button);
  void Label_Unten2lMouseDown(Qt::MouseButton button);
  void Label_Unten2rMouseDown(Qt::MouseButton button);
  void Panel_Unten3MouseDown(Qt::MouseButton button);
  void Label_Unten4lMouseDown(Qt::MouseButton button);
  void Label_Unten4rMouseDown(Qt::MouseButton button);
  void Panel_Unten5MouseDown(Qt::MouseButton button);
  void Panel_LinksUntenMouseDown(Qt::MouseButton button);

  // ---- group commands
  void CloseGroup();
  void NewGroup();
  int OpenGroupFile(const QString& path, std::uint8_t showProgress, std::uint8_t hourglass);
  // A failed save is told in a box when showProgress is 1. madeFolder: a
  // folder made for this save, which goes again (when empty) before a
  // failure is told; a full disk is told for the folder holding it.
  int SaveGroupFile(const QString& path, std::uint8_t showProgress, std::uint8_t hourglass,
                    const QString& madeFolder = QString());
  void DrucktextgruppeLadenNeuClick(QObject* sender);
  void DrucktextgruppeLadenLadenClick(QObject* sender);
  void DrucktextgruppeSpeichernSpeichernClick(QObject* sender);
  void DrucktextgruppeSpeichernSpeichernUnterClick(QObject* sender);
  void SpeedButton_DrucktextgruppeSpeichernClick(QObject* sender);
  void DrucktextgruppeSchliessenJaClick(QObject* sender);
  void DrucktextgruppeSchliessenNeinClick(QObject* sender);
  // Answers the file dialog once it is prepared for the request, in place
  // of the user; tests put a scripted choice here.
  std::function<FileDialogResult(const FileDialogRequest&)> ShowFileDialog;
  // Asks before unsaved changes of the open group are dropped; true = go on.
  bool ConfirmDropUnsaved();

  // ---- write protection
  void ActivateWriteProtection();
  void DeactivateWriteProtection();
  void Lock_EntfernenClick(QObject* sender);
  // Single-line password entry (typed text hidden); false on Cancel. Tests
  // put a scripted answer here.
  std::function<bool(const QString& title, const QString& prompt, QString& answer)> PasswordQuery;

  // ---- recent groups
  void LoadRecentGroups();
  void SaveRecentGroups();
  void CompactRecentGroups();
  void PushRecentGroup(const QString& path);
  void RemoveRecentGroup(const QString& path);
  void ClearRecentGroups();
  int CountRecentGroups();
  void OeffnenLastClick(int n);
  void OeffnenLoeschenClick(QObject* sender);

  // ---- the list files read at the start and written at the end
  platform::KeptList RecentGroupsFile;
  platform::KeptList WindowSettingsFile;
  // These two, the printer page's three and the counters' one.
  std::vector<platform::KeptList*> KeptLists();
  void writeKeptLists();
  // One box naming the lists the start could not use.
  void ReportUnusableLists();

  // ---- services of other Parts, as stand-ins where those are not built
  void LoadWindowSettings();
  void SaveWindowSettings();
  void KonvertierenClick(QObject* sender);
  void Lock_OnClick(QObject* sender);
  void Lock_OffClick(QObject* sender);
  void MenuItem_AnsichtTyp1Click(QObject* sender);
  void MenuItem_AnsichtTyp2Click(QObject* sender);
  void ZoomClick(QAction* item);
  void PrintScreenClick(QObject* sender);
  // Prints a picture of the window, one job per copy; a failure shows a box
  // and ends here. Windows print through mainwindow::printWindow.
  void PrintFormSnapshot(QWidget* form);
  void PrintRapportClick(QObject* sender);

  // ---- reports and window printing (UnitMainReports.cpp)
  // Shows the print dialog: the chosen printer and its copy count, or null
  // when not confirmed. Tests put a recorder here.
  std::function<std::shared_ptr<reports::PrintTarget>(int& copies)> PrintDialog;
  // Pause before the progress panel closes after a print.
  int ReportClosePauseMs = 500;
  QString FormatPageText(int page, int count) const;
  QString GetProgressText() const;
  QString GetReportTitle() const;
  // Renders the window onto the current page of the open job: 1 printed,
  // -1 empty page, -3 not printed, 0 failed.
  int PrintFormPage(reports::PrintTarget& target, const QString& pageText, QWidget* form);
  void PrintGroupReport(bool askOptions, bool parameter, bool date, bool info);
  // The service page's reports: its printer part (13 pages) or PC part (8).
  void PrintPrinterSettingsReport();
  void PrintPcPagesReport();
  QString SnapshotPageTitle(QWidget* form) const;
  QString SnapshotPlaceText(QWidget* form) const;
  void PopupMenu_Hilfe_HilfeClick(QObject* sender);
  void BearbeitenHinzufgenDrucktextClick(QObject* sender);
  void BearbeitenEntfernenClick(QObject* sender);
  void BearbeitenKopierenClick(QObject* sender);
  void BearbeitenAusschneidenClick(QObject* sender);
  void BearbeitenEinfuegenClick(QObject* sender);
  void BearbeitenEinfuegenAlleParameterClick(QObject* sender);
  void BearbeitenBearbeitenClick(QObject* sender);

  // ---- edit commands of the tool menu (UnitMainEdit.cpp)
  void BearbeitenLeerenClick(QObject* sender);
  void BearbeitenEinfuegenObjekteClick(QObject* sender);
  void BearbeitenEinfuegenObjekteK1Click(QObject* sender);
  void BearbeitenEinfuegenObjekteK2Click(QObject* sender);
  void BearbeitenEinfuegenObjekteK3Click(QObject* sender);
  void BearbeitenEinfuegenObjekteK4Click(QObject* sender);
  void BearbeitenEinfuegenParameterClick(QObject* sender);
  void BearbeitenEinfuegenParameterXClick(QObject* sender);
  void BearbeitenEinfuegenParameterXWartenClick(QObject* sender);
  void BearbeitenEinfuegenParameterYClick(QObject* sender);
  void BearbeitenEinfuegenAlleClick(QObject* sender);
  void BearbeitenEinfuegenAlleObjekteClick(QObject* sender);
  void BearbeitenEinfuegenAlleParameterXClick(QObject* sender);
  void BearbeitenEinfuegenAlleParameterXWartenClick(QObject* sender);
  void BearbeitenEinfuegenAlleParameterYClick(QObject* sender);
  // The nine paste items follow the clipboard: all on after a good copy or
  // cut, all off after a failed one.
  void SetPasteItemsEnabled(bool enabled);
  // Lays the editor's parameter tab out for the group type.
  void LayoutParameterTab(int groupType);
  // In place of the group panel's clipboard operations (each 0 on success)
  // when set; tests put fakes here.
  GroupClipboardOps GroupClipboard;
  // Shows a window modally and returns its result; tests put a stand-in here.
  std::function<int(QWidget* window)> ShowModal;
  int ShowWindowModal(QWidget* window);

  // ---- view, zoom, grid, crosshair and element export (UnitMainView.cpp)
  void MenuItem_AnsichtParameterClick(QObject* sender);
  void MenuItem_AnsichtDatumClick(QObject* sender);
  void MenuItem_Zoom400Click(QObject* sender);
  void MenuItem_Zoom200Click(QObject* sender);
  void MenuItem_Zoom150Click(QObject* sender);
  void MenuItem_Zoom100Click(QObject* sender);
  void MenuItem_Zoom75Click(QObject* sender);
  void MenuItem_Zoom50Click(QObject* sender);
  void MenuItem_Zoom25Click(QObject* sender);
  void MenuItem_Zoom10Click(QObject* sender);
  void SpeedButton_Raster1Click(QObject* sender);
  void SpeedButton_Raster2Click(QObject* sender);
  void SpeedButton_Raster3Click(QObject* sender);
  void SpeedButton_FadenkreuzClick(QObject* sender);
  void SpeedButton_ExportierenClick(QObject* sender);

  // ---- general and help menus, shop (UnitMainHelp.cpp)
  void BedienungsmodusClick(QObject* sender);
  void SpracheClick(QObject* sender);
  void PopupMenu_Hilfe_SupportClick(QObject* sender);
  void PopupMenu_Hilfe_EmailClick(QObject* sender);
  void PopupMenu_Hilfe_InfoClick(QObject* sender);
  void SpeedButton_KaufenClick(QObject* sender);
  // The query of the maker's mail and shop pages.
  QString MakerPageQuery() const;

  // ---- group export and import; the fields refer to the last thread started
  void DrucktextgruppeExportierenNachClick(QObject* sender);
  void DrucktextgruppeImportierenClick(QObject* sender);
  Thread_ExportGruppe* ExportThread = nullptr;
  Thread_ImportGruppe* ImportThread = nullptr;

  // ---- regions and controls
  QWidget* Panel_Links = nullptr;
  QWidget* Panel_LinksOben = nullptr;
  ClickLabel* Label_LinksOben = nullptr;
  QWidget* Panel_ObenTop = nullptr;
  QLabel* Label_Gruppenname = nullptr;
  QToolButton* SpeedButton_DrucktextgruppeSpeichern = nullptr;
  QWidget* Panel_ObenElse = nullptr;
  QLabel* Label_ObenElse = nullptr;
  QWidget* Panel_Bearbeiten1 = nullptr;
  QToolButton* SpeedButton_Exportieren = nullptr;
  QWidget* Panel_Bearbeiten2 = nullptr;
  QToolButton* SpeedButton_Raster1 = nullptr;
  QToolButton* SpeedButton_Raster2 = nullptr;
  QToolButton* SpeedButton_Raster3 = nullptr;
  QToolButton* SpeedButton_Fadenkreuz = nullptr;
  QWidget* Panel_Mitte = nullptr;
  ClickLabel* Panel_LinksUnten = nullptr;
  ClickLabel* Panel_Unten1 = nullptr;
  QLabel* Panel_Unten2 = nullptr;
  ClickLabel* Label_Unten2l = nullptr;
  ClickLabel* Label_Unten2r = nullptr;
  ClickLabel* Panel_Unten3 = nullptr;
  QLabel* Panel_Unten4 = nullptr;
  ClickLabel* Label_Unten4l = nullptr;
  ClickLabel* Label_Unten4r = nullptr;
  ClickLabel* Panel_Unten5 = nullptr;
  QFrame* Panel_DruckerSuchen = nullptr;
  QLabel* Label_DruckerSuchen = nullptr;
  QProgressBar* ProgressBar_DruckerSuchen = nullptr;
  QToolButton* SpeedButton_Gruppen = nullptr;
  QToolButton* SpeedButton_Drucker = nullptr;
  QToolButton* SpeedButton_Zaehler = nullptr;
  QToolButton* SpeedButton_Service = nullptr;
  QWidget* ShapeDaten = nullptr;
  QWidget* ShapePrinter = nullptr;
  QWidget* ShapeZaehler = nullptr;
  QWidget* ShapePC = nullptr;
  QToolButton* SpeedButton_Hilfe = nullptr;
  QToolButton* SpeedButton_Kaufen = nullptr;
  QLabel* Label_SizeXCOM = nullptr;
  QLabel* Label_MengeXCOM = nullptr;
  QLabel* Image_Markiert = nullptr;
  QLabel* Image_Unmarkiert = nullptr;
  QTimer* Timer_Datum = nullptr;

  QMenu* PopupMenu_Algemein = nullptr;
  QMenu* PopupMenu_Hilfe = nullptr;
  QMenu* PopupMenu_AuswahlGruppeLaden = nullptr;
  QMenu* PopupMenu_AuswahlGruppeSpeichern = nullptr;
  QMenu* PopupMenu_AuswahlBearbeiten = nullptr;
  QMenu* PopupMenu_Vorschau = nullptr;
  QMenu* PopupMenu_Lock = nullptr;
  QMenu* PopupMenu_AuswahlGruppeSchliessen = nullptr;
  QMenu* PopupMenu_Leer = nullptr;
  // Menu items by their names (their ticks are their tags, platform::tagOf).
  QAction* Item(const QString& name) const;
  void SetTicked(QAction* item, bool ticked);
  // The zoom items from 10 % to 400 %.
  QList<QAction*> ZoomItems() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The signals of the group page shown in this window (UnitMainGroup.cpp).
  void wireGroupPage();
  // What the reports take from this window (UnitMainReports.cpp).
  void wireReports();
  // The steps of a report run (UnitMainReports.cpp).
  class ViewItemsRestore;
  // A window's picture for a report's page, in the window's own colours.
  QImage pictureOf(QWidget* form);
  struct ServiceReport;
  // Wiring of the pages, each beside the commands of that page; the
  // constructor calls them once the pages exist.
  void wireEditorPage();        // UnitMainEdit.cpp
  void wireCountersPage();      // UnitMainCounters.cpp
  void wireServicePage();       // UnitMainService.cpp
  void wireOperatingModes();  // UnitMainHelp.cpp
  // The frame around the pages, as the pages ask for it.
  void showPageCaption(const QString& text);
  void showGroupCaption();
  void setStatusColour(const QColor& colour);
  // Locks (false) or frees the page buttons and status panels.
  void enableFrame(bool on);
  void showEditTools(bool show);  // UnitMainView.cpp
  // What the element editor and the service page reach of the others
  // (UnitMainEdit.cpp, UnitMainService.cpp).
  class PageEditedGroup;
  class PageLinks;
  std::unique_ptr<EditedGroup> editedGroup_;
  std::unique_ptr<ServicePageLinks> serviceLinks_;

  void resetGroupProtection();
  void buildRegions();
  void buildMenus();
  void layoutRegions();
  void switchPage(int page);
  void refuse(const QString& text);
  void endStartIfSessionEnded();
  bool commandRefused();
  GroupExchangeUi exchangeUi(const QString& caption, const QString& archive);
  void showProtectionState();
  bool groupTypeFolder(int groupType, QString& caption, QString& path, int& homeIndex) const;
  // Save as: the file a chosen path saves to, after the folder question;
  // empty when the program's end closed the question.
  // madeFolder: the group's own folder when this call made it, else empty.
  // folderError: the system's error when the group's own folder cannot be
  // made (the path returned then lies in it), else 0.
  QString saveAsTarget(const QString& chosen, QString& madeFolder, int& folderError);
  // Whether a save may go to target (asks before replacing another group).
  bool replacingAllowed(const QString& target);
  bool secretMatches(const QString& entry) const;
  // A long group operation (load, save, export, import) runs.
  bool groupBusy() const;
  // Edit command guards (UnitMainEdit.cpp); each true when the command may go on.
  bool editUnlocked();
  int copyCurrent();
  int cutCurrent();
  bool editCountRule();
  bool editEnsurePrintText();
  void editDone(bool refreshNew);
  void pasteIntoCurrent(QObject* sender, const char* guardItem, int mode, int head);
  void pasteIntoAll(const char* guardItem, int mode);
  void reselectCurrent();
  void zoomTo(int percent);
  void rasterClick(QToolButton* button, int step);
  void openMakerPage(const QString& caption, bool shop);
  bool queryPassword(int titleEntry, QString& entry);
  // The printer page (UnitMainPrinters.cpp): what it reads and drives of
  // the other pages, and what it tells the main window.
  class PrinterHost;
  std::unique_ptr<PrinterPageHost> printerHost_;
  void wirePrinterPage();
  // The operator's keys wait while the start-up runs and then while the
  // printer search it began locks the page buttons (for at most this long
  // after its end).
  static constexpr int kKeysWaitForSearchMs = 10000;
  bool keysWait();
  void startupBegins();
  platform::KeyPreview* keyPreview_ = nullptr;
  bool startupRuns_ = false;
  // Runs from the start-up's end until its search has ended.
  QElapsedTimer searchWait_;
  // A page the operator chose while the start-up ran; its saved page then
  // does not replace it.
  bool pageChosenDuringStartup_ = false;
  QString lastDateText_;
  QPointer<Thread_Startup> startupGuard_;
  std::atomic<bool> visibleFlag_{false};
};

extern TForm_Main* Form_Main;
