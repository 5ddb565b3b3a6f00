/*
 * Checks conversion of one part's notes into another part's notation: which record the destination
 * gets, which events are dropped, and what the edit history holds. Each test builds a small
 * document, adds source notes, calls settle, then runs melokuChange and reads the destination part
 * back. A return of true means that something was not written, either because a note had no place
 * or because the parts were refused. Settling must come before the conversion, since the history
 * counts and the edited flag are measured from that point. Pitches are staff values, so most
 * sources are Western-staff parts whose value is the pitch itself.
 */
#include "core/meloku_doc_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "convert_test_doc.h"
#include "model/repository/meloku_edit_scope.h"

using convert_test::Doc;
using convert_test::koto;
using convert_test::TuningSpec;

namespace {

// The same -1 marks a rest in the staff source and in the value field of the destination records,
// so no real note can be given as -1.
constexpr qint64 kRest = -1;

// The fields of record `piece` that a destination rule decides, by kind.
QList<qint64> fieldsOf(const MelokuScore& e, qint64 inst, qsizetype piece = 0) {
    // Each kind reads only its own record list, so a note written into the wrong list fails here
    // instead of passing unseen. The caller must first know that the event exists and holds a
    // record at this piece, because at() does not accept an index out of range.
    switch (inst) {
        case 0:
            return {e.shakuhachiList.at(piece).value, e.shakuhachiList.at(piece).alt};
        case 1:
            return {e.shinobueList.at(piece).value};
        case 2:
            return {e.shamisenList.at(piece).value, e.shamisenList.at(piece).stringNo};
        // Both kotos keep their notes in the same list; only the strings and their pitches differ.
        case 3:
        case 4:
            return {e.kotoList.at(piece).value, e.kotoList.at(piece).press};
        case 5:
            return {e.taishouList.at(piece).value};
        case 6:
            return {e.sanshinList.at(piece).value, e.sanshinList.at(piece).stringNo};
        case 9:
            return {e.biwaList.at(piece).value, e.biwaList.at(piece).stringNo,
                    e.biwaList.at(piece).press, e.biwaList.at(piece).techniqueString};
        case 10:
            return {e.hichirikiList.at(piece).type, e.hichirikiList.at(piece).value,
                    e.hichirikiList.at(piece).variant};
        case 11:
            return {e.ryutekiList.at(piece).type, e.ryutekiList.at(piece).value,
                    e.ryutekiList.at(piece).variant};
        case 12:
            return {e.shouList.at(piece).type, e.shouList.at(piece).value};
        case 13:
            return {e.seiyouList.at(piece).value};
        // Kinds without a destination rule in these tests give an empty list, which cannot equal
        // the fields wanted by a case in the table.
        default:
            return {};
    }
}

// Appends one record per value, so several values make a tuplet. It does not set the count of the
// event; the caller passes a matching one to addNote.
void fillSeiyou(MelokuScore& e, std::initializer_list<qint64> values) {
    for (qint64 v : values) e.seiyouList.append(MelokuSeiyou{v});
}

// Sets only the position and the string, leaving the other fields at their defaults, for tests
// that look at string choice and not at technique or fingering.
MelokuShamisen shamisen(qint64 value, qint64 string) {
    MelokuShamisen r;
    r.value = value;
    r.stringNo = string;
    return r;
}

// (value, string) of every shamisen note of a part at one position, sorted.
QList<std::pair<qint64, qint64>> shamisenAt(Doc& d, qint64 part, qint64 position) {
    // Looks at the first piece of each event only, so it suits single notes and chords; tuplets
    // are read piece by piece with fieldsOf.
    QList<std::pair<qint64, qint64>> out;
    for (const MelokuScorePtr& e : d.eventsOf(part)) {
        if (e->position == position)
            out.append({e->shamisenList.at(0).value, e->shamisenList.at(0).stringNo});
    }
    // Notes of a chord share a position, so the order in which they were written says nothing.
    // Sorting by value, then string, lets a test name the chord as a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

// ---- Destination rules: a Western-staff note of value p has pitch p --------

struct DestCase {
    const char* name;
    qint64 inst;
    // Without a value the part gets no tuning change at all, which differs from TuningSpec{},
    // where one is added with default fields.
    std::optional<TuningSpec> tuning;
    qint64 pitch;                       // kRest for a rest
    // The order of the numbers is that of fieldsOf for the same kind, for example value, string,
    // press and technique string for the biwa.
    std::optional<QList<qint64>> want;  // nothing: the note cannot be written
};

// Test listings show the case's name, not the bytes of the struct.
void PrintTo(const DestCase& c, std::ostream* os) {
    *os << c.name;
}

// Offsets from string 1 for strings 2 to 13. With key 5 string 1 is at 14, so string 6 is at 16
// and reaches pitch 17 with one press, while string 5 at 14 would need three.
const QList<qint64> kFree{-7, -5, -4, 0, 2, 5, 7, 8, 12, 13, 17, 19};

// Cases sit on both sides of each limit. With shamisen or sanshin tuning {0, 3} the open strings
// are 0, 5 and 12, so pitch 7 is 2 on string 2, 36 is 24 on string 3, and 37 has no place. With
// koto tuning {0, 5} strings 5 (14) and 6 (15) both reach 17, and the later one wins with two
// presses. Tuning 0 moves a shakuhachi value down by 7 (20 to 13) but a shinobue value up by 7 (0
// to 7).
const DestCase kDestCases[] = {
    {"seiyou_top", 13, TuningSpec{}, 35, QList<qint64>{35}},
    {"seiyou_above", 13, TuningSpec{}, 36, std::nullopt},
    {"seiyou_rest", 13, TuningSpec{}, kRest, QList<qint64>{-1}},
    {"shakuhachi_13_alt2", 0, TuningSpec{7}, 13, QList<qint64>{13, 2}},
    {"shakuhachi_8_alt1", 0, TuningSpec{7}, 8, QList<qint64>{8, 1}},
    {"shakuhachi_14_alt1", 0, TuningSpec{7}, 14, QList<qint64>{14, 1}},
    {"shakuhachi_10_alt0", 0, TuningSpec{7}, 10, QList<qint64>{10, 0}},
    {"shakuhachi_length_shifts_value", 0, TuningSpec{0}, 20, QList<qint64>{13, 2}},
    {"shakuhachi_above", 0, TuningSpec{7}, 32, std::nullopt},
    {"shakuhachi_rest", 0, TuningSpec{7}, kRest, QList<qint64>{-1, 0}},
    {"shinobue_top", 1, TuningSpec{7}, 35, QList<qint64>{35}},
    {"shinobue_above", 1, TuningSpec{7}, 36, std::nullopt},
    {"shinobue_key_shifts_value", 1, TuningSpec{0}, 0, QList<qint64>{7}},
    {"koto_last_fitting_string", 3, TuningSpec{0, 5}, 17, QList<qint64>{6, 2}},
    {"koto_free_fewest_presses", 3, TuningSpec{11, 5, kFree}, 17, QList<qint64>{6, 1}},
    {"koto_top_three_presses", 3, TuningSpec{0, 5}, 36, QList<qint64>{13, 3}},
    {"koto_above", 3, TuningSpec{0, 5}, 37, std::nullopt},
    {"koto_below", 3, TuningSpec{0, 5}, 6, std::nullopt},
    {"koto_untuned_strings_unused", 3, TuningSpec{11, 0, {-7}}, 1, std::nullopt},
    {"koto_rest", 3, TuningSpec{0, 5}, kRest, QList<qint64>{-1, 0}},
    {"koto17_top", 4, TuningSpec{0, 5}, 45, QList<qint64>{17, 3}},
    {"koto17_above", 4, TuningSpec{0, 5}, 46, std::nullopt},
    {"taishou_pitch_is_key", 5, TuningSpec{3}, 33, QList<qint64>{33}},
    {"taishou_low", 5, TuningSpec{0}, 0, QList<qint64>{0}},
    {"taishou_above", 5, TuningSpec{3}, 34, std::nullopt},
    {"sanshin_open_third", 6, TuningSpec{0, 3}, 12, QList<qint64>{0, 3}},
    {"sanshin_open_second", 6, TuningSpec{0, 3}, 5, QList<qint64>{0, 2}},
    {"sanshin_open_first", 6, TuningSpec{0, 3}, 0, QList<qint64>{0, 1}},
    {"sanshin_highest_string", 6, TuningSpec{0, 3}, 7, QList<qint64>{2, 2}},
    {"sanshin_only_third", 6, TuningSpec{0, 3}, 30, QList<qint64>{18, 3}},
    {"sanshin_above", 6, TuningSpec{0, 3}, 37, std::nullopt},
    {"sanshin_rest", 6, TuningSpec{0, 3}, kRest, QList<qint64>{-1, 1}},
    {"sanshin_no_tuning_uses_key_0", 6, std::nullopt, 2, QList<qint64>{0, 2}},
    {"biwa_last_fitting_pair", 9, TuningSpec{0, 0}, 20, QList<qint64>{3, 4, 1, 1}},
    {"biwa_seven_presses", 9, TuningSpec{0, 0}, 31, QList<qint64>{5, 4, 7, 1}},
    {"biwa_above", 9, TuningSpec{0, 0}, 32, std::nullopt},
    {"biwa_open_string_never", 9, TuningSpec{0, 0}, 2, std::nullopt},
    {"biwa_rest", 9, TuningSpec{0, 0}, kRest, QList<qint64>{-1, 0, 0, 1}},
    {"hichiriki_exact", 10, TuningSpec{}, 21, QList<qint64>{1, 8, 0}},
    {"hichiriki_one_below", 10, TuningSpec{}, 12, QList<qint64>{1, 3, 1}},
    {"hichiriki_two_below", 10, TuningSpec{}, 5, QList<qint64>{1, 0, 2}},
    {"hichiriki_below", 10, TuningSpec{}, 4, std::nullopt},
    {"hichiriki_above", 10, TuningSpec{}, 22, std::nullopt},
    {"hichiriki_rest_is_type_2", 10, TuningSpec{}, kRest, QList<qint64>{2, -1, 0}},
    {"ryuteki_lowered_go", 11, TuningSpec{}, 5, QList<qint64>{1, 3, 1}},
    {"ryuteki_lowered_ge", 11, TuningSpec{}, 12, QList<qint64>{1, 7, 1}},
    {"ryuteki_exact_first", 11, TuningSpec{}, 13, QList<qint64>{1, 7, 0}},
    {"ryuteki_upper_register", 11, TuningSpec{}, 24, QList<qint64>{1, 16, 1}},
    {"ryuteki_gap_low", 11, TuningSpec{}, 2, std::nullopt},
    {"ryuteki_gap_no_variant", 11, TuningSpec{}, 8, std::nullopt},
    {"ryuteki_rest_is_type_2", 11, TuningSpec{}, kRest, QList<qint64>{2, -1, 0}},
    {"shou_lowest_pipe", 12, TuningSpec{}, 9, QList<qint64>{1, 2}},
    {"shou_highest_pipe", 12, TuningSpec{}, 30, QList<qint64>{1, 16}},
    {"shou_no_pipe", 12, TuningSpec{}, 10, std::nullopt},
    {"shou_rest", 12, TuningSpec{}, kRest, QList<qint64>{1, -1}},
    {"shamisen_open_third", 2, TuningSpec{0, 3}, 12, QList<qint64>{0, 3}},
    {"shamisen_only_first", 2, TuningSpec{0, 3}, 3, QList<qint64>{3, 1}},
    {"shamisen_nearest_to_start", 2, TuningSpec{0, 3}, 7, QList<qint64>{2, 2}},
    {"shamisen_top", 2, TuningSpec{0, 3}, 36, QList<qint64>{24, 3}},
    {"shamisen_above", 2, TuningSpec{0, 3}, 37, std::nullopt},
    {"shamisen_rest", 2, TuningSpec{0, 3}, kRest, QList<qint64>{-1, 2}},
    {"shamisen_no_tuning_uses_key_0", 2, std::nullopt, 2, QList<qint64>{0, 2}},
};

// Carries no state of its own; each case builds a fresh document, so cases cannot affect one
// another.
class DestRule : public ::testing::TestWithParam<DestCase> {};

// Converts a single staff note and checks both answers together: the returned flag and the
// destination's events. A dropped note must be reported, and a written one must not be.
TEST_P(DestRule, WritesThePitchOrDropsTheEvent) {
    const DestCase& c = GetParam();
    Doc d;
    // A part in another tuning comes first, so that a destination without a
    // tuning change cannot borrow it.
    d.addPart(2, TuningSpec{4, 9});
    // The indices returned by addPart are used from here on, because the extra part in front means
    // that the source is not part 0.
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(c.inst, c.tuning);
    d.addNote(src, 16, 1, [&](MelokuScore& e) { fillSeiyou(e, {c.pitch}); });
    d.settle();

    MelokuDocChange change(d.repo);
    const bool notWritten = change.melokuChange(src, dst);

    const QList<MelokuScorePtr> out = d.eventsOf(dst);
    // For a note that cannot be written, the destination must stay empty; a nearby pitch or a rest
    // in its place would also be wrong.
    if (!c.want) {
        EXPECT_TRUE(notWritten);
        EXPECT_TRUE(out.isEmpty());
        return;
    }
    EXPECT_FALSE(notWritten);
    // An assertion that stops the test is needed here, since the next line reads the first event.
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(fieldsOf(*out[0], c.inst), *c.want);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(MelokuDocChange, DestRule, ::testing::ValuesIn(kDestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Events -----------------------------------------------------------------

TEST(MelokuDocChange, EmptySourceAddsNothingButRecordsTheBatch) {
    Doc d;
    const qint64 src = d.addPart(0, TuningSpec{7});
    const qint64 dst = d.addPart(13);
    // A symbol is the only event, so the source is not empty as a list but has no note to convert.
    d.addSymbol(src, 0, MelokuScore::kindComment);
    d.settle();

    // A skipped symbol does not count as a loss, so the result is false.
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    EXPECT_TRUE(d.eventsOf(dst).isEmpty());
    // The snapshot of the batch edit before, and one after the conversion.
    EXPECT_EQ(d.history(), 3);
    // A conversion that was accepted marks the document as edited even when it adds no event; a
    // refused one does not.
    EXPECT_TRUE(d.data().edited);
}

// Timing fields are copied as they are, while the kind is normalised: a kindNoteAlt source becomes
// a plain kindNote. The three pieces also show that a rest inside a tuplet is converted in its
// place.
TEST(MelokuDocChange, KeepsTimingAndTurnsKindOneIntoKindZero) {
    Doc d;
    const qint64 src = d.addPart(0, TuningSpec{7});
    const qint64 dst = d.addPart(13);
    auto e = d.addNote(
        src, 40, 3,
        [](MelokuScore& s) {
            s.length = 12;
            s.shakuhachiList = {MelokuShakuhachi{5, 0, 0}, MelokuShakuhachi{-1, 0, 0},
                                MelokuShakuhachi{7, 0, 0}};
        },
        MelokuScore::kindNoteAlt);
    d.settle();

    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    const auto out = d.eventsOf(dst);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0]->kind, MelokuScore::kindNote);
    EXPECT_EQ(out[0]->ch, dst);
    EXPECT_EQ(out[0]->position, 40);
    EXPECT_EQ(out[0]->length, 12);
    EXPECT_EQ(out[0]->count, 3);
    // Relative pitch is carried, not sounding pitch: shakuhachi 5 is staff 5.
    EXPECT_EQ(out[0]->seiyouList, (QList<MelokuSeiyou>{{5}, {-1}, {7}}));
    // The new event must hold records of the destination's kind only, so the source's list may not
    // be copied along with the timing.
    EXPECT_TRUE(out[0]->shakuhachiList.isEmpty());
    // The source is untouched.
    EXPECT_EQ(d.eventsOf(src).size(), 1);
}

// An event is written with all its pieces or not at all. Pieces 5 and 6 would fit the shakuhachi,
// but 33 is above its range, so the whole tuplet at 0 goes and the single note at 8 remains.
TEST(MelokuDocChange, TupletWithOneUnwritablePieceIsDroppedWhole) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(0, TuningSpec{7});
    d.addNote(src, 0, 3, [](MelokuScore& e) { fillSeiyou(e, {5, 33, 6}); });
    d.addNote(src, 8, 1, [](MelokuScore& e) { fillSeiyou(e, {7}); });
    d.settle();

    // One lost event is enough for true, even though another event of the same conversion was
    // written.
    EXPECT_TRUE(MelokuDocChange(d.repo).melokuChange(src, dst));
    const auto out = d.eventsOf(dst);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0]->position, 8);
    EXPECT_EQ(fieldsOf(*out[0], 0), (QList<qint64>{7, 0}));
}

