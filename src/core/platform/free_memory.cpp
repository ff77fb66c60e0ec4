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

}  // namespace zv
