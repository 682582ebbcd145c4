#pragma once
// The counter words that the counters page shares with the status poller:
// plain words per printer slot (and per counter), each read or written
// whole, without a lock. The counters page owns their meaning; the
// poller reads and writes them and calls the page's steps through the hooks.
#include "platform/SteadyClock.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

constexpr int kCounterCount = 5;

struct ZaehlerWords {
  static constexpr int kSlots = 30;
  // 0 none, 1 Standby, 2 Stop, 3 Drucken; asked through AskRemote.
  std::array<std::atomic<std::int32_t>, kSlots> RemoteRequest{};
  // When each slot's request was asked, on Clock.
  std::array<std::atomic<std::int64_t>, kSlots> RemoteRequestAskedMs{};
  // How long the status poller has found each slot's printer silent since
  // its request was asked, on Clock (see Thread_StatusDrucker).
  std::array<std::atomic<std::int64_t>, kSlots> RemoteRequestSilentMs{};
  // Milliseconds of a clock that never jumps (tests put one of their own).
  std::function<std::int64_t()> Clock = platform::steadyNowMs;
  void AskRemote(int slot, std::int32_t request) {
    RemoteRequestAskedMs[slot] = Clock();
    RemoteRequestSilentMs[slot] = 0;
    RemoteRequest[slot] = request;
  }
  // 0 none or 1..5.
  std::array<std::atomic<std::int32_t>, kSlots> PrinterCounter{};
  std::array<std::atomic<std::uint32_t>, kSlots> ObjectOwner{};
  std::array<std::atomic<std::uint32_t>, kSlots> ObjectCount{};
  std::array<std::atomic<std::int32_t>, kSlots> ObjectTarget{};
  // [counter 0..4][slot]
  std::array<std::array<std::atomic<std::int32_t>, kSlots>, kCounterCount> PrinterCount{};
  // Per counter: 0 idle, 1 start, 2 running, 3 target reached, 4 stopping.
  std::array<std::atomic<std::int32_t>, kCounterCount> CounterState{};
  // Held while a printer's count is stored or moved between words, so that a
  // printer taken out of its counter is never counted twice.
  std::mutex CountLock;

  // Steps of the counters page (empty: nothing to do).
  std::function<void()> UpdateTotals;     // on the user-interface thread
  std::function<void()> RefreshCounters;  // on the calling thread
  std::function<void()> RefreshRows;      // on the user-interface thread
  std::function<void()> ArrangeRows;      // on the user-interface thread
  // Whether UpdateTotals and RefreshRows have anything to change (on the
  // calling thread; empty: always). A step that would change nothing costs
  // the poller no wait for the user-interface thread.
  std::function<bool()> TotalsChanged;
  std::function<bool()> RowsChanged;
  // The word the counters page uses for a counter ("Zähler").
  std::function<QString()> CounterWord;
  // Queries of the counters page for the printer page and its sequencing
  // (empty: no counter runs).
  std::function<int()> CountRunningCounters;
  std::function<int(unsigned slot)> CounterOfPrinter;
};
