#include "core/sound/split_plan.h"

#include <gtest/gtest.h>

#include <QMap>
#include <algorithm>
#include <numeric>

#include "core/sound/sound_test_files.h"

using namespace MelokuSound;
using namespace soundtest;

namespace {

// Per track of a file: the channel events that start notes.
QList<int> notesPerTrack(const QByteArray& smf) {
    const miditest::File f = miditest::parse(smf);
    QList<int> out;
    for (const miditest::Track& t : f.tracks) {
        int n = 0;
        for (const miditest::Event& e : t.events)
            if ((quint8(e.bytes[0]) & 0xF0) == 0x90 && quint8(e.bytes[2]) != 0) ++n;
        out << n;
    }
    return out;
}

bool isNote(const miditest::Event& e) {
    const int kind = quint8(e.bytes[0]) & 0xF0;
    return kind == 0x80 || kind == 0x90;
}

// The note events and the other events of a track, each with its tick.
struct TrackEvents {
    QList<std::pair<qint64, QByteArray>> notes;
    QList<std::pair<qint64, QByteArray>> others;
};
TrackEvents eventsOf(const miditest::Track& t) {
    TrackEvents out;
    for (const miditest::Event& e : t.events)
        (isNote(e) ? out.notes : out.others).append({e.tick, e.bytes});
    return out;
}

TEST(SoundRender, PartsAreSharedOutAndEveryPieceKeepsTheTracksWithoutNotes) {
    const QByteArray smf = quartet();
    const miditest::File whole = miditest::parse(smf);
    ASSERT_TRUE(whole.ok);
    ASSERT_EQ(whole.trackCount, 6);  // conductor, four sounding parts, the muted part
    EXPECT_EQ(notesPerTrack(smf), QList<int>({0, 6, 6, 6, 6, 0}));

    const std::vector<SmfPiece> whole1 = splitSmf(smf, 1);
    ASSERT_EQ(whole1.size(), 1u);
    EXPECT_EQ(whole1[0].file, smf);
    EXPECT_EQ(whole1[0].notes, 24);
    for (int pieces : {2, 3, 4}) {
        const std::vector<SmfPiece> split = splitSmf(smf, pieces);
        ASSERT_EQ(int(split.size()), pieces) << pieces;
        QList<std::pair<qint64, QByteArray>> notes;  // of every piece
        for (const SmfPiece& piece : split) {
            const miditest::File f = miditest::parse(piece.file);
            const QList<int> perTrack = notesPerTrack(piece.file);
            EXPECT_EQ(piece.notes, std::accumulate(perTrack.begin(), perTrack.end(), 0));
            // The chord counts as six notes at once.
            const bool hasShou = std::any_of(f.tracks.begin(), f.tracks.end(), [&](const auto& t) {
                return t.raw == whole.tracks[4].raw;
            });
            if (hasShou) {
                EXPECT_GE(piece.chords, 6);
            }
            ASSERT_TRUE(f.ok) << pieces;
            EXPECT_EQ(f.header.mid(0, 10), whole.header.mid(0, 10));
            EXPECT_EQ(f.header.mid(12), whole.header.mid(12));  // the division
            // The conductor track first, the muted part's in every piece.
            EXPECT_EQ(f.tracks.first().raw, whole.tracks[0].raw);
            EXPECT_EQ(f.tracks.last().raw, whole.tracks[5].raw);
            for (const miditest::Track& t : f.tracks.mid(1, f.tracks.size() - 2))
                notes += eventsOf(t).notes;
            EXPECT_TRUE(miditest::fluidPlayerAccepts(piece.file));
        }
        // Every note plays in exactly one piece.
        QList<std::pair<qint64, QByteArray>> original;
        for (const miditest::Track& t : whole.tracks) original += eventsOf(t).notes;
        std::sort(original.begin(), original.end());
        std::sort(notes.begin(), notes.end());
        EXPECT_EQ(notes, original) << pieces;
    }
}

TEST(SoundRender, TracksThatShareAChannelStayTogether) {
    const QByteArray end("\x00\xFF\x2F\x00", 4);
    const QByteArray onA = QByteArray("\x00\x90\x3C\x40\x60\x80\x3C\x00", 8) + end;
    const QByteArray onB =
        QByteArray("\x00\x91\x3E\x40\x60\x81\x3E\x00\x00\x91\x3E\x40\x60\x81\x3E\x00", 16) + end;
    // Track 3 bends channel 0, which track 1 plays on.
    const QByteArray bendA =
        QByteArray("\x00\xE0\x00\x50\x00\x90\x40\x40\x60\x80\x40\x00", 12) + end;
    const QByteArray smf = fileOf({end, onA, onB, bendA});
    // Two notes on each channel: no group holds more than a piece's share.
    const std::vector<SmfPiece> split = splitSmf(smf, 2);
    ASSERT_EQ(split.size(), 2u);
    QList<int> tracks;
    for (const SmfPiece& piece : split) tracks << miditest::parse(piece.file).trackCount;
    std::sort(tracks.begin(), tracks.end());
    EXPECT_EQ(tracks, QList<int>({2, 3}));
    // A file that is not one, and one with a single part, come back whole.
    for (const QByteArray& file : {QByteArray("MThd"), fileOf({onA})}) {
        const std::vector<SmfPiece> one = splitSmf(file, 4);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].file, file);
    }
}

