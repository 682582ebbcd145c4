#include "platform/HeapTuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {
constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
std::atomic<std::uintptr_t> advisedEnd{0};
}  // namespace

void KeepHeapForPictures() {
  // Blocks below 32 MB (a whole 600 dpi page picture is larger) come from
  // the heap; up to 64 MB of free memory at its top is kept.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // The heap grows in large steps, so that fresh pictures land in memory
  // that AdviseFreshHeap can hand to huge pages before it is touched.
  mallopt(M_TOP_PAD, 32 * 1024 * 1024);
  std::uintptr_t none = 0;
  advisedEnd.compare_exchange_strong(none, reinterpret_cast<std::uintptr_t>(sbrk(0)));
}

void AdviseFreshHeap() {
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::uintptr_t from = advisedEnd.load();
  if (from == 0 || end <= from) return;
  if (!advisedEnd.compare_exchange_strong(from, end)) return;
  // Marking memory already in use changes nothing for it; the untouched
  // rest is filled a huge page at a time instead of 512 small ones.
  const std::uintptr_t start = from & ~(kHugePage - 1);
  const std::uintptr_t stop = (end + kHugePage - 1) & ~(kHugePage - 1);
  madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
}

}  // namespace platform
