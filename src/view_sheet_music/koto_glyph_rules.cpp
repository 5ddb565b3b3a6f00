/*
 * Turns koto score values into glyph texts and tick-offset marks, without drawing anything. Table
 * lookups give an empty string for a value outside their table. A sweep code passes through
 * sweepOf first, and the result feeds sweepStart and sweepEndName. In the same way timingOf
 * prepares the Timing that restMarks and continuationMarks read. mainGlyph compares a piece with
 * the Run, so took must be called after that decision, not before it.
 */
#include "view_sheet_music/koto_glyph_rules.h"

#include <array>

#include "model/document/meloku_score.h"
#include "view_sheet_music/beat_box_marks.h"

namespace koto {

namespace {

// Strings 1..13 as written on a 13-string koto.
constexpr std::array<const char16_t*, 13> kNames13 = {
    u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十", u"斗", u"為", u"巾"};
// Strings 1..17 of the 17-string koto: beyond ten the strings are numbered.
constexpr std::array<const char16_t*, 17> kNames17 = {u"一", u"二", u"三", u"四", u"五", u"六",
                                                      u"七", u"八", u"九", u"十", u"１", u"２",
                                                      u"３", u"４", u"５", u"６", u"７"};
// Technique symbols 51..58 written in place of a string.
constexpr std::array<const char16_t*, 8> kSymbols = {u"ス", u"ｵ", u"ﾊ", u"ﾂ",
                                                     u"ﾋ",  u"ﾕ", u"←", u"→"};
// Technique marks 1..6 beside a name.
constexpr std::array<const char16_t*, 6> kTechniques = {u"ｹ", u"ｽ", u"←", u"→", u"←", u"→"};

struct SweepRange {
    qint64 base;  // code of the family's string 1
    Sweep::Family family;
    const char16_t* ownStart;  // the family's start sign on the highest string, or none
};
// With the span of 17 the families cover codes 41..57, 61..77 and 81..97; the codes between them
// belong to no family.
constexpr std::array<SweepRange, 3> kSweeps = {{
    {41, Sweep::Family::Ura, u"サ"},
    {61, Sweep::Family::Nagashi, u"カ"},
    {81, Sweep::Family::Hiki, nullptr},
}};
constexpr qint64 kSweepSpan = 17;  // last strings 1..17

template <std::size_t N>
QString pick(const std::array<const char16_t*, N>& table, qint64 index) {
    // Callers subtract their table's first code unchecked and rely on this test; a negative index
    // would wrap to a huge one in the cast.
    if (index < 0 || index >= qint64(N)) return QString();
    return QString::fromUtf16(table[std::size_t(index)]);
}

const SweepRange* rangeOf(Sweep::Family family) {
    for (const SweepRange& r : kSweeps)
        if (r.family == family) return &r;
    return nullptr;
}

}  // namespace

QString stringName(qint64 v, const PartStrings& part) {
    if (v < 1 || v > part.highest) return QString();
    // Both tables agree up to ten; string 12 is "為" on 13 strings but "２" on 17.
    return (v <= 10 || !part.seventeen) ? pick(kNames13, v - 1) : pick(kNames17, v - 1);
}

QString symbolGlyph(qint64 value) {
    return pick(kSymbols, value - 51);
}

Sweep sweepOf(qint64 code) {
    // Code 65 falls in 61..77 and gives Nagashi with last string 65 - 61 + 1 = 5.
    for (const SweepRange& r : kSweeps)
        if (code >= r.base && code < r.base + kSweepSpan) return Sweep{r.family, code - r.base + 1};
    return Sweep();
}

SweepStart sweepStart(const Sweep& sweep, qint64 value, const PartStrings& part) {
    const SweepRange* r = rangeOf(sweep.family);
    // An invalid sweep has no range and a Hiki no sign of its own, so both fall through to the
    // string's name.
    if (r && r->ownStart && value == part.highest)
        return SweepStart{QString::fromUtf16(r->ownStart), false};
    return SweepStart{stringName(value, part), true};
}

QString sweepEndName(const Sweep& sweep, const PartStrings& part) {
    if (!sweep.valid()) return QString();
    const qint64 v = sweep.lastString;
    if (v < 1 || v > 17) return QString();
    // On a 13-string part, last strings 14..17 pass the check above but lie beyond this table, so
    // the name is empty.
    if (v <= 10 || !part.seventeen) return pick(kNames13, v - 1);
    return pick(kNames17, v - 1);
}

QString techniqueGlyph(qint64 technique) {
    return pick(kTechniques, technique - 1);
}

QString pressGlyph(qint64 press) {
    if (press == 1) return QStringLiteral("ｦ");
    if (press == 2 || press == 3) return QStringLiteral("ｵ");
    return QString();
}

// Position 12, length 8, count 3: 12 % 8 = 4 is off the beat, so the shift is 4; 8 / 3 = 2
// squeezes to 0.5; sustain is 8 / 2 = 4.
Timing timingOf(qint64 position, qint64 length, qint64 count) {
    Timing t;
    t.length = length;
    // A count of zero or less would break the divisions below.
    t.count = qMax<qint64>(1, count);
    t.onBeat = position % 8 == 0;
    t.beatShift = t.onBeat ? 0 : 4;
    t.squeeze = length / t.count >= 4 ? 1.0 : 0.5;
    t.sustain = t.count == 1 ? length : length / (t.count - 1);
    return t;
}

namespace {

// Extension circles and tails, shared by rests and notes: the beat-box
// hold schedule.
void appendFollowers(const Timing& t, QList<TimeMark>& out) {
    for (const beatbox::HoldMark& mark : beatbox::holdMarks(t.length, t.count, t.onBeat))
        out.append(
            {mark.half ? TimeMark::Shape::Triangle : TimeMark::Shape::Circle, mark.offset, false});
}

}  // namespace

QList<TimeMark> restMarks(const Timing& t) {
    QList<TimeMark> out;
    const bool circle = t.length >= 8 && t.onBeat;
    out.append({circle ? TimeMark::Shape::Circle : TimeMark::Shape::Triangle, 0, true});
    appendFollowers(t, out);
    return out;
}

QList<TimeMark> continuationMarks(const Timing& t) {
    QList<TimeMark> out;
    appendFollowers(t, out);
    return out;
}

// Leaves hasPrevious alone; until the caller sets it, mainGlyph ignores the stored values.
void Run::took(const MelokuKoto& piece) {
    previousValue = piece.value;
    previousPress = piece.press;
}

MainGlyph mainGlyph(const Run& run, const MelokuKoto& piece, bool repeatMarks) {
    if (!run.hasPrevious || piece.value != run.previousValue) return MainGlyph::Name;
    // Tested before repetition, so a scoop needs neither repeatMarks nor an equal press.
    if (piece.technique == 2) return MainGlyph::Scoop;
    if (repeatMarks && piece.press == run.previousPress) return MainGlyph::Repeat;
    return MainGlyph::Name;
}

}  // namespace koto
