/*
 * Pins down the pitch arithmetic of the Def functions with fixed numbers. A note's values go in
 * with an instrument kind, a tuning and a key, and come out as an edit pitch, a MIDI number or,
 * for the inverse, the written value again. The larger tests loop over tables whose rows carry a
 * label printed on failure. Two further groups pick the call arguments out of a score record and
 * find the tuning in force at a position. The last test uses arguments outside the tables and at
 * the ends of 64 bits. The tests share only constants, so their order does not matter.
 */
#include "model/def/def_pitch.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "model/def/def_tuning.h"

namespace {

// The ends of the 64-bit range are used both as inputs and as expected results, since a sum that
// would pass them has to stop there; plain signed overflow would be undefined behaviour.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Passed wherever the custom list should not matter, and also with koto tuning 11, where the
// missing entry has to give pitch 0.
const QList<qint64> kNoCustom;
// A free koto tuning: strings 2..13 a whole tone apart.
const QList<qint64> kKotoCustom = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
// Sixteen entries serve strings 2 to 17, because string 1 takes no entry: string s reads index s -
// 2. String 17 reads index 15, which is 16, and 9 + 16 gives the 25 expected below.
const QList<qint64> kSeventeenCustom = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// One call of noteCalcEdit with its expected pitch. The lists are held by pointer, so each must
// outlive the table that refers to it.
struct PitchCase {
    const char* what;
    // What second and third mean depends on inst: for the koto second is the press count, for the
    // shamisen the string number, and for the biwa second is the string and third the presses.
    qint64 value, second, third, inst, subInst, tuning, key;
    const QList<qint64>* custom;
    qint64 want;
};

// Covers each kind from 0 to 15 with ordinary values. Kind 15 computes by the rules of its
// subInst, so its rows repeat results from the kinds above: shamisen 10, koto 14 and free koto 15.
TEST(DefPitch, NoteCalcEdit) {
    // Some rows are easiest to read as sums. Free koto string 2 is 9 + key 3 + press 1 + custom 2
    // = 15, while string 1 has no custom entry and gives 13. Ryuteki values split by 9: 17 is
    // remainder 8 in the upper register, so 14 + 12 = 26, and 9 is remainder 0, so 1 + 12 = 13.
    // The rest, -1, lands on remainder 8 without the added octave.
    const std::vector<PitchCase> cases = {
        {"shakuhachi 一尺八寸", 5, 0, 0, 0, 0, 7, 0, &kNoCustom, 5},
        {"shakuhachi 一尺一寸", 5, 2, 0, 0, 0, 0, 0, &kNoCustom, 12},
        {"shinobue 八本調子", 4, 1, 0, 1, 0, 7, 0, &kNoCustom, 4},
        {"shinobue 一本調子", 4, 0, 0, 1, 0, 0, 0, &kNoCustom, -3},
        {"shamisen 本調子 string 2 key 5", 3, 2, 0, 2, 0, 0, 5, &kNoCustom, 10},
        {"shamisen 一下り string 3", 0, 3, 0, 2, 0, 3, 0, &kNoCustom, 11},
        {"koto 平調子 string 1 key 5", 1, 0, 0, 3, 0, 0, 5, &kNoCustom, 14},
        {"koto 平調子 string 13 one press", 13, 1, 0, 3, 0, 0, 0, &kNoCustom, 29},
        {"koto 雲井 string 4", 4, 0, 0, 3, 0, 2, 3, &kNoCustom, 10},
        {"koto free string 1", 1, 1, 0, 3, 0, 11, 3, &kKotoCustom, 13},
        {"koto free string 2", 2, 1, 0, 3, 0, 11, 3, &kKotoCustom, 15},
        {"koto free string 13", 13, 0, 0, 3, 0, 11, 0, &kKotoCustom, 33},
        {"17-string tuning 0 ignores the custom list", 2, 0, 0, 4, 0, 0, 0, &kSeventeenCustom, 11},
        {"17-string tuning 1 uses the custom list", 2, 0, 0, 4, 0, 1, 0, &kSeventeenCustom, 10},
        {"17-string free string 17", 17, 0, 0, 4, 0, 1, 0, &kSeventeenCustom, 25},
        {"taishou ignores the key", 0, 0, 0, 5, 0, 1, 7, &kNoCustom, 12},
        {"taishou soprano", 5, 0, 0, 5, 0, 0, 0, &kNoCustom, 29},
        {"sanshin 一揚 string 2 key 3", 2, 2, 0, 6, 0, 4, 3, &kNoCustom, 4},
        {"taiko 中太鼓", 1, 0, 0, 7, 0, 1, 0, &kNoCustom, 13},
        {"narimono has no pitch", 3, 1, 0, 8, 0, 0, 0, &kNoCustom, 0},
        {"biwa fret 3, 2 presses", 3, 2, 2, 9, 0, 0, 1, &kNoCustom, 2 + 1 + 2 + 5},
        {"biwa open string 1", 0, 1, 0, 9, 0, 0, 0, &kNoCustom, 7},
        {"biwa fret 5 string 4", 5, 4, 0, 9, 0, 2, 0, &kNoCustom, 24},
        {"biwa stroke symbol 11", 11, 1, 0, 9, 0, 0, 0, &kNoCustom, 0},
        {"biwa rest", -1, 1, 0, 9, 0, 0, 0, &kNoCustom, 0},
        {"hichiriki 0", 0, 1, 0, 10, 0, 0, 0, &kNoCustom, 7},
        {"hichiriki 8 lowered 2", 8, 1, 2, 10, 0, 0, 0, &kNoCustom, 19},
        {"hichiriki kana 50", 50, 2, 0, 10, 0, 0, 0, &kNoCustom, 0},
        {"hichiriki kana 50 variant 1", 50, 2, 1, 10, 0, 0, 0, &kNoCustom, -1},
        {"ryuteki 0", 0, 1, 0, 11, 0, 0, 0, &kNoCustom, 1},
        {"ryuteki 8", 8, 1, 0, 11, 0, 0, 0, &kNoCustom, 14},
        {"ryuteki 9", 9, 1, 0, 11, 0, 0, 0, &kNoCustom, 13},
        {"ryuteki 17", 17, 1, 0, 11, 0, 0, 0, &kNoCustom, 26},
        {"ryuteki 17 lowered 1", 17, 1, 1, 11, 0, 0, 0, &kNoCustom, 25},
        {"ryuteki rest: remainder 8, no upper register", -1, 1, 0, 11, 0, 0, 0, &kNoCustom, 14},
        {"shou pipe 2", 2, 1, 0, 12, 0, 0, 0, &kNoCustom, 9},
        {"shou pipe 16", 16, 1, 0, 12, 0, 0, 0, &kNoCustom, 30},
        {"shou pipe 0", 0, 1, 0, 12, 0, 0, 0, &kNoCustom, 0},
        {"shou pipe 1", 1, 1, 0, 12, 0, 0, 0, &kNoCustom, 0},
        {"shou chord 4 tone 3", 4, 2, 3, 12, 0, 0, 0, &kNoCustom, 26},
        {"shou chord 10 tone 0", 10, 2, 0, 12, 0, 0, 0, &kNoCustom, 24},
        {"shou hold", 0, 3, 0, 12, 0, 0, 0, &kNoCustom, 0},
        {"western", 35, 0, 0, 13, 0, 0, 0, &kNoCustom, 35},
        {"lyrics", 5, 0, 0, 14, 0, 0, 0, &kNoCustom, 0},
        {"lyrics pitch as shamisen", 3, 2, 0, 15, 2, 0, 5, &kNoCustom, 10},
        {"lyrics pitch as koto", 1, 0, 0, 15, 3, 0, 5, &kNoCustom, 14},
        {"lyrics pitch as free koto", 2, 1, 0, 15, 3, 11, 3, &kKotoCustom, 15},
        {"lyrics pitch as 17-string", 17, 0, 0, 15, 4, 0, 0, &kNoCustom, 37},
        {"lyrics pitch with sub-kind 0", 5, 0, 0, 15, 0, 0, 0, &kNoCustom, 0},
        {"lyrics pitch with sub-kind 6", 5, 1, 0, 15, 6, 0, 0, &kNoCustom, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Def::noteCalcEdit(c.value, c.second, c.third, c.inst, c.subInst, c.tuning, c.key,
                                    *c.custom),
                  c.want)
            << c.what;
    }
}

// Compares all 11 chords and 6 tones with scaleShou instead of literals. A changed chord table
// moves both sides together, so only the fixed shou numbers in NoteCalcEdit, such as 26 for chord
// 4 tone 3, would notice it.
TEST(DefPitch, ShouChordTonesFollowTheChordTable) {
    for (qint64 chord = 0; chord <= 10; ++chord) {
        for (qint64 tone = 0; tone <= 5; ++tone) {
            EXPECT_EQ(Def::noteCalcEdit(chord, 2, tone, 12, 0, 0, 0, kNoCustom),
                      Def::scaleShou(chord, tone));
        }
    }
}

// Unlike PitchCase this has no third value and no custom list, since the loop passes 0 and the
// empty list for them. It adds playInst, which matters for kind 15.
struct MidiCase {
    const char* what;
    qint64 value, second, inst, subInst, playInst, tuning, key;
    qint64 want;
};

// Expected values are the edit pitch plus an octave base, except for the narimono, whose edit
// pitch is 0 and whose number follows the drum line in second.
TEST(DefPitch, NoteCalcMidi) {
    // For kind 15 the base follows playInst, not subInst: koto pitch 14 becomes 74 when played as
    // koto and 86 as shinobue. It is also a separate set of bases, as an ordinary koto part adds
    // 48 where koto playback adds 60. An unknown playInst adds nothing.
    const std::vector<MidiCase> cases = {
        {"shakuhachi 一尺八寸 value 2", 2, 0, 0, 0, 0, 7, 0, 62},
        {"shinobue 八本調子", 0, 0, 1, 0, 0, 7, 0, 72},
        {"shamisen", 0, 1, 2, 0, 0, 0, 3, 48},
        {"koto", 1, 0, 3, 0, 0, 0, 5, 14 + 48},
        {"17-string koto", 1, 0, 4, 0, 0, 0, 5, 14 + 36},
        {"taishou", 0, 0, 5, 0, 0, 0, 0, 60},
        {"sanshin", 0, 1, 6, 0, 0, 0, 3, 48},
        {"taiko", 0, 0, 7, 0, 0, 0, 0, 48},
        {"biwa", 0, 1, 9, 0, 0, 0, 0, 43},
        {"hichiriki", 0, 1, 10, 0, 0, 0, 0, 67},
        {"ryuteki", 0, 1, 11, 0, 0, 0, 0, 73},
        {"shou", 2, 1, 12, 0, 0, 0, 0, 69},
        {"western", 0, 0, 13, 0, 0, 0, 0, 48},
        {"lyrics", 0, 0, 14, 0, 0, 0, 0, 0},
        {"lyrics pitch koto played as koto", 1, 0, 15, 3, 3, 0, 5, 14 + 60},
        {"lyrics pitch koto played as shinobue", 1, 0, 15, 3, 1, 0, 5, 14 + 72},
        {"lyrics pitch 17-string played as 17-string", 1, 0, 15, 4, 4, 0, 5, 14 + 48},
        {"lyrics pitch shamisen played as shakuhachi", 0, 1, 15, 2, 0, 0, 3, 60},
        {"lyrics pitch unknown playback", 1, 0, 15, 3, 7, 0, 5, 14},
        {"narimono line 1", 1, 1, 8, 0, 0, 0, 0, 84},
        {"narimono line 2", 1, 2, 8, 0, 0, 0, 0, 72},
        {"narimono line 3", 1, 3, 8, 0, 0, 0, 0, 60},
        {"narimono line 4", 1, 4, 8, 0, 0, 0, 0, 60},
        {"narimono line 0", 1, 0, 8, 0, 0, 0, 0, 72},
        {"narimono negative line", 1, -1, 8, 0, 0, 0, 0, 72},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Def::noteCalcMidi(c.value, c.second, 0, c.inst, c.subInst, c.playInst, c.tuning,
                                    c.key, kNoCustom),
                  c.want)
            << c.what;
    }
}

