#include "platform/heap_pages.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedMemory() {
#if defined(__linux__) && defined(__GLIBC__)
  malloc_trim(0);
#endif
}
