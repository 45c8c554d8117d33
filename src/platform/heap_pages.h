#pragma once

// Hands the freed heap pages back to the system: the allocator keeps them
// (and the process's memory figure with them) until they are reused, and a
// load, an import or an export frees far more than the lists that stay.
// For the end of such work; does nothing where it is not understood.
void releaseFreedMemory();
