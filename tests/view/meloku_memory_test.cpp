#include "view/common/meloku_memory.h"

#include <gtest/gtest.h>

#include "view/common/meloku_clock.h"

namespace {

int g_givenBack = 0;

// The freed memory goes back to the system once the calls pause for the
// idle time on the clock, once for a whole run of calls, and never inside
// the run: the heap walk is paid outside the frames of the edits and the
// let-gos that called.
TEST(MelokuMemory, GivesBackOnceAfterARunOfCallsPauses) {
    MelokuManualClock clock;
    g_givenBack = 0;
    const MelokuGiveBack previous = melokuSetGiveBack([] { ++g_givenBack; });
    constexpr qint64 kIdle = qint64(kMelokuGiveBackIdleMs) * 1000;
    for (int call = 0; call < 5; ++call) {
        melokuGiveBackFreedMemorySoon();
        clock.advance(kIdle - 1);
    }
    EXPECT_EQ(g_givenBack, 0) << "given back inside the run";
    clock.advance(1);
    EXPECT_EQ(g_givenBack, 1);
    clock.advance(10 * kIdle);
    EXPECT_EQ(g_givenBack, 1) << "given back again without a call";

    melokuGiveBackFreedMemorySoon();
    clock.advance(kIdle);
    EXPECT_EQ(g_givenBack, 2);
    melokuSetGiveBack(previous);
}

}  // namespace
