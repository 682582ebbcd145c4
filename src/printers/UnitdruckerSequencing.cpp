// The two long printer actions of the printer page: the download of the
// target groups into the marked printers and the read-back of the marked
// printer's group. Each is a state machine driven by a 100 ms timer on the
// user-interface thread; it never blocks, it only sequences the table, the
// worker threads and the connection, and polls the worker's result word.
#include "platform/MessageService.h"
#include "platform/ServedWait.h"
#include "platform/ThreadShutdown.h"
#include "platform/WorkerThread.h"
#include "printers/Unitdrucker.h"

#include <QFileInfo>
#include <QTimer>
#include <QVariant>

namespace {

// Printer threads stopped before an action, in this order.
constexpr int kStopOrder[] = {WorkerThreadKind::Address, WorkerThreadKind::Download, WorkerThreadKind::Restore,
                              WorkerThreadKind::Status,  WorkerThreadKind::Search,   WorkerThreadKind::Xcom};

}  // namespace

// A null timer, or one whose "Tag" was not set yet, reads as 0, which both machines treat as idle.
int TFrame_DruckerCore::TimerTag(const QTimer* timer) { return timer ? timer->property("Tag").toInt() : 0; }

void TFrame_DruckerCore::SetTimerTag(QTimer* timer, int tag) {
  if (timer) timer->setProperty("Tag", tag);
}

// Both timers start out idle with tag 0 and do nothing until StartSave or StartOpen sets tag 10.
// The lambdas capture this without a context object, so the timers must not fire any more once the
// frame is gone.
void TFrame_DruckerCore::createSequenceTimers() {
  Timer_Speichern = new QTimer();
  Timer_Speichern->setObjectName(QStringLiteral("Timer_Speichern"));
  Timer_Oeffnen = new QTimer();
  Timer_Oeffnen->setObjectName(QStringLiteral("Timer_Oeffnen"));
  for (QTimer* t : {Timer_Speichern, Timer_Oeffnen}) {
    t->setInterval(100);
    SetTimerTag(t, 0);
  }
  QObject::connect(Timer_Speichern, &QTimer::timeout, [this] { Timer_SpeichernTimer(Timer_Speichern); });
  QObject::connect(Timer_Oeffnen, &QTimer::timeout, [this] { Timer_OeffnenTimer(Timer_Oeffnen); });
}

// The scan holds the table lock, but the answer can be out of date once it returns. Callers pass
// the last slot plus one: after slot 29 that is 30, which the range check turns into -1, so a run
// over the table ends without a special case.
int TFrame_DruckerCore::NextMarkedPrinter(int n) {
  if (!IsPrinterSlot(n)) return -1;
  PrinterLockGuard lock(*this);
  for (int i = n; i < kPrinterSlots; ++i)
    if (Printers[i].Present && Printers[i].Marked) return i;
  return -1;
}

// PrinterCounter holds a counter number from 1, while CounterState is indexed from 0, hence c - 1.
// A counter whose state is 0 does not count as being on the printer, even if the slot still names
// it.
int TFrame_DruckerCore::CounterOfPrinter(int slot) {
  if (!IsPrinterSlot(slot)) return 0;
  {
    PrinterLockGuard lock(*this);
    if (!Printers[slot].Present) return 0;
  }
  const int c = Counters.PrinterCounter[slot].load();
  if (c < 1 || c > kCounterCount) return 0;
  return Counters.CounterState[c - 1].load() != 0 ? c : 0;
}

// ButtonsEnabled is left alone here: the machines switch it off for all rows in their state 10,
// and RestoreRow switches it on again.
void TFrame_DruckerCore::MakeRowInert(int slot) {
  if (!IsPrinterSlot(slot)) return;
  PrinterRow& row = Rows[slot];
  row.CheckEnabled = false;
  row.MarkHandler = RowMarkHandler::None;
  row.RemoteMenuHandler = false;
  row.GroupTargetMenuHandler = false;
  RowChanged(slot);
}

void TFrame_DruckerCore::RestoreRow(int slot, int markHandler) {
  if (!IsPrinterSlot(slot)) return;
  PrinterRow& row = Rows[slot];
  row.CheckEnabled = true;
  row.MarkHandler = markHandler;
  row.RemoteMenuHandler = true;
  row.GroupTargetMenuHandler = true;
  row.ButtonsEnabled = true;
  RowChanged(slot);
}