// The inverse takes the string number as an input, because a pitch alone does not say which string
// it was written for. Shamisen pitch 10 on string 2 with key 5 gives back 3, matching the forward
// row in NoteCalcEdit. Kinds without an inverse return 0, and a pitch below the string's open note
// gives a negative value that is not clamped.
TEST(DefPitch, ScaleToNote) {
    const struct {
        const char* what;
        qint64 pitch, stringNo, inst, subInst, tuning, key, want;
    } cases[] = {
        {"shakuhachi", 5, 0, 0, 0, 7, 0, 5},
        {"shakuhachi 一尺一寸", 12, 0, 0, 0, 0, 0, 5},
        {"shinobue", -3, 0, 1, 0, 0, 0, 4},
        {"shamisen string 2", 10, 2, 2, 0, 0, 5, 3},
        {"shamisen out of range gives a negative value", 0, 3, 2, 0, 0, 5, -14},
        {"lyrics pitch as shamisen", 10, 2, 15, 2, 0, 5, 3},
        {"taishou keeps the value for every range", 7, 0, 5, 0, 3, 9, 7},
        {"sanshin", 4, 2, 6, 0, 4, 3, 2},
        {"taiko", 13, 0, 7, 0, 1, 0, 1},
        {"western", 35, 0, 13, 0, 0, 0, 35},
        {"koto has no inverse", 14, 0, 3, 0, 0, 5, 0},
        {"biwa has no inverse", 7, 1, 9, 0, 0, 0, 0},
        {"lyrics pitch as koto", 14, 0, 15, 3, 0, 5, 0},
        {"narimono", 3, 0, 8, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Def::scaleToNote(c.pitch, c.stringNo, c.inst, c.subInst, c.tuning, c.key), c.want)
            << c.what;
    }
}

