#pragma once
// The configuration editor: one of the printer's configuration files
// (KONFIG.SYS or ZEVU.SYS) as text lines. Shown with a printer link it
// fetches the file; "Download + Restart" sends the lines back inside the
// printer's configuration state and restarts it. The text can also be opened
// from and saved to the PC (plain ".sys" or the encrypted backup archives)
// and printed.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "platform/WorkerThread.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterWayBack.h"

class QLabel;
class QPlainTextEdit;
class TFrame_DruckerCore;
class QProgressBar;
class QToolButton;
class TForm_Editor;

// What both transfer threads share: the steps' progress, the exchanges, the
// wait for the configuration state and the result display.
class EditorTransferThread : public platform::WorkerThread {
  Q_OBJECT
 public:
  EditorTransferThread(const QString& name, TForm_Editor* window);
  void SetFileName(const QString& name) { FileName = name; }

  // The printer the link served when the transfer began: its way back may
  // connect to it once more (the service page's end closes the link under
  // a running transfer, a printer may cut it).
  void SetPrinter(TFrame_DruckerCore* printers, int slot) {
    printers_ = printers;
    slot_ = slot;
  }

  QString FileName;
  std::atomic<int> Result{0};
  int ProgressStep = 0;
  int ProgressCount = 0;
  QString ProgressText;

  // The pause before each step (tests shorten it).
  static inline int StepPauseMs = 250;
  // The largest configuration file taken from the printer.
  static constexpr qint64 kMaxFileBytes = kMaxPrinterSettingsFileBytes;

 protected:
  void ReportProgress(int step, int count, const QString& text);
  // One command under the link lock: 0, or the link's failure code.
  int Exchange(const QString& command, QString& reply, int timeoutMs = 1000);
  // Steps 1 to 3: "ENABLE 0", "STATUS 0 50 <word>", wait for state 50.
  // 0, or the failure code. From its first command on the transfer owes the
  // printer its way back ("STATUS 0 60 <word>") in `wayBack`; a transfer
  // stopped before it sends nothing.
  int EnterConfigState(int count, printers::PrinterWayBack& wayBack);
  // The printer path of the file after "MAXDF": false when the exchange failed.
  bool PrinterPath(QByteArray& path);
  QString LocalCopy() const;
  void pause(int ms);
  // One new connection to the printer of SetPrinter: true when made.
  bool connectAgain();
  QPointer<TForm_Editor> window_;
  TFrame_DruckerCore* printers_ = nullptr;
  int slot_ = -1;
};

class Thread_EditorLoad : public EditorTransferThread {
  Q_OBJECT
 public:
  explicit Thread_EditorLoad(TForm_Editor* window) : EditorTransferThread(QStringLiteral("EditorLoad"), window) {}

 protected:
  void Execute() override;
};

class Thread_EditorSave : public EditorTransferThread {
  Q_OBJECT
 public:
  explicit Thread_EditorSave(TForm_Editor* window) : EditorTransferThread(QStringLiteral("EditorSave"), window) {}

 protected:
  void Execute() override;
};

class TForm_Editor : public QDialog {
  Q_OBJECT
 public:
  TForm_Editor();
  ~TForm_Editor() override;

  // 2: ZEVU.SYS; below 2: KONFIG.SYS.
  int FileKind = 0;
  // "KONFIG" or "ZEVU" from the opener; the local file after an open or save.
  QString CurrentFile;
  QString ZipSource, ZipTarget, UnzipFolder, ZipWorkFolder;
  // The result of the last transfer (1 while one runs).
  int LastResult = 0;
  QPointer<Thread_EditorLoad> LoadThread;
  QPointer<Thread_EditorSave> SaveThread;

  // Asks the program's file dialog for a file: the path, or empty. Tests
  // answer here.
  std::function<QString(bool save)> AskFile;
  // The pauses between the steps of a local open or save (tests shorten them).
  static inline int LocalPauseMs = 500;
  // The temporary folder when it is not the program's (tests).
  static inline QString TmpFolderOverride;
  // The printer table whose link the transfers use: the printer page's,
  // handed over by the main window (TForm_Main::WireEditor).
  TFrame_DruckerCore* Printers = nullptr;

  void FormShow();
  // False when closing is refused (a transfer runs).
  bool FormClose();
  void SpeedButton_OeffnenClick();
  void SpeedButton_SpeichernClick();
  void SpeedButton_PrintScreenClick();
  void SpeedButton_DownloadClick();
  void ShowProgress(int step, int count, const QString& text);
  bool OpenSysFile(const QString& path);
  bool OpenZippedFile(const QString& path);
  bool Busy() const;

  QString PrinterFileName() const;
  QString ArchiveExtension() const;

  QWidget* Panel_Top = nullptr;
  QToolButton* SpeedButton_Oeffnen = nullptr;
  QToolButton* SpeedButton_Speichern = nullptr;
  QToolButton* SpeedButton_PrintScreen = nullptr;
  QToolButton* SpeedButton_Download = nullptr;
  QPlainTextEdit* Memo_Editor = nullptr;
  QWidget* Panel_Fortschritt = nullptr;
  QLabel* Label_Fortschritt = nullptr;
  QProgressBar* ProgressBar_Fortschritt = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  friend class EditorTransferThread;
  friend class Thread_EditorLoad;
  friend class Thread_EditorSave;
  void setMemoColour(quint32 bgr);
  void setButtons(bool top, bool open, bool save, bool print, bool download);
  void failedLocal();
  void startThread(EditorTransferThread* t);
};

extern TForm_Editor* Form_Editor;