TEST(MelokuDocChange, SymbolsOfTheSourceHaveNoCounterpart) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(1, TuningSpec{7});
    // Symbols stand at the same position before and after the note, so skipping them must neither
    // stop the walk through the events nor drop the note between them.
    d.addSymbol(src, 0, MelokuScore::kindComment);
    d.addSymbol(src, 0, MelokuScore::kindBreath);
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {4}); });
    d.addSymbol(src, 0, MelokuScore::kindTie);
    d.settle();

    // Only notes count towards the result, so three skipped symbols still give false.
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    const auto out = d.eventsOf(dst);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0]->kind, MelokuScore::kindNote);
}

TEST(MelokuDocChange, OneUndoTakesTheConversionBack) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(13);
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {4}); });
    d.settle();

    MelokuDocChange(d.repo).melokuChange(src, dst);
    ASSERT_EQ(d.eventsOf(dst).size(), 1);
    // The conversion records a snapshot before and one after its edit, yet a single undo must land
    // on the state without the new notes.
    d.repo.undo();
    EXPECT_TRUE(d.eventsOf(dst).isEmpty());
    EXPECT_EQ(d.eventsOf(src).size(), 1);
}

TEST(MelokuDocChange, ConversionIntoANewPartIsOneUndoStep) {
    Doc d;
    const qint64 src = d.addPart(13);
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {4}); });
    d.settle();
    const auto before = convert_test::snapshotEvents(d.data());

    // The convert command: the new part and its notes, recorded once after.
    {
        // The scope covers both edits, so the conversion adds no snapshots of its own. It has to
        // close before the history is checked, hence the inner block: one entry after settle plus
        // one for the whole command makes 2.
        const MelokuEditScope scope(d.repo, MelokuEditScope::Snapshots::once);
        d.repo.channelAdd(1, std::make_shared<MelokuChData>(MelokuChData{13, 0, 0, 0, 1}),
                          QStringLiteral("new"));
        EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, 1));
    }
    EXPECT_EQ(d.eventsOf(1).size(), 1);
    EXPECT_EQ(d.history(), 2);

    d.repo.undo();
    // Undo must remove the part as well as its notes; a part left behind would mean that the two
    // edits were recorded separately.
    EXPECT_EQ(d.data().chList.size(), 1);
    EXPECT_EQ(convert_test::snapshotEvents(d.data()), before);
}

