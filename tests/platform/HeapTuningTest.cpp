#include <gtest/gtest.h>

#include "platform/HeapTuning.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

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