// Only marked printers lose their old state text; the others keep the result of an earlier run.
// SetPrinterField is called with the table lock held, which works because the lock is recursive.
// The first tick, 100 ms later, enters state 10.
void TFrame_DruckerCore::StartSave() {
  LockPageForAction();
  {
    PrinterLockGuard lock(*this);
    for (int i = 0; i < kPrinterSlots; ++i)
      if (Printers[i].Present && Printers[i].Marked) SetPrinterField(i, PrinterFieldId::SaveStateText, QString());
  }
  SetTimerTag(Timer_Speichern, 10);
  Timer_Speichern->setInterval(100);
  Timer_Speichern->start();
}

void TFrame_DruckerCore::StartOpen() {
  LockPageForAction();
  {
    PrinterLockGuard lock(*this);
    for (int i = 0; i < kPrinterSlots; ++i)
      if (Printers[i].Present && Printers[i].Marked) SetPrinterField(i, PrinterFieldId::OpenStateText, QString());
  }
  SetTimerTag(Timer_Oeffnen, 10);
  Timer_Oeffnen->setInterval(100);
  Timer_Oeffnen->start();
}

// The counter objects on the printer: one of this PC's counters, or a counter
// of another PC, owns the printer and it must not be written or read.
bool TFrame_DruckerCore::ownerAllows(int slot, std::uint8_t stateField, bool& error) {
  // Owner 0 means that no counter object claims the printer. Otherwise the reason goes into the
  // caller's state field, for example "FEHLER ZAEHLER 3" for this PC's counter 3, or "FEHLER
  // ZAEHLER ?" when the owner is this PC but no active counter is found for the slot.
  const std::uint32_t owner = Counters.ObjectOwner[slot].load();
  if (owner == 0) return true;
  QString text;
  if (owner == PcIdentity) {
    const int n = CounterOfPrinter(slot);
    text = StatusWords(QStringLiteral("FEHLER ZAEHLER")) +
           (n != 0 ? QLatin1Char(' ') + QString::number(n) : QStringLiteral(" ?"));
  } else {
    text = StatusWords(QStringLiteral("FEHLER ZAEHLER EXT PC"));
  }
  SetPrinterField(slot, stateField, text);
  // The flag is only ever set here, never cleared, so one refused printer makes the whole run end
  // with the error beep.
  error = true;
  return false;
}

namespace {

// Runs ConnectPrinter away from the user-interface thread. It works on the frame by reference, so
// the frame must outlive it; connecting_ keeps hold of it until it has ended.
class Thread_Verbinden final : public platform::WorkerThread {
 public:
  Thread_Verbinden(TFrame_DruckerCore& frame, int slot)
      : platform::WorkerThread(QStringLiteral("Verbinden")), frame_(frame), slot_(slot) {}
  std::atomic<int> Result{0};

 protected:
  void Execute() override { Result = frame_.ConnectPrinter(slot_); }

 private:
  TFrame_DruckerCore& frame_;
  int slot_;
};

}  // namespace

// On false the pointer stays in connecting_, so a later call can wait for the same thread again.
// The delete comes only after the thread is known to have ended.
bool TFrame_DruckerCore::dropConnecting(bool serveWindow, int timeoutMs) {
  if (!connecting_) return true;
  const bool ended = serveWindow
                         ? platform::WaitForThreadServingWindow(*connecting_, timeoutMs) == platform::ServedWaitEnd::Done
                         : connecting_->WaitFor(timeoutMs);
  if (!ended) return false;
  delete connecting_;
  connecting_ = nullptr;
  return true;
}

int TFrame_DruckerCore::connectServingWindow(int slot) {
  // Off the user-interface thread, or while WaitsServeWindow is off, the connection is made
  // directly on the calling thread.
  if (!WaitsServeWindow || !platform::isGuiThread()) return ConnectPrinter(slot);
  if (StartsRefused()) return -1;
  // One left by a wait that the end cut or that ran out.
  if (!dropConnecting(true, ThreadStopTimeoutMs)) return -1;
  auto* t = new Thread_Verbinden(*this, slot);
  // Stored before the thread starts, so that the early return below still leaves it where
  // dropConnecting finds it.
  connecting_ = t;
  platform::RegisterForShutdown(t);
  t->Resume();
  if (platform::WaitForThreadServingWindow(*t, ThreadStopTimeoutMs) != platform::ServedWaitEnd::Done) {
    // Its link waits end at the stop; the next connection or the frame's
    // end deletes it.
    t->Terminate();
    return -1;
  }
  // The result has to be read before dropConnecting deletes the thread. The thread has already
  // ended, so a timeout of 0 is enough.
  const int result = t->Result.load();
  dropConnecting(false, 0);
  return result;
}

