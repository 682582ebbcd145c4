/*
 * Keeps the table of printer slots and the row data shown for them, runs at most one worker thread
 * per kind, and opens or closes the single printer link. A changed field goes into the record
 * under the printer lock, then into the slot's row, and RowChanged reports it. Threads start and
 * stop through ControlThread, which takes the kind's gate, ends the old instance and only then
 * builds a new one from its factory. Connecting disconnects first, takes the link lock before the
 * printer lock, and records the outcome in LinkKind and the slot's Connected flag. At program end
 * StopThreadsForExit signals the threads and AwaitThreadsForExit waits for them.
 */
#include "printers/Unitdrucker.h"

#include "platform/DataRoot.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/ServedWait.h"
#include "platform/TextList.h"
#include "platform/ThreadShutdown.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_AdresseDrucker.h"
#include "printers/Thread_DownloadDT.h"
#include "printers/Thread_DownloadRestore.h"
#include "printers/Thread_StatusDrucker.h"
#include "printers/Thread_Verbindungen.h"
#include "printers/UnitServiceEthernet.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <QHash>
#include <QStringList>
#include <QSysInfo>


// The pointer leads into the record itself, so callers on a shared record keep the printer lock
// for as long as they use it. An unknown id gives nullptr.
QString* struct_Verbindung::Field(int id) {
  switch (id) {
    case PrinterFieldId::Location: return &Location;
    case PrinterFieldId::Name: return &Name;
    case PrinterFieldId::StateText: return &StateText;
    case PrinterFieldId::SaveStateText: return &SaveStateText;
    case PrinterFieldId::OpenStateText: return &OpenStateText;
    case PrinterFieldId::GroupActual: return &GroupActual;
    case PrinterFieldId::GroupTarget: return &GroupTarget;
    case PrinterFieldId::Interface: return &Interface;
    case PrinterFieldId::Address: return &Address;
    default: return nullptr;
  }
}

// Shares the one switch above; the cast writes nothing, because the other overload only takes
// addresses.
const QString* struct_Verbindung::Field(int id) const { return const_cast<struct_Verbindung*>(this)->Field(id); }

QString ByteToText(std::uint8_t value) { return QString::number(value); }

namespace {
// The search first: it starts the address resolver and the status poller as
// it ends, so they are stopped after it.
constexpr int kEndOrder[] = {WorkerThreadKind::Search, WorkerThreadKind::Address, WorkerThreadKind::Download,
                             WorkerThreadKind::Restore, WorkerThreadKind::Status,  WorkerThreadKind::Xcom};
}  // namespace

// The factories only store how to build a thread; none is built until ControlThread asks for one.
// The lambdas keep this pointer, so the frame must outlive each thread made here, which the
// destructor enforces.
TFrame_DruckerCore::TFrame_DruckerCore() {
  CreatePrinterLock();
  // Stable per machine and never 0 (0 is a free counter object).
  PcIdentity = static_cast<std::uint32_t>(qHash(QSysInfo::machineUniqueId()));
  // Tested after the cast, since cutting a wider hash to 32 bits can itself give 0.
  if (PcIdentity == 0) PcIdentity = 1;
  SetThreadFactory(WorkerThreadKind::Address, [this] { return new Thread_AdresseDrucker(*this); });
  SetThreadFactory(WorkerThreadKind::Search, [this] { return new Thread_Verbindungen(*this); });
  SetThreadFactory(WorkerThreadKind::Status, [this] { return new Thread_StatusDrucker(*this); });
  // CurrentPrinter is read when the thread is built, so a download works on the slot selected at
  // its start, not on a later selection.
  SetThreadFactory(WorkerThreadKind::Download, [this] { return new Thread_DownloadDT(*this, CurrentPrinter.load()); });
  SetThreadFactory(WorkerThreadKind::Restore, [this] { return new Thread_DownloadRestore(*this); });
  createSequenceTimers();
  rowRefreshTimer_ = new QTimer();
  rowRefreshTimer_->setSingleShot(true);
  rowRefreshTimer_->setInterval(kRowRefreshGatherMs);
  // The timer is also the context of its own connection, so deleting it in the destructor removes
  // the callback to this frame as well.
  QObject::connect(rowRefreshTimer_, &QTimer::timeout, rowRefreshTimer_, [this] { refreshDueRows(); });
  platform::RegisterForShutdown(this);
}

// The text has a mutex of its own, so progress can be reported and read while another thread holds
// the printer lock.
void TFrame_DruckerCore::SetProgressText(const QString& text) {
  std::lock_guard<std::mutex> lock(progressMutex_);
  progressText_ = text;
}

