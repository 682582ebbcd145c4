/*
 * Sums the printers' counts for five counters and steers the printers by writing a target word for
 * each slot. UpdateTotals turns the counts into totals and moves the on-state between 1 and 2;
 * RefreshCounters then feeds that on-state through StepCounterState and spreads the targets that
 * fit the new command state. Assignments, counts and states are atomics, the printer table is read
 * under PrinterLockGuard, and steps that move or clear counts also take Words.CountLock. A
 * separate record of what the page's rows last showed, under shownLock_, lets a poll skip
 * refreshes that would change nothing.
 */
#include "app/counters/UnitZaehlerDaten.h"

#include "platform/TextList.h"


#include <algorithm>
#include <limits>
#include <mutex>

namespace {

// Written as the first line and compared exactly on load, so changing it makes LoadCounters turn
// away files saved before.
const QString kSettingsVersion = QStringLiteral("V03.00");
const QString kSettingsName = QStringLiteral("Rivezu50_5.ini");
// The version line, 30 counter numbers, 5 modes and 5 targets.
constexpr int kSettingsLines = 41;

// Saturates instead of wrapping: a sum of 2147483650 is stored as 2147483647. Sums are built in 64
// bits so that they reach this point intact.
std::int32_t clampToWord(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TFrame_ZaehlerCore::TFrame_ZaehlerCore(TFrame_DruckerCore& printers)
    : PrinterTable(printers), Words(printers.Counters) {}

TFrame_ZaehlerCore::~TFrame_ZaehlerCore() = default;

// ------------------------------------------------------------------ totals

TFrame_ZaehlerCore::Sums TFrame_ZaehlerCore::sumsOf(int c) const {
  // The counter number must be 1..5, it is not checked here. Printer counts of 40 and 25 with 10
  // carried give total 75 and carried 10.
  Sums s;
  for (int i = 0; i < kSlots; ++i) {
    const std::int64_t k = CarriedCount[c - 1][i].load();
    s.total += Words.PrinterCount[c - 1][i].load() + k;
    s.carried += k;
  }
  return s;
}

// Only the stored words are clamped; the target is compared with the full 64-bit total. With
// target 100, a total of 100 moves the on-state from 1 to 2, and raising the target to 150 moves
// it back to 1. A counter that is off stays off.
void TFrame_ZaehlerCore::UpdateTotals() {
  for (int c = 1; c <= kCounters; ++c) {
    const auto [total, carried] = sumsOf(c);
    CounterTotal[c - 1] = clampToWord(total);
    CarriedSum[c - 1] = clampToWord(carried);
    const std::int32_t on = CounterOn[c - 1].load();
    if (on == 1 && total >= CounterTarget[c - 1].load()) CounterOn[c - 1] = 2;
    else if (on == 2 && total < CounterTarget[c - 1].load()) CounterOn[c - 1] = 1;
  }
}

// Repeats the comparisons of UpdateTotals without storing anything. The two must be changed
// together, or the poller would skip a needed update or ask for one that changes nothing.
bool TFrame_ZaehlerCore::TotalsChanged() const {
  for (int c = 1; c <= kCounters; ++c) {
    const auto [total, carried] = sumsOf(c);
    if (CounterTotal[c - 1].load() != clampToWord(total) || CarriedSum[c - 1].load() != clampToWord(carried))
      return true;
    const std::int32_t on = CounterOn[c - 1].load();
    const std::int32_t target = CounterTarget[c - 1].load();
    if ((on == 1 && total >= target) || (on == 2 && total < target)) return true;
  }
  return false;
}

// -------------------------------------------------------------------- rows

TFrame_ZaehlerCore::RowsInputs TFrame_ZaehlerCore::CurrentRowInputs() {
  RowsInputs rows;
  {
    PrinterLockGuard lock(PrinterTable);
    for (int i = 0; i < kSlots; ++i) {
      const struct_Verbindung& p = PrinterTable.Printers[i];
      rows[i].present = p.Present != 0;
      rows[i].location = p.Location;
      rows[i].stateText = p.StateText;
      rows[i].groupActual = p.GroupActual;
    }
  }
  // These words are atomics and need no printer lock. The counter number may be outside 1..5,
  // since LoadCounters keeps what the file held, so it is checked before it indexes PrinterCount.
  for (int i = 0; i < kSlots; ++i) {
    RowInputs& r = rows[i];
    r.counter = Words.PrinterCounter[i].load();
    r.count = IsCounter(r.counter) ? Words.PrinterCount[r.counter - 1][i].load() : 0;
    r.owner = Words.ObjectOwner[i].load();
    r.target = Words.ObjectTarget[i].load();
  }
  return rows;
}

bool TFrame_ZaehlerCore::RowsChanged() {
  {
    std::lock_guard<std::mutex> lock(shownLock_);
    if (!rowsVisible_) return false;
    if (!shownRows_) return true;
  }
  // Collected with shownLock_ released, so that it is not held while the printer lock is taken.
  // The page may have been hidden or redrawn meanwhile, hence the second look at both fields
  // below.
  const RowsInputs now = CurrentRowInputs();
  std::lock_guard<std::mutex> lock(shownLock_);
  return rowsVisible_ && (!shownRows_ || *shownRows_ != now);
}

void TFrame_ZaehlerCore::RowsShown(const RowsInputs& shown) {
  std::lock_guard<std::mutex> lock(shownLock_);
  shownRows_ = shown;
}

void TFrame_ZaehlerCore::ForgetRowsShown() {
  std::lock_guard<std::mutex> lock(shownLock_);
  shownRows_.reset();
}

// Dropping the record in both directions makes RowsChanged report true after the page appears,
// until RowsShown stores a new one.
void TFrame_ZaehlerCore::SetRowsVisible(bool visible) {
  std::lock_guard<std::mutex> lock(shownLock_);
  rowsVisible_ = visible;
  shownRows_.reset();
}

// ----------------------------------------------------------- command states

std::array<TFrame_ZaehlerCore::OwnPrinter, TFrame_ZaehlerCore::kSlots> TFrame_ZaehlerCore::snapshot() {
  // Copies just the fields the counter steps need, so StepCounterState can work on them after the
  // lock is released.
  std::array<OwnPrinter, kSlots> p;
  PrinterLockGuard lock(PrinterTable);
  for (int i = 0; i < kSlots; ++i) {
    const struct_Verbindung& r = PrinterTable.Printers[i];
    p[i] = {r.Present != 0, r.CliLevel, r.StateCode};
  }
  return p;
}

// Present, able to run a counter object, and that object is ours or nobody's.
bool TFrame_ZaehlerCore::takesPart(const OwnPrinter& p, int slot) const {
  const std::uint32_t owner = Words.ObjectOwner[slot].load();
  return p.present && p.cliLevel >= 3 && (owner == PrinterTable.PcIdentity || owner == 0);
}

// Makes at most one transition per call. A full run goes 0 idle, 1 waiting for the objects, 2
// running, 3 target reached, 4 stopping, and back to 0. State 4 does not look at the on-state, so
// a counter switched on again while stopping first finishes the stop.
void TFrame_ZaehlerCore::StepCounterState(int c) {
  if (!IsCounter(c)) return;
  const std::array<OwnPrinter, kSlots> p = snapshot();
  std::atomic<std::int32_t>& state = Words.CounterState[c - 1];
  const std::int32_t on = CounterOn[c - 1].load();
  switch (state.load()) {
    case 0:
      if (on == 1) state = 1;
      break;
    case 1: {
      // Switched off before every printer took its object: stop what has
      // started. Waiting here would keep the counter running (and the
      // program from closing) for as long as one printer refuses the object.
      if (on == 0) {
        state = 4;
        break;
      }
      // An object count of 0 means the printer has not taken its object yet. With no printer
      // taking part nothing waits, and the state goes to 2 at once.
      bool waiting = false;
      for (int i = 0; i < kSlots; ++i)
        if (takesPart(p[i], i) && Words.PrinterCounter[i].load() == c && Words.ObjectCount[i].load() == 0)
          waiting = true;
      if (!waiting) state = 2;
      break;
    }
    case 2:
    case 3:
      // One rule serves both states, so a counter at its target (3) returns to 2 when the on-state
      // falls back to 1.
      state = on == 1 ? 2 : on == 2 ? 3 : 4;
      break;
    case 4: {
      // Only present printers whose object belongs to this PC are summed, so one that is switched
      // off does not hold up the stop.
      std::int64_t running = 0;
      for (int i = 0; i < kSlots; ++i)
        if (p[i].present && p[i].cliLevel >= 3 && Words.ObjectOwner[i].load() == PrinterTable.PcIdentity &&
            Words.PrinterCounter[i].load() == c)
          running += Words.ObjectCount[i].load();
      if (running == 0) {
        // Under the count lock: the poller must not store a count of this
        // counter between the clear and the new state.
        std::lock_guard<std::mutex> lock(Words.CountLock);
        // Clears every slot, including printers no longer assigned, because their carried counts
        // belong to the total as well.
        for (int i = 0; i < kSlots; ++i) {
          Words.PrinterCount[c - 1][i] = 0;
          CarriedCount[c - 1][i] = 0;
        }
        state = 0;
      }
      break;
    }
    default:
      break;
  }
}

// Each printer of the counter gets the whole target, not a share: with target 100 and three
// printers, all three get 100. Slots of other counters keep their target unless they take no part.
// Outside state 2 the target is 0.
void TFrame_ZaehlerCore::distributeFast(int c, const std::array<OwnPrinter, kSlots>& p) {
  const bool running = Words.CounterState[c - 1].load() == 2;
  for (int i = 0; i < kSlots; ++i) {
    const int pc = Words.PrinterCounter[i].load();
    if (!takesPart(p[i], i) || pc == 0) Words.ObjectTarget[i] = 0;
    else if (pc == c) Words.ObjectTarget[i] = running ? CounterTarget[c - 1].load() : 0;
  }
}

void TFrame_ZaehlerCore::DistributeTargetFast(int c) {
  if (!IsCounter(c)) return;
  // Taken again inside snapshot, so this relies on the printer lock being re-entrant.
  PrinterLockGuard lock(PrinterTable);
  distributeFast(c, snapshot());
}

void TFrame_ZaehlerCore::DistributeTargetExact(int c) {
  if (!IsCounter(c)) return;
  PrinterLockGuard lock(PrinterTable);
  const std::array<OwnPrinter, kSlots> p = snapshot();
  distributeFast(c, p);
  int own = 0;
  for (int i = 0; i < kSlots; ++i)
    if (takesPart(p[i], i) && Words.PrinterCounter[i].load() == c) ++own;
  const std::int64_t target = CounterTarget[c - 1].load();
  const std::int64_t total = CounterTotal[c - 1].load();
  // Far from the target the fast distribution stands. With target 100 and three printers taking
  // part, a total of 93 returns here, while 94 goes on to the final phase.
  if (target - 2 * std::int64_t(own) > total) return;

  const std::uint32_t me = PrinterTable.PcIdentity;
  int best = -1;
  std::int32_t bestCount = 0;
  // Picks the printer with the highest count among those in state code 70 that already hold our
  // object; an unowned object is not enough here. On equal counts the lowest slot wins.
  for (int i = 0; i < kSlots; ++i) {
    if (Words.PrinterCounter[i].load() != c || !p[i].present || p[i].cliLevel < 3 ||
        Words.ObjectOwner[i].load() != me || p[i].stateCode != 70)
      continue;
    const std::int32_t n = Words.PrinterCount[c - 1][i].load();
    if (best < 0 || n > bestCount) {
      best = i;
      bestCount = n;
    }
  }
  // Gives every printer we own in this counter a target below its present count, for example 39 at
  // a count of 40.
  for (int i = 0; i < kSlots; ++i) {
    if (Words.PrinterCounter[i].load() != c || Words.ObjectOwner[i].load() != me) continue;
    const std::int32_t n = Words.PrinterCount[c - 1][i].load();
    Words.ObjectTarget[i] = n < 1 ? 0 : n - 1;
  }
  // Must follow the loop above, which also lowered the chosen printer. Counts of 40, 30 and 25
  // make 95; with target 100 the first gets 40 + 100 - 95 = 45 and the others 29 and 24.
  if (best >= 0) Words.ObjectTarget[best] = clampToWord(std::int64_t(bestCount) + target - total);
}

// The state steps first, so a counter that has just reached state 2 gets its targets in the same
// pass. A mode other than 1 counts as fast.
void TFrame_ZaehlerCore::RefreshCounters() {
  for (int c = 1; c <= kCounters; ++c) {
    StepCounterState(c);
    if (CounterMode[c - 1].load() == 1) DistributeTargetExact(c);
    else DistributeTargetFast(c);
  }
}

int TFrame_ZaehlerCore::CountRunningCounters() const {
  int n = 0;
  for (int c = 0; c < kCounters; ++c)
    if (Words.CounterState[c].load() != 0) ++n;
  return n;
}

int TFrame_ZaehlerCore::CounterOfPrinter(unsigned slot) {
  // A negative number converted to unsigned becomes large and is refused by this one test.
  if (slot >= unsigned(kSlots)) return 0;
  {
    PrinterLockGuard lock(PrinterTable);
    if (!PrinterTable.Printers[slot].Present) return 0;
  }
  const int c = Words.PrinterCounter[slot].load();
  return IsCounter(c) && Words.CounterState[c - 1].load() != 0 ? c : 0;
}

// ------------------------------------------------------------- assignments

void TFrame_ZaehlerCore::AddPrinterToCounter(int slot, int c) {
  if (slot < 0 || slot >= kSlots || !IsCounter(c)) return;
  Words.PrinterCounter[slot] = c;
  // Stays 0 until the next distribution, so a target left from another counter does not apply to
  // this one.
  Words.ObjectTarget[slot] = 0;
}

void TFrame_ZaehlerCore::TakePrinterOutOfCounter(int slot, int c) {
  if (slot < 0 || slot >= kSlots || !IsCounter(c)) return;
  // The poller stores a printer's count under the same lock after checking
  // its counter; without it a count stored right after the move below would
  // be counted twice.
  std::lock_guard<std::mutex> lock(Words.CountLock);
  Words.PrinterCounter[slot] = 0;
  Words.ObjectTarget[slot] = 0;
  // Moves the count, so the counter's total stays the same: 25 counted and 10 carried become 0 and
  // 35. The caller must pass the counter the slot belongs to, as only that counter's count is
  // moved.
  CarriedCount[c - 1][slot] += Words.PrinterCount[c - 1][slot].exchange(0);
}

void TFrame_ZaehlerCore::RequestRemote(int slot, int command, int range) {
  if (command < 1 || command > 3) return;
  switch (range) {
    case 0:
      if (slot >= 0 && slot < kSlots) Words.AskRemote(slot, command);
      break;
    case 1:
      for (int i = 0; i < kSlots; ++i) Words.AskRemote(i, command);
      break;
    case 2: {
      if (slot < 0 || slot >= kSlots) return;
      const int c = Words.PrinterCounter[slot].load();
      // Zero is allowed: for an unassigned printer, range 2 reaches all unassigned slots.
      if (c < 0 || c > kCounters) return;
      for (int i = 0; i < kSlots; ++i)
        if (Words.PrinterCounter[i].load() == c) Words.AskRemote(i, command);
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------ settings file

QString TFrame_ZaehlerCore::CounterSettingsPath() const {
  const QString folder = PrinterTable.ConfigFolder();
  // The name is appended as it is, so the folder must end with a separator.
  return folder.isEmpty() ? QString() : folder + kSettingsName;
}

// LoadCounters reads by position, so the order of these loops is the file format: index 1 to 30
// counter numbers, 31 to 35 modes, 36 to 40 targets.
void TFrame_ZaehlerCore::SaveCounters() {
  QStringList lines;
  lines << kSettingsVersion;
  for (int i = 0; i < kSlots; ++i) lines << QString::number(Words.PrinterCounter[i].load());
  for (int c = 0; c < kCounters; ++c) lines << QString::number(CounterMode[c].load());
  for (int c = 0; c < kCounters; ++c) lines << QString::number(CounterTarget[c].load());
  CounterListFile.Write(lines);
}

void TFrame_ZaehlerCore::LoadCounters() {
  const QString path = CounterSettingsPath();
  QStringList lines;
  if (path.isEmpty() || !CounterListFile.Read(path, lines, kSettingsMaxBytes)) return;
  // value() gives an empty string for an empty list, so an empty file ends here too.
  if (lines.value(0) != kSettingsVersion) {
    CounterListFile.DoesNotFit();
    return;
  }
  auto number = [&](int line) {
    bool ok = false;
    const int v = lines.at(line).trimmed().toInt(&ok);
    // Text that is no number, or one too large for int, becomes 0: no counter, fast mode or target
    // 0.
    return ok ? v : 0;
  };
  // Values are kept as they stand (and written back so); every use of a
  // counter number checks it is 1..5 before it indexes a counter's words.
  for (int line = 1; line < lines.size() && line <= 40; ++line) {
    const int v = number(line);
    // Index 7 is slot 6, index 33 the mode of counter 3, and index 38 its target.
    if (line <= 30) Words.PrinterCounter[line - 1] = v;
    else if (line <= 35) CounterMode[line - 31] = v;
    else CounterTarget[line - 36] = v;
  }
  // What a shorter or longer file held is taken as far as it goes; the file
  // itself is kept, since the next save writes all 41 lines in its place.
  if (lines.size() != kSettingsLines) CounterListFile.DoesNotFit();
}