TEST(DefPitch, ScaleToNoteInvertsTheStraightKinds) {
    // Every tuning, base pitch and string: writing the pitch of a note gives
    // the note back (the taishou-goto excepted: its keys are pitches as is).
    for (qint64 tuning = 0; tuning < 5; ++tuning) {
        // Key, string and value are varied together because all three enter the shamisen and
        // sanshin sums; a sign error in one of them would break the round trip.
        for (qint64 key = 0; key < 12; ++key) {
            for (qint64 s = 1; s <= 3; ++s) {
                for (qint64 v = 0; v <= 24; ++v) {
                    for (qint64 inst : {2, 6}) {
                        const qint64 p =
                            Def::noteCalcEdit(v, s, 0, inst, 0, tuning, key, kNoCustom);
                        EXPECT_EQ(Def::scaleToNote(p, s, inst, 0, tuning, key), v);
                    }
                }
            }
        }
    }
    // Twenty shakuhachi tunings shift the pitch by 7 minus the index, so index 0 turns 10 into 17
    // and index 19 turns it into -2. The value 10 is not 0, so a kind that lost its inverse would
    // fail here.
    for (qint64 tuning = 0; tuning < 20; ++tuning) {
        const qint64 p = Def::noteCalcEdit(10, 0, 0, 0, 0, tuning, 0, kNoCustom);
        EXPECT_EQ(Def::scaleToNote(p, 0, 0, 0, tuning, 0), 10);
    }
    // The shinobue shifts the other way, down by 7 at index 0 and not at all at index 7.
    for (qint64 tuning = 0; tuning < 13; ++tuning) {
        const qint64 p = Def::noteCalcEdit(10, 0, 0, 1, 0, tuning, 0, kNoCustom);
        EXPECT_EQ(Def::scaleToNote(p, 0, 1, 0, tuning, 0), 10);
    }
    // Value 1 is used rather than 0 for the same reason as the 10 above: 0 is also the answer for
    // kinds without an inverse.
    for (qint64 tuning = 0; tuning < 3; ++tuning) {
        const qint64 p = Def::noteCalcEdit(1, 0, 0, 7, 0, tuning, 0, kNoCustom);
        EXPECT_EQ(Def::scaleToNote(p, 0, 7, 0, tuning, 0), 1);
    }
    // At index 2 the taishou adds nothing. Indexes 0 and 1 add 24 and 12, as the rows in
    // NoteCalcEdit show.
    EXPECT_EQ(Def::noteCalcEdit(7, 0, 0, 5, 0, 2, 0, kNoCustom), 7);
}

