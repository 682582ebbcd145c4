#pragma once
// The printer-management half of the printer page: the table of up to 30
// printers with its lock, access by field id, the current printer and the
// row colours, the mark sets and their list files, the control of the six
// printer worker threads and the connection of the link to one printer.
//
// It holds no widgets. The rows are kept as plain values (texts, hint,
// colour, handler and button states) that the page's widgets show; a page
// overrides the virtual hooks to push them into its controls and to tell
// whether its heartbeat (a printer action) runs.
#include "platform/KeptList.h"
#include "platform/ThreadShutdown.h"
#include "printers/BoxLanguage.h"
#include "printers/Unitservicecomport.h"
#include "printers/ZaehlerWords.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {
class WorkerThread;
}

// Field ids of the nine texts of a printer record.
namespace PrinterFieldId {
enum : std::uint8_t {
  Location = 3,
  Name = 4,
  StateText = 5,
  SaveStateText = 6,
  OpenStateText = 7,
  GroupActual = 8,
  GroupTarget = 9,
  Interface = 10,
  Address = 11,
};
}

constexpr int kPrinterSlots = 30;
constexpr bool IsPrinterSlot(int slot) { return slot >= 0 && slot < kPrinterSlots; }

struct struct_Verbindung {
  std::uint8_t Present = 0;
  std::uint8_t Connected = 0;
  std::uint8_t Marked = 0;
  std::uint8_t Current = 0;
  QString Location;
  QString Name;
  QString StateText;
  QString SaveStateText;
  QString OpenStateText;
  QString GroupActual;
  QString GroupTarget;
  QString Interface;
  QString Address;
  std::int32_t Port = -1;
  std::int32_t StateCode = 0;
  std::int32_t CliLevel = -1;
  QString Spare1;
  QString Spare2;
  std::int32_t MaxDateType = -1;
  std::int32_t DateChangeTypes = -1;
  std::int32_t MaxDateFields = -1;
  std::int32_t TextSlots = -1;
  std::int32_t MaxTextLength = -1;

  // The text of a field id 3..11, nullptr for any other id.
  QString* Field(int id);
  const QString* Field(int id) const;
};
using PrinterRecord = struct_Verbindung;

// Row colours (0x00BBGGRR).
constexpr std::uint32_t kRowColourAction = 0x00FFFF;  // yellow: a printer action runs
constexpr std::uint32_t kRowColourMarked = 0x00CCFF;  // orange
constexpr std::uint32_t kRowColourNormal = 0xFFFFFF;  // white

// What one printer row shows.
struct PrinterRow {
  // Labels for the field ids 3..11 (index id - 3).
  std::array<QString, 9> Labels;
  QString GroupTargetHint;
  std::uint32_t Colour = kRowColourNormal;
  bool Checked = false;
  bool CheckEnabled = true;
  bool Visible = false;
  // The state label opens the remote-control menu on mouse-up.
  bool RemoteMenuHandler = true;
  // The state and target-group buttons with their arrows.
  bool ButtonsEnabled = true;
  // Click handler of the mark box and the mark label (RowMarkHandler).
  int MarkHandler = 0;
  // The target label opens the target-group menu on mouse-up.
  bool GroupTargetMenuHandler = true;
};

// Click handlers of a row's mark box and mark label.
namespace RowMarkHandler {
enum : std::uint8_t { None = 0, Multi = 1, Single = 2 };
}

// Thread kinds.
namespace WorkerThreadKind {
enum : std::uint8_t { Address = 0, Download = 1, Restore = 2, Search = 3, Status = 4, Xcom = 5, Count = 6 };
}

class QTimer;

// The one owner of the six printer threads: only it waits for and deletes
// them, also at the program's end.
class TFrame_DruckerCore : public platform::ThreadOwner {
 public:
  TFrame_DruckerCore();
  virtual ~TFrame_DruckerCore();
  TFrame_DruckerCore(const TFrame_DruckerCore&) = delete;
  TFrame_DruckerCore& operator=(const TFrame_DruckerCore&) = delete;

  // ---- the table
  std::array<struct_Verbindung, kPrinterSlots> Printers;
  std::atomic<int> CurrentPrinter{-1};
  std::atomic<int> SelectionActive{0};
  std::array<PrinterRow, kPrinterSlots> Rows;
  bool HeadersVisible = false;
  bool ScrollBoxVisible = false;

