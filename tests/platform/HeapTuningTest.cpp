#include <gtest/gtest.h>

#include "platform/HeapTuning.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// A picture of a few megabytes, freed and made again, stays in the heap:
// neither mapped on its own nor handed back to the system in between.
TEST(HeapTuningTest, PicturesOfSomeMegabytesAreKeptInTheHeap) {
  platform::KeepHeapForPictures();
  constexpr size_t kPicture = 8 * 1024 * 1024;
  const struct mallinfo2 before = mallinfo2();
  void* p = std::malloc(kPicture);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xFF, kPicture);
  const struct mallinfo2 held = mallinfo2();
  EXPECT_EQ(held.hblkhd, before.hblkhd);  // not a mapping of its own
  std::free(p);
  EXPECT_GE(mallinfo2().arena, held.arena);  // not handed back
}

namespace {
// The VmFlags line of the mapping that holds the address, from smaps.
std::string mappingFlags(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) inside = a >= from && a < to;
    else if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return {};
}
}  // namespace

// Heap memory grown for a new picture is handed to huge pages before the
// picture is filled; nothing else is advised.
TEST(HeapTuningTest, FreshHeapIsAdvisedForHugePagesBeforeItIsTouched) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#endif
#endif
  platform::KeepHeapForPictures();
  // Memory that earlier pictures of this process left free in the heap is
  // taken first, so that the new picture is memory the heap grows for.
  std::vector<void*> taken;
  for (int i = 0; i < 1000 && mallinfo2().fordblks > 256 * 1024; ++i) {
    void* block = std::malloc(std::min<size_t>(mallinfo2().fordblks / 2, size_t(16) << 20));
    ASSERT_NE(block, nullptr);
    taken.push_back(block);
  }
  platform::AdviseFreshHeap();  // what grew before this point is not this test's concern
  constexpr size_t kPicture = 6 * 1024 * 1024;
  void* p = std::malloc(kPicture);
  ASSERT_NE(p, nullptr);
  const void* middle = static_cast<char*>(p) + kPicture / 2;
  EXPECT_EQ(mappingFlags(middle).find(" hg"), std::string::npos) << mappingFlags(middle);
  platform::AdviseFreshHeap();
  EXPECT_NE(mappingFlags(middle).find(" hg"), std::string::npos) << mappingFlags(middle);
  std::memset(p, 0xFF, kPicture);
  std::free(p);
  for (void* block : taken) std::free(block);
}
