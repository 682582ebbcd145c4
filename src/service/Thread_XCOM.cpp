#include "service/Thread_XCOM.h"

#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/Unitdrucker.h"
#include "service/ReplyScan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <initializer_list>

namespace service {

ServiceJobInfo LookupServiceJob(std::int32_t code) {
  auto oneShot = [](int followUp, bool guarded = false) { return ServiceJobInfo{JobKind::OneShot, guarded, followUp}; };
  switch (code) {
    case job::Idle: return {JobKind::Idle, false, 0};
    case job::PollPrinterPage: case job::PollMainUnitPage: case job::PollHeadUnitPage: case job::PollPrintHeadPage:
      return {JobKind::Poll, true, 0};
    case job::WriteCommunication: return oneShot(job::PollMainUnitPage, true);
    case job::WriteTime: case job::WriteDate: case job::ResetCounters: return oneShot(job::PollMainUnitPage);
    case job::WriteInfeed: case job::WriteControlPanel: case job::WriteHorizontalDpi: case job::WriteMachine:
    case job::WriteStartup: case job::WriteAssignment: case job::BackupPrinter: case job::RestorePrinter:
    case job::WriteSpeed: case job::WriteInterface: case job::WriteOperatorMenu: case job::WriteNozzleSelection:
    case job::WritePrograms:
      return oneShot(job::PollPrinterPage);
    default: break;
  }
  auto anyHead = [code](std::initializer_list<job::Code> bases) {
    return std::any_of(bases.begin(), bases.end(), [code](job::Code base) { return job::HeadOf(code, base) != 0; });
  };
  if (anyHead({job::PollHeadUnit})) return {JobKind::HeadUnitPoll, true, 0};
  if (anyHead({job::WriteHeadPosition, job::WriteDirection, job::WriteEggSensor}))
    return oneShot(job::PollPrintHeadPage);
  if (anyHead({job::NozzleTest, job::HeadCheck, job::CleanStage1, job::CleanStage2, job::CleanStage3}))
    return oneShot(job::PollPrintHeadPage, true);
  return {};
}

Thread_XCOM::Thread_XCOM(TFrame_DruckerCore& printers, ServiceUi& ui)
    : WorkerThread(QStringLiteral("ServiceDrucker")),
      printers_(printers),
      page_(ui),
      view_(ui),
      ui_(view_),
      wayBack_([this] { return !offline_ && printers_.ConnectPrinter(Slot.load()) == 1; }) {
  InterfaceCodeTexts.fill(QStringLiteral("-1"));
  CommunicationTexts.fill(QStringLiteral("?"));
  SpeedTexts.fill(QStringLiteral("?"));
  for (auto& p : ProgramTexts) p.fill(QStringLiteral("-1"));
  InputTexts.fill(QStringLiteral(" ?"));
  VoltageTexts.fill(QStringLiteral("?"));
  CounterTexts.fill(QStringLiteral("?"));
  DropCounterTexts.fill(QStringLiteral("?"));
}

Thread_XCOM::~Thread_XCOM() {
  Terminate();
  WaitFor(-1);
}

// ------------------------------------------------------------------ helpers

void Thread_XCOM::pause(int ms) {
  Pause(ms);
}

void Thread_XCOM::sync(const std::function<void()>& fn) { Synchronize(fn); }

void Thread_XCOM::showError(const QString& text) { tell(platform::MessageKind::Error, text); }

int Thread_XCOM::Exchange(const QByteArray& command, int timeoutMs) {
  Reply.clear();
  // The command buffer holds 99 characters; a longer command is never cut.
  if (command.size() > 99) return -1;
  if (offline_) return kLinkNoTransport;
  LinkLockGuard lock;
  return LinkSendCommand(LinkHandle.load(), command, Reply, timeoutMs);
}

bool Thread_XCOM::Accepted(const QByteArray& command, int timeoutMs) {
  return Exchange(command, timeoutMs) == 0 && Reply.isEmpty();
}

bool Thread_XCOM::StepAllowed() const {
  if (Terminated()) return false;
  // A queued job runs to its end; a poll gives way to a new request or a job.
  if (runningQueued_) return true;
  return JobCode.load() == CurrentJobCode && queued_.load() == 0;
}

// ---------------------------------------------------------------- job queue

QString JobQueueFullText() {
  return QStringLiteral("Der Drucker ist noch mit früher bestätigten Einstellungen beschäftigt.\n\n"
                        "Diese Einstellung wurde nicht übernommen; bitte später noch einmal bestätigen.");
}

Thread_XCOM::Posting Thread_XCOM::TryPostJob(std::int32_t code, ServiceValues values) {
  if (LookupServiceJob(code).kind != JobKind::OneShot) return Posting::NotOneShot;
  std::lock_guard<std::mutex> lock(queueMutex_);
  if (closed_) return Posting::Closed;
  if (static_cast<int>(queue_.size()) >= kJobQueueLimit) return Posting::QueueFull;
  queue_.push_back(QueuedJob{code, std::move(values)});
  queued_.store(static_cast<int>(queue_.size()));
  return Posting::Posted;
}

bool Thread_XCOM::PostJob(std::int32_t code, ServiceValues values) {
  const Posting posting = TryPostJob(code, std::move(values));
  if (posting == Posting::QueueFull) platform::ShowMessage(platform::MessageKind::Error, JobQueueFullText());
  return posting == Posting::Posted;
}

bool Thread_XCOM::takeJob(QueuedJob& job) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  if (queue_.empty()) return false;
  job = std::move(queue_.front());
  queue_.pop_front();
  queued_.store(static_cast<int>(queue_.size()));
  return true;
}