QString TFrame_DruckerCore::GetProgressText() const {
  std::lock_guard<std::mutex> lock(progressMutex_);
  return progressText_;
}

TFrame_DruckerCore::~TFrame_DruckerCore() {
  // From here on ControlThread waits without serving the window, so no user event can start new
  // work on a frame that is being taken down.
  WaitsServeWindow = false;
  platform::UnregisterForShutdown(this);
  // The threads first: they work on this frame. One that does not stop
  // within its bound must not run on over a destroyed frame.
  for (int k : kEndOrder) {
    // 1 (stopped) and 0 (none was running) both mean the kind is done. Only -1 leads to the
    // second, longer attempt below.
    if (ControlThread(k, 0) >= 0) continue;
    // Either the thread is still finishing its step or another caller still
    // holds the kind; both end within the link's time-outs. A stop of this
    // kind lower in this thread's own stack cannot finish before the frame
    // is gone, so that too ends the process.
    if (enterGate(k, kThreadEndBoundMs) != GateEntry::Taken) platform::EndProcessWithThreadsRunning(EXIT_FAILURE);
    if (platform::WorkerThread* t = threads_[k].load()) {
      t->Terminate();
      if (!t->WaitFor(kThreadEndBoundMs)) platform::EndProcessWithThreadsRunning(EXIT_FAILURE);
      releaseInstance(k);
      delete t;
    }
    leaveGate(k);
  }
  if (connecting_) {
    connecting_->Terminate();
    if (!dropConnecting(false, kThreadEndBoundMs)) platform::EndProcessWithThreadsRunning(EXIT_FAILURE);
  }
  delete Timer_Speichern;
  delete Timer_Oeffnen;
  // A start still on its way to the timer goes with it.
  delete rowRefreshTimer_;
  // After the threads, because a worker still finishing its step may take this lock.
  delete lock_;
}

// A second call keeps the existing lock. It has to be recursive: SelectFirstPresentPrinter holds
// it while SelectPrinter takes it again.
void TFrame_DruckerCore::CreatePrinterLock() {
  // Without memory for the lock the exception ends the process.
  if (!lock_) lock_ = new std::recursive_mutex();
}

void TFrame_DruckerCore::LockPrinters() { lock_->lock(); }
void TFrame_DruckerCore::UnlockPrinters() { lock_->unlock(); }

// _Exit runs no destructors and no exit handlers, so nothing here waits for threads that may not
// have started.
void TFrame_DruckerCore::FatalStartFailure() {
  // Without its idle threads the program would show stale printers forever.
  std::_Exit(-1);
}

void TFrame_DruckerCore::Synchronized(const std::function<void()>& fn) { platform::runOnGuiThread(fn); }

QString TFrame_DruckerCore::PrinterTitle(int slot) {
  if (!IsPrinterSlot(slot)) return QString();
  PrinterLockGuard lock(*this);
  const struct_Verbindung& p = Printers[slot];
  // Name "P1" with location " Hall " gives "P1 (Hall)"; a location of blanks gives "P1". Both
  // texts go in with one arg call, so a "%2" inside the name is not replaced.
  return p.Location.trimmed().isEmpty() ? p.Name : QStringLiteral("%1 (%2)").arg(p.Name, p.Location.trimmed());
}

// Ends with a slash, so callers append the bare file name.
QString TFrame_DruckerCore::ConfigFolder() const {
  return platform::dataRoot() + QLatin1Char('/') + platform::pathTableFolderName(platform::PathIndex::PathConfig) +
         QLatin1Char('/');
}

QString TFrame_DruckerCore::TmpFolder() const {
  return platform::dataRoot() + QLatin1Char('/') + platform::pathTableFolderName(platform::PathIndex::PathTmp) +
         QLatin1Char('/');
}

// ------------------------------------------------------------ field access

QString TFrame_DruckerCore::GetCurrentPrinterField(std::uint8_t id) {
  // Read once, so the slot that is checked is also the slot that is used, even if another thread
  // changes the selection in between.
  const int slot = CurrentPrinter.load();
  // The result of Field is dereferenced without a null test, so this range must admit only ids
  // that Field knows.
  if (!IsPrinterSlot(slot) || id < 3 || id > 11) return QString();
  PrinterLockGuard lock(*this);
  return *Printers[slot].Field(id);
}

void TFrame_DruckerCore::SetCurrentPrinterField(std::uint8_t id, const QString& text) {
  const int slot = CurrentPrinter.load();
  if (!IsPrinterSlot(slot)) return;
  SetPrinterField(slot, id, text);
}