// Refusal comes before any edit begins. Unlike the empty source, which still records its batch,
// these cases leave the events, the history and the edited flag as settle left them.
TEST(MelokuDocChange, PartsThatCannotBeConvertedChangeNothing) {
    struct Case {
        const char* name;
        qint64 srcInst;
        qint64 dstInst;
        // Indices are kept apart from the kinds so that a case can name a part that does not
        // exist, such as 5 or -1, in a document of two parts.
        qint64 src;
        qint64 dst;
    };
    const Case cases[] = {
        {"narimono_source", 8, 13, 0, 1},        {"lyrics_source", 14, 13, 0, 1},
        {"taiko_destination", 13, 7, 0, 1},      {"source_index_out_of_range", 13, 13, 5, 1},
        {"negative_destination", 13, 13, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        d.addPart(c.srcInst);
        d.addPart(c.dstInst);
        // The note always goes into part 0 and holds both a staff and a narimono record, so a
        // refusal of the narimono source cannot be put down to a missing record.
        d.addNote(0, 0, 1, [](MelokuScore& e) {
            fillSeiyou(e, {4});
            e.narimonoList.append(MelokuNarimono{});
        });
        d.settle();
        const auto before = convert_test::snapshotEvents(d.data());

        EXPECT_TRUE(MelokuDocChange(d.repo).melokuChange(c.src, c.dst));
        EXPECT_EQ(convert_test::snapshotEvents(d.data()), before);
        // Settling leaves one history entry, and a refused conversion must not add to it.
        EXPECT_EQ(d.history(), 1);
        EXPECT_FALSE(d.data().edited);
    }
}

TEST(MelokuDocChange, OnlyTheFirstTuningOfEachPartCounts) {
    Doc d;
    const qint64 src = d.addPart(2, TuningSpec{0, 3});
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    // The change at 64 is already in force at the note's position 128, so a lookup by position
    // would pick it. The first tuning puts string 1 at 0 and gives pitch 3; key 5 puts it at 2 and
    // would give 5.
    d.addTuning(src, 64, TuningSpec{0, 5});
    d.addTuning(dst, 64, TuningSpec{0, 0});
    // Pitch 3 in the first tunings; the later ones would read 5 and write it
    // elsewhere.
    d.addNote(src, 128, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(3, 1)}; });
    d.settle();

    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    EXPECT_EQ(shamisenAt(d, dst, 128), (QList<std::pair<qint64, qint64>>{{3, 1}}));
}