TEST(SoundRender, APartWithMoreThanAPiecesShareIsDealtOutNoteByNote) {
    // Eight pieces of the quartet: no part fits a piece's share of the cost
    // (the shou's long chord least of all), so parts are dealt out.
    const QByteArray smf = quartet();
    const miditest::File whole = miditest::parse(smf);
    const std::vector<SmfPiece> split = splitSmf(smf, 8);
    ASSERT_EQ(split.size(), 8u);
    QMap<int, QList<std::pair<qint64, QByteArray>>> dealtNotes;  // original track -> notes
    QMap<int, int> slices;
    for (const SmfPiece& piece : split) {
        ASSERT_TRUE(miditest::fluidPlayerAccepts(piece.file));
        const miditest::File f = miditest::parse(piece.file);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.tracks.first().raw, whole.tracks[0].raw);
        EXPECT_EQ(f.tracks.last().raw, whole.tracks[5].raw);
        qint64 notes = 0;
        for (const miditest::Track& t : f.tracks.mid(1, f.tracks.size() - 2)) {
            const TrackEvents slice = eventsOf(t);
            // The part whose channel this slice plays on; the slice keeps
            // all of its other events (program, bend range) at their ticks.
            int from = -1;
            for (int w = 1; w <= 4; ++w)
                if (eventsOf(whole.tracks[w]).others == slice.others) from = w;
            ASSERT_NE(from, -1);
            ++slices[from];
            dealtNotes[from] += slice.notes;
            notes += slice.notes.size() / 2;
            // Each note's off is in the slice of its on.
            QMap<char, int> open;
            for (const auto& [tick, bytes] : slice.notes)
                open[bytes[1]] += (quint8(bytes[0]) & 0xF0) == 0x90 && bytes[2] != 0 ? 1 : -1;
            for (int n : open) EXPECT_EQ(n, 0);
            // The shou's chord of six is spread: no slice holds most of it.
            if (from == 4) {
                EXPECT_LE(slice.notes.size() / 2, 3);
            }
        }
        EXPECT_EQ(piece.notes, notes);
    }
    // Every note of every part is in exactly one slice; the shou's over
    // several pieces.
    EXPECT_GE(slices[4], 2);
    for (int t = 1; t <= 4; ++t) {
        auto original = eventsOf(whole.tracks[t]).notes;
        auto dealt = dealtNotes[t];
        std::sort(original.begin(), original.end());
        std::sort(dealt.begin(), dealt.end());
        EXPECT_EQ(dealt, original) << t;
    }
}

