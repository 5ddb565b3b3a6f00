/*
 * Checks how MelokuKeyChange moves a part by a pitch shift: each instrument has its own way to
 * write the moved note, and one note that cannot be written leaves the whole part untouched. The
 * rules for single notes sit in a table run by one parameterized test; the other tests cover
 * chords, neighbouring parts, the choice of tuning, undo and extreme arguments. A test fills a
 * Doc, calls settle() and then keyChange(), which returns true when it refuses.
 */
#include "core/meloku_key_change.h"

#include <gtest/gtest.h>

#include "convert_test_doc.h"

using convert_test::Doc;
using convert_test::koto;
using convert_test::TuningSpec;

namespace {

// One note record before and after a move, as the fields the rules touch.
struct MoveCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    qint64 inst;
    TuningSpec tuning;
    qint64 shift;
    std::function<void(MelokuScore&)> before;
    std::function<void(MelokuScore&)> after;  // empty: the transposition is refused
};

// Test listings show the case's name, not the bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// The fields not set here keep their defaults in both the start and the expected record, so a move
// that altered one of them would fail the comparison.
MelokuShamisen shamisen(qint64 value, qint64 string) {
    MelokuShamisen r;
    r.value = value;
    r.stringNo = string;
    return r;
}

MelokuSanshin sanshin(qint64 value, qint64 string) {
    MelokuSanshin r;
    r.value = value;
    r.stringNo = string;
    return r;
}

// Makes a callback that leaves one record in one of the event's lists. The record type is deduced
// from the list as well as from the record, so putting a shamisen record into the koto list does
// not compile.
template <typename Record>
std::function<void(MelokuScore&)> put(MelokuRecordList<Record> MelokuScore::*list, Record r) {
    // Captures copies, because the callback is stored in the table after the arguments of put()
    // are gone.
    return [list, r](MelokuScore& e) { (e.*list) = {r}; };
}