// ---- Source records -------------------------------------------------------

TEST(MelokuDocChange, SourceRecordsWithoutPitchAreNotWritten) {
    struct Case {
        const char* name;
        qint64 inst;
        // Fills the note under test; it may leave every list empty, which is the missing_record
        // case.
        std::function<void(MelokuScore&)> fill;
    };
    // Each record is present but names no tone: a koto number past string 13, a biwa stroke, or a
    // wind or shou type that stands for something other than a pitch. The last case has an event
    // without a record and must be dropped in the same way.
    const Case cases[] = {
        {"koto_technique_51", 3, [](MelokuScore& e) { e.kotoList = {koto(51)}; }},
        {"koto_technique_58", 3, [](MelokuScore& e) { e.kotoList = {koto(58)}; }},
        {"koto_no_such_string", 3, [](MelokuScore& e) { e.kotoList = {koto(14)}; }},
        {"biwa_stroke", 9,
         [](MelokuScore& e) { e.biwaList = {MelokuBiwa{.value = 11, .stringNo = 4}}; }},
        {"hichiriki_kana", 10,
         [](MelokuScore& e) {
             e.hichirikiList = {MelokuHichiriki{2, 5, 0, 0}};
         }},
        {"ryuteki_hold", 11,
         [](MelokuScore& e) {
             e.ryutekiList = {MelokuRyuteki{2, 51, 0, 0}};
         }},
        {"shou_hold", 12,
         [](MelokuScore& e) {
             e.shouList = {MelokuShou{3, 0, 0}};
         }},
        {"missing_record", 13, [](MelokuScore&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        // Every kind gets the same tuning numbers, so that the string instruments have pitches and
        // a drop can only come from the record itself.
        const qint64 src = d.addPart(c.inst, TuningSpec{0, 5});
        const qint64 dst = d.addPart(13);
        d.addNote(src, 0, 1, c.fill);
        // All the lists that the cases read get a rest, so one filler serves every source kind.
        // For hichiriki and ryuteki the rest shares type 2 with the dropped records, and only the
        // value -1 tells them apart.
        d.addNote(src, 8, 1, [&](MelokuScore& e) {
            // A plain rest of the same instrument still converts.
            e.kotoList = {koto(-1)};
            e.biwaList = {MelokuBiwa{.value = -1}};
            e.hichirikiList = {MelokuHichiriki{2, -1, 0, 0}};
            e.ryutekiList = {MelokuRyuteki{2, -1, 0, 0}};
            e.shouList = {MelokuShou{1, -1, 0}};
            e.seiyouList = {MelokuSeiyou{-1}};
        });
        d.settle();

        // The loss concerns the event at 0 alone; the rest at 8 must still arrive, which shows
        // that the conversion goes on after a drop.
        EXPECT_TRUE(MelokuDocChange(d.repo).melokuChange(src, dst));
        const auto out = d.eventsOf(dst);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0]->position, 8);
        EXPECT_EQ(fieldsOf(*out[0], 13), (QList<qint64>{-1}));
    }
}

