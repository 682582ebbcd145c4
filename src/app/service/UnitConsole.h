#pragma once
// The command console of the service page's CLI page: a typed or picked
// command goes to the printer (in Thread_CLI, repeated as the console's
// options say) and the replies show in the reply area; a few commands are
// the console's own (its options, the engine's poll period, help texts and
// the service windows).
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>

#include "app/service/ConsoleOptions.h"
#include "platform/WorkerThread.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TFrame_Console;

// Sends one console command to the printer, as many times as the options
// say, and shows each reply. Frees itself when it ends.
class Thread_CLI : public platform::WorkerThread {
  Q_OBJECT
 public:
  Thread_CLI(TFrame_Console* console, const QString& command);
  // The user ended the command: the thread stops, shows nothing more and
  // leaves the console alone (it has its field back already).
  void EndByUser();

 protected:
  void Execute() override;

 private:
  QPointer<TFrame_Console> console_;
  QString command_;
  std::atomic<bool> endedByUser_{false};
};

class TFrame_Console : public QWidget {
  Q_OBJECT
 public:
  TFrame_Console(QWidget* parent, ConsoleOptions options);
  ~TFrame_Console() override;

  // ---- what the console needs from outside (the hosting page sets these;
  // tests replace them)
  // The page's OK button, disabled while a command is handled.
  QPointer<QWidget> OkButton;
  // Runs the function given with the running engine's poll period, which
  // stays valid until it returns; false without an engine.
  std::function<bool(const std::function<void(std::atomic<std::int32_t>&)>&)> EnginePeriod;
  // The page's busy guard: true when the console must not send now.
  std::function<bool()> RefusedBusy;
  // The window openers of the local commands.
  std::function<void(int mode)> OpenFirmwareInstaller;
  std::function<void()> OpenOptions;
  std::function<void()> OpenRasterViewer;
  std::function<void(const QString& file)> OpenEditor;
  // Asks for the file to save the replies in: the path, or empty.
  std::function<QString()> AskSaveFile;

  // ---- handlers
  void SpeedButton_SendCmdCLIClick();
  // Enter and Escape; true when the key was handled.
  bool ComboBox_CmdCLIKeyDown(int key);
  void SpeedButton_TerminateCLIClick();
  void CearCLIClick();
  void SpeichernUnterCLIClick();
  void DruckenCLIClick();

  bool Sending() const { return sending_; }
  Thread_CLI* CliThread() const { return thread_; }
  // The reply area's lines.
  QStringList Lines() const { return lines_; }
  ConsoleOptions Options() const { return options_; }

  // The sorted preset commands of the input list.
  static QStringList PresetCommands();
  // True when the text can go out as exactly one command line.
  static bool IsOneCommandLine(const QString& text);
  // Longest command line the console sends.
  static constexpr int kMaxCommandChars = 255;
  static constexpr int kMaxListEntries = 2000;
  // The pause after the waiting lines (tests shorten it).
  static inline int WaitPauseMs = 250;

  QLabel* Label_CmdCLI = nullptr;
  QLabel* Label_ReturnCLI = nullptr;
  QComboBox* ComboBox_CmdCLI = nullptr;
  QToolButton* SpeedButton_SendCmdCLI = nullptr;
  QToolButton* SpeedButton_TerminateCLI = nullptr;
  QLabel* Label_CountCLI = nullptr;
  QPlainTextEdit* Memo_ReturnCLI = nullptr;
  QMenu* PopupMenu_CLI = nullptr;
  QAction* CearCLI = nullptr;
  QAction* SpeichernUnterCLI = nullptr;
  QAction* DruckenCLI = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class Thread_CLI;
  enum class Output { Value, Lines, Failure, Nothing };
  void enterSending();
  void leaveSending();
  void output(Output kind, const QStringList& lines);
  // Handles a local command; false when the text is a printer command.
  bool localCommand(const QString& text, std::function<void()>* action);
  void setColour(quint32 bgr);
  void clearLines();
  void appendLines(const QStringList& lines);
  void removeLastLines(int n);
  void removeWaitingLines();
  void addTypedCommand();
  void repaintNow();
  void threadEnded();

  ConsoleOptions options_;
  QStringList lines_;
  int waitingLines_ = 0;
  bool sending_ = false;
  QPointer<Thread_CLI> thread_;
};