void TFrame_DruckerCore::SetPrinterField(int slot, std::uint8_t id, const QString& text) {
  if (!IsPrinterSlot(slot) || id < 3 || id > 11) return;
  {
    PrinterLockGuard lock(*this);
    *Printers[slot].Field(id) = text;
  }
  // The record is already released here, so the file test below does not hold up other threads on
  // the printer lock.
  PrinterRow& row = Rows[slot];
  // A target is shown as its bare file name with the full path as hint: "/jobs/a.grp" gives the
  // label " a.grp". If the file does not exist, label and hint are empty while the record keeps
  // the path.
  if (id == PrinterFieldId::GroupTarget) {
    if (!text.isEmpty() && QFileInfo(text).isFile()) {
      // Labels start at field 3, so id 3 is Labels[0] and id 11 is Labels[8].
      row.Labels[id - 3] = QLatin1Char(' ') + QFileInfo(text).fileName();
      row.GroupTargetHint = text;
    } else {
      row.Labels[id - 3].clear();
      row.GroupTargetHint.clear();
    }
  } else {
    row.Labels[id - 3] = QLatin1Char(' ') + text;
  }
  RowChanged(slot);
}

void TFrame_DruckerCore::RefreshPrinterRow(int slot) {
  if (!IsPrinterSlot(slot)) return;
  // Working on a copy gives all labels from one consistent state of the record and keeps the file
  // test outside the lock.
  struct_Verbindung copy;
  {
    PrinterLockGuard lock(*this);
    copy = Printers[slot];
  }
  PrinterRow& row = Rows[slot];
  for (int id = 3; id <= 11; ++id) {
    if (id == PrinterFieldId::GroupTarget) {
      const QString& path = copy.GroupTarget;
      const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
      row.Labels[id - 3] = exists ? QLatin1Char(' ') + QFileInfo(path).fileName() : QString();
      row.GroupTargetHint = exists ? path : QString();
    } else {
      row.Labels[id - 3] = QLatin1Char(' ') + *copy.Field(id);
    }
  }
  row.Checked = copy.Marked != 0;
  RowChanged(slot);
}

// Gathers refreshes asked for by worker threads, so a burst of changes repaints each row once. On
// the GUI thread the row is refreshed at once instead.
void TFrame_DruckerCore::RefreshPrinterRowSoon(int slot) {
  if (!IsPrinterSlot(slot)) return;
  if (platform::isGuiThread()) return RefreshPrinterRow(slot);
  // rowsDue_ holds bit n for slot n. Asking for slots 2 and 5 sets 4 and then 32; the first call
  // saw 0 and starts the timer, the second saw 4 and returns.
  static_assert(kPrinterSlots <= 32, "a bit per slot");
  // Only the first row asked for starts the timer; the others join it.
  if (rowsDue_.fetch_or(1u << slot) != 0) return;
  QTimer* timer = rowRefreshTimer_;
  // A QTimer may only be started from its own thread, so the start is queued to it.
  QMetaObject::invokeMethod(
      timer, [timer] {
        if (!timer->isActive()) timer->start();
      },
      Qt::QueuedConnection);
}

void TFrame_DruckerCore::refreshDueRows() {
  // Taking and clearing the mask in one step loses no request: a slot asked for during the loop
  // finds 0 and starts the timer again.
  const std::uint32_t due = rowsDue_.exchange(0);
  for (int slot = 0; slot < kPrinterSlots; ++slot)
    if (due & (1u << slot)) RefreshPrinterRow(slot);
}

void TFrame_DruckerCore::RefreshAllRows() {
  for (int i = 0; i < kPrinterSlots; ++i) RefreshPrinterRow(i);
  RepaintSelection();
}

void TFrame_DruckerCore::RepaintSelection() {
  if (SelectionActive.load() == 1)
    RecolorRows();
  else
    ClearCurrentPrinter();
}

// ---------------------------------------------------------------- selection

void TFrame_DruckerCore::colourRows() {
  // The caller holds the printer lock, as SelectPrinter does, because the marks are read here. A
  // running action outranks a mark.
  const bool action = HeartbeatRunning();
  for (int i = 0; i < kPrinterSlots; ++i) {
    Rows[i].Colour = action ? kRowColourAction : (Printers[i].Marked ? kRowColourMarked : kRowColourNormal);
  }
}

void TFrame_DruckerCore::SelectPrinter(int slot) {
  SelectionActive = 1;
  // Set before the search, so a slot outside the table, such as -1, leaves no printer current
  // although the selection counts as active.
  CurrentPrinter = -1;
  const bool action = HeartbeatRunning();
  {
    PrinterLockGuard lock(*this);
    for (int i = 0; i < kPrinterSlots; ++i) {
      if (i == slot) {
        Printers[i].Current = 1;
        CurrentPrinter = i;
        Rows[i].RemoteMenuHandler = !action;
        Rows[i].ButtonsEnabled = !action;
      } else {
        Printers[i].Current = 0;
      }
    }
    colourRows();
  }
  // Reported after this function's own lock is released; when called from
  // SelectFirstPresentPrinter, the outer lock is still held.
  for (int i = 0; i < kPrinterSlots; ++i) RowChanged(i);
}