TEST(MelokuDocChange, ShouChordIsReadAsItsFirstTone) {
    Doc d;
    const qint64 src = d.addPart(12);
    const qint64 dst = d.addPart(13);
    // Chord 6 begins with 19.
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shouList = {MelokuShou{2, 6, 0}}; });
    d.settle();
    // Reducing the chord to one tone is not reported as a loss.
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    ASSERT_EQ(d.eventsOf(dst).size(), 1);
    EXPECT_EQ(fieldsOf(*d.eventsOf(dst)[0], 13), (QList<qint64>{19}));
}

TEST(MelokuDocChange, KotoTechniqueEventsAreLeftOutAndReported) {
    Doc d;
    const qint64 src = d.addPart(3, TuningSpec{0, 5});
    const qint64 dst = d.addPart(4, TuningSpec{0, 5});
    d.addNote(src, 0, 1, [](MelokuScore& e) {
        e.kotoList = {MelokuKoto{.value = 5,
                                 .press = 1,
                                 .technique = 4,
                                 .sweep = 45,
                                 .shoga = QStringLiteral("テ"),
                                 .repeatMark = 2}};
    });
    // A technique number in place of a string has no pitch even between two kotos, so this event
    // is left out instead of being copied.
    d.addNote(src, 8, 1, [](MelokuScore& e) { e.kotoList = {koto(52)}; });
    // A rest keeps its technique, here 3, although it has no string to choose.
    d.addNote(src, 16, 1, [](MelokuScore& e) { e.kotoList = {koto(-1, 0, 3)}; });
    d.settle();

    EXPECT_TRUE(MelokuDocChange(d.repo).melokuChange(src, dst));
    const auto out = d.eventsOf(dst);
    ASSERT_EQ(out.size(), 2);
    // Pitch 15 on the 17-string koto: string 1 (14) with one press is the
    // only fit. Technique is carried; sweep, shoga and repeat mark are not.
    EXPECT_EQ(out[0]->kotoList, (QList<MelokuKoto>{koto(1, 1, 4)}));
    EXPECT_EQ(out[1]->kotoList, (QList<MelokuKoto>{koto(-1, 0, 3)}));
}

