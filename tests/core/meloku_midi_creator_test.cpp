/*
 * Checks the MIDI file that MelokuMidiCreator makes of a document, and the MelokuMidi helpers
 * behind it. Tests of whole files fill a Doc, pass it to write(), which also has FluidSynth's
 * player accept the bytes, and compare these or read the tracks back with miditest::parse(). Track
 * 0 carries tempos and time signatures, and part n is in track n + 1. One document tick is 12 MIDI
 * ticks, and repeats are unrolled, so one event can be written several times.
 */
#include "core/meloku_midi_creator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <array>

#include "core/midi_test_util.h"
#include "kanzora_test_paths.h"
#include "model/def/def_pitch.h"
#include "model/document/meloku_text_codec.h"
#include "model/services/notice_service.h"

using miditest::Doc;
using miditest::hex;

namespace {

// Uses EXPECT and not ASSERT, because a failing ASSERT returns without a value and so compiles
// only in a void function. A rejected file is reported, and its bytes still go back to the caller.
QByteArray write(Doc& doc, qint64 start = 0) {
    const QByteArray bytes = MelokuMidiCreator(doc.repo).midiSave(start);
    EXPECT_TRUE(miditest::fluidPlayerAccepts(bytes));
    return bytes;
}

// One shakuhachi note (value 5) of `length` ticks at `position`.
void shakuhachi(Doc& doc, qint64 part, qint64 position, qint64 length = 8, qint64 value = 5) {
    doc.note(part, position, length,
             [&](MelokuScore& e) { e.shakuhachiList.append(MelokuShakuhachi{.value = value}); });
}

QString hexOf(const char* spaced) {
    return QString::fromLatin1(spaced);
}

TEST(MidiCreator, OneShakuhachiNoteByteForByte) {
    Doc doc;
    doc.addPart(0);
    shakuhachi(doc, 0, 0);
    // Computed rather than written out, so the test pins the file's layout and not the pitch of
    // value 5.
    const qint64 n = Def::noteCalcMidi(5, 0, 0, 0, 0, 0, 0, 0, {});
    const QString note = QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
    // The track lengths 13 and 1F are hexadecimal, 19 and 31 bytes with the end marker, and change
    // with any event added. The 60 before the note-off is a delta of 96 MIDI ticks, the note's 8
    // document ticks times 12. The three B0 messages set the pitch bend range to 24 semitones,
    // which the numbers in the bend test rest on.
    const QString expected =
        hexOf(
            "4D 54 68 64 00 00 00 06 00 01 00 02 00 60 "
            "4D 54 72 6B 00 00 00 13 00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 00 FF 2F 00 "
            "4D 54 72 6B 00 00 00 1F 00 B0 65 00 00 B0 64 00 00 B0 06 18 00 E0 00 40 00 C0 4D ") +
        QStringLiteral("00 90 %1 7F 60 80 %1 00 00 FF 2F 00").arg(note);
    EXPECT_EQ(hex(write(doc)), expected);
}

// A part that writes no notes still takes up its track and its channel, so the parts after it keep
// theirs. Sound 0 silences the first part although it has a note.
TEST(MidiCreator, MutedAndLyricsPartsGiveAnEmptyTrackAndStillCount) {
    Doc doc;
    doc.addPart(0, 0, 0, /*sound=*/0);
    doc.addPart(14);
    doc.addPart(0);
    shakuhachi(doc, 0, 0);
    shakuhachi(doc, 2, 0);
    const miditest::File f = miditest::parse(write(doc));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(hex(f.header.right(4)), QStringLiteral("00 04 00 60"));
    ASSERT_EQ(f.tracks.size(), 4);
    EXPECT_EQ(hex(f.tracks[1].raw), QStringLiteral("00 FF 2F 00"));
    EXPECT_EQ(hex(f.tracks[2].raw), QStringLiteral("00 FF 2F 00"));
    // The third part sounds on channel 2.
    EXPECT_EQ(miditest::lines(f.tracks[3]).size(), 2);
    EXPECT_EQ(f.tracks[3].events.at(0).bytes.at(0), char(0xB2));
}

// Seven bits go into each byte, highest group first, and the top bit is set on all but the last
// byte: 200 is 1 x 128 + 72, hence 81 48. Neighbouring values such as 127 and 128 show where a
// byte is added.
TEST(MidiCreator, VariableLengthQuantities) {
    const struct {
        qint64 value;
        const char* bytes;
    } cases[] = {
        {0, "00"},
        {127, "7F"},
        {128, "81 00"},
        {200, "81 48"},
        {0x3FFF, "FF 7F"},
        {0x4000, "81 80 00"},
        {0x1FFFFF, "FF FF 7F"},
        {0x200000, "81 80 80 00"},
        {0x0FFFFFFF, "FF FF FF 7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(MelokuMidi::variableLength(c.value)), hexOf(c.bytes)) << c.value;
}

// Channel 9, counted from 0, is percussion in General MIDI, so part 9 gets channel 10, and fifteen
// parts use up the channels. The part after them gets -1.
TEST(MidiCreator, ChannelsSkipThePercussionChannel) {
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    for (int part = 0; part < 15; ++part) EXPECT_EQ(MelokuMidi::midiChList(part), expected[part]);
    EXPECT_EQ(MelokuMidi::midiChList(15), -1);
}

// A bend is sent as 8192 + bend, low seven bits first. With a range of 24 semitones one semitone
// is 8192 / 24, about 341; 8533 is 66 x 128 + 85, which gives the bytes 55 42.
TEST(MidiCreator, BendsOfOneSemitoneAndTheLimits) {
    Doc doc;
    const struct {
        qint64 bend;
        const char* bytes;
    } cases[] = {
        {341, "E3 55 42"},     // 8533
        {-341, "E3 2B 3D"},    // 7851
        {0, "E3 00 40"},       // centre
        {99999, "E3 7F 7F"},   // limited to 16383
        {-99999, "E3 00 00"},  // limited to 0
    };
    for (const auto& c : cases) {
        MelokuMidiCreator writer(doc.repo);
        writer.midiPitch(10, 3, c.bend, 2);
        ASSERT_EQ(writer.pendingEvents().size(), 1);
        const MidiEvent& e = writer.pendingEvents().first();
        EXPECT_EQ(e.tick, 12);
        QByteArray bytes;
        bytes.append(char(e.status)).append(char(e.data1)).append(char(e.data2));
        EXPECT_EQ(hex(bytes), hexOf(c.bytes)) << c.bend;
        // The bend is remembered as it was asked for, 99999 included, although the bytes are
        // limited. It holds from tick 12, which is 10 plus the last argument.
        EXPECT_EQ(writer.getMidiNowPitch(12), c.bend);
        EXPECT_EQ(writer.getMidiNowPitch(11), 0);
    }
}

// The note-ons of the file's part tracks that strike a key still sounding
// on their channel, as "track N tick T key K".
QStringList strikesOfSoundingKeys(const QByteArray& bytes) {
    const miditest::File file = miditest::parse(bytes);
    EXPECT_TRUE(file.ok);
    QStringList out;
    for (qsizetype t = 0; t < file.tracks.size(); ++t) {
        // One counter for each key on each channel, cleared for each track, so a key sounding in
        // another track does not count. A count rather than a flag keeps a key sounding until as
        // many note-offs as note-ons have come.
        std::array<int, 16 * 128> sounding{};
        for (const miditest::Event& e : file.tracks[t].events) {
            const quint8 status = quint8(e.bytes[0]);
            if (status == 0xFF || e.bytes.size() < 3) continue;
            const int slot = (status & 0x0F) * 128 + quint8(e.bytes[1]);
            // By the MIDI standard a note-on with velocity 0 is a note-off.
            const bool on = (status & 0xF0) == 0x90 && quint8(e.bytes[2]) > 0;
            const bool off = (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && !on);
            if (on && sounding[size_t(slot)] > 0)
                out << QStringLiteral("track %1 tick %2 key %3").arg(t).arg(e.tick).arg(slot % 128);
            if (on) ++sounding[size_t(slot)];
            if (off && sounding[size_t(slot)] > 0) --sounding[size_t(slot)];
        }
    }
    return out;
}

// A key struck while it still sounds in its track is ended first, as one
// reads the file back: the earlier note stops where the key is struck
// again, at the same tick too.
TEST(MidiCreator, AKeyStillSoundingIsEndedBeforeItIsStruckAgain) {
    const qint64 n = Def::noteCalcMidi(5, 0, 0, 0, 0, 0, 0, 0, {});
    const qint64 other = Def::noteCalcMidi(6, 0, 0, 0, 0, 0, 0, 0, {});
    using miditest::ev;
    // Ticks in the expected lines are document ticks times 12. In the second case the first note
    // would run to 32 x 12 = 384, but it is cut at 96 when the key is struck again, and nothing is
    // left to end at 384. Where both fall on one tick the note-off must come first, or it would
    // silence the new note.
    const struct {
        const char* name;
        QList<std::array<qint64, 3>> notes;  // position, length, value
        QStringList expected;
    } cases[] = {
        {"struck again while it sounds",
         {{0, 16, 5}, {8, 8, 5}},
         {ev(0, 0x90, n, 0x7F), ev(96, 0x80, n, 0), ev(96, 0x90, n, 0x7F), ev(192, 0x80, n, 0)}},
        {"struck again inside, the first longer",
         {{0, 32, 5}, {8, 8, 5}},
         {ev(0, 0x90, n, 0x7F), ev(96, 0x80, n, 0), ev(96, 0x90, n, 0x7F), ev(192, 0x80, n, 0)}},
        {"struck twice at once",
         {{0, 16, 5}, {0, 8, 5}},
         {ev(0, 0x90, n, 0x7F), ev(0, 0x80, n, 0), ev(0, 0x90, n, 0x7F), ev(96, 0x80, n, 0)}},
        {"another key sounds on",
         {{0, 16, 5}, {8, 8, 6}},
         {ev(0, 0x90, n, 0x7F), ev(96, 0x90, other, 0x7F), ev(192, 0x80, n, 0),
          ev(192, 0x80, other, 0)}},
        {"struck again at the end",
         {{0, 8, 5}, {8, 8, 5}},
         {ev(0, 0x90, n, 0x7F), ev(96, 0x80, n, 0), ev(96, 0x90, n, 0x7F), ev(192, 0x80, n, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        doc.addPart(0);
        for (const auto& [position, length, value] : c.notes)
            shakuhachi(doc, 0, position, length, value);
        const QByteArray bytes = write(doc);
        const miditest::File file = miditest::parse(bytes);
        ASSERT_TRUE(file.ok);
        EXPECT_EQ(miditest::lines(file.tracks.at(1)), c.expected);
        EXPECT_EQ(strikesOfSoundingKeys(bytes), QStringList{});
    }
}

// No document of any notation strikes a sounding key in its export.
TEST(MidiCreator, NoLookDocumentStrikesAKeyThatStillSounds) {
    const QDir dir((kanzoraTestData() + QStringLiteral("/look")));
    const QStringList files = dir.entryList({"*.mlk"}, QDir::Files);
    // Without this an empty or missing folder would let the test pass with nothing checked.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        MelokuRepository repo;
        RecordingNoticeService notices;
        ASSERT_TRUE(repo.dataOpen(decodeDocumentBytes(file.readAll())));
        EXPECT_EQ(strikesOfSoundingKeys(MelokuMidiCreator(repo).midiSave(0)), QStringList{});
    }
}

// The program numbers serve as labels for the order of the calls. Sorted by tick they come out as
// 2, 4, 1, 3: at tick 5 the 1 stays before the 3, so the program set last is still the one that
// sounds.
TEST(MidiCreator, EventsOfOneTickKeepTheirRegistrationOrder) {
    Doc doc;
    MelokuMidiCreator writer(doc.repo);
    writer.midiInst(5, 0, 1);
    writer.midiInst(0, 0, 2);
    writer.midiInst(5, 0, 3);
    writer.midiInst(2, 0, 4);
    QList<int> programs;
    for (const MidiEvent& e : writer.pendingEvents()) programs << e.data1;
    EXPECT_EQ(programs, (QList<int>{2, 4, 1, 3}));
}

TEST(MidiCreator, ARepeatIsWrittenItsCountOfTimes) {
    Doc doc;
    doc.addPart(0);
    doc.repeat(0, 32, 2);
    shakuhachi(doc, 0, 0);
    shakuhachi(doc, 0, 40);
    doc.tempo(40, 90);
    const miditest::File f = miditest::parse(write(doc));
    ASSERT_TRUE(f.ok);
    QList<qint64> ons;
    for (const miditest::Event& e : f.tracks[1].events)
        if (quint8(e.bytes[0]) == 0x90) ons << e.tick;
    // The second pass puts tick 0 at 32, or 32 x 12 = 384. What follows the repeat is shifted by
    // the extra pass as well: 40 becomes 72, or 864.
    EXPECT_EQ(ons, (QList<qint64>{0, 384, 864}));
    // Going back writes the time signature and tempo again at 384 (83 00). The next delta, 83 60,
    // is 480 and leads to 864, where the new tempo begins.
    EXPECT_EQ(hex(f.tracks[0].raw), hexOf("00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 "
                                          "83 00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 "
                                          "83 60 FF 51 03 0A 2C 2A 00 FF 2F 00"));
}

TEST(MidiCreator, AStartAfterTheLastPositionWritesOnlyTheSetUp) {
    Doc doc;
    doc.addPart(0);
    shakuhachi(doc, 0, 0);
    const miditest::File f = miditest::parse(write(doc, 100));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(hex(f.tracks[0].raw), QStringLiteral("00 FF 2F 00"));
    EXPECT_EQ(hex(f.tracks[1].raw),
              hexOf("00 B0 65 00 00 B0 64 00 00 B0 06 18 00 E0 00 40 00 C0 4D 00 FF 2F 00"));
}

TEST(MidiCreator, FromALaterTickEveryEarlierTempoIsWrittenAtTheStart) {
    Doc doc;
    doc.addPart(0);
    // This tempo and the next lie before the start tick of 20, as does the 120 at the beginning.
    // All three land on tick 0, so their order matters: the last one, 100, is in force when the
    // music starts.
    doc.tempo(8, 60);
    doc.tempo(16, 100);
    doc.data().beatList.append(
        std::make_shared<MelokuBeat>(MelokuBeat{.bar = 1, .signature = {3, 4}}));
    shakuhachi(doc, 0, 0);
    shakuhachi(doc, 0, 32);  // bar 1 starts at tick 32
    shakuhachi(doc, 0, 40);
    const miditest::File f = miditest::parse(write(doc, 20));
    ASSERT_TRUE(f.ok);
    // 120, 60 and 100 at the start, no time signature; the 3/4 at 32 when reached.
    EXPECT_EQ(hex(f.tracks[0].raw), hexOf("00 FF 51 03 07 A1 20 00 FF 51 03 0F 42 40 "
                                          "00 FF 51 03 09 27 C0 81 10 FF 58 04 03 02 18 08 "
                                          "00 FF 2F 00"));
    // The notes before the start are not written; the one at 32 is at (32 - 20) x 12.
    const QStringList notes = miditest::lines(f.tracks[1]);
    ASSERT_EQ(notes.size(), 4);
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("144 90")));

    // A time signature that begins exactly at the start tick is written there.
    const miditest::File g = miditest::parse(write(doc, 32));
    ASSERT_TRUE(g.ok);
    EXPECT_TRUE(hex(g.tracks[0].raw).contains(QStringLiteral("00 FF 58 04 03 02 18 08")));
}

TEST(MidiCreator, BackAtARepeatsStartTheTempoInForceThereReturns) {
    Doc doc;
    doc.addPart(0);
    doc.repeat(8, 32, 2);  // ticks 8 to 40, twice
    doc.tempo(24, 60);
    shakuhachi(doc, 0, 0);
    shakuhachi(doc, 0, 48);
    const miditest::File f = miditest::parse(write(doc));
    ASSERT_TRUE(f.ok);
    // 120 at 0, 60 at 24, back to 120 at the second pass's start (unrolled
    // 40), 60 again at 24 of the second pass (unrolled 56).
    QStringList tempos;
    for (const miditest::Event& e : f.tracks[0].events)
        if (e.bytes.startsWith("\xFF\x51"))
            tempos << QStringLiteral("%1 %2").arg(e.tick).arg(hex(e.bytes.right(3)));
    EXPECT_EQ(tempos, (QStringList{"0 07 A1 20", "288 0F 42 40", "480 07 A1 20", "672 0F 42 40"}));

    // A tempo on the repeat's own start is written again by itself, once.
    doc.tempo(8, 90);
    // The tempo at 8 was added after the one at 24, and the list has to be in order of position
    // before it is exported.
    std::stable_sort(
        doc.data().tempoList.begin(), doc.data().tempoList.end(),
        [](const MelokuTempoPtr& a, const MelokuTempoPtr& b) { return a->position < b->position; });
    const miditest::File g = miditest::parse(write(doc));
    int at480 = 0;
    for (const miditest::Event& e : g.tracks[0].events)
        if (e.bytes.startsWith("\xFF\x51") && e.tick == 480) ++at480;
    EXPECT_EQ(at480, 1);
}

TEST(MidiCreator, FolkSongTempoIsSpeltOutBarByBar) {
    Doc doc;
    MelokuData& d = doc.data();
    // Each bar is written as bpm at its start and bpm2 after changePoint ticks. The first tempo's
    // change point equals its bar of 16 ticks, so the 80 shares a tick with the next bar's 100 and
    // has to stand before it. The bar that begins at 32 is cut off at 40 by the next tempo, so its
    // change at 48 is missing.
    d.tempoList = {std::make_shared<MelokuTempo>(MelokuTempo{.position = 0,
                                                             .kind = MelokuTempo::kindFolk,
                                                             .bpm = 100,
                                                             .bpm2 = 80,
                                                             .changePoint = 16,
                                                             .signature = {2, 4}}),
                   std::make_shared<MelokuTempo>(MelokuTempo{.position = 40,
                                                             .kind = MelokuTempo::kindFolk,
                                                             .bpm = 70,
                                                             .bpm2 = 50,
                                                             .changePoint = 4,
                                                             .signature = {1, 4}})};
    // Bars of 16 ticks up to the next tempo at 40; the last tempo's bars of 8
    // run to the last position 52 (a change at 52 would
    // lie on it, not before it).
    const QList<MidiTempoEntry> expected = {
        {0, 100}, {16, 80}, {16, 100}, {32, 80}, {32, 100}, {40, 70}, {44, 50}, {48, 70},
    };
    EXPECT_EQ(MelokuMidi::expandedTempoList(d, 52, 1000), expected);
    // Nothing after the given bound.
    EXPECT_EQ(MelokuMidi::expandedTempoList(d, 52, 16).size(), 3);
}

TEST(MidiCreator, TimeSignatureTicksFollowEachSignaturesBars) {
    Doc doc;
    MelokuData& d = doc.data();
    d.beatList = {std::make_shared<MelokuBeat>(MelokuBeat{.bar = 0, .signature = {4, 4}}),
                  std::make_shared<MelokuBeat>(MelokuBeat{.bar = 2, .signature = {6, 8}}),
                  std::make_shared<MelokuBeat>(MelokuBeat{.bar = 5, .signature = {0, 4}}),
                  std::make_shared<MelokuBeat>(MelokuBeat{.bar = 7, .signature = {3, 4}})};
    // A bar of 4/4 is 32 ticks and one of 6/8 is 6 x 32 / 8 = 24. The skipped signature does not
    // end the 6/8, which runs on from bar 2 to bar 7 and puts the 3/4 at 64 + 120 = 184.
    const QList<MelokuMidi::BeatTick> ticks = MelokuMidi::beatTicks(d);
    ASSERT_EQ(ticks.size(), 3);  // the signature with numerator 0 is skipped
    EXPECT_EQ(ticks[0].tick, 0);
    EXPECT_EQ(ticks[1].tick, 64);           // two bars of 32
    EXPECT_EQ(ticks[2].tick, 64 + 5 * 24);  // five bars of 6/8 (24 ticks)
}

// The ticks an unrolled walk processes for the given repeats (start,
// length, count), up to the last position.
QList<qint64> walkOf(const QList<QList<qint64>>& repeats, qint64 last) {
    Doc doc;
    for (const QList<qint64>& r : repeats) doc.repeat(r[0], r[1], r[2]);
    MelokuMidi::RepeatWalk walk(doc.data());
    QList<qint64> out;
    for (qint64 t = 0; t <= last && out.size() < 200;) {
        // Asked before armAt(), because the end of one repeat can be the start of the next. With
        // {0, 2, 2} and {2, 2, 2}, arming at tick 2 first would replace the first repeat before it
        // had gone back. After a jump the tick it leads to is armed again, and that must not
        // restart the count.
        if (const auto back = walk.jumpAt(t)) {
            t = *back;
            continue;
        }
        walk.armAt(t);
        out << t++;
    }
    return out;
}

TEST(MidiCreator, TheUnrolledWalk) {
    // Count 3 over 1..3.
    EXPECT_EQ(walkOf({{1, 2, 3}}, 4), (QList<qint64>{0, 1, 2, 1, 2, 1, 2, 3, 4}));
    // Counts 0 and 1 play once; a length of 0 never goes back.
    EXPECT_EQ(walkOf({{1, 2, 0}}, 3), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(walkOf({{1, 2, 1}}, 3), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(walkOf({{1, 0, 5}}, 3), (QList<qint64>{0, 1, 2, 3}));
    // A repeat starting inside the armed passage replaces it; the outer
    // repeat's end is forgotten.
    EXPECT_EQ(walkOf({{0, 4, 2}, {2, 1, 2}}, 5), (QList<qint64>{0, 1, 2, 2, 3, 4, 5}));
    // Two passages one after the other.
    EXPECT_EQ(walkOf({{0, 2, 2}, {2, 2, 2}}, 4), (QList<qint64>{0, 1, 0, 1, 2, 3, 2, 3, 4}));
}

// Documents the editor cannot make still give a file, which FluidSynth reads.
TEST(MidiCreator, DamagedDocumentsStillGiveAFile) {
    const struct {
        const char* name;
        std::function<void(Doc&)> damage;
    } cases[] = {
        {"numerator 0",
         [](Doc& d) {
             d.data().beatList.first()->signature = {0, 4};
         }},
        {"denominator 0",
         [](Doc& d) {
             d.data().beatList.first()->signature = {4, 0};
         }},
        {"empty signature", [](Doc& d) { d.data().beatList.first()->signature.clear(); }},
        {"bpm 0", [](Doc& d) { d.data().tempoList.first()->bpm = 0; }},
        {"bpm 1", [](Doc& d) { d.data().tempoList.first()->bpm = 1; }},
        {"folk-song tempo without signature",
         [](Doc& d) {
             // The expansion of a folk-song tempo goes forward bar by bar, so a signature that
             // gives no bar length must not keep it in place.
             MelokuTempo& t = *d.data().tempoList.first();
             t.kind = MelokuTempo::kindFolk;
             t.signature.clear();
         }},
        {"folk-song tempo with a change point outside its bar",
         [](Doc& d) {
             MelokuTempo& t = *d.data().tempoList.first();
             t.kind = MelokuTempo::kindFolk;
             t.changePoint = -1000;
         }},
        {"repeat count 10^9", [](Doc& d) { d.repeat(0, 32, 1000000000); }},
        {"repeat of negative length", [](Doc& d) { d.repeat(0, -5, 3); }},
        {"20 parts",
         [](Doc& d) {
             for (int i = 0; i < 19; ++i) d.addPart(0);
         }},
        {"no tuning change at all", [](Doc& d) { d.data().tuningList.clear(); }},
        {"no markers at all",
         [](Doc& d) {
             d.data().beatList.clear();
             d.data().tempoList.clear();
         }},
        {"a note far beyond the walk",
         [](Doc& d) { shakuhachi(d, 0, qint64(1) << 40, qint64(1) << 50); }},
        {"a note of negative length", [](Doc& d) { shakuhachi(d, 0, 40, -30); }},
        {"a count beyond the records",
         [](Doc& d) {
             // Announces 1000 records and adds one, so reading by the count would run past the end
             // of the list.
             d.note(
                 0, 48, 8,
                 [](MelokuScore& e) {
                     e.shakuhachiList.append({3, 0, 0});
                 },
                 1000);
         }},
        {"an unknown instrument kind", [](Doc& d) { d.data().chList.first()->inst = 99; }},
        {"a note number beyond 127", [](Doc& d) { shakuhachi(d, 0, 56, 8, 500); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        doc.addPart(0);
        shakuhachi(doc, 0, 0);
        c.damage(doc);
        const QByteArray bytes = write(doc);
        const miditest::File f = miditest::parse(bytes);
        ASSERT_TRUE(f.ok);
        EXPECT_LE(f.trackCount, 16);
        qint64 last = 0;
        for (const miditest::Track& t : f.tracks)
            for (const miditest::Event& e : t.events) {
                last = std::max(last, e.tick);
                // In a MIDI message only the status byte may have its top bit set; a data byte of
                // 0x80 or more would be read as a new status. Meta events are left out, since
                // their contents may be any bytes.
                for (qsizetype i = 1; i < e.bytes.size() && quint8(e.bytes[0]) != 0xFF; ++i)
                    EXPECT_LT(quint8(e.bytes[i]), 0x80) << "data byte";
            }
        EXPECT_LE(last, MelokuMidi::maxMidiTick);
    }
}

TEST(MidiCreator, TheWalkStopsAtItsCap) {
    Doc doc;
    doc.addPart(0);
    doc.repeat(0, 32, 1000000000);
    shakuhachi(doc, 0, 0);
    const miditest::File f = miditest::parse(write(doc));
    ASSERT_TRUE(f.ok);
    qint64 ons = 0;
    qint64 lastOn = 0;
    for (const miditest::Event& e : f.tracks[1].events)
        if (quint8(e.bytes[0]) == 0x90) {
            ++ons;
            lastOn = e.tick;
        }
    // Each pass is 32 ticks long and strikes its note at its start, so the cap allows one note per
    // 32 unrolled ticks, and the last begins 32 ticks before it. Both figures take the cap to be a
    // multiple of 32.
    EXPECT_EQ(ons, MelokuMidi::maxUnrolledTicks / 32);
    EXPECT_EQ(lastOn, (MelokuMidi::maxUnrolledTicks - 32) * 12);
}

TEST(MidiCreator, MoreThanFifteenPartsWriteFifteenTracks) {
    Doc doc;
    for (int i = 0; i < 17; ++i) {
        doc.addPart(0);
        shakuhachi(doc, i, 0);
    }
    const miditest::File f = miditest::parse(write(doc));
    ASSERT_TRUE(f.ok);
    // Fifteen part tracks and the tempo track; the last two parts are dropped for want of a
    // channel.
    EXPECT_EQ(f.trackCount, 16);
    EXPECT_EQ(f.tracks.last().events.first().bytes.at(0), char(0xBF));  // channel 15
}

TEST(MidiCreator, APartWithoutItsOwnTuningUsesTheDocumentsFirstChange) {
    Doc doc;
    doc.addPart(2, 0, 7);  // shamisen, key 7
    // Appended by hand, so that the part comes without a tuning change of its own.
    doc.data().chList.append(std::make_shared<MelokuChData>(
        MelokuChData{.inst = 2, .subInst = 0, .playInst = 0, .style = 0, .sound = 1}));
    doc.data().chNameList.append(QStringLiteral("second"));
    for (int part : {0, 1})
        doc.note(part, 0, 8, [](MelokuScore& e) {
            e.shamisenList.append(MelokuShamisen{.value = 2, .stringNo = 1});
        });
    const miditest::File f = miditest::parse(write(doc));
    ASSERT_TRUE(f.ok);
    const QStringList first = miditest::lines(f.tracks[1]);
    const QStringList second = miditest::lines(f.tracks[2]);
    ASSERT_EQ(second.size(), 2);
    // Compares key and velocity alone, as the channels differ between the parts: the offset steps
    // over the blank after the tick, the two status digits and the next blank.
    EXPECT_EQ(first[0].mid(first[0].indexOf(' ') + 4), second[0].mid(second[0].indexOf(' ') + 4));

    // With no change at all, the instrument's default tuning.
    doc.data().tuningList.clear();
    const miditest::File g = miditest::parse(write(doc));
    const qint64 expected = Def::noteCalcMidi(2, 1, 0, 2, 0, 0, 0, 3, {});
    EXPECT_EQ(miditest::lines(g.tracks[2])[0], miditest::ev(0, 0x91, int(expected), 0x7F));
}

}  // namespace
