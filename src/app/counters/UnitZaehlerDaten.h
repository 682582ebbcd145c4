#pragma once
// The data of the five counters, without widgets: which printer belongs to
// which counter, each counter's mode, target, total and on-state, the
// command state that tells the status poller what to do with the printers'
// counter objects, the per-printer targets handed to the printers, the
// remote-control requests, and the counter settings file.
//
// The words the poller reads and writes live in the printer table's
// ZaehlerWords; the rest lives here. Counters are numbered 1..5, slots 0..29.
#include "printers/Unitdrucker.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

class TFrame_ZaehlerCore {
 public:
  static constexpr int kSlots = kPrinterSlots;
  static constexpr int kCounters = kCounterCount;
  static constexpr std::int32_t kMaxTarget = 1000000;

  explicit TFrame_ZaehlerCore(TFrame_DruckerCore& printers);
  virtual ~TFrame_ZaehlerCore();
  TFrame_ZaehlerCore(const TFrame_ZaehlerCore&) = delete;
  TFrame_ZaehlerCore& operator=(const TFrame_ZaehlerCore&) = delete;

  TFrame_DruckerCore& PrinterTable;
  ZaehlerWords& Words;

  // Per counter (index counter - 1).
  std::array<std::atomic<std::int32_t>, kCounters> CounterMode{};    // 0 "Schnell", 1 "Genau"
  std::array<std::atomic<std::int32_t>, kCounters> CounterTarget{};
  std::array<std::atomic<std::int32_t>, kCounters> CounterTotal{};
  // 0 off; 1 on, below the target; 2 on, target reached.
  std::array<std::atomic<std::int32_t>, kCounters> CounterOn{};
  // The part of the total carried from printers taken out of the counter.
  std::array<std::atomic<std::int32_t>, kCounters> CarriedSum{};
  // [counter - 1][slot]: counts kept from printers taken out of a counter.
  std::array<std::array<std::atomic<std::int32_t>, kSlots>, kCounters> CarriedCount{};

  // Recomputes totals, carried sums and on-states; the page shows them.
  virtual void UpdateTotals();
  // True when UpdateTotals would change a total, a carried sum or an
  // on-state (any thread): the poller skips the page's totals step otherwise.
  bool TotalsChanged() const;

 private:
  // A counter's total over the printers, carried counts included, and the
  // carried counts alone.
  struct Sums {
    std::int64_t total = 0, carried = 0;
  };
  Sums sumsOf(int counter) const;

 public:
  // What a printer row shows from the shared data.
  struct RowInputs {
    bool present = false;
    QString location, stateText, groupActual;
    std::int32_t counter = 0;
    std::int32_t count = 0;
    std::uint32_t owner = 0;
    std::int32_t target = 0;
    bool operator==(const RowInputs&) const = default;
  };
  using RowsInputs = std::array<RowInputs, kSlots>;
  RowsInputs CurrentRowInputs();
  // True when a visible page's rows may show other values than the shared
  // data hold now (any thread): the poller refreshes the rows only then.
  bool RowsChanged();
  // One state step and one target distribution per counter (poller thread).
  void RefreshCounters();
  void StepCounterState(int counter);
  void DistributeTargetFast(int counter);
  void DistributeTargetExact(int counter);

  // How many counters are not idle.
  int CountRunningCounters() const;
  // The counter of a present printer whose counter is not idle, else 0.
  int CounterOfPrinter(unsigned slot);

  // Assignment changes (the caller recomputes the totals).
  void AddPrinterToCounter(int slot, int counter);
  void TakePrinterOutOfCounter(int slot, int counter);

  // Remote-control request: command 1 Standby, 2 Stop, 3 Drucken; range 0
  // this printer, 1 all slots, 2 every slot of the same counter as this one.
  void RequestRemote(int slot, int command, int range);

  // "Rivezu50_5.ini"; failures are silent. Written only over what was read
  // from it (see KeptList).
  platform::KeptList CounterListFile;
  void SaveCounters();
  // The file the program writes has 41 lines of at most 11 characters (about
  // 500 bytes); a larger file is no counter file and is not read.
  static constexpr qint64 kSettingsMaxBytes = 64 * 1024;
  void LoadCounters();
  // The counter settings file; empty when there is no place for it.
  virtual QString CounterSettingsPath() const;

  // A word that is valid as counter number 1..5.
  static bool IsCounter(int c) { return c >= 1 && c <= kCounters; }

 protected:
  // The page records what its rows show (GUI thread). Forgetting it makes
  // the next poll refresh them; a hidden page needs no refresh until shown.
  void RowsShown(const RowsInputs& shown);
  void ForgetRowsShown();
  void SetRowsVisible(bool visible);

 private:
  mutable std::mutex shownLock_;
  std::optional<RowsInputs> shownRows_;
  bool rowsVisible_ = true;

  struct OwnPrinter {
    bool present = false;
    int cliLevel = -1;
    int stateCode = 0;
  };
  std::array<OwnPrinter, kSlots> snapshot();
  void distributeFast(int counter, const std::array<OwnPrinter, kSlots>& p);
  bool takesPart(const OwnPrinter& p, int slot) const;
};
