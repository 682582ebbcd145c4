#pragma once
// The service page: its printer part serves one printer while the service
// engine owns the printer link (pages Printer, ViveZuru50, RedeRada50,
// Druckkopf, CLI); its PC part serves this PC (software, tools, backup and
// restore). Only one part is shown at a time.
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "app/service/ProgramSettingsFile.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;
class QFrame;

#include "platform/WorkerThread.h"
class ServicePageLinks;
class ServicePageUi;
class TFrame_DruckerCore;
class TFrame_Console;
class Thread_Sichern;
class Thread_Herstellen;
namespace service {
class Thread_XCOM;
}

class TFrame_Service : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_Service(QWidget* owner);
  ~TFrame_Service() override;

  // What the page reads of the other pages (handed over by the main window).
  void SetLinks(ServicePageLinks* links) { links_ = links; }
  // The printer table served, null before the links are set.
  TFrame_DruckerCore* PrinterTable() const;

  // ---- the two parts
  void ShowPcPart();
  // Starts the service engine for the current printer and shows the printer
  // part. The printer page has made the printer current and locked itself.
  void ShowPrinterPart();
  // Closes whatever part is shown; from the printer part it stops the engine
  // and gives the printer page back.
  void CloseService();
  int GetViewMode() const { return ViewMode; }

  // The guard of the setting launchers and the console: while the printer
  // served reports its date update (state code 20) they open nothing and a
  // box asks to wait. True when refused.
  bool RefusedWhileDateUpdate();

  // ---- program settings file
  // Writes the whole file from the current values; 0, or -1 when it could not
  // be written (the old file then stays as it was). The caller tells of a
  // failure, once what it shows is what the file holds.
  int SaveSettingsFile();
  // The failed save's box text, empty after a save that worked.
  QString SettingsFailureText() const;
  // That text in an error box.
  void TellSettingsFailure();
  // The connection settings the file holds; `fallback` where it holds none.
  ConnectionSettings StoredConnection(const ConnectionSettings& fallback) const;
  // Reads the file and applies it: the language file, the comments, the
  // connection settings and the connection summary; 0 read, -1 unreadable.
  int LoadSettingsFile();
  // The comments on the unit inputs (the windows' edits when they have them).
  QString UnitComment(int index) const;
  void SetUnitComment(int index, const QString& text);

  // ---- backup fields
  std::array<QString, 10> RecentBackupFiles;
  QString LastBackupDate = QStringLiteral("-");
  QString LastBackupTime = QStringLiteral("-");
  void LoadLastBackupInfo();
  void SaveLastBackupInfo();
  void LoadRecentBackupFiles();
  void SaveRecentBackupFiles();
  void AddRecentBackupFile(const QString& path);
  void RemoveRecentBackupFile(const QString& path);
  void ClearRecentBackupFiles();
  int CountRecentBackupFiles() const;

  // ---- console settings
  int CliRepeats = 1;
  int CliPeriod = 100;
  int CliClearMode = 1;
  int CliSpace = 1;

  int ViewMode = -1;
  int LastPrinterPage = 0;
  // The replaceable texts of the page (33 entries).
  QStringList MessageTexts;
  static QStringList DefaultMessageTexts();
  // Entries of the unsaved-data refusal (backup page's pair).
  static constexpr int kUnsavedText1 = 19;
  static constexpr int kUnsavedText2 = 20;

  // The service engine (a Thread_XCOM) is the printer page's, which alone
  // stops and deletes it, on whatever thread asks for that; the page keeps
  // no pointer to it and reaches it only through that owner.
  // Stores a request code into the running engine's request word (nothing
  // without an engine). The page never waits for the engine.
  void PostJob(int code);
  // True while the engine runs.
  bool EngineRunning() const;
  // Queues a job confirmed in `window` (a setting dialog, or a page control
  // such as "Label_Backup") with that window's values at OK; false without
  // an engine or when the engine refuses it.
  bool PostConfirmedJob(int code, const QString& window);
  // The engine's request word, -1 without an engine.
  int PostedJob() const;
  QObject* CliThread = nullptr;
  // The command console on the CLI page.
  TFrame_Console* Console = nullptr;
  Thread_Sichern* PcBackupThread = nullptr;
  Thread_Herstellen* PcRestoreThread = nullptr;
  // The engine's view of this page and of the setting dialogs.
  ServicePageUi& Ui();
  // Applied to every engine this page starts (tests shorten its waits).
  std::function<void(platform::WorkerThread* engine)> PrepareEngine;
  // Shown when the printer part has no printer to serve.
  QString NoPrinterText = QStringLiteral("Kein Drucker vorhanden und markiert.");

  // ---- handlers
  void SpeedButton_AbbrechenClick(QObject* sender);
  void PageControl_ServiceChange(QObject* sender);
  void SelectPage(int index);
  int ActivePage() const;
  void SpeedButton_SpracheClick(QObject* sender);
  void SpeedButton_BedienungsmodusClick(QObject* sender);
  void SpeedButton_KommunikationClick(QObject* sender);
  void SpeedButton_Rivezu50Click(QObject* sender);
  void Label_VersionRivezu50Click(QObject* sender);
  void SpeedButton_UpdateClick(QObject* sender);
  // The language label ("Deutsch", "English", ...), by which message boxes
  // and the info window choose their language.
  QString LanguageLabel() const;
  // The version field's colour and the update button follow the update
  // service's state.
  void SetVersionColour(const QColor& colour);
  void EnableUpdateButton(bool on);
  void SpeedButton_VerwaltenDatenClick(QObject* sender);
  void SpeedButton_VerwaltenGrafikenClick(QObject* sender);
  void SpeedButton_SichernClick(QObject* sender);
  void SpeedButton_HerstellenClick(QObject* sender);
  void SpeedButton_SichernZiel1Click(QObject* sender);
  void SpeedButton_HerstellenQuelle1Click(QObject* sender);
  void SichernAuswaehlenClick(QObject* sender);
  void HerstellenAuswaehlenClick(QObject* sender);
  void SetBackupTarget(const QString& path);
  // A path the settings files cannot hold (outside the Windows code page) is
  // refused when chosen, with a message; true then.
  bool RefuseUnstorablePath(const QString& path);
  void SetRestoreSource(const QString& path);
  QString BackupTarget() const;
  QString RestoreSource() const;
  void UpdateRestoreButton();
  void OnBackupStarted();
  void OnBackupFinished();
  void OnRestoreStarted();
  void OnRestoreFinished();
  void ShowDataFolders(int item);
  void HeartbeatTick(bool restore);
  void ReportLanguageResult(int result, int entries, int unknown, const QString& path);
  // How the target and source menus open (tests record it).
  std::function<void(QMenu*, const QPoint&)> PopupAt;
  bool BackupRunning() const { return backupRunning_; }
  // True once the page is being destroyed (its threads then leave the other
  // windows alone).
  bool Closing() const { return closing_; }
  bool RestoreRunning() const { return restoreRunning_; }

  // ---- widgets
  QWidget* Panel_Mitte = nullptr;
  QWidget* Panel_Top = nullptr;
  QWidget* Panel_TopPC = nullptr;
  QWidget* Panel_Unten = nullptr;
  QStackedWidget* PageControl_Service = nullptr;
  QToolButton* SpeedButton_Abbrechen = nullptr;
  QToolButton* SpeedButton_Sichern = nullptr;
  QToolButton* SpeedButton_Herstellen = nullptr;
  QToolButton* SpeedButton_RapportPrinter = nullptr;
  QToolButton* SpeedButton_RapportPC = nullptr;
  QToolButton* SpeedButton_CLI = nullptr;
  std::array<QToolButton*, 9> NavButtons{};
  std::array<QFrame*, 9> NavShapes{};
  QLabel* Label_VersionRivezu50 = nullptr;
  QLabel* Label_Bedienungsmodus = nullptr;
  QLabel* Label_Sprache = nullptr;
  // The enabled interfaces ("COM + LAN1", ...).
  QLabel* Label_Kommunikation = nullptr;
  QToolButton* SpeedButton_Kommunikation = nullptr;
  QToolButton* SpeedButton_Update = nullptr;
  // The checksum that the language loader computed for the last file read.
  QLineEdit* Edit_SpracheCRC = nullptr;
  QLabel* Label_Sichern = nullptr;
  QLabel* Label_SichernInfo = nullptr;
  QLabel* Label_Herstellen = nullptr;
  QCheckBox* CheckBox_HerstellenDaten = nullptr;
  QCheckBox* CheckBox_HerstellenGrafiken = nullptr;
  QCheckBox* CheckBox_HerstellenLayout = nullptr;
  QCheckBox* CheckBox_HerstellenEinstellungen = nullptr;
  QMenu* PopupMenu_Sichern = nullptr;
  QMenu* PopupMenu_Herstellen = nullptr;
  QTimer* Timer_HerzschlagSichern = nullptr;
  QTimer* Timer_HerzschlagHerstellen = nullptr;

  // Keeps the engine's window flags current: which unit, communication and
  // counter windows are shown, and the counter window's page.
  void WatchServiceWindows();

  // Page indices.
  enum Page {
    PagePrinter,
    PageViveZuru50,
    PageRedeRada50,
    PageDruckkopf,
    PageCli,
    PagePc,
    PageTools,
    PageBackup,
    PageRestore
  };

 signals:
  // The caption strip shows a title of this page, or the group's again.
  void pageCaptionShown(const QString& text);
  void groupCaptionShown();
  // The PC part has no use for the status panels: they fold away.
  void statusBarFolded();
  // The printer page steps back for the printer part and returns after it.
  void printerPageHideWanted();
  void printerPageShowWanted();
  // The groups page comes to the front (to save the open group first).
  void groupsPageWanted();
  // The groups page shows its slots again (after a language change).
  void groupViewReset();
  // The report of this page (Rapport), the info window, the end of the
  // program (to install an update), and the whole start-up again (after
  // restored settings).
  void reportWanted();
  void infoWanted();
  void closeWanted();
  void startupAgainWanted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void syncWindowFlags();
  void buildNavigation();
  void buildPrinterPages();
  void buildPcPages();
  void buildBottom();
  void centreBottomButtons();
  void markShape(int page);
  void resetPrinterValues();
  void setPartColour(const QColor& c);
  void installEngineFactory();
  // Runs fn with the engine while its owner cannot delete it; false without
  // an engine. fn must be short (TFrame_DruckerCore::WithThread).
  bool withEngine(const std::function<void(service::Thread_XCOM&)>& fn) const;
  QLineEdit* commentEdit(int index) const;
  QString configPath(const QString& name) const;
  void showBackupInfo();
  void showRecentLines();
  void openRecentMenu(QMenu* menu, QLabel* line, bool restore);
  void manageFolders(bool graphics, QObject* sender);
  bool unsavedGroupRefused(int firstText);

  std::array<QString, servicepage::kCommentCount> comments_;
  QString settingsFailure_, settingsFailurePath_;
  int settingsFailureCode_ = 0;
  std::unique_ptr<ServicePageUi> ui_;
  // Notices an engine that ended by itself while the printer part is open.
  QTimer engineWatch_;
  bool pageSelected_ = false;
  bool closing_ = false;
  bool stoppingEngine_ = false;
  bool backupRunning_ = false;
  bool restoreRunning_ = false;
  ServicePageLinks* links_ = nullptr;
};