TEST(MelokuDocChange, LyricsPitchSourceReadsItsSubKind) {
    Doc d;
    // The last argument is the sub-kind. With 3 the part is read as a koto, so its string 7 and
    // technique 2 come back unchanged on a real koto part; its own kind number, 15, has no
    // notation to read.
    const qint64 src = d.addPart(15, TuningSpec{0, 5}, 3);
    const qint64 dst = d.addPart(3, TuningSpec{0, 5});
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.kotoList = {koto(7, 0, 2)}; });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    ASSERT_EQ(d.eventsOf(dst).size(), 1);
    EXPECT_EQ(d.eventsOf(dst)[0]->kotoList, (QList<MelokuKoto>{koto(7, 0, 2)}));
}

// Attributes pass only between instruments that share them, and technique numbers are translated:
// shamisen 2 and 5 match sanshin 1 and 2 in both directions. A technique without a match becomes
// 0, and losing it does not make the result true.
TEST(MelokuDocChange, CarriesAttributesBetweenRelatedInstruments) {
    {
        SCOPED_TRACE("shamisen to sanshin, rest included");
        Doc d;
        const qint64 src = d.addPart(2, TuningSpec{0, 3});
        const qint64 dst = d.addPart(6, TuningSpec{0, 3});
        d.addNote(src, 0, 1, [](MelokuScore& e) {
            e.shamisenList = {
                MelokuShamisen{.value = 10, .stringNo = 2, .technique = 2, .fingering = 3}};
        });
        // A rest takes the destination's rest string, 1 on the sanshin whatever the source had,
        // but still brings its technique (5 becomes 2) and its fingering.
        d.addNote(src, 8, 1, [](MelokuScore& e) {
            e.shamisenList = {
                MelokuShamisen{.value = -1, .stringNo = 2, .technique = 5, .fingering = 2}};
        });
        // Shamisen technique 3 has no sanshin match, so the note at pitch 0 arrives with technique
        // 0.
        d.addNote(src, 16, 1, [](MelokuScore& e) {
            e.shamisenList = {MelokuShamisen{.value = 0, .stringNo = 1, .technique = 3}};
        });
        d.settle();
        EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
        const auto out = d.eventsOf(dst);
        ASSERT_EQ(out.size(), 3);
        // Pitch 15 could go higher (string 3, 3) but stays on its string 2.
        EXPECT_EQ(out[0]->sanshinList,
                  (QList<MelokuSanshin>{
                      MelokuSanshin{.value = 10, .stringNo = 2, .technique = 1, .fingering = 3}}));
        EXPECT_EQ(out[1]->sanshinList,
                  (QList<MelokuSanshin>{
                      MelokuSanshin{.value = -1, .stringNo = 1, .technique = 2, .fingering = 2}}));
        EXPECT_EQ(out[2]->sanshinList,
                  (QList<MelokuSanshin>{MelokuSanshin{.value = 0, .stringNo = 1}}));
    }
    {
        SCOPED_TRACE("sanshin to shamisen");
        Doc d;
        const qint64 src = d.addPart(6, TuningSpec{0, 3});
        const qint64 dst = d.addPart(2, TuningSpec{0, 3});
        d.addNote(src, 0, 1, [](MelokuScore& e) {
            // Every field is set, so the exact comparison below also shows what is left behind:
            // alt and stringShow return to their defaults, while fingering 4 is kept.
            e.sanshinList = {MelokuSanshin{.value = 3,
                                           .alt = 1,
                                           .stringNo = 1,
                                           .technique = 1,
                                           .fingering = 4,
                                           .stringShow = 1}};
        });
        d.addNote(src, 8, 1, [](MelokuScore& e) {
            e.sanshinList = {MelokuSanshin{.value = 4, .stringNo = 1, .technique = 2}};
        });
        // Sanshin technique 3 has no match on the shamisen, so 0 is expected below.
        d.addNote(src, 16, 1, [](MelokuScore& e) {
            e.sanshinList = {MelokuSanshin{.value = 4, .stringNo = 1, .technique = 3}};
        });
        d.settle();
        EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
        const auto out = d.eventsOf(dst);
        ASSERT_EQ(out.size(), 3);
        EXPECT_EQ(out[0]->shamisenList,
                  (QList<MelokuShamisen>{
                      MelokuShamisen{.value = 3, .stringNo = 1, .technique = 2, .fingering = 4}}));
        EXPECT_EQ(out[1]->shamisenList.at(0).technique, 5);
        EXPECT_EQ(out[2]->shamisenList.at(0).technique, 0);
    }
    {
        SCOPED_TRACE("taishou-goto and shinobue keep theirs; other destinations take none");
        Doc d;
        const qint64 taishou = d.addPart(5, TuningSpec{0});
        const qint64 shinobue = d.addPart(1, TuningSpec{7});
        const qint64 toTaishou = d.addPart(5, TuningSpec{1});
        const qint64 toShinobue = d.addPart(1, TuningSpec{7});
        const qint64 toKoto = d.addPart(3, TuningSpec{0, 5});
        d.addNote(taishou, 0, 1, [](MelokuScore& e) { e.taishouList = {MelokuTaishou{9, 4, 2}}; });
        d.addNote(shinobue, 0, 1, [](MelokuScore& e) {
            // The third field holds a value that could not appear by chance; it must come out as
            // 0, while the second field is kept even on a rest.
            e.shinobueList = {MelokuShinobue{-1, 1, 1234567}};
        });
        d.addNote(shinobue, 8, 1, [](MelokuScore& e) {
            e.shinobueList = {MelokuShinobue{30, 1, 0}};
        });
        d.settle();
        // One converter runs three conversions in a row, so nothing remembered from one pair of
        // parts may show up in the next.
        MelokuDocChange change(d.repo);
        EXPECT_FALSE(change.melokuChange(taishou, toTaishou));
        EXPECT_FALSE(change.melokuChange(shinobue, toShinobue));
        EXPECT_FALSE(change.melokuChange(taishou, toKoto));
        // Pitch 33 of the soprano range, written as key 33 whatever the range.
        EXPECT_EQ(d.eventsOf(toTaishou).at(0)->taishouList, (QList<MelokuTaishou>{{33, 4, 2}}));
        EXPECT_EQ(d.eventsOf(toShinobue).at(0)->shinobueList, (QList<MelokuShinobue>{{-1, 1, 0}}));
        EXPECT_EQ(d.eventsOf(toShinobue).at(1)->shinobueList, (QList<MelokuShinobue>{{30, 1, 0}}));
        EXPECT_EQ(d.eventsOf(toKoto).at(0)->kotoList.at(0).technique, 0);
    }
}