// On strings, a value counts up from the string's start pitch, and a move out of the string's
// range goes to another string. In shamisen_up_to_string_2, value 19 on string 1 goes up 2 to
// pitch 21, past the limit of 20, and becomes 21 - 5 = 16 on string 2. In
// shamisen_down_through_string_2, pitch 12 + 1 - 9 = 4 is below string 2's start of 5 and falls to
// string 1. A rest, -1, is not shifted, though its string or press may be reset.
const MoveCase kMoveCases[] = {
    {"seiyou_up",
     13,
     {},
     2,
     put(&MelokuScore::seiyouList, MelokuSeiyou{33}),
     put(&MelokuScore::seiyouList, MelokuSeiyou{35})},
    {"seiyou_past_top", 13, {}, 1, put(&MelokuScore::seiyouList, MelokuSeiyou{35}), {}},
    {"seiyou_below_zero", 13, {}, -1, put(&MelokuScore::seiyouList, MelokuSeiyou{0}), {}},
    {"seiyou_rest",
     13,
     {},
     5,
     put(&MelokuScore::seiyouList, MelokuSeiyou{-1}),
     put(&MelokuScore::seiyouList, MelokuSeiyou{-1})},
    {"shakuhachi_to_13",
     0,
     {7},
     3,
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{10, 2, 21212}),
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{13, 2, 21212})},
    {"shakuhachi_to_14",
     0,
     {7},
     4,
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{10, 2, 0}),
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{14, 1, 0})},
    {"shakuhachi_to_11",
     0,
     {7},
     1,
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{10, 2, 0}),
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{11, 0, 0})},
    {"shakuhachi_to_8",
     0,
     {7},
     -2,
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{10, 0, 0}),
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{8, 1, 0})},
    {"shakuhachi_past_top",
     0,
     {7},
     1,
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{31, 0, 0}),
     {}},
    {"shakuhachi_rest",
     0,
     {7},
     1,
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{-1, 2, 0}),
     put(&MelokuScore::shakuhachiList, MelokuShakuhachi{-1, 0, 0})},
    {"shinobue_up",
     1,
     {7},
     1,
     put(&MelokuScore::shinobueList, MelokuShinobue{5, 1, 7}),
     put(&MelokuScore::shinobueList, MelokuShinobue{6, 1, 7})},
    {"shinobue_past_top", 1, {7}, 1, put(&MelokuScore::shinobueList, MelokuShinobue{35, 0, 0}), {}},
    {"taishou_to_25",
     5,
     {0},
     5,
     put(&MelokuScore::taishouList, MelokuTaishou{20, 3, 1}),
     put(&MelokuScore::taishouList, MelokuTaishou{25, 3, 1})},
    {"taishou_past_26", 5, {0}, 1, put(&MelokuScore::taishouList, MelokuTaishou{26, 0, 0}), {}},
    // Tuning 0, key 3: strings 1, 2, 3 start at pitches 0, 5, 12.
    {"shamisen_up_to_string_2",
     2,
     {0, 3},
     2,
     put(&MelokuScore::shamisenList, shamisen(19, 1)),
     put(&MelokuScore::shamisenList, shamisen(16, 2))},
    {"shamisen_down_to_string_1",
     2,
     {0, 3},
     -3,
     put(&MelokuScore::shamisenList, shamisen(1, 2)),
     put(&MelokuScore::shamisenList, shamisen(3, 1))},
    {"shamisen_below_string_1", 2, {0, 3}, -3, put(&MelokuScore::shamisenList, shamisen(1, 1)), {}},
    {"shamisen_down_from_string_3",
     2,
     {0, 3},
     -3,
     put(&MelokuScore::shamisenList, shamisen(1, 3)),
     put(&MelokuScore::shamisenList, shamisen(5, 2))},
    {"shamisen_down_through_string_2",
     2,
     {0, 3},
     -9,
     put(&MelokuScore::shamisenList, shamisen(1, 3)),
     put(&MelokuScore::shamisenList, shamisen(4, 1))},
    {"shamisen_up_to_string_3",
     2,
     {0, 3},
     2,
     put(&MelokuScore::shamisenList, shamisen(20, 2)),
     put(&MelokuScore::shamisenList, shamisen(15, 3))},
    {"shamisen_past_20_on_string_3",
     2,
     {0, 3},
     2,
     put(&MelokuScore::shamisenList, shamisen(19, 3)),
     {}},
    {"shamisen_keeps_string",
     2,
     {0, 3},
     1,
     put(&MelokuScore::shamisenList, shamisen(4, 2)),
     put(&MelokuScore::shamisenList, shamisen(5, 2))},
    {"shamisen_rest",
     2,
     {0, 3},
     1,
     put(&MelokuScore::shamisenList, shamisen(-1, 1)),
     put(&MelokuScore::shamisenList, shamisen(-1, 2))},
    {"shamisen_no_such_string", 2, {0, 3}, 1, put(&MelokuScore::shamisenList, shamisen(4, 0)), {}},
    // Tuning 0, key 3: strings at 0, 5, 12.
    {"sanshin_up_to_string_2",
     6,
     {0, 3},
     1,
     put(&MelokuScore::sanshinList, sanshin(5, 1)),
     put(&MelokuScore::sanshinList, sanshin(1, 2))},
    {"sanshin_down_to_string_1",
     6,
     {0, 3},
     -1,
     put(&MelokuScore::sanshinList, sanshin(0, 2)),
     put(&MelokuScore::sanshinList, sanshin(4, 1))},
    {"sanshin_up_to_string_3",
     6,
     {0, 3},
     1,
     put(&MelokuScore::sanshinList, sanshin(7, 2)),
     put(&MelokuScore::sanshinList, sanshin(1, 3))},
    {"sanshin_past_9_on_string_3", 6, {0, 3}, 1, put(&MelokuScore::sanshinList, sanshin(9, 3)), {}},
    {"sanshin_below_string_1", 6, {0, 3}, -1, put(&MelokuScore::sanshinList, sanshin(0, 1)), {}},
    // Tuning 1 (strings at 0, 7, 12): the note would bounce back below
    // string 2's open string; it must be refused, not turned into a rest.
    {"sanshin_never_lands_below_zero",
     6,
     {1, 3},
     -1,
     put(&MelokuScore::sanshinList, sanshin(0, 2)),
     {}},
    {"sanshin_rest",
     6,
     {0, 3},
     1,
     put(&MelokuScore::sanshinList, sanshin(-1, 3)),
     put(&MelokuScore::sanshinList, sanshin(-1, 1))},
    // Koto, tuning 0, key 5: open strings 14, 7, 9, 10, 14, 15, 19, 21, 22,
    // 26, 27, 31, 33.
    {"koto_last_fitting_string",
     3,
     {0, 5},
     1,
     put(&MelokuScore::kotoList, koto(5, 0, 2)),
     put(&MelokuScore::kotoList, koto(6, 0, 2))},
    {"koto_presses",
     3,
     {0, 5},
     2,
     put(&MelokuScore::kotoList, koto(13, 1)),
     put(&MelokuScore::kotoList, koto(13, 3))},
    {"koto_past_top", 3, {0, 5}, 1, put(&MelokuScore::kotoList, koto(13, 3)), {}},
    {"koto_technique_51",
     3,
     {0, 5},
     5,
     put(&MelokuScore::kotoList, koto(51)),
     put(&MelokuScore::kotoList, koto(51))},
    {"koto_technique_58",
     3,
     {0, 5},
     -5,
     put(&MelokuScore::kotoList, koto(58, 1)),
     put(&MelokuScore::kotoList, koto(58, 1))},
    {"koto_rest",
     3,
     {0, 5},
     1,
     put(&MelokuScore::kotoList, koto(-1, 2)),
     put(&MelokuScore::kotoList, koto(-1, 0))},
    {"koto17_top",
     4,
     {0, 5},
     3,
     put(&MelokuScore::kotoList, koto(17)),
     put(&MelokuScore::kotoList, koto(17, 3))},
    // Biwa, tuning 0, key 0: fret 1 of string 2 is pitch 4, fret 2 pitch 5.
    {"biwa_next_fret",
     9,
     {0, 0},
     1,
     put(&MelokuScore::biwaList, MelokuBiwa{.value = 1, .stringNo = 2}),
     put(&MelokuScore::biwaList, MelokuBiwa{.value = 2, .stringNo = 2})},
    {"biwa_below_fret_1",
     9,
     {0, 0},
     -1,
     put(&MelokuScore::biwaList, MelokuBiwa{.value = 1, .stringNo = 2}),
     {}},
    {"biwa_stroke_stays",
     9,
     {0, 0},
     3,
     put(&MelokuScore::biwaList, MelokuBiwa{.value = 12, .stringNo = 4}),
     put(&MelokuScore::biwaList, MelokuBiwa{.value = 12, .stringNo = 4})},
    {"biwa_rest",
     9,
     {0, 0},
     1,
     put(&MelokuScore::biwaList, MelokuBiwa{.value = -1, .press = 2, .stringNo = 3}),
     put(&MelokuScore::biwaList, MelokuBiwa{.value = -1, .press = 0, .stringNo = 0})},
    {"hichiriki_up",
     10,
     {},
     2,
     put(&MelokuScore::hichirikiList, MelokuHichiriki{1, 0, 0, 1}),
     put(&MelokuScore::hichirikiList, MelokuHichiriki{1, 1, 0, 1})},
    {"hichiriki_lowered",
     10,
     {},
     -1,
     put(&MelokuScore::hichirikiList, MelokuHichiriki{1, 3, 0, 0}),
     put(&MelokuScore::hichirikiList, MelokuHichiriki{1, 3, 1, 0})},
    {"hichiriki_below",
     10,
     {},
     -3,
     put(&MelokuScore::hichirikiList, MelokuHichiriki{1, 0, 0, 0}),
     {}},
    {"hichiriki_kana_stays",
     10,
     {},
     3,
     put(&MelokuScore::hichirikiList, MelokuHichiriki{2, 50, 3, 0}),
     put(&MelokuScore::hichirikiList, MelokuHichiriki{2, 50, 3, 0})},
    {"hichiriki_rest",
     10,
     {},
     3,
     put(&MelokuScore::hichirikiList, MelokuHichiriki{2, -1, 0, 0}),
     put(&MelokuScore::hichirikiList, MelokuHichiriki{2, -1, 0, 0})},
    {"ryuteki_exact",
     11,
     {},
     -1,
     put(&MelokuScore::ryutekiList, MelokuRyuteki{1, 4, 0, 0}),
     put(&MelokuScore::ryutekiList, MelokuRyuteki{1, 3, 0, 0})},
    {"ryuteki_lowered",
     11,
     {},
     -2,
     put(&MelokuScore::ryutekiList, MelokuRyuteki{1, 4, 0, 0}),
     put(&MelokuScore::ryutekiList, MelokuRyuteki{1, 3, 1, 0})},
    {"ryuteki_gap", 11, {}, 1, put(&MelokuScore::ryutekiList, MelokuRyuteki{1, 4, 0, 0}), {}},
    {"ryuteki_kana_stays",
     11,
     {},
     1,
     put(&MelokuScore::ryutekiList, MelokuRyuteki{2, 7, 0, 0}),
     put(&MelokuScore::ryutekiList, MelokuRyuteki{2, 7, 0, 0})},
    {"shou_pipe_moves",
     12,
     {},
     2,
     put(&MelokuScore::shouList, MelokuShou{1, 2, 0}),
     put(&MelokuScore::shouList, MelokuShou{1, 3, 0})},
    {"shou_no_such_pipe", 12, {}, 1, put(&MelokuScore::shouList, MelokuShou{1, 2, 0}), {}},
    {"shou_chord_stays",
     12,
     {},
     1,
     put(&MelokuScore::shouList, MelokuShou{2, 3, 0}),
     put(&MelokuScore::shouList, MelokuShou{2, 3, 0})},
    {"shou_hold_stays",
     12,
     {},
     1,
     put(&MelokuScore::shouList, MelokuShou{3, 0, 0}),
     put(&MelokuScore::shouList, MelokuShou{3, 0, 0})},
};