// State 40 of both machines: the worker stopped, the link closed, the idle
// threads running again, the page usable again.
void TFrame_DruckerCore::finishRun(QTimer* timer, int kindToStop, int markHandler, bool& error) {
  // A return of 0 means there was nothing to stop and is no error, as when the run ended before
  // its worker was started.
  if (ControlThread(kindToStop, 0) < 0) error = true;
  if (StartsRefused()) {
    // The program's end came during the stop: the worker may still be in
    // its closing exchange, holding the link; the end's own wait takes it.
    timer->stop();
    return;
  }
  // The link is closed only after the worker has been stopped, and the idle threads start only
  // after that, so they do not meet the action's connection.
  if (DisconnectPrinter() < 0) error = true;
  if (ControlThread(WorkerThreadKind::Address, 1) < 0) FatalStartFailure();
  if (ControlThread(WorkerThreadKind::Status, 1) < 0) FatalStartFailure();
  platform::Beep(error ? platform::BeepKind::Error : platform::BeepKind::Information);
  StopHeartbeat();
  // All rows are restored, including those the machine never reached, because state 10 switched
  // off the buttons of every row.
  for (int i = 0; i < kPrinterSlots; ++i) RestoreRow(i, markHandler);
  // A download makes each printer it serves the current one, so the earlier selection is put back.
  // The slot is -1 when nothing was selected before, and then nothing is restored. A read-back
  // leaves its printer selected.
  if (timer == Timer_Speichern && IsPrinterSlot(saveCurrentBefore_)) SetCurrentPrinter(saveCurrentBefore_);
  EnableAfterAction();
  SetBusyCursor(false);
  timer->stop();
  timer->setInterval(100);
  SetTimerTag(timer, 0);
}

// One tick runs one state: 10 prepares, 20 picks the next marked printer, 21 stops the threads, 22
// connects, 30 starts the download and 31 polls it. From 31 it goes back to 20 until no marked
// printer is left, then 40 cleans up.
void TFrame_DruckerCore::Timer_SpeichernTimer(QObject*) {
  QTimer* timer = Timer_Speichern;
  // The timer rests during the step and is started again at the end. States 21 and 22 can serve
  // the window while they wait, and a running timer could then enter this method a second time in
  // the middle of a step.
  timer->stop();
  int tag = TimerTag(timer);
  auto setState = [this](const QString& german) {
    SetPrinterField(saveSlot_, PrinterFieldId::SaveStateText, StatusWords(german));
  };
  auto stopAll = [this] {
    bool ok = true;
    // A failed stop does not end the loop: the remaining kinds are still asked to stop, and the
    // failure is reported afterwards.
    for (int kind : kStopOrder)
      if (ControlThread(kind, 0) < 0) ok = false;
    return ok;
  };

  switch (tag) {
    case 0:
      return;
    case 10:
      SetBusyCursor(true);
      saveError_ = false;
      saveCurrentBefore_ = CurrentPrinter.load();
      StartHeartbeat();
      saveSlot_ = -1;
      for (int i = 0; i < kPrinterSlots; ++i) {
        Rows[i].ButtonsEnabled = false;
        RowChanged(i);
      }
      tag = 20;
      break;
    case 20: {
      // With printers 2 and 7 marked, the search starts at 0 and finds 2, then starts at 3 and
      // finds 7, then starts at 8 and finds none, which leads to state 40.
      const int slot = NextMarkedPrinter(saveSlot_ + 1);
      if (slot < 0) {
        tag = 40;
        break;
      }
      saveSlot_ = slot;
      // Rows further down stay usable: a mark set there is served when the
      // machine gets to it.
      for (int i = 0; i <= slot; ++i) MakeRowInert(i);
      // The tag stays 20 and saveSlot_ already names this printer, so the next tick moves on to
      // the one after it.
      if (!ownerAllows(slot, PrinterFieldId::SaveStateText, saveError_)) break;
      QString target;
      {
        PrinterLockGuard lock(*this);
        target = Printers[slot].GroupTarget;
      }
      SetCurrentPrinter(slot);
      // An empty or vanished target file costs only this printer: the error is noted, and the tag
      // stays 20 for the next one.
      if (!target.isEmpty() && QFileInfo(target).isFile()) {
        DownloadGroupPath = target;
        setState(QStringLiteral("VERBINDEN"));
        tag = 21;
      } else {
        DownloadGroupPath.clear();
        setState(QStringLiteral("FEHLER DATEN"));
        saveError_ = true;
      }
      break;
    }
    case 21:
      // A thread that cannot be stopped ends the whole run, while a failed connection in state 22
      // only skips its printer.
      if (!stopAll()) {
        setState(QStringLiteral("FEHLER"));
        saveError_ = true;
        tag = 40;
      } else {
        tag = 22;
      }
      break;
    case 22:
      if (connectServingWindow(saveSlot_) == 1) {
        tag = 30;
      } else {
        SetCurrentPrinter(saveSlot_);
        setState(QStringLiteral("FEHLER VERBINDEN"));
        saveError_ = true;
        tag = 20;
      }
      break;
    case 30:
      // Cleared before the thread starts; otherwise state 31 would take the previous printer's
      // outcome for this one's.
      SaveResult = 0;
      SetCurrentPrinter(saveSlot_);
      SetProgressText(StatusWords(QStringLiteral("SPEICHERN")) + QStringLiteral(" 0%"));
      SetPrinterField(saveSlot_, PrinterFieldId::SaveStateText, GetProgressText());
      if (ControlThread(WorkerThreadKind::Download, 1) < 0) FatalStartFailure();
      tag = 31;
      break;
    // While the result is 0 the state repeats every tick and copies the worker's progress text
    // into the row. A result of either sign leads back to state 20, so one failed printer does not
    // keep the others from being served.
    case 31: {
      SetCurrentPrinter(saveSlot_);
      SetPrinterField(saveSlot_, PrinterFieldId::SaveStateText, GetProgressText());
      const int result = SaveResult.load();
      if (result >= 1) {
        SetPrinterField(saveSlot_, PrinterFieldId::GroupActual, QFileInfo(DownloadGroupPath).fileName());
        tag = 20;
      } else if (result < 0) {
        saveError_ = true;
        SetPrinterField(saveSlot_, PrinterFieldId::GroupActual, QStringLiteral("-"));
        tag = 20;
      }
      break;
    }
    case 40:
      finishRun(timer, WorkerThreadKind::Download, RowMarkHandler::Multi, saveError_);
      return;
    // An unknown tag is closed like state 40, but counted as an error, so the page does not stay
    // locked.
    default:
      saveError_ = true;
      finishRun(timer, WorkerThreadKind::Download, RowMarkHandler::Multi, saveError_);
      return;
  }
  SetTimerTag(timer, tag);
  timer->start();
}

