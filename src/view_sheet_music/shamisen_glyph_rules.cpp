/*
 * Turns the numbers stored in a shamisen piece into the signs to be printed, without drawing
 * anything. For Katei, the caller keeps a KateiRun: kateiGlyph compares the new piece with it, and
 * took then records that piece for the next comparison. For Kensei and Aoyanagi, pitchSum adds the
 * position to the string's tuning offset, and degreeOf turns that sum into a digit, a sign and
 * dots. Input that has no sign gives an empty string, or -1 for a pitch sum.
 */
#include "view_sheet_music/shamisen_glyph_rules.h"

#include <array>

#include "model/def/def_pitch.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"

namespace shamisen {

namespace {

template <std::size_t N>
QString pick(const std::array<const char16_t*, N>& table, qint64 i) {
    // The size is cast to signed, so that a negative index fails the test instead of turning into
    // a huge unsigned number. Callers pass a number counted from 1 less one, so 0 arrives as -1
    // and gives an empty string.
    return i >= 0 && i < qint64(N) ? QString::fromUtf16(table[std::size_t(i)]) : QString();
}

constexpr std::array<const char16_t*, 5> kKateiFingers = {u"人", u"中", u"工", u"工", u"小"};
constexpr std::array<const char16_t*, 5> kKenseiFingers = {u"一", u"二", u"三", u"四", u"五"};
constexpr std::array<const char16_t*, 3> kNumerals = {u"Ⅰ", u"Ⅱ", u"Ⅲ"};

// Digits by pitch class 1..12 above the open first string; a sign where the
// class needs one.
struct DegreeCell {
    const char16_t* digit;
    const char16_t* sign;
};
// Indexed by (p - 1) % 12, so p = 1 reads the first cell and p = 12 the last.
constexpr std::array<DegreeCell, 12> kDegrees = {{{u"1", u""},
                                                  {u"1", u"#"},
                                                  {u"2", u""},
                                                  {u"2", u"#"},
                                                  {u"3", u""},
                                                  {u"4", u""},
                                                  {u"4", u"#"},
                                                  {u"5", u""},
                                                  {u"5", u"#"},
                                                  {u"6", u""},
                                                  {u"7", u"♭"},
                                                  {u"7", u""}}};

}  // namespace

QString kateiTechniqueMark(qint64 technique) {
    switch (technique) {
        case 1:
            return QStringLiteral("∧");
        case 2:
            return QStringLiteral("ウ");
        case 5:
            return QStringLiteral("ス");
        default:
            return QString();
    }
}

QString kateiFingerMark(qint64 fingering) {
    return pick(kKateiFingers, fingering - 1);
}

// Call it after kateiGlyph has judged the piece. Called before, the piece would be compared with
// itself, and a plucked one would come out as Repeated.
void KateiRun::took(const MelokuShamisen& piece) {
    hasPiece = true;
    value = piece.value;
    stringNo = piece.stringNo;
}

// Slides are settled first, so they never count as repeats. After value 7, a slide to 5 is
// SlideDown; a slide to 7 or 9 is SlideUp. hasPiece is tested before the run's value, because
// clear() leaves the old numbers standing.
KateiGlyph kateiGlyph(const KateiRun& run, const MelokuShamisen& piece) {
    if (piece.technique == 3 || piece.technique == 4)
        return !run.hasPiece || piece.value < run.value ? KateiGlyph::SlideDown
                                                        : KateiGlyph::SlideUp;
    if (run.hasPiece && run.value == piece.value && run.stringNo == piece.stringNo &&
        (piece.technique == 1 || piece.technique == 5))
        return KateiGlyph::Repeated;
    return KateiGlyph::Label;
}

// A negative sum gives an empty Degree. p = 13 gives index 0, the digit 1 with one high dot; p =
// 25 gives the same digit with two.
Degree degreeOf(qint64 p) {
    Degree d;
    if (p < 0) return d;
    d.lowDot = p == 0;
    d.highDots = p >= 25 ? 2 : p >= 13 ? 1 : 0;
    // Zero must return before the table is read: (0 - 1) % 12 is -1 in C++, which would become a
    // huge index.
    if (p == 0) {
        d.digit = QStringLiteral("7");
        return d;
    }
    const DegreeCell& cell = kDegrees[std::size_t((p - 1) % 12)];
    d.digit = QString::fromUtf16(cell.digit);
    d.sign = QString::fromUtf16(cell.sign);
    d.flat = d.sign == QStringLiteral("♭");
    return d;
}

// With no tuning in force, tuning 0 is used. Negative results all become -1, which degreeOf
// answers with an empty Degree.
qint64 pitchSum(const MelokuData& data, int channel, qint64 tick, const MelokuShamisen& piece) {
    if (piece.value < 0) return -1;
    const MelokuTuningPtr t = Def::tuningAt(data.tuningList, channel, tick);
    const qint64 p = piece.value + Def::tuningShamisen(t ? t->tuning : 0, piece.stringNo);
    return p < 0 ? -1 : p;
}

// The division drops the remainder, so 32 to 39 ticks give three dashes and 40 gives four. Lengths
// from 17 to 23 give none, as does an event of several pieces.
qint64 kenseiDashes(qint64 length, qint64 count) {
    if (count != 1) return 0;
    if (length == 16) return 1;
    if (length >= 24 && length <= 31) return 2;
    if (length >= 32) return (length - 32) / 8 + 3;
    return 0;
}

// A note of 2 ticks keeps full width at value 10 and is halved at value 11.
qreal kenseiStripSqueeze(qint64 length, qint64 count, qint64 value) {
    Q_UNUSED(count);
    return length <= 1 || ((length == 2 || length == 3) && value >= 11) ? 0.5 : 1;
}

qreal kenseiPageSqueeze(qint64 length, qint64 count, qint64 value) {
    Q_UNUSED(count);
    Q_UNUSED(value);
    return length > 3 ? 1 : 0.5;
}

QString kenseiFingerMark(qint64 fingering) {
    return pick(kKenseiFingers, fingering - 1);
}

QString kenseiStringNumeral(qint64 stringNo) {
    return pick(kNumerals, stringNo - 1);
}

QString kenseiTechniqueMark(qint64 technique) {
    return technique == 1 ? QStringLiteral("∪") : technique == 5 ? QStringLiteral("∨") : QString();
}

// The order of the appends is the order of preference. "A B（C）" gives the whole name, then "A"
// over "B（C）", then "A B" over "（C）", then all three on their own lines. The tests against 0 also
// keep a space or bracket at the very start from making an empty first line.
QList<QStringList> tuningNameLines(const QString& name) {
    QList<QStringList> out{{name}};
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    const qsizetype bracket = name.indexOf(QChar(u'（'));
    const QString first = space > 0 ? name.left(space) : QString();
    const QString rest = space > 0 ? name.mid(space + 1) : name;
    const qsizetype restBracket = rest.indexOf(QChar(u'（'));
    if (space > 0) out.append({first, rest});
    if (bracket > 0) out.append({name.left(bracket).trimmed(), name.mid(bracket)});
    if (space > 0 && restBracket > 0)
        out.append({first, rest.left(restBracket).trimmed(), rest.mid(restBracket)});
    return out;
}

}  // namespace shamisen