class MoveRule : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveRule, MovesTheNoteOrRefusesThePart) {
    const MoveCase& c = GetParam();
    Doc d;
    const qint64 part = d.addPart(c.inst, c.tuning);
    // The handle is read again after the move, so the move has to change this event in place
    // rather than replace it.
    auto e = d.addNote(part, 0, 1, c.before);
    // Ends the set-up: the refusal checks count on a history of 1 and an unset edited flag from
    // here on.
    d.settle();
    const auto before = convert_test::snapshotEvents(d.data());

    const bool refused = MelokuKeyChange(d.repo).keyChange(part, c.shift);

    // An empty callback tests false. A refusal must leave no trace, neither in the events nor as a
    // history entry, or undo would gain a step that changes nothing.
    if (!c.after) {
        EXPECT_TRUE(refused);
        EXPECT_EQ(convert_test::snapshotEvents(d.data()), before);
        EXPECT_EQ(d.history(), 1);
        EXPECT_FALSE(d.data().edited);
        return;
    }
    EXPECT_FALSE(refused);
    // Takes the moved event, empties its note records and puts in the expected one, so a record
    // left over from before the move makes the two differ.
    MelokuScore want = *e;
    want.clearNoteRecords();
    c.after(want);
    EXPECT_EQ(*e, want);
}