// playInst counts only for kind 15: {0, 9} still gives 77. Its mapping is narrower than the one
// for inst, since kind 7 alone gives 116 but {15, 7} gives 0.
TEST(DefPitch, MidiToneNum) {
    const struct {
        qint64 inst, playInst, want;
    } cases[] = {
        {0, 0, 77},   {1, 0, 77},   {11, 0, 77}, {2, 0, 106}, {6, 0, 106}, {9, 0, 106},
        {3, 0, 107},  {4, 0, 107},  {5, 0, 107}, {7, 0, 116}, {8, 0, 116}, {10, 0, 70},
        {12, 0, 23},  {13, 0, 0},   {14, 0, 0},  {15, 0, 77}, {15, 1, 77}, {15, 2, 106},
        {15, 3, 107}, {15, 4, 107}, {15, 7, 0},  {15, -1, 0}, {0, 9, 77},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Def::midiToneNum(c.inst, c.playInst), c.want) << c.inst << "/" << c.playInst;
}

// ---- Attributes of a record -----------------------------------------------------

TEST(DefPitch, NoteArgsOfPicksTheInstrumentsAttributes) {
    // The attribute numbers differ within each record, so swapped fields show up in the
    // comparison.
    MelokuScore event;
    event.count = 2;
    event.kotoList = {MelokuKoto{.value = 5, .press = 1}, MelokuKoto{.value = 7, .press = 2}};
    event.biwaList = {MelokuBiwa{.value = 3, .press = 2, .stringNo = 4}};
    event.narimonoList = {MelokuNarimono{.drum = 3, .value = 2}};
    event.shouList = {MelokuShou{.type = 2, .value = 4}};
    event.hichirikiList = {MelokuHichiriki{.type = 2, .value = 50, .variant = 1}};

    // NoteArgs holds value, second and third in the order noteCalcEdit expects. Piece 1 is the
    // koto entry with value 7 and press 2.
    EXPECT_EQ(Def::noteArgsOf(event, 1, 3, 0), (Def::NoteArgs{7, 2, 0}));
    // Kinds 3 and 4 both read kotoList, and so does kind 15 when its sub-kind is 3.
    EXPECT_EQ(Def::noteArgsOf(event, 0, 4, 0), (Def::NoteArgs{5, 1, 0}));
    EXPECT_EQ(Def::noteArgsOf(event, 0, 15, 3), (Def::NoteArgs{5, 1, 0}));
    // For the biwa the string comes before the presses, the reverse of their order in the record's
    // initializer.
    EXPECT_EQ(Def::noteArgsOf(event, 0, 9, 0), (Def::NoteArgs{3, 4, 2}));
    EXPECT_EQ(Def::noteArgsOf(event, 0, 8, 0), (Def::NoteArgs{2, 3, 0}));
    EXPECT_EQ(Def::noteArgsOf(event, 0, 12, 0), (Def::NoteArgs{4, 2, 0}));
    EXPECT_EQ(Def::noteArgsOf(event, 0, 10, 0), (Def::NoteArgs{50, 2, 1}));

    // No such piece, no such list, no notation kind.
    EXPECT_FALSE(Def::noteArgsOf(event, 2, 3, 0).has_value());
    // Each case isolates one cause: a negative index, a list left empty, kind 14, kind 15 without
    // a usable sub-kind, and an unknown kind. An empty result keeps these apart from a real note
    // whose arguments are all 0.
    EXPECT_FALSE(Def::noteArgsOf(event, -1, 3, 0).has_value());
    EXPECT_FALSE(Def::noteArgsOf(event, 0, 0, 0).has_value());
    EXPECT_FALSE(Def::noteArgsOf(event, 0, 14, 0).has_value());
    EXPECT_FALSE(Def::noteArgsOf(event, 0, 15, 0).has_value());
    EXPECT_FALSE(Def::noteArgsOf(event, 0, 99, 0).has_value());
}

