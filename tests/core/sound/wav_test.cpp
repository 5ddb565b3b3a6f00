/*
 * Checks the conversion of float samples to 16-bit PCM, the 44-byte WAV headers and the limiting
 * of loud preview sound.
 */
#include "core/sound/wav.h"

#include <gtest/gtest.h>

#include "core/sound/sound_test_files.h"

using namespace MelokuSound;
using namespace soundtest;

namespace {

TEST(SoundRender, FloatSamplesBecomeRounded16BitSamples) {
    const QByteArray pcm = pcm16FromFloat({-1.5f, 0.5f, 1.0f, -0.25f, 0.0f, 2.0f});
    ASSERT_EQ(pcm.size(), 12);
    // The scale is 32767 both ways: 0.5 gives 16383.5, rounded to 16384, and -1.5 stops at -32767,
    // not -32768.
    const qint16 expected[] = {-32767, 16384, 32767, -8192, 0, 32767};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sample(pcm, i), expected[i]) << i;
}

TEST(SoundRender, StereoAndMonoWavHeaders) {
    const QByteArray stereo = pcm16ToWav(QByteArray(400, '\0'));
    ASSERT_EQ(stereo.size(), 444);
    EXPECT_EQ(stereo.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 444 - 8.
    EXPECT_EQ(le(stereo, 4, 4), 436);
    EXPECT_EQ(stereo.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(stereo, 16, 4), 16);
    EXPECT_EQ(le(stereo, 20, 2), 1);
    EXPECT_EQ(le(stereo, 22, 2), 2);
    EXPECT_EQ(le(stereo, 24, 4), 16000);
    EXPECT_EQ(le(stereo, 28, 4), 64000);
    EXPECT_EQ(le(stereo, 32, 2), 4);
    EXPECT_EQ(le(stereo, 34, 2), 16);
    EXPECT_EQ(stereo.mid(36, 4), "data");
    EXPECT_EQ(le(stereo, 40, 4), 400);

    // The argument is the byte count of the sound, and only the header comes back.
    const QByteArray mono = createWavHeader(32000);
    ASSERT_EQ(mono.size(), 44);
    EXPECT_EQ(le(mono, 4, 4), 32036);
    EXPECT_EQ(le(mono, 22, 2), 1);
    EXPECT_EQ(le(mono, 28, 4), 32000);
    EXPECT_EQ(le(mono, 32, 2), 2);
    EXPECT_EQ(le(mono, 40, 4), 32000);
}

TEST(SoundRender, LoudPreviewSamplesAreLimitedNotWrapped) {
    // (L + R) x 16384, truncated: 0.75 + 0.75 would be 24576 x 2 = 49152.
    QByteArray pcm = previewPcm({0.75f, 0.75f, -1.0f, -1.0f, 0.01f, 0.0f, 1.0f, 1.0f});
    ASSERT_EQ(pcm.size(), 8);
    EXPECT_EQ(sample(pcm, 0), 24576);
    EXPECT_EQ(sample(pcm, 1), -32768);
    EXPECT_EQ(sample(pcm, 2), 163);
    // 2.0 x 16384 is 32768, one above the largest sample, while -32768 just fits.
    EXPECT_EQ(sample(pcm, 3), 32767);
    // Doubles the samples in place, after the truncation: 163 becomes 326, where 0.02 x 16384
    // would give 327.
    boostPcmVolume(pcm);
    EXPECT_EQ(sample(pcm, 0), 32767);
    EXPECT_EQ(sample(pcm, 1), -32768);
    EXPECT_EQ(sample(pcm, 2), 326);
    EXPECT_EQ(sample(pcm, 3), 32767);
}

}  // namespace
