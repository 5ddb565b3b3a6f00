#pragma once
// Gives the memory the program has freed back to the system. The allocator
// keeps what was freed for later use, so after a view lets go of a large
// part of what it held (the strip's far recordings, the canvas's far boxes)
// the process would go on holding its high-water mark. Called after such a
// release, outside any frame.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

inline void melokuGiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
