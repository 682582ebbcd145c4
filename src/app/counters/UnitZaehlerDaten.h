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

  // "Rivezu50_5.ini"; failures are silent.
  void SaveCounters();
  void LoadCounters();
  // The counter settings file; empty when there is no place for it.
  virtual QString CounterSettingsPath() const;

  // A word that is valid as counter number 1..5.
  static bool IsCounter(int c) { return c >= 1 && c <= kCounters; }

 private:
  struct OwnPrinter {
    bool present = false;
    int cliLevel = -1;
    int stateCode = 0;
  };
  std::array<OwnPrinter, kSlots> snapshot();
  void distributeFast(int counter, const std::array<OwnPrinter, kSlots>& p);
  bool takesPart(const OwnPrinter& p, int slot) const;
};
