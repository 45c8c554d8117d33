#include "core/platform/heap_pages.h"

#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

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
constexpr size_t kTopKept = 2 * kLargest;
std::atomic<bool> heapTuned{false};
} // namespace

void preferHugePagesForNextAllocations(size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if (bytes < 2 * kHugePage)
    return; // a small load is cheap as it is
  static std::once_flag tuned;
  std::call_once(tuned, [] {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargest));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTopKept));
    heapTuned.store(true);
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

#if defined(__linux__) && defined(__GLIBC__)
namespace {
// A worker's heap is a reservation of its own, aligned to its size (64 MB
// here): blocks in one such span share a heap.
constexpr int kHeapSpanBits = 26;
// Freeing this much of a block at once makes its heap weigh trimming its top.
constexpr size_t kMarkBytes = size_t{256} << 10;
constexpr size_t kMarkShrunk = 16;
std::mutex marksMutex;
// A block in each marked heap, by span. The blocks live as long as the
// process: the map is never destroyed, so they stay reachable to the end.
std::unordered_map<uintptr_t, void *> &marks = *new std::unordered_map<uintptr_t, void *>;
} // namespace
#endif

void markHeapOfThisThread() {
#if defined(__linux__) && defined(__GLIBC__)
  void *block = std::malloc(kMarkBytes);
  if (!block)
    return;
  const uintptr_t span = reinterpret_cast<uintptr_t>(block) >> kHeapSpanBits;
  std::lock_guard lock(marksMutex);
  try {
    if (marks.emplace(span, block).second)
      return;
  } catch (const std::bad_alloc &) {
  }
  std::free(block); // that heap is marked already
#endif
}

void releaseFreedMemory() {
#if defined(__linux__) && defined(__GLIBC__)
  std::lock_guard lock(marksMutex);
  if (!marks.empty()) {
    // A block stays in its own heap when it is resized: shrunk, it frees
    // most of itself there, which under a threshold of nothing trims that
    // heap's top (the only way to reach a worker's heap from here); grown
    // again, it is ready for the next time.
    const bool tuned = heapTuned.load();
    if (tuned)
      mallopt(M_TRIM_THRESHOLD, 0);
    for (auto &[span, block] : marks) {
      if (void *shrunk = std::realloc(block, kMarkShrunk))
        block = shrunk;
      if (void *grown = std::realloc(block, kMarkBytes))
        block = grown;
    }
    if (tuned)
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTopKept));
  }
  malloc_trim(0);
#endif
}

void releaseFreedMemoryLater() {
  static std::atomic<bool> pending{false};
  if (pending.exchange(true))
    return;
  try {
    QThreadPool::globalInstance()->start([] {
      pending.store(false);
      releaseFreedMemory();
    });
  } catch (...) {
    pending.store(false); // only advice: the pages stay until the next time
  }
}