// ------------------------------------------------------------- busy overlay

void Thread_XCOM::BeginBusy(int steps) {
  ProgressMax = steps;
  ProgressPosition = 1;
  sync([this, steps] { ui_.BeginBusy(steps); });
}

void Thread_XCOM::SetProgress(int step) {
  ProgressPosition = step;
  sync([this, step] { ui_.SetProgress(step); });
}

void Thread_XCOM::EndBusy() {
  sync([this] { ui_.EndBusy(); });
}

// -------------------------------------------------- configuration transaction

bool Thread_XCOM::EnterConfigState(bool clockStates, bool progress) {
  // Without a link nothing goes out, and nothing is owed.
  if (offline_) {
    if (progress) SetProgress(2);
    return false;
  }
  printers::PcStateEntry how;
  how.timeoutMs = Timings.exchangeMs;
  how.queries = Timings.statusQueries;
  how.before = [this, progress](int phase) {
    if (progress) SetProgress(2 + phase);
  };
  how.pause = [this] { pause(Timings.statusPauseMs); };
  if (clockStates) how.states = {50, 100, 110};
  return printers::EnterPcState(wayBack_, how) == printers::PcEntry::Entered;
}

bool Thread_XCOM::LeaveConfigState() { return wayBack_.Run(); }

void Thread_XCOM::OweRestart() {
  restartSent_ = false;
  const int ms = Timings.exchangeMs;
  wayBack_.Owe({[this, ms] {
    const printers::Closing restart = printers::PrinterWayBack::Restart(ms)();
    if (restart == printers::Closing::Done) {
      restartSent_ = true;
      return printers::Closing::Done;
    }
    // A restart the printer may have taken gets no state after it.
    if (restart == printers::Closing::Unanswered) return restart;
    return printers::PrinterWayBack::StatusSixty(ms)();
  }});
}

bool Thread_XCOM::Closable(const std::function<bool()>& step) {
  try {
    return step();
  } catch (...) {
    return false;
  }
}

