/*
 * Tests how the rows of a placing palette are built and what each instrument's palette holds. The
 * frame tests feed small slot lists to the sc helpers, which turn slots of alternatives into rows
 * spread over parallel lists of one MelokuScale. The later tests call createScaleData and compare
 * whole palettes, their closing rows, single rows and block layouts computed from the row number.
 * Row index is what ties the lists together, so a missing element in one list would shift its
 * later rows against the others.
 */
#include "model/def/def_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "model/def/def_scale_frame.h"

using namespace Qt::StringLiterals;
using Def::createScaleData;
namespace sc = Def::scale;

namespace {

// Instrument kinds.
constexpr int kShinobue = 1;
constexpr int kKoto = 3;
constexpr int kKoto17 = 4;
constexpr int kTaishou = 5;
constexpr int kTaiko = 7;
constexpr int kNarimono = 8;
constexpr int kBiwa = 9;
constexpr int kSeiyou = 13;
// This kind holds a single comment row and no notes, unlike the next one, which borrows a whole
// palette.
constexpr int kLyricsPart = 14;
// On its own this kind selects nothing; the sub-kind decides which palette it gets.
constexpr int kLyricsPitch = 15;

// Style and tuning are fixed at 0. StyleOptionAndTuningLeaveThePalettesUnchanged shows that this
// loses nothing for the kinds it lists; tests of palettes that depend on either call
// createScaleData directly.
MelokuScale build(int inst, int subInst = 0) {
    return createScaleData(inst, subInst, 0, 0);
}

// Labels a failure inside the row loops, where the bare assertion would not say which row it was
// on.
QString rowText(int inst, int row) {
    return QStringLiteral("inst %1 row %2").arg(inst).arg(row);
}

// ---------------------------------------------------------------- frame

TEST(DefScaleFrame, EmptyAlternativesYieldNoRowAndTheRowsBelowMoveUp) {
    // The first slot has empty alternatives before and between its real ones, the second has
    // nothing else, and the third is ordinary. That gives three rows from six entries.
    const QList<sc::Slot> slotList = {
        {{0, sc::kNoEntry, u"gone"_s},
         {0, 4, u"a"_s},
         {0, sc::kNoEntry, u"gone"_s},
         {0, 5, u"b"_s}},
        {{0, sc::kNoEntry, u"gone"_s}},
        {{0, 7, u"c"_s}},
    };
    // Starts empty, and the helpers append to it, so the lists afterwards show exactly what the
    // slots produced.
    MelokuScale s;
    sc::appendSlotsGeneral(s, slotList, sc::kAttrNone);
    EXPECT_EQ(s.labelList, (QList<QString>{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(s.valueList, (QList<int>{4, 5, 7}));
    // The first row a slot really produces starts its band, even when the
    // slot's first alternative is empty.
    EXPECT_EQ(s.styleList, (QList<int>{0, 1, 0}));
    EXPECT_EQ(s.kindList, (QList<int>{0, 0, 0}));
}

TEST(DefScaleFrame, GeneralStyleRule) {
    // The first flag matters only for notes, which are kind 0 with a value of 0 or more: 0 starts
    // a band and 1 continues it. A rest (-1) is 2, the mark kinds 2 to 4 are 3 and lyric lines are
    // 4, whether first or not.
    struct Case {
        int kind;
        int value;
        bool first;
        int style;
    };
    const Case cases[] = {
        {0, 3, true, 0}, {0, 3, false, 1}, {0, -1, true, 2}, {0, -1, false, 2},
        {2, 0, true, 3}, {3, 0, false, 3}, {4, 0, true, 3},  {5, 2, false, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sc::generalStyle({c.kind, c.value, QString()}, c.first), c.style)
            << "kind " << c.kind << " value " << c.value << " first " << c.first;
    }
}

TEST(DefScaleFrame, AppendRowFillsOnlyTheRequestedAttributeLists) {
    // Every attribute gets a different number, so a value written to the wrong list cannot pass by
    // coincidence.
    sc::Entry e{0, 9, u"x"_s};
    e.alt = 1;
    e.stringNo = 2;
    e.press = 3;
    e.rim = 4;
    e.drum = 5;
    e.type = 6;
    e.variant = 7;
    MelokuScale s;
    // The mask selects two of the seven attribute lists. The style is stored as the caller passes
    // it, here 1, without applying a rule.
    sc::appendRow(s, 1, e, sc::kAttrPress | sc::kAttrDrum);
    EXPECT_EQ(s.styleList, QList<int>{1});
    EXPECT_EQ(s.pressList, QList<int>{3});
    EXPECT_EQ(s.drumList, QList<int>{5});
    EXPECT_TRUE(s.altList.isEmpty());
    EXPECT_TRUE(s.stringNoList.isEmpty());
    EXPECT_TRUE(s.rimList.isEmpty());
    EXPECT_TRUE(s.typeList.isEmpty());
    EXPECT_TRUE(s.variantList.isEmpty());
}

TEST(DefScaleFrame, AppendSlotsUsesTheGivenRule) {
    MelokuScale s;
    // The rule receives the entry and whether it opens its slot, giving 1 * 10 + 1 = 11 for the
    // first and 2 * 10 + 0 = 20 for the second.
    sc::appendSlots(s, {{{0, 1, u"a"_s}, {0, 2, u"b"_s}}}, sc::kAttrNone,
                    [](const sc::Entry& e, bool first) { return e.value * 10 + (first ? 1 : 0); });
    EXPECT_EQ(s.styleList, (QList<int>{11, 20}));
}

TEST(DefScaleFrame, RegisterSlotsCountDownWithRegisterAndDegree) {
    // Top pitch 13 gives 14 slots, since pitch 0 is included. The register is pitch / 12 and the
    // degree pitch % 12, so 13 becomes "hi 1" and 11 becomes "lo 11".
    const QList<sc::Slot> slotList =
        sc::registerSlots(13, {u"lo"_s, u"hi"_s},
                          {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s,
                           u"9"_s, u"10"_s, u"11"_s});
    ASSERT_EQ(slotList.size(), 14);
    EXPECT_EQ(slotList[0].size(), 1);
    EXPECT_EQ(slotList[0][0].value, 13);
    EXPECT_EQ(slotList[0][0].label, u"hi 1"_s);
    EXPECT_EQ(slotList[1][0].label, u"hi 0"_s);
    EXPECT_EQ(slotList[2][0].label, u"lo 11"_s);
    EXPECT_EQ(slotList[13][0].value, 0);
    EXPECT_EQ(slotList[13][0].label, u"lo 0"_s);
}

TEST(DefScaleFrame, RegisterSlotsNeverReadPastTheirTables) {
    // A pitch above the last register gets no register word; no degrees, no rows.
    const QList<sc::Slot> slotList =
        sc::registerSlots(12, {u"lo"_s},
                          {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s,
                           u"j"_s, u"k"_s, u"l"_s});
    ASSERT_EQ(slotList.size(), 13);
    EXPECT_EQ(slotList[0][0].label, u" a"_s);
    EXPECT_TRUE(sc::registerSlots(5, {u"lo"_s}, {}).isEmpty());
}

TEST(DefScaleFrame, SharedRows) {
    // The three lyric lines share kind 5 and are told apart by values 0 to 2. The rest is kind 0
    // with value -1, so it counts as a note entry and not as a mark.
    const QList<sc::Slot> slotList =
        sc::sharedSlots({sc::Shared::Rest, sc::Shared::Comment, sc::Shared::Breath, sc::Shared::Tie,
                         sc::Shared::Lyric1, sc::Shared::Lyric2, sc::Shared::Lyric3});
    MelokuScale s;
    sc::appendSlotsGeneral(s, slotList, sc::kAttrNone);
    EXPECT_EQ(s.kindList, (QList<int>{0, 2, 3, 4, 5, 5, 5}));
    EXPECT_EQ(s.valueList, (QList<int>{-1, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(s.styleList, (QList<int>{2, 3, 3, 3, 4, 4, 4}));
    EXPECT_EQ(s.labelList,
              (QList<QString>{u"休符"_s, u"記号 コメント"_s, u"記号 息継ぎ記号"_s,
                              u"記号 タイ記号"_s, u"歌詞1"_s, u"歌詞2"_s, u"歌詞3"_s}));
}

// ---------------------------------------------------------------- dispatch

TEST(DefScale, RowCounts) {
    struct Case {
        int inst;
        int subInst;
        int count;
    };
    // The counts add up from the blocks: the koto has 13 strings * 4 rows + 12 = 64, the 17-string
    // 17 * 4 + 12 = 80, and the biwa 4 strings * 21 positions + 10 = 94. The shinobue has 36
    // pitches + 7 shared rows = 43.
    const Case cases[] = {
        {kKoto, 0, 64},
        {kKoto17, 0, 80},
        {kNarimono, 0, 88},
        {kTaishou, 0, 39},
        {kTaiko, 0, 10},
        {kSeiyou, 0, 41},
        {kShinobue, 0, 43},
        {kBiwa, 0, 94},
        {kLyricsPart, 0, 1},
        {kLyricsPitch, 3, 64},
        {kLyricsPitch, 4, 80},
        {kLyricsPitch, 15, 0},
        // A sub-kind without a lyrics-pitch notation: nothing to place.
        {kLyricsPitch, 14, 0},
        {kLyricsPitch, 0, 0},
        {kLyricsPitch, -1, 0},
        {-1, 0, 0},
        {16, 3, 0},
        {99, 0, 0},
    };
    for (const Case& c : cases) {
        // The count field and a list's real length are compared separately, because count is
        // stored on its own and could drift from the lists.
        const MelokuScale s = build(c.inst, c.subInst);
        EXPECT_EQ(s.count, c.count) << "inst " << c.inst << " sub " << c.subInst;
        EXPECT_EQ(s.labelList.size(), c.count) << "inst " << c.inst << " sub " << c.subInst;
    }
}

TEST(DefScale, LyricsPitchUsesThePaletteOfItsSubKind) {
    // Whole palettes are compared, so the lyrics-pitch result may not differ from the plain koto
    // in a single list.
    EXPECT_EQ(build(kLyricsPitch, kKoto), build(kKoto));
    EXPECT_EQ(build(kLyricsPitch, kKoto17), build(kKoto17));
    // Only the shamisen and koto notations can hold a lyrics-pitch part's
    // notes; any other sub-kind gives nothing that could not be saved.
    EXPECT_EQ(build(kLyricsPitch, kBiwa), MelokuScale{});
    EXPECT_EQ(build(kLyricsPitch, kLyricsPitch), MelokuScale{});
    EXPECT_EQ(build(42), MelokuScale{});
}

// The part's fields are 64-bit: a kind, sub-kind, style or tuning from a
// document beyond the 32-bit range is an unknown value, never wrapped round
// onto a known one.
TEST(DefScale, SixtyFourBitArgumentsAreNotWrappedOntoKnownValues) {
    // Adding 2^32 leaves the low 32 bits unchanged, so narrowing wrap + 3 to int would give 3, the
    // koto.
    constexpr qint64 wrap = qint64(1) << 32;
    EXPECT_EQ(createScaleData(wrap + kKoto, 0, 0, 0), MelokuScale{});
    EXPECT_EQ(createScaleData(kLyricsPitch, wrap + kKoto, 0, 0), MelokuScale{});
    // An unknown style or tuning gets what any value outside the tables gets.
    constexpr int kShamisen = 2;
    constexpr int kSanshin = 6;
    // The comparison is with 9, another value outside the tables, and not with an empty palette:
    // an unknown style or tuning still gives rows, whereas an unknown kind gives none.
    EXPECT_EQ(createScaleData(kShamisen, 0, wrap + 1, 0), createScaleData(kShamisen, 0, 9, 0));
    EXPECT_EQ(createScaleData(kShamisen, 0, 0, wrap + 1), createScaleData(kShamisen, 0, 0, 9));
    EXPECT_EQ(createScaleData(kSanshin, 0, 0, wrap + 4), createScaleData(kSanshin, 0, 0, 9));
    EXPECT_EQ(createScaleData(0, 0, wrap + 1, 0), createScaleData(0, 0, 9, 0));
}

// Palettes are kept and handed out again: what a caller does to its copy
// never reaches the next caller, and a palette pushed out by many others
// comes back the same.
TEST(DefScale, KeptPalettesStayAsBuilt) {
    constexpr int kShamisen = 2;
    const MelokuScale first = createScaleData(kShamisen, 0, 1, 2);
    // A second request for the same palette, so that it may come from the kept one and not from a
    // new build.
    MelokuScale changed = createScaleData(kShamisen, 0, 1, 2);
    // The next line writes to element 0 and needs at least one row.
    ASSERT_GT(changed.count, 0);
    // QList shares its data until one side writes. This write detaches only the caller's copy, and
    // the later comparison with first would show a leak into the kept palette.
    changed.labelList[0] = u"changed"_s;
    changed.valueList.clear();
    EXPECT_EQ(createScaleData(kShamisen, 0, 1, 2), first);
    // Forty different style and tuning pairs of another kind are requested to crowd out the
    // shamisen palette, so the next line compares a rebuilt one.
    for (int style = 0; style < 40; ++style) createScaleData(0, 0, style, style);
    EXPECT_EQ(createScaleData(kShamisen, 0, 1, 2), first);
    // Style and tuning each count: the shamisen's palette differs by both.
    EXPECT_NE(createScaleData(kShamisen, 0, 0, 2), first);
    // If kept palettes were looked up without the tuning, this request would return the one built
    // for tuning 2.
    EXPECT_NE(createScaleData(kShamisen, 0, 1, 0), first);
}

TEST(DefScale, LyricsPartHasOneCommentRow) {
    // The row is kind 2 like a comment mark, yet its label is the plain lyrics word and not the
    // shared comment label.
    const MelokuScale s = build(kLyricsPart);
    ASSERT_EQ(s.count, 1);
    EXPECT_EQ(s.kindList, QList<int>{2});
    EXPECT_EQ(s.valueList, QList<int>{0});
    EXPECT_EQ(s.styleList, QList<int>{3});
    EXPECT_EQ(s.labelList, QList<QString>{u"歌詞"_s});
}

// Every list an instrument uses holds one element per row; every other list
// stays empty. Checked for every kind, the lyrics-pitch sub-kinds and kinds
// outside the table.
TEST(DefScale, ListsInUseHoldOneElementPerRowAndTheOthersStayEmpty) {
    // Restates by hand which attribute lists each kind uses. A palette that gains or drops an
    // attribute needs the same change here, or check fails for that kind.
    auto attrsOf = [](int kind) -> unsigned {
        switch (kind) {
            case 0:
                return sc::kAttrAlt;
            case 2:
                return sc::kAttrStringNo;
            case 3:
            case 4:
                return sc::kAttrStringNo | sc::kAttrPress;
            case 6:
                return sc::kAttrAlt | sc::kAttrStringNo;
            case 7:
                return sc::kAttrRim;
            case 8:
                return sc::kAttrDrum;
            case 9:
                return sc::kAttrStringNo | sc::kAttrPress;
            case 10:
            case 11:
                return sc::kAttrType | sc::kAttrVariant;
            case 12:
                return sc::kAttrType;
            default:
                return sc::kAttrNone;
        }
    };
    auto check = [&](int inst, int subInst) {
        const MelokuScale s = createScaleData(inst, subInst, 0, 0);
        // A lyrics-pitch part is judged by the lists of its sub-kind. For sub-kinds without a
        // palette the mask makes no difference, as n is 0 and every list has to be empty anyway.
        const unsigned attrs = attrsOf(inst == kLyricsPitch ? subInst : inst);
        const qsizetype n = s.count;
        const QString where = QStringLiteral("inst %1 sub %2").arg(inst).arg(subInst);
        EXPECT_EQ(s.styleList.size(), n) << where.toStdString();
        EXPECT_EQ(s.kindList.size(), n) << where.toStdString();
        EXPECT_EQ(s.valueList.size(), n) << where.toStdString();
        EXPECT_EQ(s.labelList.size(), n) << where.toStdString();
        const struct {
            unsigned bit;
            qsizetype size;
            const char* name;
        } lists[] = {
            {sc::kAttrAlt, s.altList.size(), "alt"},
            {sc::kAttrStringNo, s.stringNoList.size(), "stringNo"},
            {sc::kAttrPress, s.pressList.size(), "press"},
            {sc::kAttrRim, s.rimList.size(), "rim"},
            {sc::kAttrDrum, s.drumList.size(), "drum"},
            {sc::kAttrType, s.typeList.size(), "type"},
            {sc::kAttrVariant, s.variantList.size(), "variant"},
        };
        for (const auto& l : lists) {
            EXPECT_EQ(l.size, (attrs & l.bit) ? n : 0) << where.toStdString() << " " << l.name;
        }
    };
    // Runs from one below the known kinds 0 to 15 to one above them, so the ends of the lookup are
    // covered too.
    for (int inst = -1; inst <= 16; ++inst) check(inst, 0);
    for (int sub = 0; sub <= 16; ++sub) check(kLyricsPitch, sub);
}

TEST(DefScale, StyleOptionAndTuningLeaveThePalettesUnchanged) {
    // Kinds 0, 2, 6, 10, 11 and 12 are not in this list. For the shamisen, kind 2,
    // KeptPalettesStayAsBuilt expects the opposite: both arguments change its palette.
    const int kinds[] = {kShinobue, kKoto, kKoto17, kTaishou,   kTaiko,
                         kNarimono, kBiwa, kSeiyou, kLyricsPart};
    // Each pair is a style and a tuning, including a negative one and the int extremes.
    const int args[][2] = {{1, 0}, {0, 1}, {2, 11}, {-5, 99}, {INT_MAX, INT_MIN}};
    for (int kind : kinds) {
        const MelokuScale plain = build(kind);
        // Without this, two empty palettes would compare equal and the loop would prove nothing.
        ASSERT_GT(plain.count, 0) << "inst " << kind;
        for (const auto& a : args) {
            EXPECT_EQ(createScaleData(kind, 0, a[0], a[1]), plain)
                << "inst " << kind << " style " << a[0] << " tuning " << a[1];
        }
    }
}

// The shared rows close each palette in the order rest, comment, breath mark,
// tie, lyric lines; rows a palette does not have appear nowhere in it.
TEST(DefScale, SharedRowsComeLastInOrder) {
    // One closing row as seen across four of the parallel lists; attribute lists are left to other
    // tests.
    struct Row {
        int kind;
        int value;
        int style;
        QString label;
    };
    const Row rest{0, -1, 2, u"休符"_s};
    const Row comment{2, 0, 3, u"記号 コメント"_s};
    const Row breath{3, 0, 3, u"記号 息継ぎ記号"_s};
    const Row tie{4, 0, 3, u"記号 タイ記号"_s};
    const Row l1{5, 0, 4, u"歌詞1"_s};
    const Row l2{5, 1, 4, u"歌詞2"_s};
    const Row l3{5, 2, 4, u"歌詞3"_s};
    // The biwa tail has no rest because its rest has its own label and stands above the stroke
    // marks. The narimono tail holds only lyric lines, since its comment rows are labelled one by
    // one and it has no rest.
    const struct {
        int inst;
        QList<Row> tail;
    } cases[] = {
        {kKoto, {rest, comment, l1, l2, l3}},
        {kKoto17, {rest, comment, l1, l2, l3}},
        {kTaishou, {rest, comment, l1, l2, l3}},
        {kSeiyou, {rest, comment, l1, l2, l3}},
        {kTaiko, {rest, comment, tie, l1, l2, l3}},
        {kShinobue, {rest, comment, breath, tie, l1, l2, l3}},
        {kBiwa, {comment, tie, l1, l2, l3}},
        {kNarimono, {l1, l2, l3}},
    };
    for (const auto& c : cases) {
        const MelokuScale s = build(c.inst);
        // Counting back from the end finds the tail whatever the block above holds: for the koto
        // 64 - 5 = 59, which is the rest row.
        const int first = s.count - static_cast<int>(c.tail.size());
        // Stops before a palette shorter than its tail would give a negative row index.
        ASSERT_GE(first, 0);
        for (int i = 0; i < c.tail.size(); ++i) {
            const int r = first + i;
            const Row& want = c.tail[i];
            SCOPED_TRACE(rowText(c.inst, r).toStdString());
            EXPECT_EQ(s.kindList[r], want.kind);
            EXPECT_EQ(s.valueList[r], want.value);
            EXPECT_EQ(s.styleList[r], want.style);
            EXPECT_EQ(s.labelList[r], want.label);
        }
        // Breath marks and ties exist only where the tail has them.
        for (int kind : {3, 4}) {
            // The wanted count is derived from the tail itself, so a new breath or tie row needs
            // adding in one place only. Each such mark may occur once in the whole palette, not
            // just at the end.
            const bool wanted = std::any_of(c.tail.begin(), c.tail.end(),
                                            [&](const Row& w) { return w.kind == kind; });
            EXPECT_EQ(s.kindList.count(kind), wanted ? 1 : 0)
                << "inst " << c.inst << " kind " << kind;
        }
        EXPECT_EQ(s.kindList.count(5), 3) << "inst " << c.inst;
    }
}

// ---------------------------------------------------------------- spot rows

constexpr int kNa = INT_MIN;  // the palette has no such list

// The attribute fields default to kNa, which means not compared. Neither 0 nor -1 could play that
// part, because both are real contents; the koto's rest row holds string number -1.
struct Spot {
    int inst;
    int row;
    int kind;
    int value;
    int style;
    QString label;
    int stringNo = kNa;
    int press = kNa;
    int rim = kNa;
    int drum = kNa;
};

// Builds each spot's palette and compares the four lists that all palettes have, then the
// attributes the spot names.
void expectSpots(const QList<Spot>& spots) {
    for (const Spot& w : spots) {
        const MelokuScale s = build(w.inst);
        SCOPED_TRACE(rowText(w.inst, w.row).toStdString());
        // A failed ASSERT returns from this helper, so the remaining spots of the call are
        // skipped, and a row past the end is never used as an index.
        ASSERT_LT(w.row, s.count);
        EXPECT_EQ(s.kindList[w.row], w.kind);
        EXPECT_EQ(s.valueList[w.row], w.value);
        EXPECT_EQ(s.styleList[w.row], w.style);
        EXPECT_EQ(s.labelList[w.row], w.label);
        // An unused attribute list is empty, so it must not be indexed at all unless the spot
        // gives a value.
        if (w.stringNo != kNa) {
            EXPECT_EQ(s.stringNoList[w.row], w.stringNo);
        }
        if (w.press != kNa) {
            EXPECT_EQ(s.pressList[w.row], w.press);
        }
        if (w.rim != kNa) {
            EXPECT_EQ(s.rimList[w.row], w.rim);
        }
        if (w.drum != kNa) {
            EXPECT_EQ(s.drumList[w.row], w.drum);
        }
    }
}

TEST(DefScaleKoto, SpotRows) {
    // The plain row of string s stands at (13 - s) * 4 + 3, so string 11 is at row 11 and string 1
    // at row 51. Playing marks 52 to 58 are kind 0 but style 2, which differs from the general
    // rule, where such values would be 0 or 1. The third lyric line has string number 2 because
    // that list repeats the value.
    expectSpots({
        {kKoto, 0, 0, 13, 0, u"巾 三重押"_s, 13, 3},
        {kKoto, 1, 0, 13, 0, u"巾 二重押"_s, 13, 2},
        {kKoto, 2, 0, 13, 0, u"巾 一重押"_s, 13, 1},
        {kKoto, 3, 0, 13, 0, u"巾"_s, 13, 0},
        {kKoto, 4, 0, 12, 0, u"為 三重押"_s, 12, 3},
        {kKoto, 11, 0, 11, 0, u"斗"_s, 11, 0},
        {kKoto, 51, 0, 1, 0, u"一"_s, 1, 0},
        {kKoto, 52, 0, 52, 2, u"後押"_s, 52, 0},
        {kKoto, 53, 0, 53, 2, u"押放"_s, 53, 0},
        {kKoto, 54, 0, 54, 2, u"突色"_s, 54, 0},
        {kKoto, 55, 0, 55, 2, u"引色"_s, 55, 0},
        {kKoto, 56, 0, 56, 2, u"揺色"_s, 56, 0},
        {kKoto, 57, 0, 57, 2, u"輪連左"_s, 57, 0},
        {kKoto, 58, 0, 58, 2, u"輪連右"_s, 58, 0},
        {kKoto, 59, 0, -1, 2, u"休符"_s, -1, 0},
        {kKoto, 60, 2, 0, 3, u"記号 コメント"_s, 0, 0},
        {kKoto, 61, 5, 0, 4, u"歌詞1"_s, 0, 0},
        {kKoto, 63, 5, 2, 4, u"歌詞3"_s, 2, 0},
        {kKoto17, 0, 0, 17, 0, u"7 三重押"_s, 17, 3},
        {kKoto17, 3, 0, 17, 0, u"7"_s, 17, 0},
        {kKoto17, 24, 0, 11, 0, u"1 三重押"_s, 11, 3},
        {kKoto17, 28, 0, 10, 0, u"十 三重押"_s, 10, 3},
        {kKoto17, 67, 0, 1, 0, u"一"_s, 1, 0},
        {kKoto17, 68, 0, 52, 2, u"後押"_s, 52, 0},
        {kKoto17, 74, 0, 58, 2, u"輪連右"_s, 58, 0},
        {kKoto17, 75, 0, -1, 2, u"休符"_s, -1, 0},
        {kKoto17, 76, 2, 0, 3, u"記号 コメント"_s, 0, 0},
        {kKoto17, 79, 5, 2, 4, u"歌詞3"_s, 2, 0},
    });
}

// Four rows per string, presses 3 down to 0, every one starting a band;
// the string list copies the value on every row.
TEST(DefScaleKoto, StringBlockLayout) {
    // Lowest string first, so string s is at index s - 1, while the palette itself runs from the
    // highest string down.
    const QStringList names13 = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"七"_s,
                                 u"八"_s, u"九"_s, u"十"_s, u"斗"_s, u"為"_s, u"巾"_s};
    const QStringList names17 = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s,
                                 u"七"_s, u"八"_s, u"九"_s, u"十"_s, u"1"_s,  u"2"_s,
                                 u"3"_s,  u"4"_s,  u"5"_s,  u"6"_s,  u"7"_s};
    // Indexed by r % 4, with the most presses first and the bare string last.
    const QString pressSuffix[] = {u" 三重押"_s, u" 二重押"_s, u" 一重押"_s, QString()};
    for (const int n : {13, 17}) {
        const MelokuScale s = build(n == 13 ? kKoto : kKoto17);
        const QStringList& names = n == 13 ? names13 : names17;
        // The 12 extra rows are seven playing marks, the rest, the comment and three lyric lines.
        // It is an ASSERT because the loops below index by this layout.
        ASSERT_EQ(s.count, 4 * n + 12);
        for (int r = 0; r < 4 * n; ++r) {
            // The number in this trace is the string count, so "inst 13" here means the 13-string
            // koto and not kind 13.
            SCOPED_TRACE(rowText(n, r).toStdString());
            EXPECT_EQ(s.kindList[r], 0);
            // Row 24 of the 17-string gives 17 - 24 / 4 = 11, whose name is "1" at index 10; 24 %
            // 4 is 0, so it is the three-press row.
            EXPECT_EQ(s.valueList[r], n - r / 4);
            EXPECT_EQ(s.pressList[r], 3 - r % 4);
            EXPECT_EQ(s.labelList[r], names[n - r / 4 - 1] + pressSuffix[r % 4]);
            EXPECT_EQ(s.styleList[r], 0);
        }
        for (int r = 4 * n; r < s.count; ++r) EXPECT_EQ(s.pressList[r], 0) << "row " << r;
        // The copy holds for the whole palette, including marks, the rest and the lyric lines, not
        // only for real strings.
        EXPECT_EQ(s.stringNoList, s.valueList);
        // Every string row opens a band of its own, so the continuing style never occurs.
        EXPECT_FALSE(s.styleList.contains(1));
    }
}

TEST(DefScaleNarimono, SpotRows) {
    // Values restart in each block, so value 1 occurs on every drum line and only the drum list
    // separates them. Rows 21 and 22 even share a label and differ just in value. Comment and
    // lyric rows carry drum 0.
    expectSpots({
        {kNarimono, 0, 0, 1, 0, u"大鼓 甲音 △（チョン）"_s, kNa, kNa, kNa, 1},
        {kNarimono, 4, 0, 5, 1, u"大鼓 乙音 ●（ドン／ツ）"_s, kNa, kNa, kNa, 1},
        {kNarimono, 5, 0, 1, 0, u"大鼓 掛声 イヤ"_s, kNa, kNa, kNa, 5},
        {kNarimono, 14, 0, 10, 1, u"大鼓 掛声 ハホンヤア"_s, kNa, kNa, kNa, 5},
        {kNarimono, 16, 0, 12, 1, u"大鼓 掛声 ヨイ"_s, kNa, kNa, kNa, 5},
        {kNarimono, 17, 0, 1, 0, u"小鼓 甲音 ●（チ）"_s, kNa, kNa, kNa, 2},
        {kNarimono, 21, 0, 5, 1, u"小鼓 乙音 Θ（プ）"_s, kNa, kNa, kNa, 2},
        {kNarimono, 22, 0, 6, 1, u"小鼓 乙音 Θ（プ）"_s, kNa, kNa, kNa, 2},
        {kNarimono, 23, 0, 1, 0, u"小鼓 掛声 ヤア"_s, kNa, kNa, kNa, 6},
        {kNarimono, 31, 0, 9, 1, u"小鼓 掛声 ヨーイ"_s, kNa, kNa, kNa, 6},
        {kNarimono, 32, 0, 1, 0, u"太鼓右 大撥 天 大"_s, kNa, kNa, kNa, 3},
        {kNarimono, 44, 0, 13, 1, u"太鼓右 付撥 ・（ツ）"_s, kNa, kNa, kNa, 3},
        {kNarimono, 47, 0, 16, 1, u"太鼓 右撥 ス"_s, kNa, kNa, kNa, 3},
        {kNarimono, 48, 0, 1, 0, u"太鼓左 大撥 天 大"_s, kNa, kNa, kNa, 4},
        {kNarimono, 63, 0, 16, 1, u"太鼓 左撥 ル"_s, kNa, kNa, kNa, 4},
        {kNarimono, 64, 0, 17, 1, u"太鼓 左撥 レン"_s, kNa, kNa, kNa, 4},
        {kNarimono, 65, 0, 1, 0, u"太鼓右 掛声 イヤ"_s, kNa, kNa, kNa, 7},
        {kNarimono, 71, 0, 7, 1, u"太鼓右 掛声 ハヲ"_s, kNa, kNa, kNa, 7},
        {kNarimono, 72, 0, 1, 0, u"太鼓左 掛声 イヤ"_s, kNa, kNa, kNa, 8},
        {kNarimono, 78, 0, 7, 1, u"太鼓左 掛声 ハヲ"_s, kNa, kNa, kNa, 8},
        {kNarimono, 79, 2, 0, 3, u"大鼓 コメント"_s, kNa, kNa, kNa, 0},
        {kNarimono, 83, 2, 4, 3, u"笛譜 コメント"_s, kNa, kNa, kNa, 0},
        {kNarimono, 84, 2, 5, 3, u"譜面上部 コメント"_s, kNa, kNa, kNa, 0},
        {kNarimono, 85, 5, 0, 4, u"歌詞1"_s, kNa, kNa, kNa, 0},
        {kNarimono, 87, 5, 2, 4, u"歌詞3"_s, kNa, kNa, kNa, 0},
    });
}

// Each block numbers its rows from 1 on its own drum line and starts a band.
TEST(DefScaleNarimono, BlocksNumberTheirRowsPerDrumLine) {
    const struct {
        int first;
        int last;
        int drum;
    } blocks[] = {{0, 4, 1},   {5, 16, 5},  {17, 22, 2}, {23, 31, 6},
                  {32, 47, 3}, {48, 64, 4}, {65, 71, 7}, {72, 78, 8}};
    const MelokuScale s = build(kNarimono);
    for (const auto& b : blocks) {
        for (int r = b.first; r <= b.last; ++r) {
            SCOPED_TRACE(rowText(kNarimono, r).toStdString());
            EXPECT_EQ(s.kindList[r], 0);
            EXPECT_EQ(s.drumList[r], b.drum);
            // Row 44 lies in the block starting at 32, so its value is 44 - 32 + 1 = 13, matching
            // the spot row above.
            EXPECT_EQ(s.valueList[r], r - b.first + 1);
            EXPECT_EQ(s.styleList[r], r == b.first ? 0 : 1);
        }
    }
    // The six comment rows number from 0, unlike the note blocks, which number from 1.
    for (int r = 79; r <= 84; ++r) {
        EXPECT_EQ(s.kindList[r], 2) << "row " << r;
        EXPECT_EQ(s.valueList[r], r - 79) << "row " << r;
    }
    // This palette has no rest, so neither the rest's value nor its style may appear.
    EXPECT_FALSE(s.valueList.contains(-1));
    EXPECT_FALSE(s.styleList.contains(2));
}

TEST(DefScaleTaishou, SpotRows) {
    // Row is 33 minus value. The top is 33 = 2 * 12 + 9, which is degree 6 of the high register.
    // Rows 16 and 17 are neighbours 4 and 3 with no sharp between them, and rows 21 and 22 are a
    // register change.
    expectSpots({
        {kTaishou, 0, 0, 33, 0, u"高音 6"_s},
        {kTaishou, 1, 0, 32, 0, u"高音 5#"_s},
        {kTaishou, 9, 0, 24, 0, u"高音 1"_s},
        {kTaishou, 10, 0, 23, 0, u"中音 7"_s},
        {kTaishou, 11, 0, 22, 0, u"中音 6#"_s},
        {kTaishou, 16, 0, 17, 0, u"中音 4"_s},
        {kTaishou, 17, 0, 16, 0, u"中音 3"_s},
        {kTaishou, 21, 0, 12, 0, u"中音 1"_s},
        {kTaishou, 22, 0, 11, 0, u"低音 7"_s},
        {kTaishou, 31, 0, 2, 0, u"低音 2"_s},
        {kTaishou, 32, 0, 1, 0, u"低音 1#"_s},
        {kTaishou, 33, 0, 0, 0, u"低音 1"_s},
        {kTaishou, 34, 0, -1, 2, u"休符"_s},
        {kTaishou, 35, 2, 0, 3, u"記号 コメント"_s},
        {kTaishou, 36, 5, 0, 4, u"歌詞1"_s},
        {kTaishou, 38, 5, 2, 4, u"歌詞3"_s},
    });
}

TEST(DefScaleTaiko, AllRows) {
    // Right is value 1 and left is value 0, with rim strokes on the outer rows. Rows 0 and 1 share
    // value and kind, so only the rim list tells them apart.
    expectSpots({
        {kTaiko, 0, 0, 1, 0, u"右 縁打ち"_s, kNa, kNa, 1},
        {kTaiko, 1, 0, 1, 0, u"右"_s, kNa, kNa, 0},
        {kTaiko, 2, 0, 0, 0, u"左"_s, kNa, kNa, 0},
        {kTaiko, 3, 0, 0, 0, u"左 縁打ち"_s, kNa, kNa, 1},
        {kTaiko, 4, 0, -1, 2, u"休符"_s, kNa, kNa, 0},
        {kTaiko, 5, 2, 0, 3, u"記号 コメント"_s, kNa, kNa, 0},
        {kTaiko, 6, 4, 0, 3, u"記号 タイ記号"_s, kNa, kNa, 0},
        {kTaiko, 7, 5, 0, 4, u"歌詞1"_s, kNa, kNa, 0},
        {kTaiko, 8, 5, 1, 4, u"歌詞2"_s, kNa, kNa, 0},
        {kTaiko, 9, 5, 2, 4, u"歌詞3"_s, kNa, kNa, 0},
    });
}

TEST(DefScaleSeiyou, SpotRows) {
    // Row is 35 minus value, covering three full octaves. Rows 11 and 12, and 23 and 24, sit on
    // either side of a register change, where C of one register is followed by B of the one below.
    expectSpots({
        {kSeiyou, 0, 0, 35, 0, u"高音 B"_s},
        {kSeiyou, 1, 0, 34, 0, u"高音 A#"_s},
        {kSeiyou, 11, 0, 24, 0, u"高音 C"_s},
        {kSeiyou, 12, 0, 23, 0, u"中音 B"_s},
        {kSeiyou, 18, 0, 17, 0, u"中音 F"_s},
        {kSeiyou, 19, 0, 16, 0, u"中音 E"_s},
        {kSeiyou, 23, 0, 12, 0, u"中音 C"_s},
        {kSeiyou, 24, 0, 11, 0, u"低音 B"_s},
        {kSeiyou, 34, 0, 1, 0, u"低音 C#"_s},
        {kSeiyou, 35, 0, 0, 0, u"低音 C"_s},
        {kSeiyou, 36, 0, -1, 2, u"休符"_s},
        {kSeiyou, 37, 2, 0, 3, u"記号 コメント"_s},
        {kSeiyou, 38, 5, 0, 4, u"歌詞1"_s},
        {kSeiyou, 40, 5, 2, 4, u"歌詞3"_s},
    });
}

TEST(DefScaleShinobue, SpotRows) {
    // Uses the same row arithmetic as the western palette, with numbered degrees. Breath mark and
    // tie both occur here, pushing the first lyric line to row 40 where the western one is at 38.
    expectSpots({
        {kShinobue, 0, 0, 35, 0, u"大甲音 7"_s},
        {kShinobue, 1, 0, 34, 0, u"大甲音 6#"_s},
        {kShinobue, 7, 0, 28, 0, u"大甲音 3"_s},
        {kShinobue, 11, 0, 24, 0, u"大甲音 1"_s},
        {kShinobue, 12, 0, 23, 0, u"甲音 7"_s},
        {kShinobue, 23, 0, 12, 0, u"甲音 1"_s},
        {kShinobue, 24, 0, 11, 0, u"呂音 7"_s},
        {kShinobue, 35, 0, 0, 0, u"呂音 1"_s},
        {kShinobue, 36, 0, -1, 2, u"休符"_s},
        {kShinobue, 37, 2, 0, 3, u"記号 コメント"_s},
        {kShinobue, 38, 3, 0, 3, u"記号 息継ぎ記号"_s},
        {kShinobue, 39, 4, 0, 3, u"記号 タイ記号"_s},
        {kShinobue, 40, 5, 0, 4, u"歌詞1"_s},
        {kShinobue, 42, 5, 2, 4, u"歌詞3"_s},
    });
}

// The chromatic palettes count down one semitone per row, one band per row,
// and have no "3#" or "7#".
TEST(DefScale, ChromaticPalettesStepDownOneValuePerRow) {
    // Holds the value of row 0, which is also the row number of pitch 0, so the note block has top
    // + 1 rows.
    const struct {
        int inst;
        int top;
    } cases[] = {{kTaishou, 33}, {kSeiyou, 35}, {kShinobue, 35}};
    for (const auto& c : cases) {
        const MelokuScale s = build(c.inst);
        for (int r = 0; r <= c.top; ++r) {
            SCOPED_TRACE(rowText(c.inst, r).toStdString());
            EXPECT_EQ(s.kindList[r], 0);
            EXPECT_EQ(s.valueList[r], c.top - r);
            EXPECT_EQ(s.styleList[r], 0);
        }
        // The rest follows pitch 0 directly, which shows that the block ends exactly there.
        EXPECT_EQ(s.valueList[c.top + 1], -1);
        // Walks every label, shared rows included, since those two sharps should occur nowhere.
        for (const QString& label : s.labelList) {
            EXPECT_FALSE(label.contains(u"3#"_s) || label.contains(u"7#"_s)) << label.toStdString();
        }
    }
}

TEST(DefScaleBiwa, SpotRows) {
    // Row is (4 - string) * 21 + position, so row 82 is 63 + 19, the first fret without presses on
    // string 1. Stroke marks 11 and 12 are kind 0 with the mark style 3, and each appears twice,
    // with string 4 or 1 giving the side. Comment, tie and lyric rows keep string number 0, unlike
    // the koto's.
    expectSpots({
        {kBiwa, 0, 0, 5, 0, u"四・五弦 五段 七つシメ"_s, 4, 7},
        {kBiwa, 7, 0, 5, 0, u"四・五弦 五段"_s, 4, 0},
        {kBiwa, 8, 0, 4, 0, u"四・五弦 四段 二つシメ"_s, 4, 2},
        {kBiwa, 20, 0, 0, 0, u"四・五弦 開放弦"_s, 4, 0},
        {kBiwa, 21, 0, 5, 0, u"三弦 五段 七つシメ"_s, 3, 7},
        {kBiwa, 42, 0, 5, 0, u"二弦 五段 七つシメ"_s, 2, 7},
        {kBiwa, 63, 0, 5, 0, u"一弦 五段 七つシメ"_s, 1, 7},
        {kBiwa, 82, 0, 1, 0, u"一弦 一段"_s, 1, 0},
        {kBiwa, 83, 0, 0, 0, u"一弦 開放弦"_s, 1, 0},
        {kBiwa, 84, 0, -1, 2, u"休符 マ"_s, 0, 0},
        {kBiwa, 85, 0, 11, 3, u"記号 ハタキ(五弦側)"_s, 4, 0},
        {kBiwa, 86, 0, 11, 3, u"記号 ハタキ(一弦側)"_s, 1, 0},
        {kBiwa, 87, 0, 12, 3, u"記号 カラ撥(五弦側)"_s, 4, 0},
        {kBiwa, 88, 0, 12, 3, u"記号 カラ撥(一弦側)"_s, 1, 0},
        {kBiwa, 89, 2, 0, 3, u"記号 コメント"_s, 0, 0},
        {kBiwa, 90, 4, 0, 3, u"記号 タイ記号"_s, 0, 0},
        {kBiwa, 91, 5, 0, 4, u"歌詞1"_s, 0, 0},
        {kBiwa, 93, 5, 2, 4, u"歌詞3"_s, 0, 0},
    });
}

// 21 positions per string, strings 4 down to 1, all in style 0; each label
// joins the string row's name and the position with one space.
TEST(DefScaleBiwa, PositionBlockLayout) {
    // Ordered as the palette shows them, so index 0 belongs to string number 4, whose label names
    // two strings.
    const QString strings[] = {u"四・五弦"_s, u"三弦"_s, u"二弦"_s, u"一弦"_s};
    // The 21 positions are 8 at fret 5, 3 at each of frets 4 to 1, and one open string. Only fret
    // 5 goes beyond two presses.
    const struct {
        int value;
        int press;
        QString label;
    } positions[21] = {
        {5, 7, u"五段 七つシメ"_s}, {5, 6, u"五段 六つシメ"_s}, {5, 5, u"五段 五つシメ"_s},
        {5, 4, u"五段 四つシメ"_s}, {5, 3, u"五段 三つシメ"_s}, {5, 2, u"五段 二つシメ"_s},
        {5, 1, u"五段 一つシメ"_s}, {5, 0, u"五段"_s},          {4, 2, u"四段 二つシメ"_s},
        {4, 1, u"四段 一つシメ"_s}, {4, 0, u"四段"_s},          {3, 2, u"三段 二つシメ"_s},
        {3, 1, u"三段 一つシメ"_s}, {3, 0, u"三段"_s},          {2, 2, u"二段 二つシメ"_s},
        {2, 1, u"二段 一つシメ"_s}, {2, 0, u"二段"_s},          {1, 2, u"一段 二つシメ"_s},
        {1, 1, u"一段 一つシメ"_s}, {1, 0, u"一段"_s},          {0, 0, u"開放弦"_s},
    };
    const MelokuScale s = build(kBiwa);
    for (int r = 0; r < 84; ++r) {
        SCOPED_TRACE(rowText(kBiwa, r).toStdString());
        EXPECT_EQ(s.kindList[r], 0);
        // Row 62 gives 4 - 62 / 21 = 2, and 62 % 21 = 20 is the open position, the last row of
        // string 2.
        EXPECT_EQ(s.stringNoList[r], 4 - r / 21);
        EXPECT_EQ(s.valueList[r], positions[r % 21].value);
        EXPECT_EQ(s.pressList[r], positions[r % 21].press);
        EXPECT_EQ(s.labelList[r], strings[r / 21] + u" "_s + positions[r % 21].label);
        EXPECT_EQ(s.styleList[r], 0);
    }
    // No position row is drawn as continuing a band, and the palette has no breath mark.
    EXPECT_FALSE(s.styleList.contains(1));
    EXPECT_FALSE(s.kindList.contains(3));
}

// Characters that have look-alikes: the labels must carry these code points.
TEST(DefScale, LabelsUseTheExactCharacters) {
    // Each case names one character by kind, row and index within the label. The index counts
    // UTF-16 units, which equals characters here because all the expected code points fit in one
    // unit.
    const struct {
        int inst;
        int row;
        int index;
        char16_t codePoint;
    } cases[] = {
        {kKoto, 0, 1, 0x0020},       // ASCII space between string and press word
        {kKoto, 51, 0, 0x4E00},      // 一 the kanji one, not the prolonged sound mark
        {kKoto17, 0, 0, 0x0037},     // ASCII digit 7
        {kKoto17, 24, 0, 0x0031},    // ASCII digit 1
        {kNarimono, 0, 2, 0x0020},   // ASCII space between the words
        {kNarimono, 0, 7, 0xFF08},   // full-width parenthesis
        {kNarimono, 1, 10, 0xFF0F},  // full-width solidus
        {kNarimono, 12, 7, 0x30FC},  // ー in ヤーア
        {kNarimono, 21, 6, 0x0398},  // Greek capital theta
        {kNarimono, 44, 7, 0x30FB},  // katakana middle dot
        {kNarimono, 33, 7, 0x25CE},  // bullseye
        {kNarimono, 41, 7, 0x25CB},  // white circle
        {kBiwa, 0, 1, 0x30FB},       // katakana middle dot in 四・五弦
        {kBiwa, 85, 6, 0x0028},      // ASCII opening parenthesis
        {kBiwa, 85, 10, 0x0029},     // ASCII closing parenthesis
        {kTaishou, 1, 4, 0x0023},    // ASCII sharp
        {kSeiyou, 0, 3, 0x0042},     // ASCII B
    };
    for (const auto& c : cases) {
        // QList::value returns an empty string for a row past the end, so a short palette fails
        // the length test below and is not read out of bounds.
        const QString label = build(c.inst).labelList.value(c.row);
        ASSERT_GT(label.size(), c.index) << "inst " << c.inst << " row " << c.row;
        // Compares the numeric code unit, because two characters that look alike would be hard to
        // tell apart in a failed string comparison.
        EXPECT_EQ(label.at(c.index).unicode(), c.codePoint)
            << "inst " << c.inst << " row " << c.row << " label " << label.toStdString();
    }
}

}  // namespace
