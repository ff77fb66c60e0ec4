/*
 * Both calls compile to empty functions unless glibc, whose malloc extensions they use, is
 * present.
 */
#include "core/platform/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zv {

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void useOneAllocatorHeap() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace zv
