/*
 * Turns the tuning indexes of a part into semitone offsets and into display names, from constant
 * tables fixed at compile time. Numeric queries go through stringOffset or at, or test the index
 * against the size of the matching name table; name queries go through name, which makes a table
 * entry a QString. A tuning's numbers and its name sit in separate tables under the same index, so
 * a row added, removed or moved in one has to be matched in the other. Nothing here changes state,
 * so calls may come in any order.
 */
#include "model/def/def_tuning.h"

#include <array>
#include <cstddef>

namespace Def {
namespace {

// Reads entry i of a table, 0 / empty when i lies outside it.
template <typename T, std::size_t N>
T at(const std::array<T, N>& table, qint64 i) {
    // The test comes before the cast because a negative index would turn into a huge unsigned one.
    // For the name tables T{} is a null pointer, which name checks for.
    if (i < 0 || i >= static_cast<qint64>(N)) return T{};
    return table[static_cast<std::size_t>(i)];
}

// Reads string s (counted from 1) of tuning t of a string table.
template <std::size_t Rows, std::size_t Strings>
qint64 stringOffset(const std::array<std::array<int, Strings>, Rows>& table, qint64 t, qint64 s) {
    if (t < 0 || t >= static_cast<qint64>(Rows)) return 0;
    // Strings count from 1, so 0 is refused here; s - 1 would otherwise wrap around. The 0
    // returned is also the offset of string 1 in most tables, so a caller cannot tell a bad index
    // from a real answer.
    if (s < 1 || s > static_cast<qint64>(Strings)) return 0;
    return table[static_cast<std::size_t>(t)][static_cast<std::size_t>(s - 1)];
}

// Base pitch names, indexed by the base pitch (semitones above A).
constexpr std::array<const char16_t*, 12> kHonsuNames = {u"一本", u"二本", u"三本",   u"四本",
                                                         u"五本", u"六本", u"七本",   u"八本",
                                                         u"九本", u"十本", u"十一本", u"十二本"};
// Shares its index with kHonsuNames, kLuNames and kWesternNames: index 5 is 六本, 一尺八寸, 壱越 and Ｄ.
constexpr std::array<const char16_t*, 12> kLengthNames = {
    u"二尺三寸", u"二尺二寸", u"二尺一寸", u"二尺",     u"一尺九寸", u"一尺八寸",
    u"一尺七寸", u"一尺六寸", u"一尺五寸", u"一尺四寸", u"一尺三寸", u"一尺二寸"};
constexpr std::array<const char16_t*, 12> kLuNames = {u"黄鐘", u"鸞鏡", u"盤渉", u"神仙",
                                                      u"上無", u"壱越", u"断金", u"平調",
                                                      u"勝絶", u"下無", u"双調", u"鳧鐘"};
constexpr std::array<const char16_t*, 12> kWesternNames = {
    u"Ａ", u"Ａ＃", u"Ｂ", u"Ｃ", u"Ｃ＃", u"Ｄ", u"Ｄ＃", u"Ｅ", u"Ｆ", u"Ｆ＃", u"Ｇ", u"Ｇ＃"};

// Counts from C, where the tables above count from A. A is entry 9 here and entry 0 there, and 9
// is the same pitch name as -3.
constexpr std::array<const char16_t*, 12> kPlainNames = {u"C",  u"C#", u"D",  u"D#", u"E",  u"F",
                                                         u"F#", u"G",  u"G#", u"A",  u"A#", u"B"};

// One row per tuning in the order of kKotoNames, one column per string. Offsets need not ascend:
// string 2 usually lies a fifth below string 1 (-7). kotoPitch reads the custom list for tuning
// 11, so the last row does not affect its result.
constexpr std::array<std::array<int, 13>, 12> kKoto = {{
    {0, -7, -5, -4, 0, 1, 5, 7, 8, 12, 13, 17, 19},    // 平調子
    {0, -7, -5, -4, 0, 1, 5, 6, 10, 12, 13, 17, 19},   // 半雲井調子
    {0, -7, -6, -2, 0, 1, 5, 6, 10, 12, 13, 17, 19},   // 雲井調子
    {0, -7, -6, -2, 0, 1, 5, 6, 10, 12, 13, 17, 18},   // 本雲井調子
    {0, -7, -6, -2, -1, 3, 5, 6, 10, 11, 15, 17, 19},  // 二重雲井調子
    {0, -7, -5, -4, 0, 2, 3, 7, 8, 12, 14, 15, 19},    // 中空調子
    {0, -7, -5, -3, -2, 2, 3, 7, 9, 10, 14, 15, 19},   // 曙調子
    {0, 5, -5, -2, 0, 1, 5, 7, 10, 12, 13, 17, 19},    // 古今調子
    {0, -7, -5, -2, 0, 2, 5, 7, 10, 12, 14, 17, 19},   // 楽調子
    {0, -7, -5, -3, 0, 2, 5, 7, 9, 12, 14, 17, 19},    // 乃木調子
    {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21},    // ダイアトニック調絃
    {0, -7, -5, -4, 0, 1, 5, 7, 8, 12, 13, 17, 19},    // 自由調絃: the free tuning's default
}};
constexpr std::array<const char16_t*, 12> kKotoNames = {
    u"平調子", u"半雲井調子", u"雲井調子", u"本雲井調子", u"二重雲井調子",       u"中空調子",
    u"曙調子", u"古今調子",   u"楽調子",   u"乃木調子",   u"ダイアトニック調絃", u"自由調絃"};

constexpr std::array<std::array<int, 17>, 2> kKotoSeventeen = {{
    {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24, 26, 28},
    {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24, 26, 28},
}};
constexpr std::array<const char16_t*, 2> kKotoSeventeenNames = {u"ダイアトニック調絃", u"自由調絃"};

// String 1 is 0 in every row, so a tuning that lowers string 1 shows up as the others raised: 一下り
// is {0, 7, 14}, which is 本調子 {0, 5, 12} with 2 added to strings 2 and 3.
constexpr std::array<std::array<int, 3>, 5> kShamisen = {{
    {0, 5, 12},
    {0, 7, 12},
    {0, 5, 10},
    {0, 7, 14},
    {0, 5, 7},
}};
constexpr std::array<const char16_t*, 5> kShamisenNames = {u"本調子", u"二上り", u"三下り",
                                                           u"一下り（三上り）", u"六下り"};

// Rows 2 and 3 hold the same numbers under different names: raising strings 1 and 2 by 2 leaves
// the same intervals as lowering string 3 by 2. The tuning index therefore cannot be worked back
// from the offsets.
constexpr std::array<std::array<int, 3>, 5> kSanshin = {{
    {0, 5, 12},
    {0, 7, 12},
    {0, 5, 10},
    {0, 5, 10},
    {0, 2, 9},
}};
constexpr std::array<const char16_t*, 5> kSanshinNames = {u"本調子", u"二揚", u"三下げ", u"一二揚",
                                                          u"一揚"};

// Column 0 is not a zero reference as in the tables above. The three tunings differ only in string
// 1, which is 7, 2 or 0.
constexpr std::array<std::array<int, 4>, 3> kBiwa = {{
    {7, 2, 7, 14},
    {2, 2, 7, 14},
    {0, 2, 7, 14},
}};
constexpr std::array<const char16_t*, 3> kBiwaNames = {u"本調子", u"一五下り", u"一七下り"};

constexpr std::array<const char16_t*, 20> kShakuhachiNames = {
    u"一尺一寸（A）",  u"一尺二寸（G#）", u"一尺三寸（G）", u"一尺四寸（F#）", u"一尺五寸（F）",
    u"一尺六寸（E）",  u"一尺七寸（D#）", u"一尺八寸（D）", u"一尺九寸（C#）", u"二尺（C）",
    u"二尺一寸（B）",  u"二尺二寸（A#）", u"二尺三寸（A）", u"二尺四寸（G#）", u"二尺五寸（G）",
    u"二尺六寸（F#）", u"二尺七寸（F）",  u"二尺八寸（E）", u"二尺九寸（D#）", u"三尺（D）"};

constexpr std::array<const char16_t*, 13> kShinobueNames = {
    u"一本調子(F)",    u"二本調子(F#)",  u"三本調子(G)",  u"四本調子(G#)", u"五本調子(A)",
    u"六本調子(A#)",   u"七本調子(B)",   u"八本調子(C)",  u"九本調子(C#)", u"十本調子(D)",
    u"十一本調子(D#)", u"十二本調子(E)", u"十三本調子(F)"};

constexpr std::array<int, 4> kTaishou = {0, -12, -24, -36};
constexpr std::array<const char16_t*, 4> kTaishouNames = {u"ソプラノ音階", u"アルト音階",
                                                          u"テナー音階", u"ベース音階"};

constexpr std::array<int, 3> kTaiko = {0, 12, 24};
constexpr std::array<const char16_t*, 3> kTaikoNames = {u"大太鼓", u"中太鼓", u"小太鼓"};

// Chords 6 and 10 are deliberately not ascending, and chords 7 and 9 have only
// five pipes: their sixth entry is 0.
constexpr std::array<std::array<int, 6>, 11> kShou = {{
    {9, 16, 21, 23, 28, 30},
    {11, 14, 16, 21, 23, 30},
    {13, 14, 16, 19, 21, 23},
    {14, 16, 21, 23, 28, 30},
    {16, 21, 23, 26, 28, 30},
    {18, 20, 21, 23, 26, 30},
    {19, 18, 21, 23, 26, 28},
    {19, 21, 23, 26, 28, 0},
    {20, 21, 23, 24, 26, 30},
    {21, 23, 26, 28, 30, 0},
    {24, 21, 23, 26, 28, 30},
}};

template <std::size_t N>
QString name(const std::array<const char16_t*, N>& table, qint64 i) {
    const char16_t* text = at(table, i);
    return text ? QString::fromUtf16(text) : QString();
}

// The size of kHonsuNames stands for all four tables indexed by base pitch, so they must keep the
// same length.
bool isBaseIndex(qint64 i) {
    return i >= 0 && i < static_cast<qint64>(kHonsuNames.size());
}

// "本調子 三本（B-E-B）": the three open strings named from a base pitch that
// counts from A, hence the -3 that turns it into a count from C.
template <std::size_t Rows, std::size_t Names>
QString threeStringName(const std::array<const char16_t*, Names>& names,
                        const std::array<std::array<int, 3>, Rows>& table, qint64 t, qint64 i) {
    const QString tuning = name(names, t);
    // Past this point i is 0 to 11, so the sum in the loop below cannot overflow.
    if (tuning.isEmpty() || !isBaseIndex(i)) return tuning;
    QString result = tuning + u' ' + name(kHonsuNames, i) + u'（';
    for (qint64 s = 1; s <= 3; ++s) {
        if (s > 1) result += u'-';
        // For 本調子 (t = 0) on 三本 (i = 2) the sums are -1, 4 and 11, which scaleName turns into B, E
        // and B.
        result += scaleName(i - 3 + stringOffset(table, t, s));
    }
    return result + u'）';
}

}  // namespace

qint64 tuningKoto(qint64 tuning, qint64 string) {
    return stringOffset(kKoto, tuning, string);
}

qint64 tuningKotoSeventeen(qint64 tuning, qint64 string) {
    return stringOffset(kKotoSeventeen, tuning, string);
}

qint64 tuningShamisen(qint64 tuning, qint64 string) {
    return stringOffset(kShamisen, tuning, string);
}

qint64 tuningSanshin(qint64 tuning, qint64 string) {
    return stringOffset(kSanshin, tuning, string);
}

qint64 tuningBiwa(qint64 tuning, qint64 string) {
    return stringOffset(kBiwa, tuning, string);
}

qint64 tuningShakuhachi(qint64 length) {
    // Index 0 is an A, 9 semitones above C, and each longer flute is a semitone lower: 一尺八寸 is
    // index 7 and gives 2, a D. noteCalcEdit then subtracts 2, so that flute shifts nothing.
    return (length >= 0 && length < static_cast<qint64>(kShakuhachiNames.size())) ? 9 - length : 0;
}

qint64 tuningShinobue(qint64 key) {
    // 八本調子 (C) is index 7 and gives 0; the ends are -7 and 5, both F, an octave apart.
    return (key >= 0 && key < static_cast<qint64>(kShinobueNames.size())) ? key - 7 : 0;
}

qint64 tuningTaishou(qint64 range) {
    return at(kTaishou, range);
}

qint64 tuningTaiko(qint64 drum) {
    return at(kTaiko, drum);
}

qint64 scaleShou(qint64 chord, qint64 tone) {
    // The chord is checked here because at checks only the tone within the row it is given.
    if (chord < 0 || chord >= static_cast<qint64>(kShou.size())) return 0;
    return at(kShou[static_cast<std::size_t>(chord)], tone);
}

// The remainder in C++ takes the sign of n, so 12 is added to it and reduced again: -1 becomes 11,
// "B". Adding 12 to the remainder and not to n also avoids overflow near the 64-bit limit. Octaves
// are lost: 2 and 14 are both "D".
QString scaleName(qint64 n) {
    // Same answer as raising n by 12 until it is not negative, without a loop
    // that a huge negative value would make endless.
    return name(kPlainNames, ((n % 12) + 12) % 12);
}

QString standardScaleName(qint64 i, qint64 kind) {
    // Without this return the names would come back empty and leave only the brackets and
    // separators.
    if (!isBaseIndex(i)) return QString();
    if (kind == 2 || kind == 6) {
        return name(kHonsuNames, i) + u'(' + name(kLengthNames, i) + u'、' +
               name(kWesternNames, i) + u')';
    }
    if (kind == 9) {
        // The biwa counts its base pitch from G: index i is A + i + 10.
        const qint64 j = (i + 10) % 12;
        // The honsu name keeps i while the two pitch names use j: i = 0 gives j = 10, 双調 and Ｇ,
        // and i = 2 wraps to j = 0, 黄鐘 and Ａ.
        return name(kHonsuNames, i) + u'(' + name(kLuNames, j) + u'、' + name(kWesternNames, j) +
               u')';
    }
    if (kind < 0) return name(kHonsuNames, i);
    return name(kLuNames, i) + name(kWesternNames, i);
}

QString tuningNameKoto(qint64 tuning, qint64 key, bool withPitch) {
    const QString bare = name(kKotoNames, tuning);
    if (bare.isEmpty() || !withPitch || !isBaseIndex(key)) return bare;
    // Kind 3 reaches the last form of standardScaleName, so tuning 0 with key 5 reads 平調子（壱越Ｄ）.
    return bare + u'（' + standardScaleName(key, 3) + u'）';
}

QString tuningNameKotoSeventeen(qint64 tuning, qint64 key, bool withPitch) {
    const QString bare = name(kKotoSeventeenNames, tuning);
    if (bare.isEmpty() || !withPitch || !isBaseIndex(key)) return bare;
    return bare + u'（' + standardScaleName(key, 4) + u'）';
}

QString tuningNameShamisen(qint64 tuning, qint64 key) {
    return threeStringName(kShamisenNames, kShamisen, tuning, key);
}

QString tuningNameSanshin(qint64 tuning, qint64 key) {
    return threeStringName(kSanshinNames, kSanshin, tuning, key);
}

QString tuningNameBiwa(qint64 tuning, qint64 key) {
    const QString bare = name(kBiwaNames, tuning);
    if (bare.isEmpty() || !isBaseIndex(key)) return bare;
    // The biwa table already holds pitches above C, so the index is added as is.
    QString result = bare + u' ' + name(kHonsuNames, key) + u'(';
    for (qint64 s = 1; s <= 4; ++s) {
        if (s > 1) result += u'-';
        // 本調子 with key 0 adds 7, 2, 7 and 14, giving G-D-G-D.
        result += scaleName(key + tuningBiwa(tuning, s));
    }
    return result + u')';
}

QString tuningNameShakuhachi(qint64 length) {
    return name(kShakuhachiNames, length);
}

QString tuningNameShinobue(qint64 key) {
    return name(kShinobueNames, key);
}

QString tuningNameTaishou(qint64 range) {
    return name(kTaishouNames, range);
}

// An unknown drum gives the empty text here, while tuningTaiko answers 0 for it, the same as for
// 大太鼓.
QString tuningNameTaiko(qint64 drum) {
    return name(kTaikoNames, drum);
}

}  // namespace Def
