#include "core/sound/smf_reader.h"

#include <gtest/gtest.h>

#include "core/sound/sound_test_files.h"
#include "core/sound/tempo_map.h"

using namespace MelokuSound;
using soundtest::fileOf;

namespace {

// The events a walk hands out, as (tick, status, data offset, length).
struct Walked {
    std::vector<SmfEvent> events;
    bool complete = false;
};
Walked walk(const QByteArray& smf, std::size_t track) {
    const SmfChunks chunks = readChunks(smf);
    Walked out;
    out.complete = walkTrack(smf, chunks.tracks.at(track),
                             [&](const SmfEvent& e) { out.events.push_back(e); });
    return out;
}

TEST(SmfReader, AWalkStopsAtAnEventThatRunsPastItsTracksEnd) {
    const QByteArray note("\x00\x90\x3C\x40", 4);  // one whole event before the cut
    // The next track follows at once, so a read past the cut would take its
    // bytes ("MTrk" and its length).
    const QByteArray next("\x00\xFF\x2F\x00", 4);
    const struct {
        const char* what;
        QByteArray cut;  // what follows the whole event, up to the track's end
    } cases[] = {
        {"a time cut within its bytes", QByteArray("\x81", 1)},
        {"a status after the time, missing", QByteArray("\x00", 1)},
        {"a meta event without its type", QByteArray("\x00\xFF", 2)},
        {"a meta event without its length", QByteArray("\x00\xFF\x51", 3)},
        {"a tempo with one of its three bytes", QByteArray("\x00\xFF\x51\x03\x07", 5)},
        {"a system exclusive longer than the rest", QByteArray("\x00\xF0\x05\x01\x02", 5)},
        {"a note-off without its velocity", QByteArray("\x10\x80\x3C", 3)},
        {"running status without its second byte", QByteArray("\x10\x3C", 2)},
        {"a program change without its program", QByteArray("\x00\xC0", 2)},
    };
    for (const auto& c : cases) {
        const QByteArray smf = fileOf({note + c.cut, next});
        const Walked w = walk(smf, 0);
        EXPECT_FALSE(w.complete) << c.what;
        ASSERT_EQ(w.events.size(), 1u) << c.what;
        EXPECT_EQ(w.events[0].status, 0x90) << c.what;
        // The next track reads whole.
        const Walked after = walk(smf, 1);
        EXPECT_TRUE(after.complete) << c.what;
        EXPECT_EQ(after.events.size(), 1u) << c.what;
    }
    // Whole, the same track is read to its end.
    const Walked whole = walk(fileOf({note + QByteArray("\x10\x80\x3C\x00", 4), next}), 0);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.events.size(), 2u);
}

TEST(SmfReader, EveryEventLiesWithinItsTrack) {
    // A system exclusive event whose length says more than the file holds,
    // as the last chunk of the file: its chunk is cut at the file's end.
    QByteArray smf = fileOf({QByteArray("\x00\x90\x3C\x40\x00\xF0\x7F\x01", 8)});
    const SmfChunks chunks = readChunks(smf);
    ASSERT_EQ(chunks.tracks.size(), 1u);
    const SmfChunks::Track track = chunks.tracks[0];
    walkTrack(smf, track, [&](const SmfEvent& e) {
        EXPECT_GE(e.data, track.begin);
        EXPECT_LE(e.data + e.length, track.end);
    });
    // A chunk that says it is longer than the file.
    smf[smf.size() - 9] = '\x7F';
    const SmfChunks cut = readChunks(smf);
    EXPECT_TRUE(cut.truncated);
    ASSERT_EQ(cut.tracks.size(), 1u);
    EXPECT_EQ(cut.tracks[0].end, smf.size());
}

TEST(SmfReader, ATempoCutByItsTracksEndDoesNotCount) {
    // A conductor track whose tempo change at tick 0 lost its three bytes to
    // the end of the track, and a part of one quarter note: at the 120 bpm
    // that holds without the change, half a second.
    const QByteArray conductor("\x00\xFF\x51\x03", 4);
    const QByteArray part("\x00\x90\x3C\x40\x60\x80\x3C\x00\x00\xFF\x2F\x00", 12);
    EXPECT_DOUBLE_EQ(smfLengthSeconds(fileOf({conductor, part})), 0.5);
    // With its bytes the change counts: 60 bpm.
    EXPECT_DOUBLE_EQ(smfLengthSeconds(fileOf({conductor + QByteArray("\x0F\x42\x40", 3), part})),
                     1.0);
}

}  // namespace
