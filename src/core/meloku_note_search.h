#pragma once
// Writing a pitch back as a note of an instrument whose value is not a plain
// position on a scale: a koto string with presses, a biwa fret with presses,
// a hichiriki or ryuteki note lowered by a variant, a single shou pipe.
// Shared by the conversion into another instrument and by transposition,
// which must agree on how such a pitch is written.
//
// Pitches are on the relative scale of Def::noteCalcEdit (semitones from the
// instrument's own octave base).

#include <QList>
#include <QtGlobal>
#include <optional>

class MelokuData;

namespace NoteSearch {

// The highest value a note may take where it is a plain position on the
// instrument's palette, for the conversion and the transposition alike.
inline constexpr qint64 kShakuhachiTop = 31;
inline constexpr qint64 kShinobueTop = 35;
inline constexpr qint64 kSeiyouTop = 35;

// One part read for pitches: its kind and the tuning change that the
// conversion and the transposition use throughout, the part's first one
// (the default tuning, index 0 and key 0, when it has none).
struct PartPitch {
    qint64 inst = 0;
    qint64 subInst = 0;
    qint64 tuning = 0;
    qint64 key = 0;
    QList<qint64> customList;

    // The kind whose notation the part is written in (a lyrics-pitch part:
    // its sub-kind).
    qint64 notationKind() const;
    // Def::noteCalcEdit with this part and tuning.
    qint64 pitchOf(qint64 value, qint64 second, qint64 third) const;
    // Def::scaleToNote with this part and tuning.
    qint64 valueOf(qint64 pitch, qint64 stringNo) const;
    // Number of strings of a koto part (13 or 17), 0 for any other part.
    qint64 kotoStrings() const;
    // Whether koto string s has a pitch in this tuning: a free tuning whose
    // custom list is too short for it leaves it without one.
    bool kotoStringTuned(qint64 s) const;
};

PartPitch partPitchOf(const MelokuData& data, qint64 part);

struct KotoPlace {
    qint64 string = 0;
    qint64 press = 0;
};
// The highest string whose open pitch lies at most three presses below the
// pitch.
std::optional<KotoPlace> kotoSearch(const PartPitch& part, qint64 pitch);

struct BiwaPlace {
    qint64 fret = 0;
    qint64 string = 0;
    qint64 press = 0;
};
// The last string (1 to 4) and fret (1 to 5) in ascending order from which
// up to seven presses reach the pitch; the open string is never chosen.
std::optional<BiwaPlace> biwaSearch(const PartPitch& part, qint64 pitch);

struct WindPlace {
    qint64 value = 0;
    qint64 variant = 0;  // semitones lowered
};
// The first hichiriki note 0..8 that sounds the pitch lowered by 0 to 2.
std::optional<WindPlace> hichirikiSearch(const PartPitch& part, qint64 pitch);
// The first ryuteki note 0..17 that sounds the pitch, lowered by one only on
// the notes whose value mod 9 is 3, 6 or 7.
std::optional<WindPlace> ryutekiSearch(const PartPitch& part, qint64 pitch);
// The first single shou pipe 2..16 of exactly that pitch.
std::optional<qint64> shouSearch(const PartPitch& part, qint64 pitch);

// a + b without overflow (values come from documents and may be anything).
qint64 addSaturated(qint64 a, qint64 b);

}  // namespace NoteSearch
