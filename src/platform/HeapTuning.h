#pragma once
// The program keeps and replaces many pictures of hundreds of kilobytes to a
// few megabytes each (print-text canvases, element pictures, the group's slot
// pictures). With the C library's default heap rules each of them is mapped
// and unmapped on its own, or the top of the heap is handed back and asked
// for again, and every such round costs page faults and cross-CPU flushes.
// KeepHeapForPictures lets such blocks come from the heap and keeps freed
// memory for the next picture instead of returning it at once.
namespace platform {

// Idempotent; safe to call before or after the application object exists.
void KeepHeapForPictures();
// Hands the part of the heap that has grown since the last call to huge
// pages; called when a picture has been allocated and before it is filled.
// Does nothing before KeepHeapForPictures.
void AdviseFreshHeap();

}  // namespace platform