INSTANTIATE_TEST_SUITE_P(MelokuKeyChange, MoveRule, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With a shift of 1 the 3 and the 10 would fit, but 35 is the top value and would become 36, so
// nothing at all may be written.
TEST(MelokuKeyChange, OneUnwritableNoteRefusesTheWholePart) {
    Doc d;
    const qint64 part = d.addPart(13);
    const qint64 other = d.addPart(13);
    // Stands before the chord that blocks the move, so writing notes while later ones are still
    // unchecked would leave a 4 here.
    d.addNote(part, 0, 1, [](MelokuScore& e) { e.seiyouList = {{3}}; });
    d.addNote(other, 0, 1, [](MelokuScore& e) { e.seiyouList = {{35}}; });
    // The blocking note is in the middle of the chord, so looking at an event's first or last
    // record alone would miss it.
    d.addNote(part, 8, 3, [](MelokuScore& e) { e.seiyouList = {{10}, {35}, {-1}}; });
    d.settle();
    const auto before = convert_test::snapshotEvents(d.data());

    EXPECT_TRUE(MelokuKeyChange(d.repo).keyChange(part, 1));
    EXPECT_EQ(convert_test::snapshotEvents(d.data()), before);
    EXPECT_EQ(d.history(), 1);
    EXPECT_FALSE(d.data().edited);

    // The other part's 35 does not stop this part, and stays as it is.
    EXPECT_FALSE(MelokuKeyChange(d.repo).keyChange(part, -1));
    EXPECT_EQ(d.eventsOf(part).at(0)->seiyouList, (QList<MelokuSeiyou>{{2}}));
    EXPECT_EQ(d.eventsOf(part).at(1)->seiyouList, (QList<MelokuSeiyou>{{9}, {34}, {-1}}));
    EXPECT_EQ(d.eventsOf(other).at(0)->seiyouList, (QList<MelokuSeiyou>{{35}}));
}

TEST(MelokuKeyChange, KotoPartMovesNotesAndKeepsTechniquesAndSymbols) {
    Doc d;
    const qint64 part = d.addPart(3, TuningSpec{0, 5});
    // Values 51 to 58 are techniques and not strings, so there is no pitch to move. Each sits at
    // the position equal to its code, clear of the events at 100.
    for (qint64 code = 51; code <= 58; ++code) {
        d.addNote(part, code, 1, [code](MelokuScore& e) { e.kotoList = {koto(code)}; });
    }
    // Shares position 100 with the note, which is why the loop below asks for the kind as well as
    // the position.
    d.addSymbol(part, 100, MelokuScore::kindComment);
    d.addSymbol(part, 100, MelokuScore::kindTie);
    d.addNote(part, 100, 1, [](MelokuScore& e) {
        // String 8 is open at 21 in this tuning, and one press makes it 22. The other fields are
        // filled in so that a move which rebuilt the record from value and press would lose them
        // and fail.
        e.kotoList = {MelokuKoto{.value = 8,
                                 .press = 1,
                                 .technique = 5,
                                 .sweep = 48,
                                 .shoga = QStringLiteral("ツ"),
                                 .repeatMark = 1}};
    });
    d.addNote(part, 108, 1, [](MelokuScore& e) { e.kotoList = {koto(-1)}; });
    d.settle();
    // Holds copies, so the move cannot change them. Pairing before[i] with events[i] below works
    // because the document has one part and a move neither adds, drops nor reorders events.
    const auto before = convert_test::snapshotEvents(d.data());

    EXPECT_FALSE(MelokuKeyChange(d.repo).keyChange(part, -2));
    const auto events = d.eventsOf(part);
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i]->position == 100 && events[i]->kind == MelokuScore::kindNote) {
            // Pitch 22 - 2 = 20: string 7 (19) with one press; only value and
            // press change.
            EXPECT_EQ(events[i]->kotoList,
                      (QList<MelokuKoto>{MelokuKoto{.value = 7,
                                                    .press = 1,
                                                    .technique = 5,
                                                    .sweep = 48,
                                                    .shoga = QStringLiteral("ツ"),
                                                    .repeatMark = 1}}));
        } else {
            EXPECT_EQ(*events[i], before[i]) << "event " << i;
        }
    }
}

