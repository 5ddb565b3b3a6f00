// Palettes of the shakuhachi, the court-music winds, the shamisen and the
// sanshin: row counts, the order and banding of the rows, the attributes each
// row carries, and what the style option and the tuning do (and do not) change.

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "model/def/def_scale.h"

namespace {

// Kind numbers handed to Def::createScaleData as its first argument. They are plain integers
// written out here, so they must stay in step with the numbering the builder expects; a shifted
// number would build another instrument's palette and fail the row counts first.
constexpr int kShakuhachi = 0;
constexpr int kShamisen = 2;
constexpr int kSanshin = 6;
constexpr int kHichiriki = 10;
constexpr int kRyuteki = 11;
constexpr int kShou = 12;

// The second argument, the sub kind, is fixed at 0 because it matters here only for the
// lyrics-pitch kind, which LyricsPitchPartUsesSubKind builds by calling createScaleData directly.
// Style and tuning default to 0, the values that the unknown-option tests also expect as the
// fallback.
MelokuScale build(int kind, int style = 0, int tuning = 0) {
    return Def::createScaleData(kind, 0, style, tuning);
}

// Every list the instrument uses holds one entry per row; every other list is
// empty.
void expectLists(const MelokuScale& s, int count, bool alt, bool stringNo, bool type,
                 bool variant) {
    // These checks are non-fatal, so one run reports all the lists whose length is off instead of
    // stopping at the first.
    EXPECT_EQ(s.count, count);
    EXPECT_EQ(s.styleList.size(), count);
    EXPECT_EQ(s.kindList.size(), count);
    EXPECT_EQ(s.valueList.size(), count);
    EXPECT_EQ(s.labelList.size(), count);
    // An attribute the instrument does not use must be an empty list, not one filled with zeros;
    // an attribute it does use must cover the symbol and lyrics rows too, so that one row index
    // fits all filled lists.
    EXPECT_EQ(s.altList.size(), alt ? count : 0);
    EXPECT_EQ(s.stringNoList.size(), stringNo ? count : 0);
    EXPECT_EQ(s.typeList.size(), type ? count : 0);
    EXPECT_EQ(s.variantList.size(), variant ? count : 0);
    EXPECT_TRUE(s.pressList.isEmpty());
    EXPECT_TRUE(s.rimList.isEmpty());
    EXPECT_TRUE(s.drumList.isEmpty());
}

// The rows after `first`: label, kind, value, style.
struct Tail {
    const char* label;
    int kind;
    int value;
    int style;
};
// Compares a run of consecutive rows starting at `first`. It says nothing about rows after the
// run, so the total count has to be checked separately, as expectLists does. The fatal bound check
// comes first because the loop indexes the lists directly: rest row 43 plus 7 expected rows gives
// 50, which just fits the 50 rows of school 0.
void expectRows(const MelokuScale& s, int first, const std::vector<Tail>& rows) {
    ASSERT_LE(first + static_cast<int>(rows.size()), s.count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = first + static_cast<int>(i);
        // Adds the absolute row number to failure messages, since the line number alone is the
        // same for all rows of the loop.
        SCOPED_TRACE(r);
        EXPECT_EQ(s.labelList[r], QString::fromUtf8(rows[i].label));
        EXPECT_EQ(s.kindList[r], rows[i].kind);
        EXPECT_EQ(s.valueList[r], rows[i].value);
        EXPECT_EQ(s.styleList[r], rows[i].style);
    }
}

// mid() cuts off at the end of the list, so a palette that is too short yields fewer labels and a
// failed comparison rather than an out-of-range read.
QStringList labels(const MelokuScale& s, int first, int n) {
    return s.labelList.mid(first, n);
}

// ---------------------------------------------------------------------------
// Shakuhachi

TEST(ShakuhachiPalette, RowCountsRestRowAndClosingRowsPerSchool) {
    // `rest` is the index of the rest row and so also the number of pitch rows before it. Seven
    // closing rows follow from there: 43 + 7 = 50 and 42 + 7 = 49.
    struct Case {
        int school;
        int count;
        int rest;
    };
    for (const Case c : {Case{0, 50, 43}, Case{1, 49, 42}}) {
        SCOPED_TRACE(c.school);
        const MelokuScale s = build(kShakuhachi, c.school);
        expectLists(s, c.count, true, false, false, false);
        // The rest shares kind 0 with the pitches and is told apart only by its value -1. The
        // three lyrics rows share kind 5 and differ by value 0 to 2. The styles 2, 3 and 4 band
        // the rest, the symbols and the lyrics.
        expectRows(s, c.rest,
                   {{"休符", 0, -1, 2},
                    {"記号 コメント", 2, 0, 3},
                    {"記号 息継ぎ記号", 3, 0, 3},
                    {"記号 タイ記号", 4, 0, 3},
                    {"歌詞1", 5, 0, 4},
                    {"歌詞2", 5, 1, 4},
                    {"歌詞3", 5, 2, 4}});
        // This palette carries alternatives, so the closing rows need an entry as well, and it has
        // to be 0.
        for (int r = c.rest; r < s.count; ++r) EXPECT_EQ(s.altList[r], 0) << r;
    }
}

// The slot structure: per pitch position, how many alternatives the school
// offers, top (31) to bottom (0). A misplaced alternative shifts every row
// below it and changes the meaning of stored notes.
TEST(ShakuhachiPalette, AlternativesPerPitchAndBanding) {
    // One digit per pitch value, the leftmost for 31 and the rightmost for 0. The digits add up to
    // the pitch rows of the school, 43 and 42, so adding or removing an alternative means changing
    // this string, the row count and the rest index together.
    const std::array<QString, 2> perValue = {QStringLiteral("11112311121212111231121211111111"),
                                             QStringLiteral("11111221121211112231121211111111")};
    const std::array<QString, 2> registers = {QStringLiteral("呂音"), QStringLiteral("乙音")};
    for (int school = 0; school < 2; ++school) {
        SCOPED_TRACE(school);
        const MelokuScale s = build(kShakuhachi, school);
        QString counts;
        int r = 0;
        // Walks the rows once while the value counts down. `n` is both the alternative number
        // expected for the row and the size of the slot so far: for school 0, value 26 takes three
        // rows with alternatives 0, 1, 2 and styles 0, 1, 1, and appends the digit 3. A row out of
        // order ends the inner loop early, which shows up as wrong digits.
        for (int value = 31; value >= 0; --value) {
            int n = 0;
            while (r < s.count && s.kindList[r] == 0 && s.valueList[r] == value) {
                EXPECT_EQ(s.altList[r], n) << "row " << r;
                EXPECT_EQ(s.styleList[r], n == 0 ? 0 : 1) << "row " << r;
                ++n;
                ++r;
            }
            counts += QString::number(n);
        }
        EXPECT_EQ(counts, perValue[school]);
        EXPECT_EQ(s.valueList[r], -1);  // the rest follows directly

        // Every pitch label is a register word of this school, a space and the
        // fingering.
        for (int i = 0; i < r; ++i) {
            // Only the text before the first space is the register word; a fingering may contain a
            // space of its own, as in 呂音 ロ 大メリ.
            const QString word = s.labelList[i].section(u' ', 0, 0);
            EXPECT_TRUE(word == "大甲音" || word == "甲音" || word == registers[school])
                << s.labelList[i].toStdString();
        }
    }
}

TEST(ShakuhachiPalette, KinkoRowsFourToEight) {
    const MelokuScale s = build(kShakuhachi, 0);
    // Values 31 to 28 have one row each in this school, so row 4 is the first row of value 27. Its
    // two rows are followed by the three of value 26, which ends the run at row 8.
    expectRows(s, 4,
               {{"甲音 ハ三", 0, 27, 0},
                {"甲音 ハ二四五", 0, 27, 1},
                {"甲音 ヒ五", 0, 26, 0},
                {"甲音 ハ五", 0, 26, 1},
                {"甲音 ハ四五", 0, 26, 1}});
    EXPECT_EQ(s.altList.mid(4, 5), (QList<int>{0, 1, 0, 1, 2}));
    EXPECT_EQ(s.labelList.first(), "大甲音 レ");
    // Row 42 is the last pitch row, directly above the rest at 43.
    EXPECT_EQ(s.labelList[42], "呂音 ロ 大メリ");
    EXPECT_EQ(s.valueList[42], 0);
}

TEST(ShakuhachiPalette, TozanSlotFourHasNoSecondAlternative) {
    const MelokuScale s = build(kShakuhachi, 1);
    // Value 27 has a single row here, so value 26 already starts at row 5, one row earlier than in
    // the other school.
    expectRows(s, 3,
               {{"甲音 四", 0, 28, 0},
                {"甲音 タ", 0, 27, 0},
                {"甲音 ヒ", 0, 26, 0},
                {"甲音 ヒ カリ", 0, 26, 1}});
    EXPECT_EQ(s.labelList[41], "乙音 ロ 大メリ");
}

// The second-register ロ fingerings stand in the first-register slotCount.
TEST(ShakuhachiPalette, SecondRegisterRoStandsInFirstRegisterSlots) {
    for (int school = 0; school < 2; ++school) {
        SCOPED_TRACE(school);
        const MelokuScale s = build(kShakuhachi, school);
        // indexOf() compares whole entries, so searching for 甲音 ロ does not stop at 甲音 ロ メリ. It
        // returns -1 when the label is missing, and the fatal checks below keep that from being
        // used as an index.
        const qsizetype ro = s.labelList.indexOf("甲音 ロ");
        const qsizetype roMeri = s.labelList.indexOf("甲音 ロ メリ");
        ASSERT_GE(ro, 0);
        ASSERT_GE(roMeri, 0);
        EXPECT_EQ(s.valueList[ro], 14);
        EXPECT_EQ(s.altList[ro], 1);
        EXPECT_EQ(s.valueList[roMeri], 13);
        EXPECT_EQ(s.altList[roMeri], 2);
        // 甲音 ロ is alternative 1 of its slot, so the row above it is alternative 0 of the same
        // pitch and must carry the school's first-register word.
        EXPECT_EQ(s.labelList[ro - 1].section(u' ', 0, 0), school == 0 ? "呂音" : "乙音");
    }
}

TEST(ShakuhachiPalette, TuningChangesNothingAndUnknownSchoolIsKinko) {
    for (int school = 0; school < 2; ++school) {
        EXPECT_EQ(build(kShakuhachi, school, 0), build(kShakuhachi, school, 19));
    }
    // Shows that the two schools really differ; without it the comparisons around it would also
    // pass if the style were ignored altogether.
    EXPECT_NE(build(kShakuhachi, 0), build(kShakuhachi, 1));
    // The values -1 and 2 lie just outside the valid range 0 to 1 on either side; the others are
    // well beyond it.
    for (int style : {-1, 2, 7, 1000}) EXPECT_EQ(build(kShakuhachi, style), build(kShakuhachi, 0));
}

// ---------------------------------------------------------------------------
// Gagaku winds

TEST(GagakuPalette, CountsListsAndIndependenceFromStyleAndTuning) {
    struct Case {
        int kind;
        int count;
        bool variant;
    };
    // The variant column is true only where one note name spreads over several rows. The Shou rows
    // are told apart by type and value, so its variant list must stay empty.
    for (const Case c :
         {Case{kHichiriki, 48, true}, Case{kRyuteki, 46, true}, Case{kShou, 34, false}}) {
        SCOPED_TRACE(c.kind);
        const MelokuScale s = build(c.kind);
        expectLists(s, c.count, false, false, true, c.variant);
        // `s` was built with style 0 and tuning 0, so whole-palette equality with these
        // combinations shows that neither option has any effect, alone or together.
        for (int style : {1, 3}) {
            for (int tuning : {2, 19}) EXPECT_EQ(build(c.kind, style, tuning), s);
        }
        // Each row is its own slot: no continuation style anywhere.
        EXPECT_FALSE(s.styleList.contains(1));
    }
}

TEST(GagakuPalette, HichirikiNotesKanaRestCommentLyrics) {
    const MelokuScale s = build(kHichiriki);
    // Notes: three rows per name (variants 0..2), 凡 only two.
    const QStringList names = {"丁", "上", "一", "四", "六", "凡", "工", "五", "舌"};
    int r = 0;
    // Values run from 8 down to 0 while the names run from index 0 up, hence names[8 - value].
    // Value 3 picks index 5, 凡, the name with only two variants, so the notes take 8 * 3 + 2 = 26
    // rows.
    for (int value = 8; value >= 0; --value) {
        const int variants = value == 3 ? 2 : 3;
        for (int v = 0; v < variants; ++v, ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(s.labelList[r], names[8 - value]);
            EXPECT_EQ(s.valueList[r], value);
            EXPECT_EQ(s.variantList[r], v);
            EXPECT_EQ(s.typeList[r], 1);
            EXPECT_EQ(s.kindList[r], 0);
            EXPECT_EQ(s.styleList[r], 0);
        }
    }
    ASSERT_EQ(r, 26);
    // 工 is the kanji U+5DE5, not katakana エ; 一 is U+4E00, 丁 U+4E01.
    EXPECT_EQ(s.labelList[17], QString(QChar(0x5DE5)));
    EXPECT_EQ(s.labelList[6], QString(QChar(0x4E00)));
    EXPECT_EQ(s.labelList[0], QString(QChar(0x4E01)));

    // The values 1 to 15 belong to rows 26 to 40. The last two entries jump to 50 and 51, so a
    // value cannot be worked out from the row position beyond row 40.
    const QList<int> kanaValues = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 50, 51};
    EXPECT_EQ(s.valueList.mid(26, 17), kanaValues);
    // The upper bound 43 is the rest row, one past the seventeen kana values; it shares their
    // type, style and variant although its value is -1.
    for (int k = 26; k <= 43; ++k) {
        EXPECT_EQ(s.typeList[k], 2) << k;
        EXPECT_EQ(s.styleList[k], 3) << k;
        EXPECT_EQ(s.variantList[k], 0) << k;
    }
    EXPECT_EQ(s.labelList[26], "仮名譜 ア");
    EXPECT_EQ(s.labelList[40], "仮名譜 ヲ");
    EXPECT_EQ(s.labelList[41], "仮名譜 その他");
    EXPECT_EQ(s.labelList[42], "仮名譜 引");
    // The rest is a kana entry and is banded as a symbol; the comment like a note.
    expectRows(s, 43,
               {{"休符", 0, -1, 3},
                {"記号 コメント", 2, 0, 0},
                {"歌詞1", 5, 0, 4},
                {"歌詞2", 5, 1, 4},
                {"歌詞3", 5, 2, 4}});
    // Starts at 44, after the rest, because the rest still has type 2. The variant check below
    // starts at 43, since variant 0 applies to the rest as well.
    EXPECT_EQ(s.typeList.mid(44), (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(s.variantList.mid(43), (QList<int>{0, 0, 0, 0, 0}));
}

TEST(GagakuPalette, RyutekiNotesKanaRestCommentLyrics) {
    const MelokuScale s = build(kRyuteki);
    // Some labels stand twice in a row: 責 下 fills rows 1 and 2, both with value 16, and only
    // variants 0 and 1 tell them apart. The second twelve rows repeat the first twelve with 和 in
    // place of 責 and values lower by 9, so 責 六 is 17 and 和 六 is 8.
    const QStringList notes = {"責 六", "責 下", "責 下", "責 中", "責 中", "責 夕",
                               "責 上", "責 五", "責 五", "責 干", "責 ン", "責 口",
                               "和 六", "和 下", "和 下", "和 中", "和 中", "和 夕",
                               "和 上", "和 五", "和 五", "和 干", "和 ン", "和 口"};
    EXPECT_EQ(labels(s, 0, 24), notes);
    EXPECT_EQ(s.valueList.mid(0, 24), (QList<int>{17, 16, 16, 15, 15, 14, 13, 12, 12, 11, 10, 9,
                                                  8,  7,  7,  6,  6,  5,  4,  3,  3,  2,  1,  0}));
    EXPECT_EQ(s.variantList.mid(0, 24),
              (QList<int>{0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    for (int r = 0; r < 24; ++r) {
        EXPECT_EQ(s.typeList[r], 1) << r;
        EXPECT_EQ(s.styleList[r], 0) << r;
    }
    // 夕 is the kanji U+5915 and 口 the kanji U+53E3, not katakana タ and ロ;
    // ン is the katakana.
    EXPECT_EQ(s.labelList[17].at(2), QChar(0x5915));
    EXPECT_EQ(s.labelList[23].at(2), QChar(0x53E3));
    EXPECT_EQ(s.labelList[22].at(2), QChar(0x30F3));
    // 干 is the kanji U+5E72, not the similar 千 U+5343 that appears among the Shou pipes.
    EXPECT_EQ(s.labelList[21].at(2), QChar(0x5E72));

    EXPECT_EQ(s.labelList[24], "仮名譜 ア");
    // The kana rows start at 24, and fifteen of them come before the jump to 50 at row 39, the
    // same spacing as in the Hichiriki palette, where rows 26 and 41 correspond.
    EXPECT_EQ(s.valueList[39], 50);
    EXPECT_EQ(s.valueList[40], 51);
    // Row 41 is the rest, which is banded with the kana rows here too.
    for (int k = 24; k <= 41; ++k) EXPECT_EQ(s.styleList[k], 3) << k;
    expectRows(s, 41,
               {{"休符", 0, -1, 3},
                {"記号 コメント", 2, 0, 0},
                {"歌詞1", 5, 0, 4},
                {"歌詞2", 5, 1, 4},
                {"歌詞3", 5, 2, 4}});
    EXPECT_EQ(s.typeList[41], 2);
    EXPECT_EQ(s.typeList[42], 0);
}

TEST(GagakuPalette, ShouChordsPipesHoldRestCommentLyrics) {
    const MelokuScale s = build(kShou);
    const QStringList chords = {"合竹 比", "合竹 行", "合竹 美", "合竹 十・", "合竹 十", "合竹 下",
                                "合竹 乙", "合竹 凡", "合竹 工", "合竹 一",   "合竹 乞"};
    const QStringList pipes = {"一竹 千", "一竹 八", "一竹 上", "一竹 言", "一竹 比", "一竹 七",
                               "一竹 行", "一竹 美", "一竹 十", "一竹 下", "一竹 乙", "一竹 凡",
                               "一竹 工", "一竹 一", "一竹 乞", "一竹 也", "一竹 毛"};
    EXPECT_EQ(labels(s, 0, 11), chords);
    EXPECT_EQ(labels(s, 11, 17), pipes);
    // Chords and pipes each count down to 0, so the values 0 to 10 occur in both blocks. Only the
    // type, 2 for a chord and 1 for a pipe, keeps them apart: 合竹 一 and 一竹 乞 show how close the
    // labels come as well.
    for (int r = 0; r <= 10; ++r) {
        EXPECT_EQ(s.typeList[r], 2) << r;
        EXPECT_EQ(s.valueList[r], 10 - r) << r;
    }
    for (int r = 11; r <= 27; ++r) {
        EXPECT_EQ(s.typeList[r], 1) << r;
        EXPECT_EQ(s.valueList[r], 27 - r) << r;
    }
    for (int r = 0; r <= 27; ++r) EXPECT_EQ(s.styleList[r], 0) << r;
    // The dot of 十・ is the katakana middle dot U+30FB; 乞 U+4E5E, 千 U+5343.
    EXPECT_EQ(s.labelList[3].at(4), QChar(0x30FB));
    EXPECT_EQ(s.labelList[10].at(3), QChar(0x4E5E));
    EXPECT_EQ(s.labelList[11].at(3), QChar(0x5343));

    // 引 has kind 0 and value 0 like the last chord and the last pipe, so its own type 3 is what
    // identifies it. The rest has type 1 like the pipes and is recognised by its value -1.
    expectRows(s, 28,
               {{"引", 0, 0, 3},
                {"休符", 0, -1, 2},
                {"記号 コメント", 2, 0, 0},
                {"歌詞1", 5, 0, 4},
                {"歌詞2", 5, 1, 4},
                {"歌詞3", 5, 2, 4}});
    EXPECT_EQ(s.typeList.mid(28), (QList<int>{3, 1, 0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Shamisen

// Offsets of strings 1 to 3 in the five shamisen tunings.
constexpr std::array<std::array<int, 3>, 5> kShamisenOffsets = {
    {{0, 5, 12}, {0, 7, 12}, {0, 5, 10}, {0, 7, 14}, {0, 5, 7}}};

// Closing rows shared by the Shamisen and Sanshin tests. The list has no breath mark of kind 3, so
// it holds six rows where the Shakuhachi closes with seven.
const std::vector<Tail> kShamisenSymbols = {{"休符", 0, -1, 2},         {"記号 コメント", 2, 0, 3},
                                            {"記号 タイ記号", 4, 0, 3}, {"歌詞1", 5, 0, 4},
                                            {"歌詞2", 5, 1, 4},         {"歌詞3", 5, 2, 4}};

// For every style and tuning: 75 position rows, each position of each string
// once, ordered by pitch with the higher string first on equal pitch, style 0
// on the first row of a pitch only; then the six symbol rows on string 1.
TEST(ShamisenPalette, EveryStyleAndTuningMergesTheStringsByPitch) {
    for (int style = 0; style < 4; ++style) {
        for (int tuning = 0; tuning < 5; ++tuning) {
            SCOPED_TRACE(testing::Message() << "style " << style << " tuning " << tuning);
            const MelokuScale s = build(kShamisen, style, tuning);
            // Three strings with positions 0 to 24 give 75 rows, and the six symbol rows make 81.
            expectLists(s, 81, false, true, false, false);
            const auto& o = kShamisenOffsets[tuning];
            // The set rejects repeated string and position pairs. Together with the range checks,
            // 75 distinct pairs out of 3 * 25 possible ones mean that no position is missing.
            std::set<std::pair<int, int>> seen;
            // Starts above any reachable pitch, the highest being 24 + 14 = 38, so the first row
            // counts as a new pitch and must have style 0.
            int lastPitch = 1000;
            int lastString = 0;
            for (int r = 0; r < 75; ++r) {
                const int str = s.stringNoList[r];
                // Fatal, because the string number indexes the offset table on the next line.
                ASSERT_TRUE(str >= 1 && str <= 3) << r;
                // Pitch is counted in semitones from the open first string. In tuning 0, position
                // 12 of string 3, position 19 of string 2 and position 24 of string 1 all give 24
                // and therefore stand together.
                const int pitch = s.valueList[r] + o[str - 1];
                EXPECT_EQ(s.kindList[r], 0);
                EXPECT_TRUE(s.valueList[r] >= 0 && s.valueList[r] <= 24);
                EXPECT_TRUE(seen.insert({str, s.valueList[r]}).second) << r;
                ASSERT_LE(pitch, lastPitch) << r;
                if (pitch == lastPitch) {
                    EXPECT_LT(str, lastString) << r;
                }
                EXPECT_EQ(s.styleList[r], pitch == lastPitch ? 1 : 0) << r;
                const QString name = str == 1 ? "一の糸 " : str == 2 ? "二の糸 " : "三の糸 ";
                EXPECT_TRUE(s.labelList[r].startsWith(name)) << r;
                lastPitch = pitch;
                lastString = str;
            }
            expectRows(s, 75, kShamisenSymbols);
            // The symbols belong to no particular string, but the list needs an entry per row, and
            // that entry is 1.
            EXPECT_EQ(s.stringNoList.mid(75), (QList<int>{1, 1, 1, 1, 1, 1}));
        }
    }
}

TEST(ShamisenPalette, BunkaTuningZeroOpeningAndClosing) {
    const MelokuScale s = build(kShamisen, 0, 0);
    // The label number is not the position: 20 is position 24 and 10 is position 12. String 3 is
    // alone from pitch 36 down to 29, rows 0 to 7; then position 24 of string 2, 24 + 5 = 29,
    // joins as a continuation in row 8.
    expectRows(s, 0,
               {{"三の糸 20", 0, 24, 0},
                {"三の糸 1♭", 0, 23, 0},
                {"三の糸 19", 0, 22, 0},
                {"三の糸 18", 0, 21, 0},
                {"三の糸 17", 0, 20, 0},
                {"三の糸 16", 0, 19, 0},
                {"三の糸 15", 0, 18, 0},
                {"三の糸 14", 0, 17, 0},
                {"二の糸 20", 0, 24, 1}});
    EXPECT_EQ(s.labelList[1].at(5), QChar(0x266D));

    // Pitch 24 is reached by all three strings.
    const qsizetype at24 = s.labelList.indexOf("三の糸 10");
    ASSERT_GE(at24, 0);
    expectRows(s, static_cast<int>(at24),
               {{"三の糸 10", 0, 12, 0}, {"二の糸 16", 0, 19, 1}, {"一の糸 20", 0, 24, 1}});

    // The open second string sounds pitch 5, the same as position 5 of string 1. Below that only
    // string 1 is left, so the last five position rows are pitches 4 to 0, ending at row 74.
    expectRows(s, 68,
               {{"二の糸 0", 0, 0, 0},
                {"一の糸 4", 0, 5, 1},
                {"一の糸 #", 0, 4, 0},
                {"一の糸 3", 0, 3, 0},
                {"一の糸 2", 0, 2, 0},
                {"一の糸 1", 0, 1, 0},
                {"一の糸 0", 0, 0, 0}});
    EXPECT_EQ(s.stringNoList.mid(68, 7), (QList<int>{2, 1, 1, 1, 1, 1, 1}));
}

TEST(ShamisenPalette, StyleChangesLabelsOnlyTuningChangesOrder) {
    for (int tuning = 0; tuning < 5; ++tuning) {
        const MelokuScale bunka = build(kShamisen, 0, tuning);
        for (int style = 1; style < 4; ++style) {
            const MelokuScale other = build(kShamisen, style, tuning);
            EXPECT_EQ(other.valueList, bunka.valueList);
            EXPECT_EQ(other.stringNoList, bunka.stringNoList);
            EXPECT_EQ(other.styleList, bunka.styleList);
            // The labels must differ, otherwise the equal lists above would also pass if the style
            // were ignored.
            EXPECT_NE(other.labelList, bunka.labelList);
        }
        // Aoyanagi writes exactly what Kensei writes.
        EXPECT_EQ(build(kShamisen, 3, tuning), build(kShamisen, 2, tuning));
    }
    EXPECT_NE(build(kShamisen, 0, 0).stringNoList, build(kShamisen, 0, 1).stringNoList);
}

TEST(ShamisenPalette, KateiMarks) {
    const MelokuScale s = build(kShamisen, 1, 0);
    // Searches only the 75 position rows, because symbol rows also carry string 1 and small values
    // and could match. If nothing is found, it returns an empty string, which fails the comparison
    // with the expected label.
    auto labelOf = [&](int str, int value) {
        for (int r = 0; r < 75; ++r) {
            if (s.stringNoList[r] == str && s.valueList[r] == value) return s.labelList[r];
        }
        return QString();
    };
    // The marks repeat every twelve positions with one more dot: on string 1, position 0 is ｲ一, 12
    // is ｲ一･ and 24 is ｲ一･･; on string 3, 11 is × and 23 is ×･.
    EXPECT_EQ(labelOf(3, 24), "三の糸 1･･");
    EXPECT_EQ(labelOf(3, 11), "三の糸 ×");
    EXPECT_EQ(labelOf(3, 23), "三の糸 ×･");
    EXPECT_EQ(labelOf(3, 4), "三の糸 4#");
    EXPECT_EQ(labelOf(2, 0), "二の糸 一");
    EXPECT_EQ(labelOf(2, 21), "二の糸 八#･");
    EXPECT_EQ(labelOf(1, 0), "一の糸 ｲ一");
    EXPECT_EQ(labelOf(1, 12), "一の糸 ｲ一･");
    EXPECT_EQ(labelOf(1, 24), "一の糸 ｲ一･･");
    // Half-width katakana i U+FF72, half-width middle dot U+FF65, × U+00D7.
    EXPECT_EQ(labelOf(1, 24).at(4), QChar(0xFF72));
    EXPECT_EQ(labelOf(1, 24).at(6), QChar(0xFF65));
    EXPECT_EQ(labelOf(3, 11).at(4), QChar(0x00D7));
}

TEST(ShamisenPalette, KenseiNumeralsFollowThePitch) {
    const MelokuScale s = build(kShamisen, 2, 0);
    EXPECT_EQ(s.labelList.first(), "三の糸 7･･");
    EXPECT_EQ(s.labelList.first().at(5), QChar(0xFF65));
    // Value 12 occurs once on each string, at pitches 24, 17 and 12 in this tuning. Rows run from
    // high to low, so the first hit is the one on string 3.
    const qsizetype at24 = s.valueList.indexOf(12);  // string 3 position 12: pitch 24
    ASSERT_GE(at24, 0);
    EXPECT_EQ(labels(s, static_cast<int>(at24), 3),
              (QStringList{"三の糸 7･", "二の糸 7･", "一の糸 7･"}));
    // The dots mark the octave: pitch 0 has a dot before the numeral, pitch 24 has one after it
    // and pitch 36, in the first row, has two.
    EXPECT_EQ(s.labelList[74], "一の糸 ･7");
    EXPECT_EQ(s.labelList[73], "一の糸 1");   // pitch 1
    // Above pitch 13 lie 23 positions of string 3, 16 of string 2 and 11 of string 1, 50 rows in
    // all. Pitch 13 therefore fills rows 50 to 52, with string 1 last.
    EXPECT_EQ(s.labelList[52], "一の糸 1･");  // pitch 13, after 三の糸 1 and 二の糸 8
    EXPECT_EQ(s.valueList[52], 13);
}

// In the tuning whose third string lies 14 semitones up, the two highest
// positions of string 3 go past the written numerals; they must still be
// built, continuing the pattern.
TEST(ShamisenPalette, KenseiHighestPitchesOfTuningThree) {
    const MelokuScale s = build(kShamisen, 2, 3);
    ASSERT_EQ(s.count, 81);
    // The pitches are 38, 37 and 36. The last is written 7･･, just as the top row of tuning 0 at
    // the same pitch; the two above it start the next octave with three dots.
    EXPECT_EQ(labels(s, 0, 3), (QStringList{"三の糸 1#･･･", "三の糸 1･･･", "三の糸 7･･"}));
}

TEST(ShamisenPalette, UnknownStyleIsBunkaUnknownTuningIsTheFirst) {
    // The valid option is deliberately not 0 in either loop, so the checks also show that an
    // unknown style leaves the tuning alone and an unknown tuning leaves the style alone.
    for (int style : {-1, 4, 99}) EXPECT_EQ(build(kShamisen, style, 2), build(kShamisen, 0, 2));
    for (int tuning : {-1, 5, 1000}) EXPECT_EQ(build(kShamisen, 1, tuning), build(kShamisen, 1, 0));
}

// A lyrics-pitch part written as a shamisen follows the same style and tuning.
TEST(ShamisenPalette, LyricsPitchPartUsesSubKind) {
    // Kind 15 takes the instrument from the second argument. Style 1 and tuning 3 are not the
    // defaults, so an option that gets lost on the way can show up as a difference.
    EXPECT_EQ(Def::createScaleData(15, kShamisen, 1, 3), build(kShamisen, 1, 3));
}

// ---------------------------------------------------------------------------
// Sanshin

constexpr std::array<std::array<int, 3>, 5> kSanshinOffsets = {
    {{0, 5, 12}, {0, 7, 12}, {0, 5, 10}, {0, 5, 10}, {0, 2, 9}}};

TEST(SanshinPalette, EveryTuningMergesSlotsAndAlternativesByPitch) {
    for (int tuning = 0; tuning < 5; ++tuning) {
        SCOPED_TRACE(tuning);
        const MelokuScale s = build(kSanshin, 0, tuning);
        // 94 position rows and six symbol rows. The 94 rows form 65 slots, counted below, so 29 of
        // them are alternatives.
        expectLists(s, 100, true, true, false, false);
        const auto& o = kSanshinOffsets[tuning];
        // String and position alone may repeat here; the alternative number is needed to make a
        // row unique.
        std::set<std::tuple<int, int, int>> seen;
        int lastPitch = 1000;
        // No real string is 4, so a palette that wrongly begins with an alternative fails the
        // comparison with the previous string.
        int lastString = 4;
        int lastValue = -1;
        int lastAlt = -1;
        int slotCount = 0;
        for (int r = 0; r < 94; ++r) {
            const int str = s.stringNoList[r];
            const int value = s.valueList[r];
            const int alt = s.altList[r];
            ASSERT_TRUE(str >= 1 && str <= 3) << r;
            const int pitch = value + o[str - 1];
            EXPECT_TRUE(seen.insert({str, value, alt}).second) << r;
            ASSERT_LE(pitch, lastPitch) << r;
            // Alternative 0 opens a slot, and only then does the order of the strings matter. The
            // further alternatives must stay attached to their slot even when another string has
            // the same pitch.
            if (alt == 0) {
                ++slotCount;
                if (pitch == lastPitch) {
                    EXPECT_LT(str, lastString) << r;
                }
            } else {
                // An alternative stands right below the previous one of its slot.
                EXPECT_EQ(str, lastString) << r;
                EXPECT_EQ(value, lastValue) << r;
                EXPECT_EQ(alt, lastAlt + 1) << r;
            }
            // An alternative has the pitch of the row above it and so gets style 1, just like a
            // slot of a lower string on the same pitch.
            EXPECT_EQ(s.styleList[r], pitch == lastPitch ? 1 : 0) << r;
            lastPitch = pitch;
            lastString = str;
            lastValue = value;
            lastAlt = alt;
        }
        EXPECT_EQ(slotCount, 65);
        expectRows(s, 94, kShamisenSymbols);
        EXPECT_EQ(s.stringNoList.mid(94), (QList<int>{1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(s.altList.mid(94), (QList<int>{0, 0, 0, 0, 0, 0}));
        // The style option plays no part.
        EXPECT_EQ(build(kSanshin, 3, tuning), s);
    }
    // Tunings 2 and 3 have the same offsets, 0, 5 and 10, so their palettes must be identical.
    EXPECT_EQ(build(kSanshin, 0, 2), build(kSanshin, 0, 3));
    EXPECT_NE(build(kSanshin, 0, 0), build(kSanshin, 0, 4));
}

// Leaves out the kind, which expectSanshin checks as 0 for all rows. The integers are ordered
// value, alternative, string, style, unlike Tail, and swapping two of them in an initializer would
// still compile.
struct SanshinRow {
    const char* label;
    int value;
    int alt;
    int stringNo;
    int style;
};
// Counterpart of expectRows for position rows that also carry an alternative and a string; the
// fatal bound check again protects the direct indexing.
void expectSanshin(const MelokuScale& s, int first, const std::vector<SanshinRow>& rows) {
    ASSERT_LE(first + static_cast<int>(rows.size()), s.count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = first + static_cast<int>(i);
        SCOPED_TRACE(r);
        EXPECT_EQ(s.labelList[r], QString::fromUtf8(rows[i].label));
        EXPECT_EQ(s.valueList[r], rows[i].value);
        EXPECT_EQ(s.altList[r], rows[i].alt);
        EXPECT_EQ(s.stringNoList[r], rows[i].stringNo);
        EXPECT_EQ(s.styleList[r], rows[i].style);
        EXPECT_EQ(s.kindList[r], 0);
    }
}

TEST(SanshinPalette, TuningZeroSequences) {
    const MelokuScale s = build(kSanshin, 0, 0);
    // The label 女絃 点イ尺 stands both for the alternative of position 23 and for the main entry of
    // position 22, so a label does not always identify a position.
    expectSanshin(s, 0,
                  {{"女絃 点イ工", 24, 0, 3, 0},
                   {"女絃 点イ尺#", 23, 0, 3, 0},
                   {"女絃 点イ尺", 23, 1, 3, 1},
                   {"女絃 点イ尺", 22, 0, 3, 0},
                   {"女絃 点イ尺♭", 22, 1, 3, 1}});

    const qsizetype ko = s.labelList.indexOf("女絃 イ工");
    ASSERT_GE(ko, 0);
    expectSanshin(s, static_cast<int>(ko),
                  {{"女絃 イ工", 12, 0, 3, 0}, {"中絃 イ工", 19, 0, 2, 1}});

    const qsizetype p18 = s.labelList.indexOf("女絃 七#");
    ASSERT_GE(p18, 0);
    // All seven rows sound pitch 18: 6 + 12 on 女絃, 13 + 5 on 中絃 and 18 + 0 on 男絃. Only the first
    // has style 0, while the alternative number starts again at 0 for each string.
    expectSanshin(s, static_cast<int>(p18),
                  {{"女絃 七#", 6, 0, 3, 0},
                   {"女絃 七", 6, 1, 3, 1},
                   {"中絃 イ四#", 13, 0, 2, 1},
                   {"中絃 ロ七#", 13, 1, 2, 1},
                   {"男絃 イ四#", 18, 0, 1, 1},
                   {"男絃 イ下老#", 18, 1, 1, 1},
                   {"男絃 イ下老", 18, 2, 1, 1}});

    // The last eight position rows, 86 to 93, just above the symbols. Open 中絃 and position 5 of 男絃
    // share pitch 5, after which 男絃 continues alone.
    expectSanshin(s, 86,
                  {{"中絃 四", 0, 0, 2, 0},
                   {"男絃 下老", 5, 0, 1, 1},
                   {"男絃 老", 5, 1, 1, 1},
                   {"男絃 老", 4, 0, 1, 0},
                   {"男絃 乙#", 3, 0, 1, 0},
                   {"男絃 乙", 2, 0, 1, 0},
                   {"男絃 合#", 1, 0, 1, 0},
                   {"男絃 合", 0, 0, 1, 0}});
}

TEST(SanshinPalette, TuningFourSequences) {
    const MelokuScale s = build(kSanshin, 0, 4);
    const qsizetype ko = s.labelList.indexOf("女絃 イ工");
    ASSERT_GE(ko, 0);
    // The same two positions meet as in tuning 0, now at pitch 21 (12 + 9 and 19 + 2), because
    // both upper strings are lowered by 3 there.
    EXPECT_EQ(s.labelList[ko + 1], "中絃 イ工");
    EXPECT_EQ(s.styleList[ko + 1], 1);

    // Pitch 19 above the open 男絃: 女絃 10, 中絃 17 and 男絃 19, each slot
    // with its alternatives, the higher string first.
    int p19 = -1;
    // Looks the row up by string, position and alternative because labels can repeat; the loop
    // condition ends the search at the first hit, and -1 remains if there is none.
    for (int r = 0; r < s.count && p19 < 0; ++r) {
        if (s.stringNoList[r] == 3 && s.valueList[r] == 10 && s.altList[r] == 0) p19 = r;
    }
    ASSERT_GE(p19, 0);
    EXPECT_EQ(s.styleList[p19 - 1], 1);  // the slotCount of pitch 20 above
    expectSanshin(s, p19,
                  {{"女絃 イ尺", 10, 0, 3, 0},
                   {"女絃 イ尺♭", 10, 1, 3, 1},
                   {"中絃 イ尺", 17, 0, 2, 1},
                   {"中絃 イ中#", 17, 1, 2, 1},
                   {"男絃 イ上", 19, 0, 1, 1}});
}

TEST(SanshinPalette, UnknownTuningIsTheFirst) {
    // -1 and 5 are the nearest values outside the five tunings.
    for (int tuning : {-1, 5, 1000}) EXPECT_EQ(build(kSanshin, 0, tuning), build(kSanshin, 0, 0));
}

}  // namespace