  void CreatePrinterLock();
  void LockPrinters();
  void UnlockPrinters();

  QString GetCurrentPrinterField(std::uint8_t id);
  void SetCurrentPrinterField(std::uint8_t id, const QString& text);
  void SetPrinterField(int slot, std::uint8_t id, const QString& text);
  void RefreshAllRows();
  // Puts the slot's record texts into its row.
  virtual void RefreshPrinterRow(int slot);
  // The same, asked for by a worker that does not wait for it: the rows
  // asked for within kRowRefreshGatherMs are refreshed together on the GUI
  // thread, in one repaint. On the GUI thread the row is refreshed at once.
  void RefreshPrinterRowSoon(int slot);
  // The turning dots of a row change on every visit of its printer; more
  // than ten repaints a second would only cost time no one can follow.
  static constexpr int kRowRefreshGatherMs = 100;
  void ShowPrinterRows();
  void HideAllPrinterRows();
  void ClearCurrentPrinter();
  void SelectPrinter(int slot);
  void SetCurrentPrinter(int slot) { SelectPrinter(slot); }
  void RecolorRows() { SelectPrinter(CurrentPrinter.load()); }
  void RepaintSelection();
  void SelectFirstPresentPrinter();
  int GetCurrentPrinter() const { return CurrentPrinter.load(); }
  int GetConnectedPrinter();

  // ---- marks and list files
  std::array<std::uint8_t, kPrinterSlots> SingleSelectMarks{};
  std::array<std::uint8_t, kPrinterSlots> MultiSelectMarks{};
  // The list files "Rivezu50_1.ini" to "Rivezu50_3.ini": each is written
  // only over what was read from it (see KeptList).
  std::array<platform::KeptList, 3> PrinterListFiles;
  void SavePrinterLists();
  void LoadPrinterLists();
  void StoreSingleSelectMarks();
  void RestoreSingleSelectMarks();
  void StoreMultiSelectMarks();
  void RestoreMultiSelectMarks();

  // ---- threads and connection
  // 1 done; 0 nothing to stop, or a start refused because the program
  // ends; -1 failure or a kind/action out of range.
  // Callable from any thread. The start or stop of one kind runs as a whole
  // on one thread at a time; another caller for that kind waits for it, at
  // most kGateWaitFactor stop bounds, and then fails. A call made for a kind
  // while the same thread is already starting or stopping it, lower in its
  // own stack, fails at once.
  // On the GUI thread every wait here (for the old thread's end, for another
  // caller) serves the window (platform::WaitServingWindow) while
  // WaitsServeWindow is set; the program's end cuts such a wait: a stop then
  // fails, a start is refused (0), and no thread starts any more.
  int ControlThread(int kind, int action);
  // Off in destructors: a wait there must not serve a window that is being
  // taken apart.
  bool WaitsServeWindow = true;
  // True once the program's end has begun for the threads: none starts.
  bool StartsRefused() const;
  // Runs fn with the instance of a kind (nullptr while none exists); the
  // instance cannot be deleted before fn returns. fn must be short: it may
  // not wait for a thread, show a window or call back into this frame.
  void WithThread(int kind, const std::function<void(platform::WorkerThread*)>& fn) const;
  // The program's end (platform::StopRegisteredThreads): every thread is
  // asked to stop and no new one starts from then on; the wait goes through
  // each kind's gate, so it never touches an instance another caller is
  // deleting.
  void StopThreadsForExit() override;
  int AwaitThreadsForExit(const QDeadlineTimer& deadline) override;
  // Stops every kind, the search first: it starts the idle pair as it ends,
  // which would otherwise run on past the stop of their kinds. True when
  // every stop succeeded.
  bool StopAllThreads();
  // The idle threads first stop the download, read-back and service threads;
  // each one that cannot be stopped gives the error beep. True when all stopped.
  bool StopActivityThreads();
  // Makes a new, not yet started thread of a kind (nullptr: that kind cannot
  // be made). The page installs the threads it has; tests put their own.
  using ThreadFactory = std::function<platform::WorkerThread*()>;
  void SetThreadFactory(int kind, ThreadFactory factory);
  // The instance of a kind, nullptr while none exists. Only for a caller that
  // knows no other thread stops that kind meanwhile (WithThread otherwise).
  platform::WorkerThread* ThreadOf(int kind) const;
  // How long a stop waits for a thread to end before it counts as failed:
  // longer than the longest single wait of a printer exchange (a network
  // read, 30 s).
  int ThreadStopTimeoutMs = 40000;
  // How long the frame's destructor waits, past a failed stop, for a thread
  // that still works on the frame; after that the process ends.
  static constexpr int kThreadEndBoundMs = 120000;
  // A caller waits for another one's start or stop of the same kind at most
  // this many stop bounds: that one's wait for the old thread plus the start.
  static constexpr int kGateWaitFactor = 2;