// ---- Tuning in force ------------------------------------------------------------

MelokuTuningPtr tuning(qint64 ch, qint64 position, qint64 index) {
    // Each call makes a new object, so the comparisons below check which entry was returned, not
    // merely one with equal fields.
    return std::make_shared<MelokuTuning>(
        MelokuTuning{.ch = ch, .position = position, .tuning = index, .key = 0, .customList = {}});
}

TEST(DefPitch, TuningInForce) {
    const auto a0 = tuning(0, 0, 1);
    const auto b0 = tuning(1, 0, 2);
    const auto a1 = tuning(0, 64, 3);
    const auto b1 = tuning(1, 96, 4);
    const auto a2 = tuning(0, 128, 0);
    // Two channels are interleaved in position order with a null entry between them, so a lookup
    // has to filter by channel and step over null.
    const QList<MelokuTuningPtr> list = {a0, b0, a1, b1, nullptr, a2};

    EXPECT_EQ(Def::firstTuningOf(list, 0), a0);
    EXPECT_EQ(Def::firstTuningOf(list, 1), b0);
    EXPECT_EQ(Def::lastTuningOf(list, 0), a2);
    EXPECT_EQ(Def::lastTuningOf(list, 1), b1);

    // A tuning holds from its own position up to the next one of the same channel: 63 still gives
    // a0 and 64 already gives a1. Past the last entry it stays in force.
    EXPECT_EQ(Def::tuningAt(list, 0, 0), a0);
    EXPECT_EQ(Def::tuningAt(list, 0, 63), a0);
    EXPECT_EQ(Def::tuningAt(list, 0, 64), a1);
    EXPECT_EQ(Def::tuningAt(list, 0, 127), a1);
    EXPECT_EQ(Def::tuningAt(list, 0, 5000), a2);
    EXPECT_EQ(Def::tuningAt(list, 1, 100), b1);
    EXPECT_EQ(Def::tuningAt(list, 1, 95), b0);

    // Nothing matches: the caller picks its own fallback.
    EXPECT_EQ(Def::firstTuningOf(list, 2), nullptr);
    EXPECT_EQ(Def::lastTuningOf(list, 2), nullptr);
    // Position -1 lies before the first entry, so no tuning is in force yet.
    EXPECT_EQ(Def::tuningAt(list, 0, -1), nullptr);
    EXPECT_EQ(Def::tuningAt(list, 2, 0), nullptr);
    EXPECT_EQ(Def::firstTuningOf({}, 0), nullptr);
    EXPECT_EQ(Def::tuningAt({}, 0, kMax), nullptr);
}

