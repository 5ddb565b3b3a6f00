#pragma once
// Written forms of notes in the notations whose symbol depends on more than
// the pitch: the shakuhachi (by school and alternative fingering), the sanshin
// (by string and written variant) and the Katei shamisen (by string). The
// notation painters draw notes from these. Arguments outside the tables answer
// empty texts.

#include <QString>
#include <QtGlobal>

namespace Def {

// A shakuhachi note: the main kana, a small modifier beside it ("メ", "中",
// "大", "カ"), an annotation of hole numerals or "、", and the factor by which
// the kana and modifier are scaled (0.5 writes a lowered note in 都山流).
struct ShakuhachiLabel {
    QString kana;
    QString modifier;
    QString annotation;
    double size = 1.0;

    bool operator==(const ShakuhachiLabel&) const = default;
};

// Value 0 to 31, alternative 0 to 2, school 0 (琴古流) or 1 (都山流). An
// alternative that a value does not have, and any argument outside these
// ranges, give empty texts and size 1.0.
ShakuhachiLabel scaleNameShakuhachi(qint64 value, qint64 alt, qint64 school);

// A sanshin note: the label in kunkunshi (one kanji, or 下 and a kanji), the
// accidental ("#", "♭" or empty) and the small half-width mark ("ｲ", "ﾛ" or
// empty).
struct SanshinLabel {
    QString label;
    QString accidental;
    QString mark;

    bool operator==(const SanshinLabel&) const = default;
};

// Value 0 to 24, string 1 to 3, alternative 0 to 2; other cells are empty.
SanshinLabel scaleNameSanshin(qint64 value, qint64 stringNo, qint64 alt);

// The Katei label of a shamisen position on string 1 to 3, taken from the
// position modulo 25 (made non-negative): one octave of labels repeats for the
// octave above and position 24. Another string gives the empty text.
QString scaleNameShamisenKatei(qint64 value, qint64 stringNo);

}  // namespace Def