  int ConnectPrinter(int slot);
  int DisconnectPrinter();

  // ---- download and read-back hand-over
  // The target group file of the printer being written.
  QString DownloadGroupPath;
  // Outcome of the last download / read-back thread: 0 none yet, 1 OK, -1 not OK.
  std::atomic<int> SaveResult{0};
  std::atomic<int> OpenResult{0};
  // Progress and outcome word of the running download or read-back; replaced
  // from the worker, read by the page's timer.
  void SetProgressText(const QString& text);
  QString GetProgressText() const;
  // A status word ("OK", "FEHLER", "SPEICHERN", ...) in the user's language.
  virtual QString StatusWords(const QString& german) const { return UiText(german); }

  // ---- download and read-back sequencing (user-interface thread)
  // The two machines run one step per tick; the state is the timer's "Tag"
  // property (0 idle).
  QTimer* Timer_Speichern = nullptr;
  QTimer* Timer_Oeffnen = nullptr;
  void Timer_SpeichernTimer(QObject* sender);
  void Timer_OeffnenTimer(QObject* sender);
  // Start of a download over the marked printers / a read-back of the marked
  // printer: locks the page, empties the state texts and starts the machine.
  void StartSave();
  void StartOpen();
  // The first slot from n on that is present and marked; -1 when none (or n
  // outside 0..29).
  int NextMarkedPrinter(int n);
  // The counter (1..5) that counts on the printer of a slot, 0 when none.
  virtual int CounterOfPrinter(int slot);
  // A row that takes no clicks while a machine runs, and its handlers of the
  // mode (RowMarkHandler) again afterwards.
  void MakeRowInert(int slot);
  void RestoreRow(int slot, int markHandler);
  static int TimerTag(const QTimer* timer);
  static void SetTimerTag(QTimer* timer, int tag);

  // ---- counter words of the counters page shared with the status poller
  ZaehlerWords Counters;
  // This installation's identifier, sent in the counter-object commands.
  std::uint32_t PcIdentity = 0;

  // ---- hooks of the page
  // 0 overview, 1 save, 2 open, 3 search, 4 settings.
  virtual int GetMode() const { return 0; }
  // True while a printer action runs (the page's heartbeat timer).
  virtual bool HeartbeatRunning() const { return false; }
  // The view menu's tag: 0 table, 1 layout.
  virtual int ViewTag() const { return 0; }
  // Folders of the list files and of temporary files, ending in "/".
  virtual QString ConfigFolder() const;
  virtual QString TmpFolder() const;
  // A row's values changed; the page shows them.
  virtual void RowChanged(int /*slot*/) {}
  // The rows' visibility changed.
  virtual void RowsShownChanged() {}
  // The printer page is shown.
  virtual bool PageVisible() const { return false; }
  // The page's busy signal of a running printer action.
  virtual void StartHeartbeat() {}
  virtual void StopHeartbeat() {}
  // Rebuilds the rows of the current view; shows the view again.
  virtual void BuildView() { RefreshAllRows(); }
  virtual void RefreshView() { RefreshAllRows(); }
  // Back to the overview mode.
  virtual void SwitchToOverview() {}
  // Enables the page and the main window's page buttons after an action.
  virtual void EnableAfterAction() {}
  // Shows the printer-search wizard modally (user-interface thread).
  virtual void ShowSearchWizard() {}
  // An idle thread could not be started: the program cannot go on.
  virtual void FatalStartFailure();
  // The connection settings the search reads.
  std::function<ConnectionSettings()> ReadConnectionSettings;