// `count` notes of `ticks` each, one after the other from tick 0, on
// `channel` (its program 0): a track's bytes.
QByteArray notesTrack(int channel, int count, int ticks) {
    QByteArray t;
    t.append('\x00').append(char(0xC0 | channel)).append('\x00');
    for (int i = 0; i < count; ++i) {
        const char key = char(0x3C + i % 12);
        t.append('\x00').append(char(0x90 | channel)).append(key).append('\x40');
        QByteArray delta;
        for (int v = ticks, first = 1; first || v > 0; v >>= 7, first = 0)
            delta.prepend(char((v & 0x7F) | (first ? 0 : 0x80)));
        t.append(delta).append(char(0x80 | channel)).append(key).append('\x00');
    }
    return t.append("\x00\xFF\x2F\x00", 4);
}

TEST(SoundRender, PiecesCostAboutTheSame) {
    // A note costs its voices for as long as it sounds and a release; one
    // voice each here, 96 ticks to a half second.
    NoteVoices one;
    one.melodic.fill(1);
    one.percussion.fill(1);
    const QByteArray end("\x00\xFF\x2F\x00", 4);
    const struct {
        const char* what;
        QList<QByteArray> parts;
        int pieces;
        QList<int> whole;  // channels whose track stays whole in one piece
        QList<int> dealt;  // channels dealt out over several pieces
        int alone;         // a channel whose piece plays nothing else, or -1
    } cases[] = {
        {"equal parts, one each",
         {notesTrack(0, 8, 48), notesTrack(1, 8, 48), notesTrack(2, 8, 48), notesTrack(3, 8, 48)},
         4,
         {0, 1, 2, 3},
         {},
         -1},
        {"a heavy part is dealt out",
         {notesTrack(0, 32, 48), notesTrack(1, 8, 48), notesTrack(2, 8, 48), notesTrack(3, 8, 48)},
         4,
         {1, 2},
         {0},
         -1},
        {"percussion beyond a share plays alone",
         {notesTrack(9, 40, 48), notesTrack(0, 8, 48), notesTrack(1, 8, 48), notesTrack(2, 8, 48)},
         3,
         {9},
         {},
         9},
        {"a piece over its share takes no more",
         {notesTrack(0, 20, 48), notesTrack(1, 14, 48), notesTrack(2, 1, 48), notesTrack(3, 1, 48),
          notesTrack(4, 1, 48), notesTrack(5, 1, 48), notesTrack(6, 1, 48), notesTrack(7, 1, 48)},
         2,
         {0, 1},
         {},
         -1},
        {"four long notes weigh as much as many short ones",
         {notesTrack(0, 4, 384), notesTrack(1, 16, 24), notesTrack(2, 16, 24)},
         2,
         {0, 1},
         {2},
         -1},
    };
    for (const auto& c : cases) {
        QList<QByteArray> tracks{end};
        tracks += c.parts;
        const QByteArray smf = fileOf(tracks);
        const double total = splitSmf(smf, 1, one)[0].cost;
        const std::vector<SmfPiece> split = splitSmf(smf, c.pieces, one);
        ASSERT_EQ(int(split.size()), c.pieces) << c.what;
        // Per channel: the pieces that play it, and whether one has its
        // whole track.
        QMap<int, int> piecesOf;
        QMap<int, bool> wholeIn;
        QList<std::pair<qint64, QByteArray>> notes;
        double sum = 0, rest = total;
        int others = c.pieces;
        std::vector<bool> lone;
        for (const SmfPiece& piece : split) {
            sum += piece.cost;
            const miditest::File f = miditest::parse(piece.file);
            ASSERT_TRUE(f.ok) << c.what;
            QList<int> channels;
            for (const miditest::Track& t : f.tracks.mid(1)) {
                const TrackEvents e = eventsOf(t);
                if (e.notes.isEmpty()) continue;
                const int channel = quint8(e.notes.first().second[0]) & 0x0F;
                channels << channel;
                ++piecesOf[channel];
                wholeIn[channel] = wholeIn[channel] || c.parts.contains(t.raw);
                notes += e.notes;
            }
            lone.push_back(channels.contains(c.alone));
            if (lone.back()) {
                EXPECT_EQ(channels, QList<int>({c.alone})) << c.what;
                rest -= piece.cost;
                --others;
            }
        }
        EXPECT_NEAR(sum, total, total * 1e-9) << c.what;
        QList<std::pair<qint64, QByteArray>> original;
        for (const miditest::Track& t : miditest::parse(smf).tracks) original += eventsOf(t).notes;
        std::sort(original.begin(), original.end());
        std::sort(notes.begin(), notes.end());
        EXPECT_EQ(notes, original) << c.what;
        for (int channel : c.whole) {
            EXPECT_EQ(piecesOf[channel], 1) << c.what << " channel " << channel;
            EXPECT_TRUE(wholeIn[channel]) << c.what << " channel " << channel;
        }
        for (int channel : c.dealt) EXPECT_GE(piecesOf[channel], 2) << c.what << " " << channel;
        // The others share the rest evenly, give or take a note or two.
        for (std::size_t p = 0; p < split.size(); ++p) {
            if (lone[p]) continue;
            EXPECT_LE(split[p].cost, rest / others * 1.2) << c.what;
            EXPECT_GE(split[p].cost, rest / others * 0.8) << c.what;
        }
    }
}