// ---- Out of range -----------------------------------------------------------------

TEST(DefPitch, OutOfRangeArgumentsAreNeutral) {
    // Declared before the table that points to it. Its single entry serves string 2 (9 + 5 = 14),
    // and string 3 is already past its end.
    const QList<qint64> shortCustom = {5};
    // Unknown strings of the koto kinds have no pitch, while an unknown tuning index, or an
    // unknown shamisen string, merely reads an offset of 0. The lowest value for the ryuteki has
    // remainder -8 modulo 9, which plus 9 is 1, so it must sound like value 1. Variants are
    // subtracted, so the lowest variant saturates upwards.
    const std::vector<PitchCase> cases = {
        // Koto values that are no string of the instrument have no pitch.
        {"koto rest", -1, 0, 0, 3, 0, 0, 0, &kNoCustom, 0},
        {"koto string 0", 0, 0, 0, 3, 0, 0, 0, &kNoCustom, 0},
        {"koto technique 51", 51, 0, 0, 3, 0, 0, 0, &kNoCustom, 0},
        {"koto technique 58", 58, 0, 0, 3, 0, 0, 0, &kNoCustom, 0},
        {"koto string 14", 14, 0, 0, 3, 0, 0, 0, &kNoCustom, 0},
        {"koto free without custom list", 2, 0, 0, 3, 0, 11, 0, &kNoCustom, 0},
        {"koto free past a short list", 3, 0, 0, 3, 0, 11, 0, &shortCustom, 0},
        {"koto free string 14 even with a long list", 14, 0, 0, 3, 0, 11, 0, &kSeventeenCustom, 0},
        {"koto free short list string 2", 2, 0, 0, 3, 0, 11, 0, &shortCustom, 14},
        {"17-string string 18", 18, 0, 0, 4, 0, 0, 0, &kNoCustom, 0},
        {"17-string technique", 55, 0, 0, 4, 0, 1, 0, &kSeventeenCustom, 0},
        {"koto negative tuning reads offset 0", 2, 0, 0, 3, 0, -1, 0, &kNoCustom, 9},
        {"shamisen string 9", 0, 9, 0, 2, 0, 0, 0, &kNoCustom, -3},
        {"shamisen tuning 7", 0, 1, 0, 2, 0, 7, 0, &kNoCustom, -3},
        {"biwa string 0", 0, 0, 0, 9, 0, 0, 0, &kNoCustom, 0},
        {"shou chord 11", 11, 2, 0, 12, 0, 0, 0, &kNoCustom, 0},
        {"shou chord tone 6", 0, 2, 6, 12, 0, 0, 0, &kNoCustom, 0},
        {"shou pipe 17", 17, 1, 0, 12, 0, 0, 0, &kNoCustom, 0},
        {"shou pipe min", kMin, 1, 0, 12, 0, 0, 0, &kNoCustom, 0},
        {"hichiriki min", kMin, 1, 0, 10, 0, 0, 0, &kNoCustom, 0},
        {"unknown kind", 5, 0, 0, 16, 0, 0, 0, &kNoCustom, 0},
        {"negative kind", 5, 0, 0, -1, 0, 0, 0, &kNoCustom, 0},
        // Sums beyond 64 bits saturate.
        {"shakuhachi max", kMax, 0, 0, 0, 0, 0, 0, &kNoCustom, kMax},
        {"shakuhachi min", kMin, 0, 0, 0, 0, 19, 0, &kNoCustom, kMin},
        {"shamisen key max", kMax, 3, 0, 2, 0, 3, kMax, &kNoCustom, kMax},
        {"koto key min", 1, kMin, 0, 3, 0, 0, kMin, &kNoCustom, kMin},
        {"koto free huge offset", 2, 0, 0, 3, 0, 11, kMax, &kKotoCustom, kMax},
        {"biwa presses max", 5, 4, kMax, 9, 0, 0, kMax, &kNoCustom, kMax},
        {"hichiriki variant min", 0, 1, kMin, 10, 0, 0, 0, &kNoCustom, kMax},
        {"ryuteki min", kMin, 1, 0, 11, 0, 0, 0, &kNoCustom,
         Def::noteCalcEdit(kMin % 9 + 9, 1, 0, 11, 0, 0, 0, kNoCustom)},
        {"ryuteki variant min", 0, 1, kMin, 11, 0, 0, 0, &kNoCustom, kMax},
        {"taishou max", kMax, 0, 0, 5, 0, 0, 0, &kNoCustom, kMax},
        {"taiko min", kMin, 0, 0, 7, 0, 0, 0, &kNoCustom, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Def::noteCalcEdit(c.value, c.second, c.third, c.inst, c.subInst, c.tuning, c.key,
                                    *c.custom),
                  c.want)
            << c.what;
    }

    // The octave base is added after the pitch and has to saturate as well.
    EXPECT_EQ(Def::noteCalcMidi(kMax, 0, 0, 13, 0, 0, 0, 0, kNoCustom), kMax);
    EXPECT_EQ(Def::noteCalcMidi(5, 0, 0, 99, 0, 0, 0, 0, kNoCustom), 0);
    EXPECT_EQ(Def::noteCalcMidi(5, 0, 0, 15, 3, kMin, 0, 0, kNoCustom), 9);  // no octave base
    // The inverse subtracts the key, so opposite extremes push the difference past either end.
    EXPECT_EQ(Def::scaleToNote(kMin, 1, 2, 0, 0, kMax), kMin);
    EXPECT_EQ(Def::scaleToNote(kMax, 1, 6, 0, 0, kMin), kMax);
    // Undoing tuning 19 adds 12, which fits, so the result must be exact and not clamped.
    EXPECT_EQ(Def::scaleToNote(kMin, 0, 0, 0, 19, 0), kMin + 12);
    // Unknown string and tuning both read offset 0, leaving only the shamisen's fixed shift of 3:
    // 5 + 3 = 8.
    EXPECT_EQ(Def::scaleToNote(5, kMax, 2, 0, kMin, 0), 8);
    EXPECT_EQ(Def::midiToneNum(kMin, kMax), 0);
    EXPECT_EQ(Def::midiToneNum(16, 0), 0);
}

}  // namespace