void TFrame_DruckerCore::ClearCurrentPrinter() {
  SelectionActive = 0;
  CurrentPrinter = -1;
  const bool action = HeartbeatRunning();
  {
    PrinterLockGuard lock(*this);
    for (int i = 0; i < kPrinterSlots; ++i) {
      // Unlike colourRows, this gives marked rows the normal colour too, since without a selection
      // marks are not highlighted.
      Rows[i].Colour = action ? kRowColourAction : kRowColourNormal;
      Rows[i].RemoteMenuHandler = !action;
      Rows[i].ButtonsEnabled = !action;
    }
  }
  for (int i = 0; i < kPrinterSlots; ++i) RowChanged(i);
}

void TFrame_DruckerCore::SelectFirstPresentPrinter() {
  SelectionActive = 1;
  // Held across SelectPrinter, so the slot found present cannot change before it is selected.
  PrinterLockGuard lock(*this);
  for (int i = 0; i < kPrinterSlots; ++i) {
    if (Printers[i].Present) {
      SelectPrinter(i);
      return;
    }
  }
}

// Returns the lowest slot that is both present and connected, or -1. DisconnectPrinter relies on
// this to learn which record the open link belongs to.
int TFrame_DruckerCore::GetConnectedPrinter() {
  PrinterLockGuard lock(*this);
  for (int i = 0; i < kPrinterSlots; ++i)
    if (Printers[i].Present && Printers[i].Connected) return i;
  return -1;
}

void TFrame_DruckerCore::ShowPrinterRows() {
  HeadersVisible = ViewTag() == 0;
  {
    PrinterLockGuard lock(*this);
    // Rows are only switched on here; hiding them is left to HideAllPrinterRows.
    for (int i = 0; i < kPrinterSlots; ++i)
      if (Printers[i].Present) Rows[i].Visible = true;
  }
  ScrollBoxVisible = true;
  RowsShownChanged();
}

void TFrame_DruckerCore::HideAllPrinterRows() {
  ScrollBoxVisible = false;
  HeadersVisible = false;
  for (auto& row : Rows) row.Visible = false;
  RowsShownChanged();
}

// ------------------------------------------------------------ marks, lists

void TFrame_DruckerCore::StoreSingleSelectMarks() {
  // The first marked slot wins and later marks are cleared in the records as well: marks 0,1,0,1
  // become 0,1,0,0.
  bool seen = false;
  for (int i = 0; i < kPrinterSlots; ++i) {
    PrinterLockGuard lock(*this);
    if (!seen) {
      SingleSelectMarks[i] = Printers[i].Marked ? 1 : 0;
      seen = SingleSelectMarks[i] == 1;
    } else {
      SingleSelectMarks[i] = 0;
      Printers[i].Marked = 0;
    }
  }
}

// Only copies the marks; unlike the single-select case the records stay as they are.
void TFrame_DruckerCore::StoreMultiSelectMarks() {
  for (int i = 0; i < kPrinterSlots; ++i) {
    PrinterLockGuard lock(*this);
    MultiSelectMarks[i] = Printers[i].Marked ? 1 : 0;
  }
}

namespace {

// Puts the marks into the records and check boxes; returns the number of
// present slots and of present marked slots, and the first present slot.
struct PresentCount {
  int present = 0;
  int marked = 0;
  // Stays -1 until a present slot is found, so it may serve as an index only when present is above
  // 0.
  int first = -1;
};

}  // namespace

void TFrame_DruckerCore::RestoreSingleSelectMarks() {
  PresentCount c;
  {
    PrinterLockGuard lock(*this);
    for (int i = 0; i < kPrinterSlots; ++i) {
      Rows[i].CheckEnabled = false;
      Rows[i].Checked = SingleSelectMarks[i] != 0;
      Rows[i].CheckEnabled = true;
      Printers[i].Marked = SingleSelectMarks[i] ? 1 : 0;
      if (Printers[i].Present) {
        ++c.present;
        // Only marks on present printers count, so a mark on an absent slot does not prevent the
        // default below.
        if (Printers[i].Marked) ++c.marked;
        if (c.first < 0) c.first = i;
      }
    }
    // Single selection needs a target: if printers are present but none of them is marked, the
    // first present one gets the mark.
    if (c.present > 0 && c.marked == 0) {
      Rows[c.first].Checked = true;
      Printers[c.first].Marked = 1;
    }
  }
  for (int i = 0; i < kPrinterSlots; ++i) RowChanged(i);
}