bool Thread_XCOM::RunConfigWriteTransaction(const WriteMember& m) {
  // The input is checked before anything is sent: a dialog without a valid
  // choice must not take a printing printer out of production.
  WritePlan check;
  sync([&] { check = m.input(); });
  // Nor when the engine is being stopped: nothing is sent then.
  if (!check.valid || Terminated()) {
    if (!quiet()) showWriteFailure(m);
    return false;
  }
  BeginBusy(m.busySteps);
  bool ok = false;
  try {
    ok = [&] {
      if (!EnterConfigState(m.clockStates, true)) return false;
      int step = 5;
      SetProgress(step);
      // Taken again: a time "from the PC" is the PC's time now.
      WritePlan plan;
      sync([&] { plan = m.input(); });
      if (!plan.valid || Terminated()) return false;
      for (qsizetype g = 0; g < plan.groups.size(); ++g) {
        if (plan.groups.size() > 1) SetProgress(++step);
        for (const QByteArray& command : plan.groups[g]) {
          if (Exchange(command, Timings.exchangeMs) != 0) return false;
          if (!Reply.isEmpty()) {
            if (m.refusal) {
              QString text;
              sync([&] { text = ui_.MessageText(m.dialog, DialogText::Refusal); });
              showError(text);
            }
            return false;
          }
        }
      }
      // The restart gives the printer back, so it is the way back from the
      // moment the store is asked for, whatever ends the write after that
      // (a stop, a display gone in a progress step); a write whose restart
      // could not go out has failed.
      const bool restart = plan.post == "RESET 0";
      if (m.storeTimeoutMs > 0) {
        SetProgress(++step);
        if (restart) OweRestart();
        if (Exchange("KONFIG/M 0", m.storeTimeoutMs) != 0) return false;
        if (!Reply.isEmpty()) {
          // Refused: nothing was stored, and the state alone gives it back.
          if (restart) wayBack_.Owe({printers::PrinterWayBack::StatusSixty(Timings.exchangeMs)});
          return false;
        }
      }
      if (!plan.post.isEmpty()) {
        if (restart) OweRestart();
        SetProgress(++step);
        if (restart) return LeaveConfigState() && RestartSent();
        if (!Accepted(plan.post, Timings.exchangeMs)) return false;
      }
      SetProgress(++step);
      return LeaveConfigState();
    }();
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    // The way back, when the job took the printer out of its state.
    LeaveConfigState();
    // A stop request ends the write without a box nobody waits for.
    if (!quiet()) showWriteFailure(m);
  }
  // Ended in every case: a covered main window would lock the user out.
  EndBusy();
  return ok;
}

void Thread_XCOM::showWriteFailure(const WriteMember& m) {
  if (m.failureStep) {
    sync(m.failureStep);
    return;
  }
  QString text;
  sync([&] { text = ui_.MessageText(m.dialog, DialogText::TransferFailed); });
  showError(text);
}

// ------------------------------------------------------------------- passes

void Thread_XCOM::PollCycle() {
  auto times = [this] { ReadTime(); };
  std::vector<std::function<void()>> steps = {
      [this] { ReadStartup(); },
      [this] { ReadAssignment(); },
      [this] { ReadSpeed(); },
      [this] { ReadInfeed(); },
      [this] { ReadInterface(); },
      times,
      [this] { ReadHorizontalDpi(); },
      [this] { ReadDropPattern(); },
      [this] { ReadControlPanel(); },
      [this] { ReadOperatorMenu(); },
      [this] { ReadNozzleSelection(); },
      [this] { ReadPrograms(); },
      [this] { ReadUnitInfo(0); },
  };
  if (page_.MainUnitWindowVisible.load()) {
    steps.push_back([this] { ReadMainUnitInputs(); });
    steps.push_back([this] { ReadFlashCard(0); });
    steps.push_back([this] { ReadVoltages(0); });
  }
  if (!page_.CommunicationDialogVisible.load()) {
    steps.push_back([this] { ReadCommunication(); });
  }
  steps.push_back(times);
  steps.push_back([this] { ReadDate(); });
  steps.push_back([this] { ReadPrintTotal(); });
  steps.push_back([this] {
    if (page_.CounterWindowVisible.load() && page_.CounterWindowPage.load() == 0) ReadPrintCounters();
  });
  steps.push_back([this] {
    if (page_.CounterWindowVisible.load() && page_.CounterWindowPage.load() == 1) ReadDropCounters();
  });
  for (int unit = 1; unit <= 8; ++unit) steps.push_back([this, unit] { ReadUnitInfo(unit); });
  auto heads = [&](int from) {
    for (int h = from; h < from + 4; ++h) {
      steps.push_back([this, h] { ReadHeadInfo(h); });
      for (int setting = 0; setting < 3; ++setting) steps.push_back([this, h, setting] { ReadHeadSetting(h, setting); });
    }
  };
  steps.push_back(times);
  heads(1);
  steps.push_back(times);
  heads(5);
  steps.push_back(times);
  for (const auto& step : steps) {
    if (!StepAllowed()) return;
    step();
  }
}

void Thread_XCOM::HeadUnitPoll(int unit) {
  for (int u = 1; u <= 8; ++u) {
    if (!StepAllowed()) return;
    ReadUnitInfo(u);
  }
  if (!StepAllowed()) return;
  ReadHeadUnitInputs(unit);
  if (!StepAllowed()) return;
  ReadFlashCard(unit);
  if (!StepAllowed()) return;
  ReadVoltages(unit);
}

