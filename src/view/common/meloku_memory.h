#pragma once
// Gives the memory the program has freed back to the system. The allocator
// keeps what was freed for later use, so after a view lets go of a large
// part of what it held (the strip's far recordings, the canvas's far boxes)
// the process would go on holding its high-water mark. Called after such a
// release, outside any frame.

// Any C library header tells whether the C library is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

inline void melokuGiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// An edit or an undo of a long piece may free a great deal (the events and
// snapshots it let go, the boxes and lines it built again), but handing it
// back walks the whole heap, which no single edit should pay for. This
// gives it back once the program has gone this long without another call:
// a run of edits hands back once, after the last, outside their frames.
inline constexpr int kMelokuGiveBackIdleMs = 1000;
void melokuGiveBackFreedMemorySoon();
