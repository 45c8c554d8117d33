#include "platform/heap_pages.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
// Blocks up to this size come from the heap (not a mapping of their own),
// and a free top of the heap up to twice it stays: the room made below is
// kept for the load, and a load's lists come from the same advised heap.
// What is freed there is wiped first where it held decrypted text, and
// releaseFreedMemory hands it back after long work.
constexpr size_t kLargest = size_t{32} << 20;
} // namespace

void preferHugePagesForNextAllocations(size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if (bytes < 2 * kHugePage)
    return; // a small load is cheap as it is
  static std::once_flag tuned;
  std::call_once(tuned, [] {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargest));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargest));
  });
  if (bytes > kLargest - kHugePage)
    bytes = kLargest - kHugePage;
  // A block this size comes from the top of this thread's heap, which grows
  // for it at once; freed, it stays there as the room the next allocations
  // take, now advised.
  void *block = std::malloc(bytes);
  if (!block)
    return;
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = (start + bytes) & ~(kHugePage - 1);
  if (to > from)
    madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
  std::free(block);
#else
  (void)bytes;
#endif
}

void releaseFreedMemory() {
#if defined(__linux__) && defined(__GLIBC__)
  malloc_trim(0);
#endif
}