// A part with no tuning change of its own falls back to the default tuning and does not borrow
// from another part. The MIDI export differs here: it takes the document's first tuning change.
TEST(MelokuKeyChange, PartWithoutTuningUsesTheDefaultTuning) {
    Doc d;
    // The first tuning change of the list belongs to another part and is
    // the diatonic tuning, in which string 5 + 1 would stay on string 5.
    d.addPart(3, TuningSpec{10, 0});
    const qint64 part = d.addPart(3, std::nullopt);
    auto e = d.addNote(part, 0, 1, [](MelokuScore& s) { s.kotoList = {koto(5)}; });
    d.settle();
    EXPECT_FALSE(MelokuKeyChange(d.repo).keyChange(part, 1));
    EXPECT_EQ(e->kotoList, (QList<MelokuKoto>{koto(6, 0)}));
}

TEST(MelokuKeyChange, OnlyTheFirstTuningOfThePartCounts) {
    Doc d;
    // Tuning 0: strings at 0, 5, 12; the later tuning 4 has 0, 5, 7 and would
    // send the note to string 3 earlier.
    const qint64 part = d.addPart(2, TuningSpec{0, 3});
    // Lies before the note at 128, so this tuning would apply if the move followed tuning changes
    // through the part.
    d.addTuning(part, 64, TuningSpec{4, 3});
    auto e = d.addNote(part, 128, 1, [](MelokuScore& s) { s.shamisenList = {shamisen(20, 2)}; });
    d.settle();
    EXPECT_FALSE(MelokuKeyChange(d.repo).keyChange(part, 2));
    // Pitch 5 + 20 + 2 = 27 is out of reach on string 2 and becomes 27 - 12 = 15 on string 3.
    // Measured from the later tuning's 7 it would be 20.
    EXPECT_EQ(e->shamisenList, (QList<MelokuShamisen>{shamisen(15, 3)}));
}

