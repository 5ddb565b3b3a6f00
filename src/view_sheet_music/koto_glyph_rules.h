#pragma once
// The koto glyph rules, free of any geometry: which glyph a piece gets, which
// marks follow a rest or a sounding note and how many ticks after the piece
// each lies. The strip (6 px per tick, time running right) and the clean-copy
// pages (28 px per tick, time running down a column) place the same
// decisions with their own geometry.

#include <QList>
#include <QString>
#include <QtGlobal>

#include "model/def/def_instrument.h"

struct MelokuKoto;

namespace koto {

// Highest string and name table of a part: 17 strings only for the
// 17-string koto itself; a lyrics-pitch part always writes as 13 strings.
struct PartStrings {
    bool seventeen = false;
    qint64 highest = 13;
    static PartStrings ofKind(qint64 inst) {
        return Def::isKind(inst, Def::InstKind::Koto17) ? PartStrings{true, 17}
                                                        : PartStrings{false, 13};
    }
};

// The name of string v (1-based); empty outside the part's table.
QString stringName(qint64 v, const PartStrings& part);
// The glyph written for a technique symbol 51..58 in place of a string; empty otherwise.
QString symbolGlyph(qint64 value);

// A sweep code split into its family and last string.
struct Sweep {
    enum class Family { None, Ura, Nagashi, Hiki };
    Family family = Family::None;
    qint64 lastString = 0;  // 1-based
    bool valid() const { return family != Family::None; }
};
Sweep sweepOf(qint64 code);
// The start glyph of a sweep beginning on `value`: "サ" or "カ" on the part's
// highest string for the two families that open with their own sign, else
// the string's name (press marks then follow, as for any name).
struct SweepStart {
    QString text;
    bool withPress = true;
};
SweepStart sweepStart(const Sweep& sweep, qint64 value, const PartStrings& part);
// The name of the sweep's last string: the 13-string table for strings 1..10
// or a 13-string part, else the 17-string table.
QString sweepEndName(const Sweep& sweep, const PartStrings& part);
// Half-period count of the wave drawn along a sweep of `length` ticks: the
// wave has (count - 1) swings; 1 or less means no wave.
inline qint64 waveCount(qint64 length) {
    return length / 2 - 1;
}

// Technique marks beside a name: 1 "ｹ", 2 "ｽ", 3..6 arrows. Where each lies
// is the medium's; the index into the medium's placement table is the
// technique's (1..6), 0 for none.
QString techniqueGlyph(qint64 technique);

// Presses: the mark beside the name, and the accent of the third press.
QString pressGlyph(qint64 press);
inline bool pressAccent(qint64 press) {
    return press == 3;
}

// Timing of an event's pieces.
struct Timing {
    qint64 length = 0;  // L
    qint64 count = 1;   // n
    bool onBeat = true;
    qreal squeeze = 1;     // q: 1 when L / n >= 4, else 0.5
    qint64 sustain = 0;    // c: L for one piece, L / (n - 1) for a tuplet
    qint64 beatShift = 0;  // 0 on the beat, 4 off it
};
Timing timingOf(qint64 position, qint64 length, qint64 count);

// A mark after a rest or a note, `ticks` after the piece's start.
struct TimeMark {
    enum class Shape { Circle, Triangle };
    Shape shape = Shape::Circle;
    qint64 ticks = 0;
    bool first = false;  // the rest's own mark (narrowed when L < 8)
    bool operator==(const TimeMark&) const = default;
};
// The rest's first mark, extension circles and tails.
QList<TimeMark> restMarks(const Timing& t);
// A sounding note's extension circles and tails (no first mark).
QList<TimeMark> continuationMarks(const Timing& t);

// The run of notes the scoop and repetition marks look back on.
struct Run {
    bool hasPrevious = false;
    qint64 previousValue = 0;
    qint64 previousPress = 0;
    void restart() { *this = Run(); }
    void took(const MelokuKoto& piece);
    bool operator==(const Run&) const = default;
};

// What the main glyph of a string piece without a sweep is.
enum class MainGlyph { Name, Scoop, Repeat };
MainGlyph mainGlyph(const Run& run, const MelokuKoto& piece, bool repeatMarks);
inline QString scoopGlyph() {
    return QStringLiteral("ス");
}
inline QString repeatGlyph() {
    return QStringLiteral("ゝ");
}

}  // namespace koto