void TFrame_DruckerCore::RestoreMultiSelectMarks() {
  PresentCount c;
  {
    PrinterLockGuard lock(*this);
    for (int i = 0; i < kPrinterSlots; ++i) {
      Rows[i].CheckEnabled = false;
      Rows[i].Checked = MultiSelectMarks[i] != 0;
      Rows[i].CheckEnabled = true;
      Printers[i].Marked = MultiSelectMarks[i] ? 1 : 0;
      if (Printers[i].Present) {
        ++c.present;
        if (Printers[i].Marked) ++c.marked;
        if (c.first < 0) c.first = i;
      }
    }
    // With several printers an empty choice is valid and is kept. Only a lone printer is marked by
    // default.
    if (c.present == 1 && c.marked == 0) {
      Rows[c.first].Checked = true;
      Printers[c.first].Marked = 1;
    }
  }
  for (int i = 0; i < kPrinterSlots; ++i) RowChanged(i);
}

void TFrame_DruckerCore::SavePrinterLists() {
  // The marks on screen belong to the current mode, so they go into that mode's list first. The
  // other list is written as it was last stored, and in other modes both are.
  const int mode = GetMode();
  if (mode == 1)
    StoreMultiSelectMarks();
  else if (mode == 2 || mode == 4)
    StoreSingleSelectMarks();

  QStringList single, multi, targets;
  bool one = false;
  for (int i = 0; i < kPrinterSlots; ++i) {
    // Writes at most one "1" whatever the array holds, the same rule that LoadPrinterLists applies
    // when reading.
    if (!one) {
      single << ByteToText(SingleSelectMarks[i] ? 1 : 0);
      one = SingleSelectMarks[i] != 0;
    } else {
      single << QStringLiteral("0");
    }
    multi << ByteToText(MultiSelectMarks[i] ? 1 : 0);
  }
  {
    // Copied under the lock and written after it, so no thread waits for the printer lock during
    // file access.
    PrinterLockGuard lock(*this);
    for (int i = 0; i < kPrinterSlots; ++i) targets << Printers[i].GroupTarget;
  }
  // Each file on its own: one that cannot be written leaves the others.
  PrinterListFiles[0].Write(single);
  PrinterListFiles[1].Write(multi);
  PrinterListFiles[2].Write(targets);
}

namespace {

// A list that has not exactly one line per slot is kept aside: its
// defaults will be written in its place.
bool loadList(platform::KeptList& file, const QString& path, QStringList& lines) {
  if (!file.Read(path, lines)) return false;
  if (lines.size() == kPrinterSlots) return true;
  file.DoesNotFit();
  return false;
}

// A line read as an integer the lenient way: leading blanks, a sign and
// digits; anything else reads as 0.
int leadingInt(const QString& line) {
  // Despite its int result this only tells zero from non-zero: "12abc" and "-3" give 1, while "0",
  // "-0", "+" and "abc" give 0.
  const QString t = line.trimmed();
  int i = 0;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
  int start = i;
  while (i < t.size() && t[i].isDigit()) ++i;
  if (i == start) return 0;
  bool ok = false;
  const long long v = t.left(i).toLongLong(&ok);
  if (!ok) return 1;  // too long to hold: certainly not zero
  return v == 0 ? 0 : 1;
}

}  // namespace

// A list that is missing or has the wrong number of lines leaves its values as they were and does
// not affect the other two.
void TFrame_DruckerCore::LoadPrinterLists() {
  const QString folder = ConfigFolder();
  QStringList lines;
  if (loadList(PrinterListFiles[0], folder + QStringLiteral("Rivezu50_1.ini"), lines)) {
    bool one = false;
    for (int i = 0; i < kPrinterSlots; ++i) {
      SingleSelectMarks[i] = (!one && leadingInt(lines[i]) != 0) ? 1 : 0;
      if (SingleSelectMarks[i]) one = true;
    }
  }
  if (loadList(PrinterListFiles[1], folder + QStringLiteral("Rivezu50_2.ini"), lines)) {
    for (int i = 0; i < kPrinterSlots; ++i) MultiSelectMarks[i] = leadingInt(lines[i]) != 0 ? 1 : 0;
  }
  if (loadList(PrinterListFiles[2], folder + QStringLiteral("Rivezu50_3.ini"), lines)) {
    // Goes through SetPrinterField so that the row's label and hint follow the loaded path.
    for (int i = 0; i < kPrinterSlots; ++i) SetPrinterField(i, PrinterFieldId::GroupTarget, lines[i]);
  }
}

// ------------------------------------------------------------------ threads