// ---- Shamisen string choice and the chord group ---------------------------

TEST(MelokuDocChange, ShamisenStaysNearThePreviousNote) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {12}); });
    // Pitch 17 could be 17 on string 1, 12 on string 2 or 5 on string 3; with the hand at 0 the
    // last is nearest.
    d.addNote(src, 8, 1, [](MelokuScore& e) { fillSeiyou(e, {17}); });
    // Only strings 1 and 2 reach pitch 10, as 10 and 5, and the hand already stands at 5.
    d.addNote(src, 16, 1, [](MelokuScore& e) { fillSeiyou(e, {10}); });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    using P = QList<std::pair<qint64, qint64>>;
    EXPECT_EQ(shamisenAt(d, dst, 0), (P{{0, 3}}));   // open string
    EXPECT_EQ(shamisenAt(d, dst, 8), (P{{5, 3}}));   // nearest to 0
    EXPECT_EQ(shamisenAt(d, dst, 16), (P{{5, 2}}));  // nearest to 5
}

// Two notes at one position cannot share a string. Pitch 3 lies below open string 2 (5) and has to
// stay on string 1, so pitch 8 moves to 3 on string 2.
TEST(MelokuDocChange, ShamisenChordOnOneStringIsSpread) {
    Doc d;
    const qint64 src = d.addPart(2, TuningSpec{0, 3});
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(3, 1)}; });
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(8, 1)}; });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    // Both prefer their source string 1; the one that string 2 can play
    // moves there.
    EXPECT_EQ(shamisenAt(d, dst, 0), (QList<std::pair<qint64, qint64>>{{3, 1}, {3, 2}}));
}

TEST(MelokuDocChange, ShamisenChordSpreadKeepsTheOtherNoteOfAnOpenString) {
    Doc d;
    const qint64 src = d.addPart(2, TuningSpec{0, 3});
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(3, 2)}; });
    // Pitch 5 could also be played as 5 on string 1, next to 3 on string 2, which is a closer
    // hand; the expected result shows that keeping the open string comes first.
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(0, 2)}; });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    // The open string stays; the stopped note moves to string 1.
    EXPECT_EQ(shamisenAt(d, dst, 0), (QList<std::pair<qint64, qint64>>{{0, 2}, {8, 1}}));
}

// The second note finds string 2 taken and goes to 10 on string 1, which leaves 7 between the two
// positions. Exchanging the strings gives 8 and 5, a distance of only 3.
TEST(MelokuDocChange, ShamisenChordSwapsStringsToCloseTheHand) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {8}); });
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {10}); });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    // Chosen as (3 on 2) and (10 on 1); swapped to (8 on 1) and (5 on 2).
    EXPECT_EQ(shamisenAt(d, dst, 0), (QList<std::pair<qint64, qint64>>{{5, 2}, {8, 1}}));
}