  // The hourglass while a machine runs.
  virtual void SetBusyCursor(bool /*busy*/) {}
  // Disables the page, its Start button and the main window's page buttons
  // for a download or read-back.
  virtual void LockPageForAction() {}
  // The read-back closes the open group before it starts and opens the
  // restored group as a new, unsaved group at its end (user-interface
  // thread). The open returns the group loader's result (0 loaded).
  virtual void CloseGroupForReadBack() {}
  virtual int OpenReadBackGroup(const QString& /*path*/) { return 0; }

  // A window text by its German default (the language file may replace it).
  virtual QString UiText(const QString& german) const { return german; }
  // The language the session's boxes speak (the one the service page
  // names); German where no page names one. Any thread.
  using BoxLanguage = printers::BoxLanguage;
  virtual BoxLanguage SessionLanguage() const { return BoxLanguage::German; }
  // A printer as a box names it: its name, and its place where it has one.
  QString PrinterTitle(int slot);

  // Runs fn on the user-interface thread and waits (a worker's synchronised step).
  static void Synchronized(const std::function<void()>& fn);

 protected:
  void colourRows();

 private:
  std::recursive_mutex* lock_ = nullptr;
  std::array<std::atomic<platform::WorkerThread*>, WorkerThreadKind::Count> threads_{};
  // An instance leaves threads_ under this lock before it is deleted;
  // WithThread holds it while it hands an instance out.
  mutable std::mutex instancesMutex_;
  // Set once the program ends: no thread starts any more.
  bool ending_ = false;  // under instancesMutex_
  // Takes an instance out of threads_ (the caller holds the kind's gate).
  void releaseInstance(int kind);
  // The thread that is starting or stopping a kind owns its gate; only that
  // thread ends, deletes or replaces the kind's instance.
  struct KindGate {
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id holder;
  };
  std::array<KindGate, WorkerThreadKind::Count> gates_;
  enum class GateEntry { Taken, TimedOut, HeldHere, ProgramEnds };
  GateEntry enterGate(int kind, int timeoutMs, bool serveWindow = false);
  void leaveGate(int kind);
  int controlHeld(int kind, int action, bool serveWindow);
  // The program ends: no thread starts from now on.
  void refuseStarts();
  std::array<ThreadFactory, WorkerThreadKind::Count> factories_;
  std::mutex factoryMutex_;
  mutable std::mutex progressMutex_;
  QString progressText_;

  void createSequenceTimers();
  // ConnectPrinter for the download's machine: on a thread of its own, the
  // window served meanwhile (a host name's lookup may take long). The thread
  // stays here until it has ended.
  int connectServingWindow(int slot);
  platform::WorkerThread* connecting_ = nullptr;
  // Waits for the last connecting thread and deletes it; false while it runs.
  bool dropConnecting(bool serveWindow, int timeoutMs);
  // Rows asked for by RefreshPrinterRowSoon (a bit per slot), refreshed when
  // the timer runs out.
  std::atomic<std::uint32_t> rowsDue_{0};
  QTimer* rowRefreshTimer_ = nullptr;
  void refreshDueRows();
  // The machines' own variables (user-interface thread only).
  bool ownerAllows(int slot, std::uint8_t stateField, bool& error);
  void finishRun(QTimer* timer, int kindToStop, int markHandler, bool& error);
  int saveSlot_ = -1;
  bool saveError_ = false;
  int saveCurrentBefore_ = -1;
  int openSlot_ = -1;
  bool openError_ = false;
};

// Holds the printer-table lock for a scope.
class PrinterLockGuard {
 public:
  explicit PrinterLockGuard(TFrame_DruckerCore& f) : f_(f) { f_.LockPrinters(); }
  ~PrinterLockGuard() { f_.UnlockPrinters(); }
  PrinterLockGuard(const PrinterLockGuard&) = delete;
  PrinterLockGuard& operator=(const PrinterLockGuard&) = delete;

 private:
  TFrame_DruckerCore& f_;
};

// Decimal text of a byte value.
QString ByteToText(std::uint8_t value);