void TFrame_DruckerCore::SetThreadFactory(int kind, ThreadFactory factory) {
  if (kind < 0 || kind >= WorkerThreadKind::Count) return;
  // A replaced factory takes effect at the next start; a thread already running is not touched.
  std::lock_guard<std::mutex> lock(factoryMutex_);
  factories_[kind] = std::move(factory);
}

// The instance may be deleted by another thread once this returns. Use WithThread to work on it.
platform::WorkerThread* TFrame_DruckerCore::ThreadOf(int kind) const {
  if (kind < 0 || kind >= WorkerThreadKind::Count) return nullptr;
  return threads_[kind].load();
}

void TFrame_DruckerCore::WithThread(int kind, const std::function<void(platform::WorkerThread*)>& fn) const {
  if (kind < 0 || kind >= WorkerThreadKind::Count) {
    fn(nullptr);
    return;
  }
  // releaseInstance needs this same mutex before a delete, so the instance stays alive while fn
  // runs. The mutex is not recursive: fn must not call ControlThread, StartsRefused or WithThread.
  std::lock_guard<std::mutex> lock(instancesMutex_);
  fn(threads_[kind].load());
}

// Must come before the delete, so that no one can pick up the pointer of a thread that is going
// away.
void TFrame_DruckerCore::releaseInstance(int kind) {
  std::lock_guard<std::mutex> lock(instancesMutex_);
  threads_[kind] = nullptr;
}

// Only signals, without waiting. Because ending_ is set under the mutex that controlHeld publishes
// under, a new thread is either listed here and told to stop, or refused there.
void TFrame_DruckerCore::StopThreadsForExit() {
  std::lock_guard<std::mutex> lock(instancesMutex_);
  ending_ = true;
  for (const auto& t : threads_)
    if (platform::WorkerThread* w = t.load()) w->Terminate();
}

int TFrame_DruckerCore::AwaitThreadsForExit(const QDeadlineTimer& deadline) {
  // All kinds share one deadline, so time spent on one is missing for the next. -1 means no limit,
  // and a passed deadline gives 0.
  auto left = [&deadline] {
    return deadline.isForever() ? -1 : int(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
  };
  int running = 0;
  for (int k : kEndOrder) {
    const GateEntry entry = enterGate(k, left());
    if (entry == GateEntry::HeldHere) {
      // This thread's own stop of the kind, lower in its stack, sits in a
      // wait that served the window when the end came (the display gone):
      // it never comes back, so its thread is awaited here, and left to
      // the process's end rather than deleted under that caller.
      if (platform::WorkerThread* t = threads_[k].load()) {
        t->Terminate();
        if (!t->WaitFor(left())) ++running;
      }
      continue;
    }
    // Another caller that holds the gate is stopping or starting this kind;
    // the instance is its to wait for and delete until it lets go.
    if (entry != GateEntry::Taken) {
      WithThread(k, [&running](platform::WorkerThread* t) { running += t ? 1 : 0; });
      continue;
    }
    if (platform::WorkerThread* t = threads_[k].load()) {
      t->Terminate();
      if (t->WaitFor(left())) {
        releaseInstance(k);
        delete t;
      } else {
        // A thread that did not end stays listed and is not deleted; it only adds to the returned
        // count.
        ++running;
      }
    }
    leaveGate(k);
  }
  return running;
}

bool TFrame_DruckerCore::StopActivityThreads() {
  bool stopped = true;
  // Search, address and status threads are left running. A kind that fails to stop does not keep
  // the rest from being tried.
  for (int kind : {WorkerThreadKind::Download, WorkerThreadKind::Restore, WorkerThreadKind::Xcom}) {
    if (ControlThread(kind, 0) < 0) {
      stopped = false;
      platform::Beep(platform::BeepKind::Error);
    }
  }
  return stopped;
}

bool TFrame_DruckerCore::StopAllThreads() {
  bool stopped = true;
  for (int kind : kEndOrder)
    if (ControlThread(kind, 0) < 0) stopped = false;
  return stopped;
}

// A gate admits one thread at a time to starting and stopping a kind; an empty holder id means
// free. A negative timeout waits without limit. Each Taken must be matched by leaveGate.
TFrame_DruckerCore::GateEntry TFrame_DruckerCore::enterGate(int kind, int timeoutMs, bool serveWindow) {
  using Clock = std::chrono::steady_clock;
  KindGate& gate = gates_[kind];
  const std::thread::id self = std::this_thread::get_id();
  const bool gui = platform::isGuiThread();
  const bool bounded = timeoutMs >= 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);
  std::unique_lock<std::mutex> lock(gate.mutex);
  for (;;) {
    if (gate.holder == std::thread::id()) {
      gate.holder = self;
      return GateEntry::Taken;
    }
    // Waiting for itself would never end; the caller lower in the stack
    // still has the instance in hand.
    if (gate.holder == self) return GateEntry::HeldHere;
    // Checked after the test for a free gate, so a timeout of 0 still takes a gate that nobody
    // holds.
    if (bounded && Clock::now() >= deadline) return GateEntry::TimedOut;
    if (gui && serveWindow) {
      // Serving the window can run code that needs this gate, so its mutex must not be held
      // meanwhile. The loop then looks again, because another thread may have taken the gate
      // first.
      lock.unlock();
      const int left =
          bounded ? int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    deadline - Clock::now()).count()))
                  : -1;
      const platform::ServedWaitEnd end = platform::WaitServingWindow(
          [&gate] {
            std::lock_guard<std::mutex> look(gate.mutex);
            return gate.holder == std::thread::id();
          },
          left);
      if (end == platform::ServedWaitEnd::ProgramEnds) return GateEntry::ProgramEnds;
      lock.lock();
      continue;
    }
    if (gui) {
      // The holder may be waiting for a thread that sits in a synchronised
      // step, which only this thread can run.
      lock.unlock();
      platform::serveGuiJobs();
      lock.lock();
      // The gate may have been freed while the mutex was released; waiting now would miss that
      // notification.
      if (gate.holder == std::thread::id()) continue;
      // Short slices, so that jobs queued for this thread in the meantime are run on the next
      // pass.
      gate.released.wait_for(lock, std::chrono::milliseconds(5));
    } else if (bounded) {
      gate.released.wait_until(lock, deadline);
    } else {
      gate.released.wait(lock);
    }
  }
}

