/*
 * Checks the length in seconds worked out for a MIDI file and the number of frames to render for
 * it, also for input that is no MIDI file.
 */
#include "core/sound/tempo_map.h"

#include <gtest/gtest.h>

#include "core/sound/sound_test_files.h"

using namespace MelokuSound;
using namespace soundtest;

namespace {

TEST(SoundRender, TheLengthOfAFileFollowsItsTempoMap) {
    EXPECT_DOUBLE_EQ(smfLengthSeconds(songOf(32)), 2.0);  // four quarters at 120
    // 16 steps at 120 take 1 s, the other 16 at 60 take 2 s.
    EXPECT_DOUBLE_EQ(smfLengthSeconds(songOf(32, std::pair{16, 60})), 3.0);
    EXPECT_DOUBLE_EQ(smfLengthSeconds(songOf(36)), 2.25);
    // Whole seconds plus one: 2.0 and 2.25 both give 3.
    EXPECT_EQ(renderFrames(songOf(32)), 3 * 16000);
    EXPECT_EQ(renderFrames(songOf(36)), 3 * 16000);
    EXPECT_EQ(smfLengthSeconds(QByteArray("not a file")), 0.0);
    EXPECT_EQ(renderFrames(QByteArray()), 16000);
}

}  // namespace
