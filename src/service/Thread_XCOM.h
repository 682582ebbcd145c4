#pragma once
// The service engine: the worker thread that owns the printer link while the
// service page shows a printer. It serves the first printer of the table that
// is present and marked, polls its settings page by page into the page and
// the setting dialogs, and runs the one-shot jobs the user interface posts in
// its request word: single setting writes inside the configuration
// transaction, the clock writes and the counter reset.
//
// The request word is a plain atomic word; the user interface stores a code
// and never waits. The engine copies it at the top of every pass and checks
// it again before every poll step, so a newer request cuts a cycle short.
// The word says which page to poll. A setting confirmed in a dialog goes
// through PostJob instead: a short queue of jobs, each with the values its
// dialog held at OK, so that a second confirmation during a running write
// waits its turn rather than replacing the first, and the values written are
// the ones confirmed. A queued job also cuts a poll cycle short.
// The engine talks to the windows only through ServiceUi, in synchronised
// steps on the user-interface thread.
#include "platform/MessageService.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterWayBack.h"
#include "service/ServiceJobs.h"
#include "service/ServiceUi.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class TFrame_DruckerCore;

namespace service {

// The controls of the print-head service window are named with this prefix.
inline const QString kHeadWindow = QStringLiteral("FormServiceDruckkopf50.");

// Waits of the engine. The defaults are the printer's; tests shorten them.
struct XcomTimings {
  int exchangeMs = 1000;       // every read and setting command
  int storeMs = 3000;          // "KONFIG/M 0"
  int storeLongMs = 5000;      // "KONFIG/M 0" after EINLAUF and EIERSENSOR
  int statusPauseMs = 250;     // between two "STATUS 0" queries
  int statusQueries = 22;      // queries before the state wait gives up
  int connectRetryPauseMs = 500;
  int unknownCodePauseMs = 100;
  int cleanMs = 5000;          // "CLEAN ..."
  int cleanWaitMs = 2000;      // after a cleaning command (twice after a message)
  int nozzleMs = 3000;         // "DUESENCHECK ..."
  int nozzlePauseMs = 10;      // after each reported nozzle
};

// What the engine does with a request code.
enum class JobKind { Nothing, Idle, Poll, HeadUnitPoll, OneShot };
struct ServiceJobInfo {
  JobKind kind = JobKind::Nothing;
  bool guarded = false;  // runs only while the request word still holds it
  int followUp = 0;      // stored into the request word after a one-shot job
};
ServiceJobInfo LookupServiceJob(std::int32_t code);

// The machine types: list index of the dialog -> printer code, model name and
// whether the type has a print-speed setting.
struct MachineType {
  int code;
  const char* name;
  bool speedButton;
};
extern const std::array<MachineType, 11> kMachineTypes;
// List index of a printer code, -1 when the code is unknown.
int MachineListIndex(int code);
// Print-start trigger: item -> printer code and item text.
struct InfeedMode {
  int code;
  const char* text;
};
extern const std::array<InfeedMode, 8> kInfeedModes;
int InfeedItemIndex(int code);
// The ZEVU.SYS archive that belongs to a KONFIG.SYS archive (".zecomsys5"
// in place of the extension, appended to a name without one).
QString EcomPathOf(const QString& zsys5Path);
// The identity text of a head identifier ("0100-0020-21"; "-" for 0).
QString HeadIdentityText(std::uint32_t id);
// The nozzle rows of a "DPI" row-set code (0..20) or row mask (0..15);
// false for an invalid value. "-" for none.
bool RowSetOfCode(int code, QString& rows, int& count);
bool RowSetOfMask(int mask, QString& rows, int& count);
// The ink use for a base ink use ("50 %") at a horizontal resolution text.
QString ScaledInkUse(const QString& base, const QString& horizontal);
// One line of the nozzle report.
QString NozzleReportLine(int nozzle, int result, std::uint32_t raw);
// True for the nozzles a three-colour head does not have.
bool NozzleSkipped(int headType, int nozzle);
// A supply voltage as the unit windows show it (" 5.00", "20.00").
QString VoltageText(double volts);

// What the engine's steps see of the page while a queued job runs: the page
// itself, except that dialog values come from the job's snapshot where it
// has them.
class JobValuesUi final : public ServiceUi {
 public:
  explicit JobValuesUi(ServiceUi& page) : page_(page) {}
  void Use(const ServiceValues* values) { values_ = values; }