TEST(SoundRender, NotesThatActOnEachOtherAreNeverParted) {
    const QByteArray end("\x00\xFF\x2F\x00", 4);
    // Eight notes on channel 1 with a bend between them; the third and
    // fourth have the same key and overlap (one note-off would end both).
    QByteArray bent("\x00\xC1\x05", 3);
    for (int k = 0; k < 8; ++k) {
        const char key = char(k == 3 ? 0x40 : 0x3C + 2 * k);
        bent.append(QByteArray("\x00\x91", 2) + key + '\x40');
        if (k == 2) continue;  // held over the next note
        bent.append(QByteArray("\x10\x81", 2) + key + '\x00');
        if (k == 3) bent.append(QByteArray("\x00\x81\x40\x00", 4));
        if (k == 4) bent.append(QByteArray("\x00\xE1\x00\x50", 4));
    }
    bent += end;
    const QByteArray few = QByteArray("\x00\x92\x3C\x40\x60\x82\x3C\x00", 8) + end;
    const QByteArray smf = fileOf({end, bent, few});
    const std::vector<SmfPiece> split = splitSmf(smf, 3);
    ASSERT_EQ(split.size(), 3u);
    const TrackEvents whole = eventsOf(miditest::parse(smf).tracks[1]);
    int dealt = 0;
    for (const SmfPiece& piece : split) {
        const miditest::File f = miditest::parse(piece.file);
        ASSERT_TRUE(f.ok);
        for (const miditest::Track& t : f.tracks.mid(1)) {
            const TrackEvents e = eventsOf(t);
            if (e.others != whole.others) continue;
            ++dealt;
            // The program and the bend in every slice; the two notes of key
            // 0x40 together, with both their offs.
            const auto keyed = std::count_if(e.notes.begin(), e.notes.end(),
                                             [](const auto& n) { return n.second[1] == '\x40'; });
            EXPECT_TRUE(keyed == 0 || keyed == 4) << keyed;
        }
    }
    EXPECT_EQ(dealt, 3);

    // Percussion, and a channel with the sustain pedal, stay whole.
    for (const QByteArray& head : {QByteArray("\x00\xB1\x40\x7F", 4), QByteArray()}) {
        QByteArray track = head + bent;
        if (head.isEmpty()) {
            for (qsizetype i = 0; i < track.size(); ++i)
                if ((quint8(track[i]) & 0xF0) >= 0x80 && (quint8(track[i]) & 0x0F) == 1 &&
                    quint8(track[i]) < 0xF0)
                    track[i] = char((quint8(track[i]) & 0xF0) | 9);
        }
        const QByteArray file = fileOf({end, track, few});
        const std::vector<SmfPiece> pieces = splitSmf(file, 3);
        ASSERT_EQ(pieces.size(), 2u) << head.size();
        for (const SmfPiece& piece : pieces) EXPECT_TRUE(piece.notes == 8 || piece.notes == 1);
    }
}

