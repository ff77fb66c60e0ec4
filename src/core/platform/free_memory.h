#pragma once

namespace zv {

// Hands the memory the allocator holds free back to the system. The app calls it once a screen it
// closed is gone: the screen's pictures and caches are freed, but the allocator would keep their
// pages resident for later allocations, so every screen visited would leave the process larger.
// Costs a walk of the allocator's free lists, a few milliseconds; a no-op where the allocator has
// no such call.
void releaseFreeMemory();

// Has every thread allocate from the heap the main thread uses. glibc gives the threads that paint
// aside (the splash's sky, shadows, decoded art) heaps of their own, and what they free at the top
// of those heaps stays resident for good, which releaseFreeMemory cannot hand back; with one heap
// it can. Call first thing in main, before any thread starts; a no-op where the allocator has no
// such setting.
void useOneAllocatorHeap();

}  // namespace zv