  void SetText(const QString& c, const QString& t) override { page_.SetText(c, t); }
  void SetTag(const QString& c, int tag) override { page_.SetTag(c, tag); }
  void SetColour(const QString& c, std::uint32_t colour) override { page_.SetColour(c, colour); }
  void SetEnabled(const QString& c, bool on) override { page_.SetEnabled(c, on); }
  void SetChecked(const QString& c, bool on) override { page_.SetChecked(c, on); }
  void AppendLine(const QString& memo, const QString& line) override { page_.AppendLine(memo, line); }
  int ItemIndex(const QString& c) const override {
    return values_ && values_->HasItemIndex(c) ? values_->ItemIndex(c) : page_.ItemIndex(c);
  }
  QString Text(const QString& c) const override {
    return values_ && values_->HasText(c) ? values_->Text(c) : page_.Text(c);
  }
  QString ItemText(const QString& c, int index) const override { return page_.ItemText(c, index); }
  bool Checked(const QString& c) const override {
    return values_ && values_->HasChecked(c) ? values_->Checked(c) : page_.Checked(c);
  }
  int Number(const QString& f) const override {
    return values_ && values_->HasNumber(f) ? values_->Number(f) : page_.Number(f);
  }
  QString MessageText(const QString& dialog, DialogText which) const override { return page_.MessageText(dialog, which); }
  QString PageText(int index) const override { return page_.PageText(index); }
  ServiceValues Snapshot(const QString& window) const override { return page_.Snapshot(window); }
  QDateTime Now() const override { return page_.Now(); }
  void BeginBusy(int steps) override { page_.BeginBusy(steps); }
  void SetProgress(int position) override { page_.SetProgress(position); }
  void EndBusy() override { page_.EndBusy(); }
  void ShowDropPattern(const QString& r, const QString& rows) override { page_.ShowDropPattern(r, rows); }
  void BringToFront(const QString& window) override { page_.BringToFront(window); }

 private:
  ServiceUi& page_;
  const ServiceValues* values_ = nullptr;
};

// The refusal a confirmation gets when the queue is full.
QString JobQueueFullText();

class Thread_XCOM : public platform::WorkerThread {
  Q_OBJECT
 public:
  Thread_XCOM(TFrame_DruckerCore& printers, ServiceUi& ui);
  ~Thread_XCOM() override;

  // ---- the request word and the engine's own words
  std::atomic<std::int32_t> JobCode{0};
  std::int32_t CurrentJobCode = 0;
  std::atomic<std::int32_t> PollPeriod{100};
  int HeadNumber = 0;
  int ProgressMax = 0;
  int ProgressPosition = 0;
  // The printer served (slot of the table), -1 before the choice.
  std::atomic<int> Slot{-1};
  // Set before the thread runs.
  XcomTimings Timings;
  // Passes the engine has completed (tests wait on it).
  std::atomic<int> Passes{0};

  // ---- the job queue (user-interface thread)
  // Queues a one-shot job (a write, a check, a backup) with the values its
  // dialog held at OK (ServiceUi::Snapshot of the dialog's window). Jobs run
  // in the order posted, one per pass, ahead of the page's poll. When the
  // queue is full the confirmation is refused with a message and false
  // returned; a code that is not a one-shot job, or a job posted once the
  // engine is ending (Closed), is refused without one.
  bool PostJob(std::int32_t code, ServiceValues values = {});
  // The same without any message, for a caller that must not wait for an
  // answer while it holds the engine: what became of the job, decided under
  // one lock.
  enum class Posting { Posted, NotOneShot, QueueFull, Closed };
  Posting TryPostJob(std::int32_t code, ServiceValues values = {});
  static constexpr int kJobQueueLimit = 8;
  // Jobs waiting (not counting the one running).
  int QueuedJobs() const { return queued_.load(); }
  // Set by the service page before it stops the engine: a job cut short by
  // the stop takes its failure path, every job still queued ends the same
  // way with nothing sent, and their boxes come once the engine has ended
  // (the page's close does not wait on the technician). Unset, as when the
  // program ends, a stop ends the jobs without a word.
  std::atomic<bool> ReportUnsentJobs{false};

  // ---- the one command exchange of every step
  // 0 a reply stands in Reply (empty: accepted); else a failed exchange.
  int Exchange(const QByteArray& command, int timeoutMs);
  QByteArray Reply;
  // True when the exchange succeeded with an empty reply.
  bool Accepted(const QByteArray& command, int timeoutMs);

  // ---- busy overlay
  void BeginBusy(int steps);
  void SetProgress(int step);
  void EndBusy();