bool Thread_XCOM::RunJob(std::int32_t code) {
  bool known = false;
  try {
    known = runJob(code);
  } catch (...) {
    LeaveConfigState();
    throw;
  }
  LeaveConfigState();
  // Every job that took the printer out of its state comes through here:
  // one whose way back could not be completed says so, after its own box.
  if (wayBack_.TakeLeftOut() && !quiet()) showError(printers::PrinterWayBack::LeftOutText());
  return known;
}

bool Thread_XCOM::runJob(std::int32_t code) {
  switch (code) {
    case job::WriteCommunication: WriteCommunication(); return true;
    case job::WriteTime: WriteTime(); return true;
    case job::WriteDate: WriteDate(); return true;
    case job::ResetCounters: ResetCounters(); return true;
    case job::WriteInfeed: WriteInfeed(); return true;
    case job::WriteControlPanel: WriteControlPanel(); return true;
    case job::WriteHorizontalDpi: WriteHorizontalDpi(); return true;
    case job::WriteMachine: WriteMachine(); return true;
    case job::WriteStartup: WriteStartup(); return true;
    case job::WriteAssignment: WriteAssignment(); return true;
    case job::BackupPrinter: BackupPrinterSettings(); return true;
    case job::RestorePrinter: RestorePrinterSettings(); return true;
    case job::WriteSpeed: WriteSpeed(); return true;
    case job::WritePrograms: WritePrograms(); return true;
    case job::WriteInterface: WriteInterface(); return true;
    case job::WriteOperatorMenu: WriteOperatorMenu(); return true;
    case job::WriteNozzleSelection: WriteNozzleSelection(); return true;
    default: break;
  }
  using job::HeadOf;
  int head = 0;
  if ((head = HeadOf(code, job::NozzleTest))) RunNozzleCheck(head);
  else if ((head = HeadOf(code, job::WriteHeadPosition))) WriteHeadPosition(head);
  else if ((head = HeadOf(code, job::WriteDirection))) WriteDirection(head);
  else if ((head = HeadOf(code, job::WriteEggSensor))) WriteEggSensor(head);
  else if ((head = HeadOf(code, job::HeadCheck))) StartHeadCheck(head);
  else if ((head = HeadOf(code, job::CleanStage1))) CleanHead(head, 1000);
  else if ((head = HeadOf(code, job::CleanStage2))) CleanHead(head, 5000);
  else if ((head = HeadOf(code, job::CleanStage3))) CleanHead(head, 10000);
  else return false;
  return true;
}

// ------------------------------------------------------------ start and end

bool Thread_XCOM::choosePrinter() {
  int chosen = -1;
  {
    PrinterLockGuard lock(printers_);
    for (int s = 0; s < kPrinterSlots && chosen < 0; ++s)
      if (printers_.Printers[s].Present && printers_.Printers[s].Marked) chosen = s;
  }
  Slot = chosen;
  if (chosen < 0) {
    Terminate();
    platform::Beep(platform::BeepKind::Error);
    return false;
  }
  return true;
}

bool Thread_XCOM::stopOtherThreads() {
  bool ok = true;
  for (int kind : {WorkerThreadKind::Address, WorkerThreadKind::Download, WorkerThreadKind::Restore,
                   WorkerThreadKind::Status, WorkerThreadKind::Search}) {
    if (printers_.ControlThread(kind, 0) < 0) {
      ok = false;
      platform::Beep(platform::BeepKind::Error);
    }
  }
  if (!ok) Terminate();
  return ok;
}

bool Thread_XCOM::connect() {
  while (!Terminated()) {
    if (printers_.ConnectPrinter(Slot.load()) == 1) return true;
    failQueuedJobs();
    // A port that fails at once must not spin a core and the link lock.
    pause(Timings.connectRetryPauseMs);
  }
  return false;
}

