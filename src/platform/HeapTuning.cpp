#include "platform/HeapTuning.h"

#include <malloc.h>

namespace platform {

void KeepHeapForPictures() {
  // Blocks below 32 MB (a whole 600 dpi page picture is larger) come from
  // the heap; up to 64 MB of free memory at its top is kept.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace platform