void TFrame_DruckerCore::leaveGate(int kind) {
  KindGate& gate = gates_[kind];
  std::lock_guard<std::mutex> lock(gate.mutex);
  gate.holder = std::thread::id();
  // Under the lock: the frame may be destroyed as soon as the gate is free.
  gate.released.notify_all();
}

// Action 0 stops the kind, action 1 stops it and starts a new instance. Returns 1 when done, 0
// when nothing was running or the ending program refuses the start, and -1 on failure.
int TFrame_DruckerCore::ControlThread(int kind, int action) {
  if (kind < 0 || kind >= WorkerThreadKind::Count || (action != 0 && action != 1)) return -1;
  const int stopBound = ThreadStopTimeoutMs;
  // The holder may itself spend the whole stop bound on its thread, so the gate is waited for a
  // multiple of it. 1LL keeps the product from overflowing before the cap applies.
  const int gateBound = stopBound < 0 ? -1 : int(std::min<long long>(INT_MAX, 1LL * kGateWaitFactor * stopBound));
  const bool serveWindow = WaitsServeWindow && platform::isGuiThread();
  const GateEntry entry = enterGate(kind, gateBound, serveWindow);
  if (entry == GateEntry::ProgramEnds) {
    refuseStarts();
    return action == 1 ? 0 : -1;
  }
  if (entry != GateEntry::Taken) return -1;
  const int result = controlHeld(kind, action, serveWindow);
  leaveGate(kind);
  return result;
}

bool TFrame_DruckerCore::StartsRefused() const {
  std::lock_guard<std::mutex> lock(instancesMutex_);
  return ending_;
}

void TFrame_DruckerCore::refuseStarts() {
  std::lock_guard<std::mutex> lock(instancesMutex_);
  ending_ = true;
}

// The caller holds the kind's gate.
int TFrame_DruckerCore::controlHeld(int kind, int action, bool serveWindow) {
  // Exceptions end here as -1, so ControlThread reaches leaveGate and the kind does not stay
  // locked.
  try {
    platform::WorkerThread* old = threads_[kind].load();
    if (old) {
      old->Terminate();
      // A thread that does not end in time stays where it is: deleting it
      // would block, and the caller counts the stop as failed.
      if (serveWindow) {
        switch (platform::WaitForThreadServingWindow(*old, ThreadStopTimeoutMs)) {
          case platform::ServedWaitEnd::Done:
            break;
          case platform::ServedWaitEnd::TimedOut:
            return -1;
          case platform::ServedWaitEnd::ProgramEnds:
            // The end's own bounded wait takes the thread over.
            refuseStarts();
            return action == 1 ? 0 : -1;
        }
      } else if (!old->WaitFor(ThreadStopTimeoutMs)) {
        return -1;
      }
      releaseInstance(kind);
      delete old;
    }
    if (action == 0) return old ? 1 : 0;

    // Copied out so that the factory runs without the mutex. The old thread is already gone, so a
    // failure from here on leaves the kind without one.
    ThreadFactory factory;
    {
      std::lock_guard<std::mutex> lock(factoryMutex_);
      factory = factories_[kind];
    }
    if (!factory) return -1;
    platform::WorkerThread* t = factory();
    if (!t) return -1;
    // The frame deletes its threads itself; one that freed itself would leave a dangling pointer
    // in threads_.
    t->SetFreeOnTerminate(false);
    {
      std::lock_guard<std::mutex> lock(instancesMutex_);
      // The program ends: a thread started now would run past the stop of
      // its kind (a search ending restarts the idle pair).
      if (!ending_) threads_[kind] = t;
    }
    // Not published means the program is ending: the thread was never resumed and can be deleted
    // without a wait.
    if (threads_[kind].load() != t) {
      delete t;
      return 0;
    }
    // Resumed only after publishing, so a running thread can always be found and told to stop.
    t->Resume(QThread::NormalPriority);
    return 1;
  } catch (...) {
    return -1;
  }
}

