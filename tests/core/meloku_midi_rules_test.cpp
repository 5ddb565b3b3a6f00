// The note rules of each instrument, seen as the event list of the part's
// track: "tick status data" per event, set-up left out.

#include <gtest/gtest.h>

#include "core/meloku_midi_creator.h"
#include "core/midi_test_util.h"
#include "model/def/def_pitch.h"

using miditest::ev;

namespace {

// Status bytes with a channel nibble of 0, so these expectations also pin the channel that the
// events are written on.
constexpr int on = 0x90;
constexpr int off = 0x80;
constexpr int bendStatus = 0xE0;
constexpr int programStatus = 0xC0;

// A bend is a 14-bit number centred on 8192 and sent low seven bits first. The tests use 341 for a
// semitone: 8192 + 341 = 8533 = 66 * 128 + 85, so the data bytes are 85 and 66. An amount of 0
// gives 0 and 64, the rest position.
QString bend(qint64 tick, qint64 amount) {
    const qint64 v = 8192 + amount;
    return ev(tick, bendStatus, int(v & 0x7F), int(v >> 7));
}
QString program(qint64 tick, int p) {
    return ev(tick, programStatus, p);
}
// Both ends of a note.
QStringList note(qint64 from, qint64 to, qint64 key) {
    return {ev(from, on, int(key), 0x7F), ev(to, off, int(key), 0)};
}

// Each test fills a small document and compares the complete event list of its first part. One
// document unit is 12 ticks, so a note at position 8 with length 8 runs from tick 96 to 192.
class MidiRules : public ::testing::Test {
  protected:
    // Part 0's events in the written file.
    QStringList track() {
        // A new creator is made on each call, so a test can change the setting or the document and
        // call again. Part 0 is the second track of the file, index 1.
        const QByteArray bytes = MelokuMidiCreator(d().repo).midiSave(0);
        EXPECT_TRUE(miditest::fluidPlayerAccepts(bytes));
        const miditest::File f = miditest::parse(bytes);
        EXPECT_TRUE(f.ok);
        // EXPECT does not stop the function, so a file that failed to parse yields an empty list
        // here instead of an index into its tracks.
        return f.ok ? miditest::lines(f.tracks[1]) : QStringList{};
    }
    // Tests that want bends on don't call this, as a new document already has the setting on.
    void bendsOn(bool on) { d().data().setting.outputMidiPitchBend = on; }
    // MIDI note of a record of the part's kind with the tuning index 0 and
    // key 0 that the test parts get.
    qint64 pitch(qint64 inst, qint64 value, qint64 second = 0, qint64 third = 0) {
        // Expected keys come from the pitch function itself, so these tests check which events are
        // written and when, not the pitch tables.
        return Def::noteCalcMidi(value, second, third, inst, 0, 0, 0, 0, {});
    }

    // Adds an event of 8 units with one record on string 1; the expected pitches therefore pass 1
    // as the second argument.
    void shamisen(qint64 position, qint64 value, qint64 technique = 0) {
        d().note(0, position, 8, [&](MelokuScore& e) {
            e.shamisenList.append(
                MelokuShamisen{.value = value, .stringNo = 1, .technique = technique});
        });
    }
    void koto(qint64 position, qint64 value, qint64 technique = 0, qint64 sweep = 0,
              qint64 press = 0) {
        d().note(0, position, 8, [&](MelokuScore& e) {
            MelokuKoto r;
            r.value = value;
            r.press = press;
            r.technique = technique;
            r.sweep = sweep;
            e.kotoList.append(r);
        });
    }

    miditest::Doc& d() { return *doc_; }
    // Needed before a second case within one test: a further addPart on the old document would
    // leave the earlier part as part 0, the one track() reads.
    void reset() { doc_ = std::make_unique<miditest::Doc>(); }