// Works like the download's machine, but for a single printer: 10 prepares, 11 picks the first
// marked printer, 12 stops the threads, 20 starts the read-back, 21 polls it and 40 cleans up. The
// timer rests during each step for the same reason.
void TFrame_DruckerCore::Timer_OeffnenTimer(QObject*) {
  QTimer* timer = Timer_Oeffnen;
  timer->stop();
  int tag = TimerTag(timer);
  auto setState = [this](const QString& german) {
    SetPrinterField(openSlot_, PrinterFieldId::OpenStateText, StatusWords(german));
  };

  switch (tag) {
    case 0:
      return;
    case 10:
      SetBusyCursor(true);
      openError_ = false;
      StartHeartbeat();
      // Every row becomes inert at once, unlike in the download, because no mark set later would
      // be served.
      for (int i = 0; i < kPrinterSlots; ++i) {
        Rows[i].ButtonsEnabled = false;
        MakeRowInert(i);
      }
      tag = 11;
      break;
    case 11:
      openSlot_ = NextMarkedPrinter(0);
      // Without a marked printer the run ends with no error noted. A printer held by a counter
      // goes to 40 as well, but ownerAllows has set the error flag by then.
      if (openSlot_ < 0) {
        tag = 40;
        break;
      }
      tag = ownerAllows(openSlot_, PrinterFieldId::OpenStateText, openError_) ? 12 : 40;
      break;
    case 12: {
      bool ok = true;
      for (int kind : kStopOrder)
        if (ControlThread(kind, 0) < 0) ok = false;
      if (ok) {
        tag = 20;
      } else {
        setState(QStringLiteral("FEHLER"));
        openError_ = true;
        tag = 40;
      }
      break;
    }
    case 20:
      // The old outcome must be gone before the thread starts, or state 21 would end the run at
      // once with it.
      OpenResult = 0;
      SetCurrentPrinter(openSlot_);
      setState(QStringLiteral("VERBINDEN"));
      // The read-back thread connects the printer itself.
      if (ControlThread(WorkerThreadKind::Restore, 1) < 0) FatalStartFailure();
      tag = 21;
      break;
    case 21: {
      SetCurrentPrinter(openSlot_);
      const int result = OpenResult.load();
      if (result > 0) {
        tag = 40;
      } else if (result < 0) {
        openError_ = true;
        tag = 40;
      }
      break;
    }
    case 40:
      // The rows get the Single mark handler back here, where the download gives them Multi.
      finishRun(timer, WorkerThreadKind::Restore, RowMarkHandler::Single, openError_);
      return;
    default:
      openError_ = true;
      finishRun(timer, WorkerThreadKind::Restore, RowMarkHandler::Single, openError_);
      return;
  }
  SetTimerTag(timer, tag);
  timer->start();
}