  // ---- configuration transaction
  // What the input step of a write hands to the transaction.
  struct WritePlan {
    // Setting commands in groups; each group after the first gets its own
    // progress step.
    QList<QList<QByteArray>> groups;
    QByteArray post;   // "RELOAD", "DT 1", "DPI 17", "DPI 1" or "RESET 0"
    bool valid = true;  // false: the dialog held a value that cannot be sent
  };
  struct WriteMember {
    QString dialog;        // the setting dialog whose texts are shown
    int busySteps = 7;
    bool refusal = true;   // a refused command shows the dialog's refusal text
    int storeTimeoutMs = 0;  // 0: "KONFIG/M 0" is not sent
    bool clockStates = false;  // the states 100 and 110 also count
    std::function<WritePlan()> input;  // runs on the user-interface thread
    std::function<void()> failureStep;  // replaces the failure box (user-interface thread)
  };
  // True when the write went through; the caller stores the follow-up code.
  bool RunConfigWriteTransaction(const WriteMember& member);
  // Steps 2 to 4 of every transaction: "ENABLE 0", "STATUS 0 50 <word>" and
  // the wait for the configuration state. With progress, positions 2 to 4.
  // From its first command on the job owes the printer its way back
  // ("STATUS 0 60 <word>"); a job stopped before it sends nothing.
  bool EnterConfigState(bool clockStates, bool progress);
  // Runs the job's way back, if it owes one: true when it went out and was
  // accepted (or nothing was owed). A broken connection gets one new one.
  bool LeaveConfigState();
  // From here on the job's way back is "RESET 0": the printer restarts with
  // what it stored. When the restart cannot go out the way back is
  // "STATUS 0 60 <word>" and RestartSent() stays false: the job has failed.
  void OweRestart();
  bool RestartSent() const { return restartSent_; }
  // Runs a step that may leave the printer in its configuration state. An
  // exception out of it (the window gone under a synchronised step) counts
  // as a failure, so that the caller's closing state still goes out.
  static bool Closable(const std::function<bool()>& step);

  // ---- machine and operation settings
  void ReadMachine();
  void ReadAssignment();
  void ReadStartup();
  void ReadInfeed();
  void ReadInterface();
  void ReadControlPanel();
  void ReadOperatorMenu();
  void ReadNozzleSelection();
  void WriteMachine();
  void WriteAssignment();
  void WriteStartup();
  void WriteInfeed();
  void WriteInterface();
  void WriteControlPanel();
  void WriteOperatorMenu();
  void WriteNozzleSelection();
  QString MachineTypeText = QStringLiteral("?"), HeadCountText = QStringLiteral("?");
  QString AssignmentText = QStringLiteral("?"), StartupText = QStringLiteral("?");
  QString InfeedText = QStringLiteral("?"), ControlPanelText = QStringLiteral("?");
  QString OperatorMenuText = QStringLiteral("-1"), NozzleSelectionText = QStringLiteral("?");
  QString InterfaceModeText = QStringLiteral("-1");
  std::array<QString, 16> InterfaceCodeTexts;

  // ---- unit information
  void ReadUnitInfo(int unit);
  void ReadFlashCard(int unit);
  void ReadMainUnitInputs();
  void ReadHeadUnitInputs(int unit);
  void ReadVoltages(int unit);
  QString InfoDevice = QStringLiteral("?"), InfoFirmware = QStringLiteral("?");
  QString FlashCardText;
  std::uint32_t FlashCardColor = 0;
  std::array<QString, 4> InputTexts;
  std::array<QString, 4> VoltageTexts;

  // ---- clock
  void ReadTime();
  void ReadDate();
  void WriteTime();
  void WriteDate();
  QString TimeText = QStringLiteral("?"), DateText = QStringLiteral("?");

  // ---- counters
  void ReadPrintTotal();
  void ReadPrintCounters();
  void ReadDropCounters();
  void ResetCounters();
  QString PrintTotalText = QStringLiteral("?");
  std::array<QString, 9> CounterTexts;
  std::array<QString, 9> DropCounterTexts;
  std::array<std::int64_t, 10> DropCounterValues{};

  // ---- drop pattern and horizontal resolution
  void ReadHorizontalDpi();
  void ReadDropPattern();
  void WriteHorizontalDpi();
  QString HorizontalDpiText, NozzleRowsText = QStringLiteral("?"), VerticalDpiText = QStringLiteral("?"),
                             InkUseText = QStringLiteral("?"), HorizontalDpiSetting;