TEST(SoundRender, AChordNeedsTheVoicesItsChannelsProgramsStart) {
    NoteVoices voices;
    voices.melodic.fill(1);
    voices.percussion.fill(1);
    voices.melodic[0] = 3;
    voices.melodic[5] = 2;
    voices.melodic[7] = 4;
    voices.percussion[0] = 5;
    const QByteArray end("\x00\xFF\x2F\x00", 4);
    // Three notes at once on `status`'s channel, ended a quarter later.
    const auto chord = [](char status) {
        QByteArray t;
        for (char key : {'\x3C', '\x40', '\x43'})
            t.append(QByteArray("\x00", 1) + status + key + '\x40');
        t.append(QByteArray("\x60", 1) + status + QByteArray("\x3C\x00", 2));
        for (char key : {'\x40', '\x43'}) t.append(QByteArray("\x00", 1) + status + key + '\x00');
        return t;
    };
    const struct {
        const char* what;
        QByteArray track;
        qint64 voices;
    } cases[] = {
        {"its program", QByteArray("\x00\xC1\x05", 3) + chord('\x91'), 3 * 2},
        {"program 0 until the first change", chord('\x91') + QByteArray("\x00\xC1\x05", 3), 3 * 3},
        {"the most of its programs",
         QByteArray("\x00\xC1\x05", 3) + chord('\x91') + QByteArray("\x00\xC1\x07", 3) +
             QByteArray("\x00\x91\x3C\x40\x10\x91\x3C\x00", 8),
         3 * 4},
        {"another bank: the most of any program",
         QByteArray("\x00\xB1\x00\x01\x00\xC1\x01", 7) + chord('\x91'), 3 * 4},
        {"bank 0 named", QByteArray("\x00\xB1\x00\x00\x00\xC1\x01", 7) + chord('\x91'), 3 * 1},
        {"a drum kit", QByteArray("\x00\xC9\x00", 3) + chord('\x99'), 3 * 5},
    };
    for (const auto& c : cases) {
        const std::vector<SmfPiece> whole = splitSmf(fileOf({end, c.track + end}), 1, voices);
        ASSERT_EQ(whole.size(), 1u) << c.what;
        EXPECT_EQ(whole[0].chords, 3) << c.what;
        EXPECT_EQ(whole[0].chordVoices, c.voices) << c.what;
        // The chord's voices are kept, however few notes the piece has.
        EXPECT_EQ(pieceVoices(whole[0], 1000, 8), c.voices) << c.what;
    }
    // Without a look at the SoundFont a note counts four voices.
    const std::vector<SmfPiece> unknown = splitSmf(fileOf({end, cases[0].track + end}), 1);
    EXPECT_EQ(unknown[0].chordVoices, 12);

    // Dealt out, a piece counts the voices of its own notes: three of the
    // shou's chord of six, one voice each.
    const QByteArray smf = quartet();
    voices.melodic.fill(1);
    const std::vector<SmfPiece> pieces = splitSmf(smf, 8, voices);
    ASSERT_EQ(pieces.size(), 8u);
    double cost = 0;
    for (const SmfPiece& piece : pieces) cost += piece.cost;
    for (const SmfPiece& piece : pieces) {
        EXPECT_EQ(piece.chordVoices, piece.chords) << piece.notes;
        // Its share of the 64 by its notes' cost, or its largest chord.
        EXPECT_NEAR(double(pieceVoices(piece, cost, 8)),
                    std::max(64 * piece.cost / cost, double(piece.chordVoices)), 0.5)
            << piece.notes;
    }
}

}  // namespace