// The pitches are 7, 13 and 14. Putting 14 on string 3 gives positions 7, 8 and 2, spread over 6;
// putting 13 there instead would give 7, 9 and 1, spread over 8. Two of the notes start on string
// 1, so the source strings cannot simply be kept.
TEST(MelokuDocChange, ShamisenThreeNoteChordUsesAllStrings) {
    Doc d;
    const qint64 src = d.addPart(2, TuningSpec{0, 3});
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(2, 2)}; });
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(13, 1)}; });
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(14, 1)}; });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    EXPECT_EQ(shamisenAt(d, dst, 0), (QList<std::pair<qint64, qint64>>{{2, 3}, {7, 1}, {8, 2}}));
}

TEST(MelokuDocChange, TrailingCommentDoesNotKeepTheLastChordOut) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {3}); });
    d.addNote(src, 8, 1, [](MelokuScore& e) { fillSeiyou(e, {8}); });
    d.addNote(src, 8, 1, [](MelokuScore& e) { fillSeiyou(e, {10}); });
    // The part now ends with an event that is not converted, while the chord at 8 is still being
    // collected. Its notes must be written even so.
    d.addSymbol(src, 8, MelokuScore::kindComment);
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    EXPECT_EQ(d.eventsOf(dst).size(), 3);
    EXPECT_EQ(shamisenAt(d, dst, 8).size(), 2);
}

TEST(MelokuDocChange, ShamisenChordNeverMixesWithTheNextPosition) {
    Doc d;
    const qint64 src = d.addPart(2, TuningSpec{0, 3});
    // A part that takes no part in the conversion; its note at 0 must neither join nor disturb the
    // group of the source's notes.
    const qint64 other = d.addPart(13);
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    d.addNote(src, 0, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(3, 1)}; });
    d.addNote(other, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {1}); });
    d.addNote(src, 8, 1, [](MelokuScore& e) { e.shamisenList = {shamisen(8, 1)}; });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    // Had the two notes shared a group, the second would have been moved to
    // string 2 like a chord's.
    EXPECT_EQ(shamisenAt(d, dst, 0), (QList<std::pair<qint64, qint64>>{{3, 1}}));
    EXPECT_EQ(shamisenAt(d, dst, 8), (QList<std::pair<qint64, qint64>>{{8, 1}}));
}

// Every piece gets its own string: 12 is open string 3, the rest takes string 2, and 3 lies below
// open string 2, so only string 1 can play it. All three stay in one event.
TEST(MelokuDocChange, ShamisenTupletChoosesEveryPiece) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    d.addNote(src, 0, 3, [](MelokuScore& e) { fillSeiyou(e, {12, -1, 3}); });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    const auto out = d.eventsOf(dst);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(fieldsOf(*out[0], 2, 0), (QList<qint64>{0, 3}));
    EXPECT_EQ(fieldsOf(*out[0], 2, 1), (QList<qint64>{-1, 2}));
    EXPECT_EQ(fieldsOf(*out[0], 2, 2), (QList<qint64>{3, 1}));
}

TEST(MelokuDocChange, ShamisenRestLeavesNoHandPositionBehind) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    // Pitch 29 is 17 on string 3 or 24 on string 2, so the hand stands high before the rest, and a
    // hand position kept by mistake would show in the next note.
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {29}); });
    d.addNote(src, 8, 1, [](MelokuScore& e) { fillSeiyou(e, {-1}); });
    d.addNote(src, 16, 1, [](MelokuScore& e) { fillSeiyou(e, {22}); });
    d.settle();
    EXPECT_FALSE(MelokuDocChange(d.repo).melokuChange(src, dst));
    using P = QList<std::pair<qint64, qint64>>;
    EXPECT_EQ(shamisenAt(d, dst, 0), (P{{17, 3}}));
    // After the rest the hand counts as nowhere (-1), so pitch 22 takes the
    // lowest position (10 on string 3), not 17 on string 2 next to the note
    // before the rest.
    EXPECT_EQ(shamisenAt(d, dst, 16), (P{{10, 3}}));
}

TEST(MelokuDocChange, ShamisenDroppedTupletStillTakesItsString) {
    Doc d;
    const qint64 src = d.addPart(13);
    const qint64 dst = d.addPart(2, TuningSpec{0, 3});
    // The tuplet's first note (pitch 10) is placed at 5 on string 2 before
    // its second piece (40) turns out to be out of reach.
    d.addNote(src, 0, 3, [](MelokuScore& e) { fillSeiyou(e, {10, 40, 10}); });
    d.addNote(src, 0, 1, [](MelokuScore& e) { fillSeiyou(e, {9}); });
    d.settle();
    // The highest reachable pitch is 36, so piece 40 drops the whole tuplet and the result is
    // true, although the second note is written.
    EXPECT_TRUE(MelokuDocChange(d.repo).melokuChange(src, dst));
    // The dropped tuplet still holds string 2 and the hand at 5: pitch 9
    // would choose 4 on string 2 and gives way to string 1.
    EXPECT_EQ(shamisenAt(d, dst, 0), (QList<std::pair<qint64, qint64>>{{9, 1}}));
}

}  // namespace
