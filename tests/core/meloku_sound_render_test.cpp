/*
 * Checks the sound path from end to end: a song built in memory is written as MIDI bytes, timed,
 * rendered to interleaved stereo floats, turned into 16-bit samples and wrapped as a WAV. The
 * conversion and header tests work on hand-made input, while the two synthesizer tests share one
 * loaded instance. Those two assert only size and a minimum loudness, not exact samples.
 */
#include "core/meloku_sound_render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/meloku_midi_creator.h"
#include "core/midi_test_util.h"

using namespace MelokuSound;

namespace {

qint32 le(const QByteArray& b, int at, int bytes) {
    qint32 v = 0;
    // Goes from the highest byte down; the quint8 cast keeps a byte of 0x80 or more from
    // sign-extending over the bits already gathered.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | quint8(b[at + i]);
    return v;
}
qint16 sample(const QByteArray& pcm, qsizetype i) {
    // A two-byte value comes back from le() zero-extended, so the narrowing restores its sign:
    // bytes 00 80 give 32768, then -32768.
    return qint16(le(pcm, int(i * 2), 2));
}

// One shakuhachi note of `length` ticks at 120 bpm; with a tempo change at
// tick 16, two notes of 16 ticks.
QByteArray songOf(qint64 length, std::optional<std::pair<qint64, qint64>> tempo = {}) {
    miditest::Doc doc;
    doc.addPart(0);
    auto fill = [](MelokuScore& e) { e.shakuhachiList.append(MelokuShakuhachi{.value = 8}); };
    // With a tempo given, `length` is ignored and the song is always 32 ticks long.
    if (tempo) {
        doc.note(0, 0, 16, fill);
        doc.note(0, 16, 16, fill);
        doc.tempo(tempo->first, tempo->second);
    } else {
        doc.note(0, 0, length, fill);
    }
    return MelokuMidiCreator(doc.repo).midiSave(0);
}

TEST(SoundRender, TheLengthOfAFileFollowsItsTempoMap) {
    EXPECT_DOUBLE_EQ(smfLengthSeconds(songOf(32)), 2.0);  // four quarters at 120
    // Ticks 0 to 16 are two quarters at 120 (1 s), the other two run at 60 (2 s).
    EXPECT_DOUBLE_EQ(smfLengthSeconds(songOf(32, std::pair{16, 60})), 3.0);
    EXPECT_DOUBLE_EQ(smfLengthSeconds(songOf(36)), 2.25);
    EXPECT_EQ(renderFrames(songOf(32)), 3 * 16000);
    // 2.25 s needs no more frames than 2.0 s: both get three whole seconds, and an empty file
    // still gets one.
    EXPECT_EQ(renderFrames(songOf(36)), 3 * 16000);
    EXPECT_EQ(smfLengthSeconds(QByteArray("not a file")), 0.0);
    EXPECT_EQ(renderFrames(QByteArray()), 16000);
}

TEST(SoundRender, FloatSamplesBecomeRounded16BitSamples) {
    const QByteArray pcm = pcm16FromFloat({-1.5f, 0.5f, 1.0f, -0.25f, 0.0f, 2.0f});
    ASSERT_EQ(pcm.size(), 12);
    // The scale is 32767 on both sides, so -1.5 is limited to -32767, not -32768; 0.5 gives
    // 16383.5, rounded to 16384.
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
    EXPECT_EQ(sample(pcm, 3), 32767);
    // Doubles in place: 163 becomes 326, while samples already at a limit stay there.
    boostPcmVolume(pcm);
    EXPECT_EQ(sample(pcm, 0), 32767);
    EXPECT_EQ(sample(pcm, 1), -32768);
    EXPECT_EQ(sample(pcm, 2), 326);
    EXPECT_EQ(sample(pcm, 3), 32767);
}

class SoundSynth : public ::testing::Test {
  protected:
    // release() hands ownership to the raw static pointer, which TearDownTestSuite deletes; each
    // test asserts it is non-null before use.
    static void SetUpTestSuite() { synth = Synth::load(soundFontPath).release(); }
    static void TearDownTestSuite() {
        delete synth;
        synth = nullptr;
    }
    static Synth* synth;
};
Synth* SoundSynth::synth = nullptr;

float peak(const std::vector<float>& samples) {
    float p = 0;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

TEST_F(SoundSynth, ATwoSecondSongRendersThreeSecondsOfSound) {
    ASSERT_NE(synth, nullptr);
    const QByteArray smf = songOf(32);
    const std::vector<float> samples = synth->renderSmf(smf, renderFrames(smf));
    ASSERT_EQ(samples.size(), std::size_t(3 * 16000 * 2));
    EXPECT_GT(peak(samples), 0.01f);
    const QByteArray wav = pcm16ToWav(pcm16FromFloat(samples));
    // Each frame takes 4 bytes, two channels of 16 bits, after the 44-byte header.
    EXPECT_EQ(wav.size(), 44 + 3 * 16000 * 4);
}

TEST_F(SoundSynth, APreviewNoteSounds) {
    ASSERT_NE(synth, nullptr);
    const std::vector<float> samples = synth->renderNote(0, 107, 62, 16000);
    ASSERT_EQ(samples.size(), std::size_t(32000));
    EXPECT_GT(peak(samples), 0.01f);
}

}  // namespace