// --------------------------------------------------------------- connection

int TFrame_DruckerCore::ConnectPrinter(int slot) {
  // There is one link for all slots, so whatever is connected must go first; if that fails,
  // nothing else is changed.
  if (DisconnectPrinter() < 0) return -1;

  // The link lock comes before the printer lock, here and in DisconnectPrinter. Taking them the
  // other way round elsewhere could deadlock.
  LinkLockGuard link;
  enum class Kind { None, Serial, Network } kind = Kind::None;
  QString host;
  int port = -1;
  if (IsPrinterSlot(slot)) {
    // Port and host are copied out, so the record is not locked during a connect that can block
    // for seconds.
    PrinterLockGuard lock(*this);
    const struct_Verbindung& p = Printers[slot];
    port = p.Port;
    if (p.Interface == QLatin1String("COM") && port >= 1 && port <= 256) {
      kind = Kind::Serial;
    } else if ((p.Interface == QLatin1String("LAN1") || p.Interface == QLatin1String("LAN2")) && port >= 0 &&
               port <= 65535) {
      kind = Kind::Network;
      // For a network printer the connection goes to the record's Name, not to its Address field.
      host = p.Name;
    }
  }
  // Only called for a serial or network kind, which implies a valid slot.
  auto setConnected = [&](bool on) {
    PrinterLockGuard lock(*this);
    Printers[slot].Connected = on ? 1 : 0;
  };

  switch (kind) {
    case Kind::Serial: {
      const std::int32_t h = ComPortOpen(static_cast<unsigned>(port));
      LinkHandle = h;
      if (h == -1) {
        setConnected(false);
        return -2;
      }
      if (ComPortConfigure(h, 115200) != 0) {
        ComPortClose(h);
        LinkHandle = 0;
        LinkKind = -1;
        setConnected(false);
        return -3;
      }
      // LinkKind is 0 for serial, 1 for network and -1 for no link.
      LinkKind = 0;
      setConnected(true);
      return 1;
    }
    case Kind::Network: {
      const std::int32_t r = FormServiceEthernet().Connect(host, port);
      if (r == 0) {
        LinkKind = 1;
        setConnected(true);
        return 1;
      }
      // Already connected: the existing connection is still in use, so LinkKind and the Connected
      // flag stay untouched.
      if (r == -10) return -10;
      LinkKind = -1;
      setConnected(false);
      if (r == -20 || r == -30 || r == -31 || r == -40 || r == -41) return r;
      return -50;
    }
    case Kind::None:
      break;
  }
  // Reached for an invalid slot, an unknown interface or a port out of range; the link is then off
  // and 0 tells this apart from a failed connect.
  LinkKind = -1;
  return 0;
}

int TFrame_DruckerCore::DisconnectPrinter() {
  LinkLockGuard link;
  const int slot = GetConnectedPrinter();
  QString iface;
  if (slot >= 0) {
    PrinterLockGuard lock(*this);
    iface = Printers[slot].Interface;
  }
  if (slot >= 0 && iface == QLatin1String("COM")) {
    ComPortClose(LinkHandle.load());
    LinkHandle = 0;
    LinkKind = -1;
    PrinterLockGuard lock(*this);
    Printers[slot].Connected = 0;
    return 1;
  }
  if (slot >= 0 && (iface == QLatin1String("LAN1") || iface == QLatin1String("LAN2"))) {
    const std::int32_t r = FormServiceEthernet().Disconnect();
    // 0 means there was no connection any more, for instance because it had dropped. The record is
    // cleared in that case too, or it would go on claiming a link.
    if (r == 1 || r == 0) {
      LinkKind = -1;
      PrinterLockGuard lock(*this);
      Printers[slot].Connected = 0;
    }
    return r;
  }
  return 0;
}
