/*
 * Finds the written form of a note in fixed tables and copies it out as Qt strings. The three
 * lookups check the arguments that could index outside a table, turn the value into a row or
 * position and pick one cell. The shakuhachi and sanshin tables begin with the highest value, so
 * their row is the top value minus the one given, while the Katei lookup wraps its value round
 * instead. Cells that a row leaves out hold empty texts, so a missing alternative needs no test of
 * its own. The lookups share no changing state and can be called in any order.
 */
#include "model/def/def_labels.h"

#include <array>
#include <cstddef>

namespace Def {
namespace {

// ---- Shakuhachi -------------------------------------------------------------

struct ShakuCell {
    // The default is an empty literal, not a null pointer, so a left-out cell converts like a
    // filled one. The lookup passes no length to fromUtf16, so every text here must end in a zero,
    // as literals do.
    const char16_t* kana = u"";
    const char16_t* modifier = u"";
    const char16_t* annotation = u"";
    // Stays false in left-out cells, so a missing alternative reports size 1.0 and not 0.5.
    bool half = false;
};
using ShakuLine = std::array<ShakuCell, 3>;
// One line per value, 31 at the top.
using ShakuTable = std::array<ShakuLine, 32>;

// 琴古流: modifiers メ (meri), 中 (chu-meri), 大 (dai-meri), カ (kari);
// annotations name the holes that are opened.
constexpr ShakuTable kKinko = {{
    {{{u"レ"}}},
    {{{u"レ", u"メ"}}},
    {{{u"ツ"}}},
    {{{u"ハ", u"", u"四"}}},
    {{{u"ハ", u"", u"三"}, {u"ハ", u"", u"二四五"}}},
    {{{u"ヒ", u"", u"五"}, {u"ハ", u"", u"五"}, {u"ハ", u"", u"四五"}}},
    {{{u"ヒ", u"メ", u"五"}}},
    {{{u"ヒ"}}},
    {{{u"ヒ", u"中"}}},
    {{{u"ヒ", u"メ"}, {u"ウ", u"", u"三"}}},
    {{{u"チ"}}},
    {{{u"チ", u"メ"}, {u"ウ", u"", u"一三"}}},
    {{{u"レ"}}},
    {{{u"レ", u"メ"}, {u"ウ", u"", u"二"}}},
    {{{u"ツ"}}},
    {{{u"ツ", u"中"}}},
    {{{u"ツ", u"メ"}}},
    {{{u"ヒ", u"", u"五"}, {u"ロ"}}},
    {{{u"ヒ", u"メ", u"五"}, {u"ハ", u"", u"二四五"}, {u"ロ", u"メ"}}},
    {{{u"リ"}}},
    {{{u"リ", u"中"}}},
    {{{u"リ", u"メ"}, {u"チ", u"カ"}}},
    {{{u"チ"}}},
    {{{u"チ", u"メ"}, {u"ウ"}}},
    {{{u"レ"}}},
    {{{u"レ", u"メ"}}},
    {{{u"ツ"}}},
    {{{u"ツ", u"中"}}},
    {{{u"ツ", u"メ"}}},
    {{{u"ロ"}}},
    {{{u"ロ", u"メ"}}},
    {{{u"ロ", u"大", u"メ"}}},
}};

// 都山流 writes most lowered notes as a half-size kana instead of a modifier.
constexpr ShakuTable kTozan = {{
    {{{u"レ"}}},
    {{{u"レ", u"", u"", true}}},
    {{{u"ツ"}}},
    {{{u"四"}}},
    {{{u"タ"}}},
    {{{u"ヒ"}, {u"ヒ", u"", u"、"}}},
    {{{u"ヒ", u"", u"", true}, {u"リ"}}},
    {{{u"ハ"}}},
    {{{u"ハ", u"メ"}}},
    {{{u"ハ", u"", u"", true}, {u"ヰ"}}},
    {{{u"チ"}}},
    {{{u"チ", u"", u"", true}, {u"ウ"}}},
    {{{u"レ"}}},
    {{{u"レ", u"", u"", true}}},
    {{{u"ツ"}}},
    {{{u"ツ", u"メ"}}},
    {{{u"ツ", u"", u"", true}, {u"ラ"}}},
    {{{u"ヒ"}, {u"ロ"}}},
    {{{u"ヒ", u"", u"", true}, {u"リ"}, {u"ロ", u"", u"", true}}},
    {{{u"ハ"}}},
    {{{u"ハ", u"メ"}}},
    {{{u"ハ", u"", u"", true}, {u"チ", u"カ"}}},
    {{{u"チ"}}},
    {{{u"チ", u"", u"", true}, {u"ウ"}}},
    {{{u"レ"}}},
    {{{u"レ", u"", u"", true}}},
    {{{u"ツ"}}},
    {{{u"ツ", u"メ"}}},
    {{{u"ツ", u"", u"", true}}},
    {{{u"ロ"}}},
    {{{u"ロ", u"", u"", true}}},
    {{{u"ロ", u"メ"}}},
}};

// ---- Sanshin ----------------------------------------------------------------

// The small marks are half-width katakana (ｲ U+FF72, ﾛ U+FF9B), unlike the
// full-width prefixes of the palette labels.
struct SanshinCell {
    const char16_t* label = u"";
    const char16_t* accidental = u"";
    const char16_t* mark = u"";
};
using SanshinAlts = std::array<SanshinCell, 3>;
// One line per value, 24 at the top; per string the alternatives 0, 1, 2.
struct SanshinLine {
    // A string given as {} has three empty alternatives. Strings 1 and 2 are written that way for
    // values 20 to 24, which only string 3 can write.
    SanshinAlts string1;
    SanshinAlts string2;
    SanshinAlts string3;
};
constexpr const char16_t* kI = u"\uFF72";
constexpr const char16_t* kRo = u"\uFF9B";
constexpr const char16_t* kSharp = u"#";
constexpr const char16_t* kFlat = u"♭";

// The row order carries the meaning, because the lookup reads row 24 - value and the numbers
// beside the rows are only comments. Leaving a row out would still compile: the rows below it
// would move up by one and value 0 would read an empty line. The opening braces of a filled string
// stand for the std::array, the plain array inside it and the cell.
constexpr std::array<SanshinLine, 25> kSanshin = {{
    // 24
    {{}, {}, {{{u"工", u"", kI}}}},
    // 23
    {{}, {}, {{{u"尺", kSharp, kI}, {u"尺", u"", kI}}}},
    // 22
    {{}, {}, {{{u"尺", u"", kI}, {u"尺", kFlat, kI}}}},
    // 21
    {{}, {}, {{{u"九", u"", kI}}}},
    // 20
    {{}, {}, {{{u"八", kSharp, kI}}}},
    // 19
    {{{{u"上", u"", kI}}}, {{{u"工", u"", kI}}}, {{{u"八", u"", kI}}}},
    // 18
    {{{{u"四", kSharp, kI}, {u"下老", kSharp, kI}, {u"下老", u"", kI}}},
     {{{u"尺", kSharp, kI}, {u"尺", u"", kI}}},
     {{{u"七", kSharp, kI}, {u"七", u"", kI}}}},
    // 17
    {{{{u"四", u"", kI}, {u"下老", u"", kI}, {u"老", u"", kI}}},
     {{{u"尺", u"", kI}, {u"中", kSharp, kI}}},
     {{{u"七", u"", kI}}}},
    // 16
    {{{{u"老", u"", kI}, {u"六", u"", kRo}}}, {{{u"中", u"", kI}}}, {{{u"六", u"", kI}}}},
    // 15
    {{{{u"乙", kSharp, kI}, {u"五", kSharp, kRo}}},
     {{{u"上", kSharp, kI}, {u"八", kSharp, kRo}}},
     {{{u"五", kSharp, kI}}}},
    // 14
    {{{{u"乙", u"", kI}, {u"五", u"", kRo}}},
     {{{u"上", u"", kI}, {u"八", u"", kRo}}},
     {{{u"五", u"", kI}}}},
    // 13
    {{{{u"合", kSharp, kI}}},
     {{{u"四", kSharp, kI}, {u"七", kSharp, kRo}}},
     {{{u"工", kSharp, kI}}}},
    // 12
    {{{{u"合", u"", kI}}}, {{{u"四", u"", kI}, {u"七", u"", kRo}}}, {{{u"工", u"", kI}}}},
    // 11
    {{{{u"尺", kSharp, kRo}, {u"尺", u"", kRo}}},
     {{{u"老", u"", kI}, {u"六", u"", kRo}}},
     {{{u"尺", kSharp, kI}, {u"尺", u"", kI}}}},
    // 10
    {{{{u"尺", u"", kRo}, {u"尺", kFlat, kRo}, {u"中", kSharp, kRo}}},
     {{{u"五", kSharp, kRo}}},
     {{{u"尺", u"", kI}, {u"尺", kFlat, kI}}}},
    // 9
    {{{{u"中", u"", kRo}}}, {{{u"五", u"", kRo}}}, {{{u"九"}, {u"下八"}}}},
    // 8
    {{{{u"上", kSharp, kRo}}}, {{{u"下尺", kSharp}}}, {{{u"八", kSharp}}}},
    // 7
    {{{{u"上", u"", kRo}}}, {{{u"下尺"}}}, {{{u"八"}}}},
    // 6
    {{{{u"下老", kSharp}, {u"下老"}}}, {{{u"尺", kSharp}, {u"尺"}}}, {{{u"七", kSharp}, {u"七"}}}},
    // 5
    {{{{u"下老"}, {u"老"}}}, {{{u"尺"}, {u"尺", kFlat}, {u"中", kSharp}}}, {{{u"七"}}}},
    // 4
    {{{{u"老"}}}, {{{u"中"}}}, {{{u"六"}}}},
    // 3
    {{{{u"乙", kSharp}}}, {{{u"上", kSharp}}}, {{{u"五", kSharp}}}},
    // 2
    {{{{u"乙"}}}, {{{u"上"}}}, {{{u"五"}}}},
    // 1
    {{{{u"合", kSharp}}}, {{{u"四", kSharp}}}, {{{u"工", kSharp}}}},
    // 0
    {{{{u"合"}}}, {{{u"四"}}}, {{{u"工"}}}},
}};

// ---- Katei shamisen -----------------------------------------------------------

// Positions 0 to 11 of each string; the octave above and position 24 repeat
// them. Positions 3 and 4 (and 8 and 9) share a numeral: the painter adds
// the sharp itself. String 3 writes full-width digits with × for ten.
constexpr std::array<std::array<const char16_t*, 12>, 3> kKatei = {{
    {u"ｲ一", u"ｲ二", u"ｲ三", u"ｲ四", u"ｲ四", u"ｲ五", u"ｲ六", u"ｲ七", u"ｲ八", u"ｲ八", u"ｲ九",
     u"ｲ十"},
    {u"一", u"二", u"三", u"四", u"四", u"五", u"六", u"七", u"八", u"八", u"九", u"十"},
    {u"１", u"２", u"３", u"４", u"４", u"５", u"６", u"７", u"８", u"８", u"９", u"×"},
}};

// Both ends are included. The test works on the signed 64-bit number, so it has to come before any
// cast to std::size_t, which would turn a negative number into a huge index.
bool inRange(qint64 i, qint64 lo, qint64 hi) {
    return i >= lo && i <= hi;
}

}  // namespace

// Value 22 is row 31 - 22 = 9: alternative 1 is ウ with annotation 三 in school 0, and a plain ヰ in
// school 1.
ShakuhachiLabel scaleNameShakuhachi(qint64 value, qint64 alt, qint64 school) {
    // The empty braces keep the label's default size of 1.0, so a caller that scales by it never
    // receives 0.
    if (!inRange(value, 0, 31) || !inRange(alt, 0, 2) || !inRange(school, 0, 1)) return {};
    const ShakuTable& table = school == 1 ? kTozan : kKinko;
    const ShakuCell& c = table[static_cast<std::size_t>(31 - value)][static_cast<std::size_t>(alt)];
    return {QString::fromUtf16(c.kana), QString::fromUtf16(c.modifier),
            QString::fromUtf16(c.annotation), c.half ? 0.5 : 1.0};
}

// Value 10 on string 1 is row 24 - 10 = 14, where alternative 2 gives 中 with "#" and the ﾛ mark.
SanshinLabel scaleNameSanshin(qint64 value, qint64 stringNo, qint64 alt) {
    if (!inRange(value, 0, 24) || !inRange(stringNo, 1, 3) || !inRange(alt, 0, 2)) return {};
    const SanshinLine& line = kSanshin[static_cast<std::size_t>(24 - value)];
    // The last branch takes whatever is not 1 or 2, so it means string 3 only because the range
    // check has already run.
    const SanshinAlts& alts = stringNo == 1   ? line.string1
                              : stringNo == 2 ? line.string2
                                              : line.string3;
    const SanshinCell& c = alts[static_cast<std::size_t>(alt)];
    return {QString::fromUtf16(c.label), QString::fromUtf16(c.accidental),
            QString::fromUtf16(c.mark)};
}

QString scaleNameShamisenKatei(qint64 value, qint64 stringNo) {
    // Only the string is checked, since the value is wrapped below and any number gives a valid
    // position.
    if (!inRange(stringNo, 1, 3)) return {};
    // In C++ the remainder takes the sign of the value, so 25 is added and the remainder taken
    // again: -1 becomes -1, then 24. The first remainder lies between -24 and 24, so the addition
    // cannot overflow, even for extreme values.
    const qint64 position = ((value % 25) + 25) % 25;
    // The second wrap folds 0 to 24 onto the twelve labels: position 13 reads entry 1, and
    // position 24 reads entry 0, as does value 25, which wraps to position 0.
    return QString::fromUtf16(
        kKatei[static_cast<std::size_t>(stringNo - 1)][static_cast<std::size_t>(position % 12)]);
}

}  // namespace Def
