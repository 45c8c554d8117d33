#pragma once

#include <cstddef>

// A full load writes megabytes of fresh heap, and first touching a page of
// it costs far more than writing it (most of all in a virtual machine). This
// makes the calling thread's next `bytes` of heap come in huge pages where
// the system offers them on request, so that first touch is paid once per
// 2 MB instead of once per 4 KB. Only advice: it changes no allocation and
// does nothing where it is not understood.
void preferHugePagesForNextAllocations(size_t bytes);

// Lets releaseFreedMemory reach the heap this thread allocates from. A
// worker thread has a heap of its own, whose free top goes back to the
// system only when something in that heap is freed, and the heaps keep a
// large top on purpose (the room above): this leaves a block in it, once per
// heap, that releaseFreedMemory resizes. For the end of large work on a
// worker.
void markHeapOfThisThread();

// Hands the freed heap pages back to the system: the heap keeps them (and
// the process's memory figure with them) until they are reused, and a load,
// an import or an export frees far more than the lists that stay. For the
// end of such work; does nothing where it is not understood. The marked
// heaps of the workers give back their free tops too.
void releaseFreedMemory();

// The same on a worker of Qt's global thread pool, so that the caller does
// not wait for it: trimming a large heap takes a while. Calls made while one
// is still to run are that one.
void releaseFreedMemoryLater();