  // ---- print heads: identity, check and cleaning
  void ReadHeadInfo(int head);
  void StartHeadCheck(int head);
  void CleanHead(int head, int stage);
  // Type, identity, total, OK, short-circuited, interrupted.
  std::array<QString, 6> HeadTexts;
  std::array<std::uint32_t, 6> HeadColors{};

  // ---- nozzle check
  void RunNozzleCheck(int head);
  int NozzlesOk = 0, NozzlesOpen = 0, NozzlesShort = 0, NozzleNumber = 0;

  // Whether a head's row buttons are enabled (its type was read).
  std::array<bool, 9> HeadButtonsEnabled{};

  // ---- per-head settings; setting 0 egg detection, 1 direction, 2 position
  void ReadHeadSetting(int head, int setting);
  void WriteEggSensor(int head);
  void WriteDirection(int head);
  void WriteHeadPosition(int head);
  QString EggSensorText = QStringLiteral("?"), DirectionText = QStringLiteral("?"),
          OrientationText = QStringLiteral("?"), PositionText = QStringLiteral("?");

  // ---- communication settings
  void ReadCommunication();
  void WriteCommunication();
  // XCOM, ZEVU, ZEVU.HOSTNAME, ZEVU.PORT, ZEVU.DHCP, ZEVU.ADR, ZEVU.MAC
  std::array<QString, 7> CommunicationTexts;

  // ---- print programs and speed
  void ReadPrograms();
  void WritePrograms();
  void ReadSpeed();
  void WriteSpeed();
  std::array<std::array<QString, 5>, 9> ProgramTexts;
  std::array<QString, 4> SpeedTexts;

  // ---- printer-settings backup and restore
  void BackupPrinterSettings();
  void RestorePrinterSettings();
  QString BackupPath, BackupEcomPath;

  // ---- the passes (public so that tests can drive them step by step)
  // One pass of the main loop: the machine read, the job of the request
  // word and the pause.
  void RunPass();
  void PollCycle();
  void HeadUnitPoll(int unit);
  // Runs a one-shot job; returns false for a code without a job. A way
  // back the job still owes at its end goes out here.
  bool RunJob(std::int32_t code);
  // True while the pass may go on: not terminated and, for a poll, the
  // request word still holds the code of the pass and no job is queued (a
  // queued job runs to its end).
  bool StepAllowed() const;

 protected:
  void Execute() override;

 private:
  bool choosePrinter();
  bool stopOtherThreads();
  bool connect();
  // Ends every job confirmed while no printer is connected through the
  // job's own failure path, with its box: a setting must not be written
  // minutes later, unannounced, or never without a word.
  void failQueuedJobs();
  // After the link is closed: the jobs still queued end as above; the
  // boxes kept meanwhile are shown from the event loop.
  void reportUnsentJobs();
  // A message of a job: shown at once, or kept for reportUnsentJobs while
  // the page stops the engine.
  void tell(platform::MessageKind kind, const QString& text);
  // True when a stop request ends a job without its box.
  bool quiet() const { return Terminated() && !ReportUnsentJobs.load(); }
  void pause(int ms);
  void sync(const std::function<void()>& fn);
  // An entry of the service page's text table, read on its thread.
  QString pageText(int index) {
    QString text;
    sync([&] { text = ui_.PageText(index); });
    return text.isEmpty() ? DefaultPageText(index) : text;
  }
  void showError(const QString& text);
  int readOneInteger(const QByteArray& command, QString& text, bool presetUnknown, const QString& unknown);

  struct QueuedJob {
    std::int32_t code = 0;
    ServiceValues values;
  };
  bool takeJob(QueuedJob& job);
  bool runJob(std::int32_t code);
  void showWriteFailure(const WriteMember& m);

  TFrame_DruckerCore& printers_;
  // The page itself (its window flags), the view the steps use (the page,
  // with the running job's dialog values in front) and the queue.
  ServiceUi& page_;
  JobValuesUi view_;
  ServiceUi& ui_;
  mutable std::mutex queueMutex_;
  std::deque<QueuedJob> queue_;
  bool closed_ = false;
  std::atomic<int> queued_{0};
  bool runningQueued_ = false;
  // While set, no command reaches the printer: every exchange fails at once.
  bool offline_ = false;
  std::vector<std::pair<platform::MessageKind, QString>> keptMessages_;
  // The running job's way back.
  printers::PrinterWayBack wayBack_;
  bool restartSent_ = false;
};

}  // namespace service

using service::Thread_XCOM;
