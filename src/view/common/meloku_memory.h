#pragma once
// Gives the memory the program has freed back to the system. The allocator
// keeps what was freed for later use, so after a view lets go of a large
// part of what it held (the strip's far recordings, the canvas's far boxes)
// the process would go on holding its high-water mark.
//
// An edit, an undo or a let-go of a long piece may free a great deal (the
// events and snapshots it let go, the boxes and lines it built again or
// dropped), but handing it back walks the whole heap (tens of milliseconds
// on a large one), which no single edit or frame should pay for. So it is
// only ever done once the program has gone this long without another call:
// a run of edits or of let-gos hands back once, after the last, outside
// their frames. The wait runs on MelokuClock.
inline constexpr int kMelokuGiveBackIdleMs = 1000;
void melokuGiveBackFreedMemorySoon();

// What the hand-back does (on glibc, malloc_trim). A test puts its own in
// its place to see when it runs; returns the one it replaces.
using MelokuGiveBack = void (*)();
MelokuGiveBack melokuSetGiveBack(MelokuGiveBack giveBack);
