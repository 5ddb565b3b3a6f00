/*
 * Checks the tuning tables and the display names for string instruments, flutes, drums and the
 * shou. The numeric lookups give semitone offsets, and the note letters expected in the names
 * agree with those offsets, so a changed table entry may call for a changed name as well. Strings
 * count from 1, while tunings, keys, chords and tones count from 0. Outside their ranges, numbers
 * fall back to 0 and names to an empty string or to the tuning name alone. The expected texts mix
 * full-width and ASCII characters, and that mix is part of what is checked.
 */
#include "model/def/def_tuning.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// ---- Numeric tables ---------------------------------------------------------

struct TableCase {
    const char* what;
    // Filled while the vector is being built, so the lookups of a table have all run before its
    // first EXPECT. The what text is then the only clue to which row failed.
    qint64 got;
    qint64 want;
};

TEST(DefTuning, NumericTables) {
    // Zero is a real entry, as for koto string 1 and shinobue 7, and also the answer where a pipe
    // is missing: shou chords 7 and 9 have five pipes, so tone 5, the sixth, gives 0. A caller
    // cannot tell the two apart by the value.
    const std::vector<TableCase> cases = {
        {"koto 平調子 string 1", Def::tuningKoto(0, 1), 0},
        {"koto 平調子 string 13", Def::tuningKoto(0, 13), 19},
        {"koto 本雲井 string 13", Def::tuningKoto(3, 13), 18},
        {"koto 二重雲井 string 5", Def::tuningKoto(4, 5), -1},
        {"koto 古今 string 2", Def::tuningKoto(7, 2), 5},
        {"koto diatonic string 13", Def::tuningKoto(10, 13), 21},
        {"koto free tuning still reads its default row", Def::tuningKoto(11, 2), -7},
        {"17-string diatonic string 17", Def::tuningKotoSeventeen(0, 17), 28},
        {"17-string free string 17", Def::tuningKotoSeventeen(1, 17), 28},
        {"17-string free string 9", Def::tuningKotoSeventeen(1, 9), 14},
        {"shamisen 一下り string 3", Def::tuningShamisen(3, 3), 14},
        {"shamisen 六下り string 3", Def::tuningShamisen(4, 3), 7},
        {"sanshin 一二揚 string 2", Def::tuningSanshin(3, 2), 5},
        {"sanshin 一揚 string 2", Def::tuningSanshin(4, 2), 2},
        {"biwa 本調子 string 1", Def::tuningBiwa(0, 1), 7},
        {"biwa 一五下り string 1", Def::tuningBiwa(1, 1), 2},
        {"biwa 一七下り string 4", Def::tuningBiwa(2, 4), 14},
        {"shakuhachi 一尺一寸", Def::tuningShakuhachi(0), 9},
        {"shakuhachi 一尺八寸", Def::tuningShakuhachi(7), 2},
        {"shakuhachi 三尺", Def::tuningShakuhachi(19), -10},
        {"shinobue 一本調子", Def::tuningShinobue(0), -7},
        {"shinobue 八本調子", Def::tuningShinobue(7), 0},
        {"shinobue 十三本調子", Def::tuningShinobue(12), 5},
        {"taishou bass", Def::tuningTaishou(3), -36},
        {"taiko 小太鼓", Def::tuningTaiko(2), 24},
        {"shou chord 0 tone 0", Def::scaleShou(0, 0), 9},
        {"shou chord 6 is not ascending", Def::scaleShou(6, 1), 18},
        {"shou chord 7 has five pipes", Def::scaleShou(7, 5), 0},
        {"shou chord 9 has five pipes", Def::scaleShou(9, 5), 0},
        {"shou chord 10 tone 0", Def::scaleShou(10, 0), 24},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A change to one default row has to be made in its twin too: koto row 0 with row 11, and the two
// 17-string rows with each other.
TEST(DefTuning, KotoRowsMatchTheFreeDefault) {
    // The free tuning starts out as 平調子 and the 17-string rows are equal.
    for (qint64 s = 1; s <= 13; ++s) EXPECT_EQ(Def::tuningKoto(11, s), Def::tuningKoto(0, s));
    for (qint64 s = 1; s <= 17; ++s)
        EXPECT_EQ(Def::tuningKotoSeventeen(1, s), Def::tuningKotoSeventeen(0, s));
}

// ---- Names ------------------------------------------------------------------

struct NameCase {
    const char* what;
    QString got;
    QString want;
};

// The number is brought into 0 to 11 with a remainder that must not be negative. C++ % keeps the
// sign of the dividend, so -13 % 12 is -1, and adding 12 gives 11, which is B. Likewise kMin % 12
// is -8, so the min row compares with scaleName(4); the max row compares with scaleName(7).
TEST(DefTuning, ScaleName) {
    const std::vector<NameCase> cases = {
        {"0", Def::scaleName(0), u"C"_qs},
        {"1", Def::scaleName(1), u"C#"_qs},
        {"11", Def::scaleName(11), u"B"_qs},
        {"12", Def::scaleName(12), u"C"_qs},
        {"14", Def::scaleName(14), u"D"_qs},
        {"-1", Def::scaleName(-1), u"B"_qs},
        {"-3", Def::scaleName(-3), u"A"_qs},
        {"-12", Def::scaleName(-12), u"C"_qs},
        {"-13", Def::scaleName(-13), u"B"_qs},
        // Extremes answer at once and stay in the table.
        {"min", Def::scaleName(kMin), Def::scaleName(kMin % 12 + 12)},
        {"max", Def::scaleName(kMax), Def::scaleName(kMax % 12)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Both sides of the min row come from scaleName, so two empty strings would match there. This
    // check rules that out.
    EXPECT_FALSE(Def::scaleName(kMin).isEmpty());
}

// The second argument selects the kind of name, and the first counts semitones from a start pitch
// that depends on it: A for kinds 2 and 3, G for kind 9. In scaleName's numbers, key 5 is 9 + 5 =
// 14, D, for shamisen, but 7 + 5 = 12, C, for biwa. A negative kind leaves just the count, which
// is one more than the key: 3 gives 四本.
TEST(DefTuning, StandardScaleName) {
    const std::vector<NameCase> cases = {
        {"koto 4", Def::standardScaleName(4, 3), u"上無Ｃ＃"_qs},
        {"koto 5", Def::standardScaleName(5, 3), u"壱越Ｄ"_qs},
        {"17-string 11", Def::standardScaleName(11, 4), u"鳧鐘Ｇ＃"_qs},
        {"other kind", Def::standardScaleName(0, 13), u"黄鐘Ａ"_qs},
        {"shamisen 5", Def::standardScaleName(5, 2), u"六本(一尺八寸、Ｄ)"_qs},
        {"shamisen 6", Def::standardScaleName(6, 2), u"七本(一尺七寸、Ｄ＃)"_qs},
        {"sanshin 3", Def::standardScaleName(3, 6), u"四本(二尺、Ｃ)"_qs},
        {"honsu alone", Def::standardScaleName(3, -1), u"四本"_qs},
        {"honsu alone 11", Def::standardScaleName(11, -5), u"十二本"_qs},
        {"biwa 0", Def::standardScaleName(0, 9), u"一本(双調、Ｇ)"_qs},
        {"biwa 5", Def::standardScaleName(5, 9), u"六本(神仙、Ｃ)"_qs},
        {"biwa 7", Def::standardScaleName(7, 9), u"八本(壱越、Ｄ)"_qs},
        {"biwa 11 wraps", Def::standardScaleName(11, 9), u"十二本(下無、Ｆ＃)"_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The letters agree with key plus string offset. Shamisen counts from A, which is 9, so tuning 3,
// key 0, string 3 with offset 14 gives 23, or 11 modulo 12: B. The biwa offsets already count from
// C, so tuning 2, key 1, string 4 gives 14 + 1 = 15: D#. Key -1 asks for the tuning name alone,
// and the koto names show a key only if the flag is true as well.
TEST(DefTuning, TuningNames) {
    const std::vector<NameCase> cases = {
        {"koto without flag", Def::tuningNameKoto(0, 5, false), u"平調子"_qs},
        {"koto with flag", Def::tuningNameKoto(0, 5, true), u"平調子（壱越Ｄ）"_qs},
        {"koto bare index", Def::tuningNameKoto(0, -1, true), u"平調子"_qs},
        {"koto diatonic", Def::tuningNameKoto(10, 0, true), u"ダイアトニック調絃（黄鐘Ａ）"_qs},
        {"koto free", Def::tuningNameKoto(11, -1, false), u"自由調絃"_qs},
        {"koto 二重雲井", Def::tuningNameKoto(4, -1, false), u"二重雲井調子"_qs},
        {"17-string", Def::tuningNameKotoSeventeen(1, 3, true), u"自由調絃（神仙Ｃ）"_qs},
        {"17-string bare", Def::tuningNameKotoSeventeen(0, 3, false), u"ダイアトニック調絃"_qs},
        {"shamisen 0/2", Def::tuningNameShamisen(0, 2), u"本調子 三本（B-E-B）"_qs},
        {"shamisen 3 bare", Def::tuningNameShamisen(3, -1), u"一下り（三上り）"_qs},
        {"shamisen 3/0", Def::tuningNameShamisen(3, 0), u"一下り（三上り） 一本（A-E-B）"_qs},
        {"sanshin 4/3", Def::tuningNameSanshin(4, 3), u"一揚 四本（C-D-A）"_qs},
        {"sanshin 1 bare", Def::tuningNameSanshin(1, -1), u"二揚"_qs},
        {"biwa 0/0", Def::tuningNameBiwa(0, 0), u"本調子 一本(G-D-G-D)"_qs},
        {"biwa 2/1", Def::tuningNameBiwa(2, 1), u"一七下り 二本(C#-D#-G#-D#)"_qs},
        {"biwa bare", Def::tuningNameBiwa(1, -1), u"一五下り"_qs},
        {"shakuhachi 0", Def::tuningNameShakuhachi(0), u"一尺一寸（A）"_qs},
        {"shakuhachi 7", Def::tuningNameShakuhachi(7), u"一尺八寸（D）"_qs},
        {"shakuhachi 9", Def::tuningNameShakuhachi(9), u"二尺（C）"_qs},
        {"shakuhachi 19", Def::tuningNameShakuhachi(19), u"三尺（D）"_qs},
        {"shinobue 7", Def::tuningNameShinobue(7), u"八本調子(C)"_qs},
        {"shinobue 12", Def::tuningNameShinobue(12), u"十三本調子(F)"_qs},
        {"taishou 2", Def::tuningNameTaishou(2), u"テナー音階"_qs},
        {"taiko 1", Def::tuningNameTaiko(1), u"中太鼓"_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The names are drawn on screen and printed: a look-alike character (a
// half-width letter, a katakana for a kanji) would look right in review and be
// wrong in the file, so check the code points themselves.
TEST(DefTuning, CodePointsOfLookAlikes) {
    const QString western = Def::standardScaleName(4, 3);  // 上無Ｃ＃
    // ASSERT rather than EXPECT: the next lines read indexes 2 and 3, so a shorter string has to
    // end the test here.
    ASSERT_EQ(western.size(), 4);
    EXPECT_EQ(western.at(2).unicode(), 0xFF23);  // FULLWIDTH LATIN CAPITAL LETTER C
    EXPECT_EQ(western.at(3).unicode(), 0xFF03);  // FULLWIDTH NUMBER SIGN

    const QString koto = Def::tuningNameKoto(0, 5, true);  // 平調子（壱越Ｄ）
    EXPECT_EQ(koto.at(3).unicode(), 0xFF08);
    EXPECT_EQ(koto.at(4).unicode(), 0x58F1);  // 壱
    EXPECT_EQ(koto.back().unicode(), 0xFF09);

    const QString shamisen = Def::standardScaleName(5, 2);  // 六本(一尺八寸、Ｄ)
    EXPECT_EQ(shamisen.at(2).unicode(), u'(');
    EXPECT_EQ(shamisen.at(3).unicode(), 0x4E00);  // the kanji one, not the long-vowel mark
    EXPECT_EQ(shamisen.at(7).unicode(), 0x3001);  // IDEOGRAPHIC COMMA
    EXPECT_EQ(shamisen.back().unicode(), u')');

    // Shakuhachi lengths: full-width parentheses around ASCII letters.
    const QString length = Def::tuningNameShakuhachi(1);  // 一尺二寸（G#）
    // The sharp is written in two ways: ASCII here and in scaleName, full-width in
    // standardScaleName. Indexing with at() works because each of these characters takes one
    // UTF-16 unit.
    EXPECT_EQ(length.at(0).unicode(), 0x4E00);
    EXPECT_EQ(length.at(4).unicode(), 0xFF08);
    EXPECT_EQ(length.at(5).unicode(), u'G');
    EXPECT_EQ(length.at(6).unicode(), u'#');
    EXPECT_EQ(length.at(7).unicode(), 0xFF09);

    // Shinobue keys use ASCII parentheses.
    EXPECT_EQ(Def::tuningNameShinobue(0).at(4).unicode(), u'(');

    // Katakana long-vowel mark in テナー / ベース, katakana ni in ダイアトニック.
    EXPECT_EQ(Def::tuningNameTaishou(2).at(2).unicode(), 0x30FC);
    EXPECT_EQ(Def::tuningNameTaishou(3).at(1).unicode(), 0x30FC);
    EXPECT_EQ(Def::tuningNameKoto(10, -1, false).at(4).unicode(), 0x30CB);
    // Kanji two in 二上り / 二重雲井調子, hiragana ri and ge.
    EXPECT_EQ(Def::tuningNameShamisen(1, -1).at(0).unicode(), 0x4E8C);
    EXPECT_EQ(Def::tuningNameShamisen(1, -1).at(2).unicode(), 0x308A);
    EXPECT_EQ(Def::tuningNameSanshin(2, -1).at(2).unicode(), 0x3052);
    EXPECT_EQ(Def::tuningNameKoto(4, -1, false).at(0).unicode(), 0x4E8C);

    // Spaces in the names with pitches are ASCII, not U+3000.
    EXPECT_EQ(Def::tuningNameSanshin(4, 3).at(2).unicode(), u' ');
    // The space is one place later than in the sanshin name, as 本調子 has three characters and 一揚
    // has two.
    EXPECT_EQ(Def::tuningNameBiwa(0, 0).at(3).unicode(), u' ');
}

TEST(DefTuning, EveryNameInRangeIsPresent) {
    // Koto tunings and keys share this loop because both run from 0 to 11. The bounds in this test
    // are literals, so a row added to a table is not covered until its bound is raised.
    for (qint64 i = 0; i < 12; ++i) {
        EXPECT_FALSE(Def::tuningNameKoto(i, -1, false).isEmpty()) << i;
        EXPECT_FALSE(Def::standardScaleName(i, 2).isEmpty()) << i;
        EXPECT_FALSE(Def::standardScaleName(i, 9).isEmpty()) << i;
    }
    for (qint64 i = 0; i < 20; ++i) EXPECT_FALSE(Def::tuningNameShakuhachi(i).isEmpty()) << i;
    for (qint64 i = 0; i < 13; ++i) EXPECT_FALSE(Def::tuningNameShinobue(i).isEmpty()) << i;
    for (qint64 i = 0; i < 5; ++i) {
        EXPECT_FALSE(Def::tuningNameShamisen(i, -1).isEmpty()) << i;
        EXPECT_FALSE(Def::tuningNameSanshin(i, -1).isEmpty()) << i;
    }
}

// ---- Out of range -----------------------------------------------------------

TEST(DefTuning, OutOfRangeNumbersAreZero) {
    // Many rows sit just past an end of a range. The extremes guard the order of work: a string
    // number has to pass its range check before 1 is taken off to form an index, since kMin - 1
    // overflows a signed 64-bit value.
    const std::vector<TableCase> cases = {
        {"koto tuning 12", Def::tuningKoto(12, 1), 0},
        {"koto tuning -1", Def::tuningKoto(-1, 1), 0},
        {"koto string 0", Def::tuningKoto(0, 0), 0},
        {"koto string 14", Def::tuningKoto(0, 14), 0},
        {"koto extremes", Def::tuningKoto(kMin, kMax), 0},
        {"17-string tuning 2", Def::tuningKotoSeventeen(2, 1), 0},
        {"17-string string 18", Def::tuningKotoSeventeen(0, 18), 0},
        {"17-string string min", Def::tuningKotoSeventeen(0, kMin), 0},
        {"shamisen tuning 5", Def::tuningShamisen(5, 1), 0},
        {"shamisen string 4", Def::tuningShamisen(0, 4), 0},
        {"sanshin string -1", Def::tuningSanshin(0, -1), 0},
        {"biwa tuning 3", Def::tuningBiwa(3, 1), 0},
        {"biwa string 5", Def::tuningBiwa(0, 5), 0},
        {"shakuhachi 20", Def::tuningShakuhachi(20), 0},
        {"shakuhachi -1", Def::tuningShakuhachi(-1), 0},
        {"shakuhachi min", Def::tuningShakuhachi(kMin), 0},
        {"shinobue 13", Def::tuningShinobue(13), 0},
        {"shinobue max", Def::tuningShinobue(kMax), 0},
        {"taishou 4", Def::tuningTaishou(4), 0},
        {"taiko -1", Def::tuningTaiko(-1), 0},
        {"shou chord 11", Def::scaleShou(11, 0), 0},
        {"shou tone 6", Def::scaleShou(0, 6), 0},
        {"shou tone -1", Def::scaleShou(0, -1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(DefTuning, OutOfRangeNamesAreEmptyOrBare) {
    // The tuning decides first: an unknown one gives an empty string whatever the key. A known
    // tuning with a key outside 0 to 11 keeps its name and loses the suffix, just as with key -1.
    // Unlike scaleName, standardScaleName does not wrap, so 12 gives an empty string and not the
    // name for 0.
    const std::vector<NameCase> cases = {
        {"standard 12", Def::standardScaleName(12, 3), QString()},
        {"standard -1", Def::standardScaleName(-1, 3), QString()},
        {"standard biwa min", Def::standardScaleName(kMin, 9), QString()},
        {"standard shamisen max", Def::standardScaleName(kMax, 2), QString()},
        {"koto tuning 12", Def::tuningNameKoto(12, 5, true), QString()},
        {"koto tuning -1", Def::tuningNameKoto(-1, -1, false), QString()},
        {"koto key 12 is bare", Def::tuningNameKoto(0, 12, true), u"平調子"_qs},
        {"17-string tuning 2", Def::tuningNameKotoSeventeen(2, 0, true), QString()},
        {"17-string key max", Def::tuningNameKotoSeventeen(0, kMax, true),
         u"ダイアトニック調絃"_qs},
        {"shamisen tuning 5", Def::tuningNameShamisen(5, 0), QString()},
        {"shamisen key 12", Def::tuningNameShamisen(0, 12), u"本調子"_qs},
        {"sanshin tuning min", Def::tuningNameSanshin(kMin, kMin), QString()},
        {"biwa tuning 3", Def::tuningNameBiwa(3, 0), QString()},
        {"biwa key max", Def::tuningNameBiwa(0, kMax), u"本調子"_qs},
        {"shakuhachi 20", Def::tuningNameShakuhachi(20), QString()},
        {"shinobue -1", Def::tuningNameShinobue(-1), QString()},
        {"taishou 4", Def::tuningNameTaishou(4), QString()},
        {"taiko 3", Def::tuningNameTaiko(3), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