void Thread_XCOM::failQueuedJobs() {
  // With no link every command fails at once, so each job takes its own
  // failure path: the technician gets its box (and the print-head window
  // its controls back). A job left waiting would be written whenever the
  // printer returned, long after the technician has moved on, or dropped
  // with the page.
  struct Offline {
    bool& flag;
    explicit Offline(bool& f) : flag(f) { flag = true; }
    ~Offline() { flag = false; }
  } offline(offline_);
  QueuedJob job;
  while (!quiet() && takeJob(job)) {
    CurrentJobCode = job.code;
    view_.Use(&job.values);
    try {
      RunJob(job.code);
    } catch (...) {
    }
    view_.Use(nullptr);
  }
  std::int32_t requested = JobCode.load();
  if (LookupServiceJob(requested).kind != JobKind::OneShot || quiet()) return;
  CurrentJobCode = requested;
  try {
    RunJob(requested);
  } catch (...) {
  }
  JobCode.compare_exchange_strong(requested, LookupServiceJob(requested).followUp);
}

void Thread_XCOM::reportUnsentJobs() {
  failQueuedJobs();
  if (keptMessages_.empty() || !qApp) return;
  // Shown from the event loop: the page that closes is waiting for this
  // thread, and its wait must not depend on how long a box stays open.
  QMetaObject::invokeMethod(
      qApp,
      [messages = std::move(keptMessages_)] {
        for (const auto& [kind, text] : messages) platform::ShowMessage(kind, text);
      },
      Qt::QueuedConnection);
  keptMessages_.clear();
}

void Thread_XCOM::tell(platform::MessageKind kind, const QString& text) {
  if (Terminated() && ReportUnsentJobs.load()) {
    keptMessages_.emplace_back(kind, text);
    return;
  }
  platform::ShowMessage(kind, text);
}

void Thread_XCOM::RunPass() {
  const std::int32_t requested = JobCode.load();
  QueuedJob queued;
  if (takeJob(queued)) {
    runningQueued_ = true;
    CurrentJobCode = queued.code;
    try {
      ReadMachine();
    } catch (...) {
    }
    view_.Use(&queued.values);
    try {
      RunJob(queued.code);
    } catch (...) {
    }
    view_.Use(nullptr);
    runningQueued_ = false;
    // The page's poll follows the write, unless the page asked for another
    // poll meanwhile (a head-unit window keeps its own).
    const std::int32_t followUp = LookupServiceJob(queued.code).followUp;
    std::int32_t expected = requested;
    if (LookupServiceJob(requested).kind != JobKind::HeadUnitPoll) JobCode.compare_exchange_strong(expected, followUp);
    try {
      pause(PollPeriod.load());
    } catch (...) {
    }
    ++Passes;
    return;
  }
  CurrentJobCode = requested;
  try {
    ReadMachine();
  } catch (...) {
  }
  const ServiceJobInfo job = LookupServiceJob(CurrentJobCode);
  if (job.kind == JobKind::Nothing) {
    pause(Timings.unknownCodePauseMs);
    ++Passes;
    return;
  }
  try {
    if (job.kind == JobKind::Poll) {
      PollCycle();
    } else if (job.kind == JobKind::HeadUnitPoll) {
      HeadUnitPoll(service::job::HeadOf(CurrentJobCode, service::job::PollHeadUnit));
    } else if (job.kind == JobKind::OneShot) {
      if (!job.guarded || JobCode.load() == CurrentJobCode) RunJob(CurrentJobCode);
    }
  } catch (...) {
  }
  // A request posted while the job ran stays; only the job's own code gives
  // way to its follow-up.
  if (job.kind == JobKind::OneShot) {
    std::int32_t expected = CurrentJobCode;
    JobCode.compare_exchange_strong(expected, job.followUp);
  }
  try {
    pause(PollPeriod.load());
  } catch (...) {
  }
  ++Passes;
}

void Thread_XCOM::Execute() {
  try {
    if (choosePrinter() && stopOtherThreads()) connect();
    while (!Terminated()) {
      // A restart of the printer drops a network link; serve it again
      // once it is back.
      if (LinkKind.load() < 0 && !connect()) break;
      RunPass();
    }
  } catch (...) {
  }
  if (printers_.DisconnectPrinter() < 0) platform::Beep(platform::BeepKind::Error);
  {
    // What is queued from now on could never run.
    std::lock_guard<std::mutex> lock(queueMutex_);
    closed_ = true;
  }
  try {
    if (ReportUnsentJobs.load()) reportUnsentJobs();
  } catch (...) {
  }
  Terminate();
}

}  // namespace service