// Having nothing to move is a success and not a refusal: the call still adds a history entry and
// marks the document as edited. The breath symbol gives the part an event without a pitch.
TEST(MelokuKeyChange, EmptyPartSucceedsWithOneSnapshotAfter) {
    Doc d;
    const qint64 part = d.addPart(0, TuningSpec{7});
    d.addSymbol(part, 0, MelokuScore::kindBreath);
    d.settle();
    EXPECT_FALSE(MelokuKeyChange(d.repo).keyChange(part, 3));
    EXPECT_EQ(d.history(), 2);
    EXPECT_TRUE(d.data().edited);
}

TEST(MelokuKeyChange, OneUndoTakesTheTranspositionBack) {
    Doc d;
    const qint64 part = d.addPart(1, TuningSpec{7});
    d.addNote(part, 0, 1, [](MelokuScore& e) { e.shinobueList = {MelokuShinobue{5, 0, 0}}; });
    d.settle();
    const auto before = convert_test::snapshotEvents(d.data());

    EXPECT_FALSE(MelokuKeyChange(d.repo).keyChange(part, 4));
    // Checked before undo(), so that the comparison after it cannot pass merely because nothing
    // had moved: 5 + 4 = 9.
    EXPECT_EQ(d.eventsOf(part).at(0)->shinobueList.at(0).value, 9);
    d.repo.undo();
    EXPECT_EQ(convert_test::snapshotEvents(d.data()), before);
}

// There are two grounds for refusal here: an instrument kind that cannot be moved, and a part
// index the document does not have. With one part, 0 is the valid index, and 1 and -1 lie just
// outside it.
TEST(MelokuKeyChange, PartsThatCannotBeTransposedChangeNothing) {
    struct Case {
        const char* name;
        qint64 inst;
        qint64 part;
    };
    const Case cases[] = {
        {"taiko", 7, 0},
        {"narimono", 8, 0},
        {"lyrics", 14, 0},
        {"lyrics_pitch", 15, 0},
        {"index_out_of_range", 13, 1},
        {"negative_index", 13, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        d.addPart(c.inst, TuningSpec{}, c.inst == 15 ? 2 : 0);
        // The note carries records of three instruments whatever the part's kind, so a move that
        // touched one of these lists would show in the snapshot.
        d.addNote(0, 0, 1, [](MelokuScore& e) {
            e.seiyouList = {{3}};
            e.taikoList = {MelokuTaiko{1, 0}};
            e.shamisenList = {shamisen(3, 1)};
        });
        d.settle();
        const auto before = convert_test::snapshotEvents(d.data());
        EXPECT_TRUE(MelokuKeyChange(d.repo).keyChange(c.part, 1));
        EXPECT_EQ(convert_test::snapshotEvents(d.data()), before);
        EXPECT_EQ(d.history(), 1);
    }
}

// Signed overflow is undefined behaviour in C++, so the shift has to be limited before it is added
// to a pitch. The note is at pitch 12 + 5 = 17, where adding the largest qint64 would overflow.
// The smallest is tried too, since its negation does not fit in a qint64.
TEST(MelokuKeyChange, HugeShiftIsRefusedWithoutOverflow) {
    Doc d;
    const qint64 part = d.addPart(2, TuningSpec{0, 3});
    d.addNote(part, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(5, 3)}; });
    d.settle();
    EXPECT_TRUE(MelokuKeyChange(d.repo).keyChange(part, std::numeric_limits<qint64>::max()));
    EXPECT_TRUE(MelokuKeyChange(d.repo).keyChange(part, std::numeric_limits<qint64>::min()));
    EXPECT_EQ(d.history(), 1);
}

}  // namespace
