#pragma once
// The firmware installer window: opens, edits and saves firmware projects
// (".s50") and installs their images into the printer over the serial link
// the service page has open. Mode AP installs application images, mode FL
// the firmware loaders. It shows no message boxes: failures colour the memos
// red and the installation protocol says what went wrong.
#include "files/FileDialogRequest.h"
#include "firmware/FirmwareInstallation.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>


class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

class TFormFirmwareInstaller : public QDialog, public FirmwareInstallerUi {
  Q_OBJECT
 public:
  TFormFirmwareInstaller();
  ~TFormFirmwareInstaller() override;

  // 1 selects the loader (FL), any other value the application (AP).
  void SetMode(std::uint32_t mode);
  void ShowProgress(int position, int maximum, const QString& text);
  void FormShow();
  // False when the close is refused (an operation or installation runs).
  bool FormClose();

  int OpenProject(const QString& file);
  int SaveProject(const QString& file);

  // Button handlers.
  void SpeedButton_OeffnenClick();
  void SpeedButton_SpeichernClick();
  void SpeedButton_AddClick();
  void SpeedButton_ContentClick();
  void SpeedButton_HilfeClick();
  void SpeedButton_PrintScreenClick();
  void SpeedButton_DownloadoldClick();
  void Timer_ProgressTimer();
  void Memo_InfoEditorChange();
  // Shows or hides the project editing commands, the editor page and the
  // force boxes: only the development level (40) has them.
  void ApplyAccessLevel(int level);

  // What the installation threads ask of the window (GUI thread only).
  void AppendLog(const QString& line) override;
  void ShowLogSucceeded() override;
  void ShowLogFailed() override;
  void StartProgress(std::int32_t maximum, const QString& text, int mode, int intervalMs) override;
  void SetProgressInterval(int intervalMs) override;
  int ProgressBarPosition() override;
  void StopProgress() override;
  std::int32_t* ProgressCounter() override { return &ProgressCount; }
  bool ForceMainUnit() override;
  bool ForceHeadUnits() override;
  void FinishInstallation() override;

  int ProgressMode() const;
  void SetProgressMode(int mode);
  bool Busy() const;

  // Shows the file dialog for the request and returns the choice; tests put
  // a scripted choice here.
  std::function<FileDialogResult(const FileDialogRequest&)> ShowFileDialog;
  // Opens a document copied out of the project; tests record instead.
  std::function<bool(const QString& path)> OpenDocument;

  // The fixed pauses between the steps of open and save (tests shorten them).
  static inline int StepPauseMs = 500;

  std::uint32_t Mode = 0;
  QString ProjectFolder;
  QString WorkFolder;
  QString ZipFolder;
  // Written whole by the file transfer of the installation thread and read
  // whole by the timer.
  alignas(4) std::int32_t ProgressCount = 0;
  std::uint32_t ProgressMax = 0;
  QString ProgressText;

  QWidget* Panel_Top = nullptr;
  QToolButton* SpeedButton_Oeffnen = nullptr;
  QToolButton* SpeedButton_Hilfe = nullptr;
  QToolButton* SpeedButton_PrintScreen = nullptr;
  QToolButton* SpeedButton_Content = nullptr;
  QToolButton* SpeedButton_Add = nullptr;
  QToolButton* SpeedButton_Speichern = nullptr;
  QCheckBox* CheckBox_ForceViveZuru50 = nullptr;
  QCheckBox* CheckBox_ForceRedeRada50 = nullptr;
  QToolButton* SpeedButton_Download = nullptr;
  QTabWidget* PageControl_FirmwareInstaller50 = nullptr;
  QWidget* TabSheet_Info = nullptr;
  QWidget* TabSheet_Log = nullptr;
  QWidget* TabSheet_InfoEditor = nullptr;
  QPlainTextEdit* Memo_Info = nullptr;
  QPlainTextEdit* Memo_Log = nullptr;
  QPlainTextEdit* Memo_InfoEditor = nullptr;
  QFrame* Panel_Fortschritt = nullptr;
  QLabel* Label_Fortschritt = nullptr;
  QProgressBar* ProgressBar_Fortschritt = nullptr;
  QTimer* Timer_Progress = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void buildWindow();
  void setButtons(bool open, bool help, bool print, bool install, bool save, bool add, bool content);
  void setMemoColours(quint32 info, quint32 log, quint32 editor);
  void resetProgress();
  void repaintNow();
  void pauseMs(int ms);
  FileDialogResult runDialog(const FileDialogRequest& request);
  static FileDialogRequest onlyFolder(const QString& folder);
  QString chooseProjectFile(const QString& caption, FileDialogMode mode, quint32 buttons);
  QString pathTmp() const;
  QString baseCaption() const;
  bool editingShown_ = false;
};

extern TFormFirmwareInstaller* FormFirmwareInstaller;