  private:
    std::unique_ptr<miditest::Doc> doc_ = std::make_unique<miditest::Doc>();
};

TEST_F(MidiRules, ShamisenSuriNotesBendOneLongNoteWhileBendsAreOn) {
    d().addPart(2);
    shamisen(0, 5);
    shamisen(8, 7, 3);
    shamisen(16, 3, 3);
    shamisen(24, 5);  // a plain note after the chain takes the bend back
    const qint64 n5 = pitch(2, 5, 1);
    const qint64 n7 = pitch(2, 7, 1);
    const qint64 n3 = pitch(2, 3, 1);

    // Bends are measured from the note that was struck, not from the step before: value 3 after 7
    // is -2 semitones from 5, not -4. At tick 288 the order matters: the old note ends, the bend
    // returns to 0, then the new note starts, so neither of them is heard sliding.
    QStringList expected = {ev(0, on, n5, 0x7F), bend(96, 2 * 341), bend(192, -2 * 341),
                            ev(288, off, n5, 0), bend(288, 0),      ev(288, on, n5, 0x7F),
                            ev(384, off, n5, 0)};
    EXPECT_EQ(track(), expected);

    bendsOn(false);
    // Without bends each record of the chain becomes a struck note of its own.
    expected = note(0, 96, n5) + note(96, 192, n7) + note(192, 288, n3) + note(288, 384, n5);
    EXPECT_EQ(track(), expected);
}

TEST_F(MidiRules, ALoneSuriSoundsOnlyWithBendsOff) {
    d().addPart(2);
    shamisen(8, 7, 3);
    // With no note before it there is nothing to bend, so the record gives no event, not even a
    // bend.
    EXPECT_TRUE(track().isEmpty());
    bendsOn(false);
    EXPECT_EQ(track(), note(96, 192, pitch(2, 7, 1)));
}

TEST_F(MidiRules, KotoTsukiiroRisesASemitoneAndComesBackHalfwayThrough) {
    d().addPart(3);
    koto(0, 5);
    koto(8, 54);
    const qint64 n = pitch(3, 5);
    // The record with value 54 strikes nothing. It lengthens the note before it to tick 192,
    // raises it at 96, where the record starts, and lets it fall at 144, the middle of its 96
    // ticks.
    EXPECT_EQ(track(),
              (QStringList{ev(0, on, n, 0x7F), bend(96, 341), bend(144, 0), ev(192, off, n, 0)}));
    bendsOn(false);
    // With bends off the record adds nothing, so the first note keeps its own length.
    EXPECT_EQ(track(), note(0, 96, n));
}

TEST_F(MidiRules, KotoAtooshiThenOshihanashiRaiseAndBringBack) {
    d().addPart(3);
    koto(0, 5);
    koto(8, 52);
    koto(16, 53);
    const qint64 n = pitch(3, 5);
    // The raise from value 52 stays until value 53 brings it back at tick 192, and both records
    // lengthen the one struck note, which ends at 288.
    EXPECT_EQ(track(),
              (QStringList{ev(0, on, n, 0x7F), bend(96, 341), bend(192, 0), ev(288, off, n, 0)}));
    bendsOn(false);
    EXPECT_EQ(track(), note(0, 96, n));
}

// The note's end and the re-strike fall on one tick and key: the end goes
// first, or the re-strike would be silenced at once.
TEST_F(MidiRules, KotoYuriiroStrikesTheStringAgainWithOrWithoutBends) {
    d().addPart(3);
    koto(0, 5);
    koto(8, 56);
    const qint64 n = pitch(3, 5);
    const QStringList expected = note(0, 96, n) + note(96, 192, n);
    EXPECT_EQ(track(), expected);
    bendsOn(false);
    EXPECT_EQ(track(), expected);
}

TEST_F(MidiRules, AKotoScrapeSwitchesTheProgramAndTheNextNoteSwitchesBack) {
    d().addPart(3);
    koto(0, 5, 5);  // 擦爪左
    koto(8, 6);
    // At tick 96 the program change stands between the end of the old note and the start of the
    // new one, so the scrape ends with its own sound and the plain note starts with the other.
    EXPECT_EQ(track(), QStringList{program(0, 120)} + note(0, 96, pitch(3, 5)) +
                           QStringList{program(96, 107)} + note(96, 192, pitch(3, 6)));
}

TEST_F(MidiRules, KotoWarenPlaysStringsOneAndTwo) {
    for (qint64 value : {57, 58}) {
        SCOPED_TRACE(value);
        reset();
        d().addPart(3);
        // A press is set on the record, yet the expected pitches are worked out without one: both
        // values sound strings 1 and 2 whatever the record carries.
        koto(0, value, 0, 0, /*press=*/2);
        const qint64 s1 = pitch(3, 1);
        const qint64 s2 = pitch(3, 2);
        EXPECT_EQ(track(), (QStringList{ev(0, on, s1, 0x7F), ev(0, on, s2, 0x7F),
                                        ev(96, off, s1, 0), ev(96, off, s2, 0)}));
    }
}

TEST_F(MidiRules, KotoTechniqueRowsAloneAreSilent) {
    d().addPart(3);
    // Puts the values 51 to 56 on consecutive positions 0 to 40. No sounding note comes before
    // them, so there is nothing for them to bend, lengthen or strike again.
    for (qint64 value = 51; value <= 56; ++value) koto(8 * (value - 51), value);
    EXPECT_TRUE(track().isEmpty());
}

TEST_F(MidiRules, AKotoSweepStrikesEveryStringToItsTarget) {
    d().addPart(3);
    koto(0, 3, 0, 48);  // string 3 to string 8
    QStringList expected;
    // Both end strings are struck, so 3 to 8 makes six strokes, and the 96 ticks of the event
    // divide into 16 for each.
    for (qint64 i = 0; i < 6; ++i) expected += note(16 * i, 16 * i + 16, pitch(3, 3 + i));
    EXPECT_EQ(track(), expected);

    // Downwards, from string 10 to 7, in the second piece of a triplet.
    reset();
    d().addPart(3);
    // The event's 96 ticks split into three pieces of 32, so the sweep runs from 32 to 64. Five
    // strokes get 6.4 ticks each, and each start is rounded down: 38.4, 44.8, 51.2 and 57.6 become
    // 38, 44, 51 and 57.
    d().note(
        0, 0, 8,
        [](MelokuScore& e) {
            MelokuKoto plain;
            plain.value = 1;
            MelokuKoto sweep;
            sweep.value = 10;
            sweep.sweep = 66;  // target string 6
            e.kotoList = {plain, sweep, plain};
        },
        3);
    const QStringList got = track();
    // Strings 10, 9, 8, 7, 6: five strokes sharing the piece's 32 ticks from 32.
    QStringList strokes;
    // Keeps the note-ons and drops their velocity, so only start and key are compared; the ends
    // are left out.
    for (const QString& line : got)
        if (line.section(QLatin1Char(' '), 1, 1) == QStringLiteral("90"))
            strokes << line.section(QLatin1Char(' '), 0, 2);
    EXPECT_EQ(strokes, (QStringList{ev(0, on, pitch(3, 1)), ev(32, on, pitch(3, 10)),
                                    ev(38, on, pitch(3, 9)), ev(44, on, pitch(3, 8)),
                                    ev(51, on, pitch(3, 7)), ev(57, on, pitch(3, 6)),
                                    ev(64, on, pitch(3, 1))}));
}

TEST_F(MidiRules, SweepValuesWithoutATargetAreSilent) {
    d().addPart(3);
    // A sweep value without a target silences the whole record: string 3 itself is not struck
    // either.
    koto(0, 3, 0, 59);
    koto(8, 3, 0, 79);
    EXPECT_TRUE(track().isEmpty());
}

TEST_F(MidiRules, ATaikoRimStrokeUsesTheProgramBelowTheDrums) {
    d().addPart(7);
    // The rim stroke comes first and the plain stroke second, so the list shows the switch to the
    // rim program and the one back.
    for (auto [position, rim] : {std::pair{0, 1}, std::pair{8, 0}}) {
        d().note(0, position, 8,
                 [rim](MelokuScore& e) { e.taikoList.append(MelokuTaiko{.hand = 1, .rim = rim}); });
    }
    EXPECT_EQ(track(), QStringList{program(0, 115)} + note(0, 96, pitch(7, 1, 1)) +
                           QStringList{program(96, 116)} + note(96, 192, pitch(7, 1, 0)));
}

TEST_F(MidiRules, ATripletSharesItsEventsLength) {
    d().addPart(0);
    // The last argument splits the event into three pieces: 8 units are 96 ticks, so each piece
    // gets 32.
    d().note(
        0, 0, 8,
        [](MelokuScore& e) {
            e.shakuhachiList = {MelokuShakuhachi{.value = 1}, MelokuShakuhachi{.value = 2},
                                MelokuShakuhachi{.value = 3}};
        },
        3);
    EXPECT_EQ(track(),
              note(0, 32, pitch(0, 1)) + note(32, 64, pitch(0, 2)) + note(64, 96, pitch(0, 3)));
}

TEST_F(MidiRules, ANarimonoStrokeLasts48TicksWhateverItsLength) {
    d().addPart(8);
    d().note(0, 0, 32,
             [](MelokuScore& e) { e.narimonoList.append(MelokuNarimono{.drum = 1, .value = 1}); });
    d().note(0, 32, 8, [](MelokuScore& e) {
        e.narimonoList.append(MelokuNarimono{.drum = 5, .value = 1});  // a call row
    });
    d().note(
        0, 40, 8,
        [](MelokuScore& e) {
            e.narimonoList = {MelokuNarimono{.drum = 3, .value = 2},
                              MelokuNarimono{.drum = 3, .value = 2},
                              MelokuNarimono{.drum = 3, .value = 2}};
        },
        3);
    // The first stroke stops at 48 although its event is 384 ticks long. In the triplet the pieces
    // start 32 ticks apart, but the fixed 48 is shared between them, so each stroke lasts 16. The
    // record at position 32 leaves no event.
    EXPECT_EQ(track(),
              note(0, 48, 84) + note(480, 496, 60) + note(512, 528, 60) + note(544, 560, 60));
}

TEST_F(MidiRules, ABiwaShanRunsFromItsTechniqueStringToItsString) {
    d().addPart(9);
    d().note(0, 0, 8, [](MelokuScore& e) {
        e.biwaList.append(
            MelokuBiwa{.value = 2, .stringNo = 4, .technique = 12, .techniqueString = 1});
    });
    QStringList expected;
    // Strings 1 to 4 are struck in turn, both ends included, at the same value; four strokes share
    // 96 ticks, 24 each.
    for (qint64 s = 1; s <= 4; ++s) expected += note(24 * (s - 1), 24 * s, pitch(9, 2, s));
    EXPECT_EQ(track(), expected);
}

TEST_F(MidiRules, BiwaYuriAndSuriBendTheNoteBeforeThemWhateverTheSetting) {
    d().addPart(9);
    auto biwa = [&](qint64 position, qint64 value, qint64 technique) {
        d().note(0, position, 8, [=](MelokuScore& e) {
            e.biwaList.append(MelokuBiwa{.value = value, .stringNo = 2, .technique = technique});
        });
    };
    biwa(0, 1, 0);
    biwa(8, 3, 8);    // ユリ
    biwa(16, 2, 11);  // スリ
    biwa(24, 12, 0);  // a stroke symbol: silent
    const qint64 n = pitch(9, 1, 2);
    // The two techniques hold the first note until tick 288, and both bends are measured from its
    // pitch. The symbol after them strikes nothing, so no return to bend 0 is written, unlike
    // before a new strike.
    const QStringList expected = {ev(0, on, n, 0x7F), bend(96, (pitch(9, 3, 2) - n) * 341),
                                  bend(192, (pitch(9, 2, 2) - n) * 341), ev(288, off, n, 0)};
    EXPECT_EQ(track(), expected);
    // The same list is expected again: here the bends do not depend on the setting.
    bendsOn(false);
    EXPECT_EQ(track(), expected);
}

TEST_F(MidiRules, SanshinKaionBendsDownHalfwayThrough) {
    d().addPart(6);
    d().note(0, 0, 8, [](MelokuScore& e) {
        e.sanshinList.append(MelokuSanshin{.value = 3, .stringNo = 1, .technique = 5});
    });
    // Switched off first, to show that this bend of three semitones is written all the same, at
    // tick 48 of the note's 96.
    bendsOn(false);
    const qint64 n = pitch(6, 3, 1);
    EXPECT_EQ(track(), (QStringList{ev(0, on, n, 0x7F), bend(48, -3 * 341), ev(96, off, n, 0)}));
}

TEST_F(MidiRules, OnlyNoteEntriesOfTheGagakuWindsSound) {
    for (qint64 inst : {10, 11}) {
        SCOPED_TRACE(inst);
        reset();
        d().addPart(inst);
        // The type 2 record at position 0 must leave no event; the type 1 record at position 8
        // gives the single expected note.
        d().note(0, 0, 8, [&](MelokuScore& e) {
            if (inst == 10) {
                e.hichirikiList.append(MelokuHichiriki{.type = 2, .value = 3});
            } else {
                e.ryutekiList.append(MelokuRyuteki{.type = 2, .value = 3});
            }
        });
        d().note(0, 8, 8, [&](MelokuScore& e) {
            if (inst == 10) {
                e.hichirikiList.append(MelokuHichiriki{.type = 1, .value = 3, .variant = 1});
            } else {
                e.ryutekiList.append(MelokuRyuteki{.type = 1, .value = 3, .variant = 1});
            }
        });
        EXPECT_EQ(track(), note(96, 192, pitch(inst, 3, 1, 1)));
    }
}

TEST_F(MidiRules, ShouChordsSoundFiveOrSixPipes) {
    const struct {
        qint64 type, value;
        int tones;
    } cases[] = {{2, 7, 5}, {2, 9, 5}, {2, 0, 6}, {2, 10, 6},
                 {1, 5, 1}, {1, 0, 0}, {1, 1, 0}, {3, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 value %2").arg(c.type).arg(c.value).toStdString());
        reset();
        d().addPart(12);
        d().note(0, 0, 8, [&](MelokuScore& e) {
            e.shouList.append(MelokuShou{.type = c.type, .value = c.value});
        });
        QStringList expectedOns;
        // For type 2 the last argument picks one tone of the chord, counted from 0. The other
        // types pass 0, and where no tone is expected the loop adds nothing, so the track must
        // hold no note-on.
        for (int tone = 0; tone < c.tones; ++tone)
            expectedOns << ev(0, on, pitch(12, c.value, c.type, c.type == 2 ? tone : 0), 0x7F);
        QStringList ons;
        for (const QString& line : track())
            if (line.section(QLatin1Char(' '), 1, 1) == QStringLiteral("90")) ons << line;
        EXPECT_EQ(ons, expectedOns);
    }
}

TEST_F(MidiRules, ALyricsPitchPartFollowsTheRulesOfItsNotation) {
    d().addPart(15);
    // Both fields are set to 3, the kind of the koto parts above, so the part's koto records are
    // read and played by the koto rules.
    d().data().chList[0]->subInst = 3;
    d().data().chList[0]->playInst = 3;
    koto(0, 5, 6);  // 擦爪右: the scrape program
    // The pitch helper passes 0 for the two notation fields, so the function is called directly
    // here with the part's kind 15 and both values of 3.
    const qint64 n = Def::noteCalcMidi(5, 0, 0, 15, 3, 3, 0, 0, {});
    EXPECT_EQ(track(), QStringList{program(0, 120)} + note(0, 96, n));
}

}  // namespace
