#pragma once
// The shamisen glyph rules of the Katei and Kensei-Aoyanagi styles, free of
// geometry: which glyph a piece gets and which marks go with it. The strip
// (6 px a tick, time running right) and the clean-copy pages (time running
// down a column) place the same decisions with their own measures.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct MelokuData;
struct MelokuShamisen;

namespace shamisen {

// ---- Katei ----

// A stopping position folded into the 25 positions of a string (values
// outside 0..24 wrap; negative values other than a rest wrap upward).
inline qint64 kateiPosition(qint64 value) {
    return ((value % 25) + 25) % 25;
}
// The second of two positions that share a label carries a sharp.
inline bool kateiSharp(qint64 position) {
    return position == 4 || position == 9 || position == 16 || position == 21;
}
// Octave dots below the label: one from position 12, two at 24.
inline int kateiOctaveDots(qint64 position) {
    return position == 24 ? 2 : position >= 12 ? 1 : 0;
}
// The mark of a technique beside the label (hajiki, uchi, sukui); empty for
// the slides, which replace the label, and for anything else.
QString kateiTechniqueMark(qint64 technique);
// The finger mark above the label; empty outside 1..5.
QString kateiFingerMark(qint64 fingering);
// Labels and marks of pieces shorter than 4 ticks are squeezed to half.
inline qreal kateiSqueeze(qint64 length, qint64 count) {
    return count > 0 && length / count >= 4 ? 1.0 : 0.5;
}

// The piece drawn last in a part, which decides the repeated-note form and
// the direction of a slide. Pages forget it at column starts and bar lines.
struct KateiRun {
    bool hasPiece = false;
    qint64 value = 0;  // a rest is -1
    qint64 stringNo = 0;
    void clear() { hasPiece = false; }
    void took(const MelokuShamisen& piece);
    bool operator==(const KateiRun&) const = default;
};

enum class KateiGlyph {
    Label,      // the label of the position with its sharp, dots and technique mark
    SlideDown,  // a slide (suri, koki) from above, or with nothing before it
    SlideUp,
    Repeated,  // the same value and string again, plucked by hajiki or sukui: the mark alone
};
KateiGlyph kateiGlyph(const KateiRun& run, const MelokuShamisen& piece);

// ---- Kensei and Aoyanagi ----

// The digit of a pitch sum p (position + string offset of the tuning in
// force), its sign and its octave dots. Sums past the table's 36 keep
// counting in twelves, with the dots their sum gives.
struct Degree {
    QString digit;
    QString sign;  // "#", "♭" or empty
    bool flat = false;
    bool lowDot = false;  // p = 0: a dot before the digit
    int highDots = 0;     // p >= 13: one dot after, p >= 25: two
};
Degree degreeOf(qint64 p);
// The pitch sum of a piece in the part's tuning in force at tick; -1 when
// the piece has none (a rest, or a value below the string).
qint64 pitchSum(const MelokuData& data, int channel, qint64 tick, const MelokuShamisen& piece);

// Spread of the pieces over the event: a single note past 15 ticks stands 4
// ticks in; A of the pieces' placing.
inline qint64 spreadLength(qint64 length, qint64 count) {
    return length > 15 && count == 1 ? 8 : length;
}
// The value one piece holds, for the underlines.
inline qint64 pieceLength(qint64 length, qint64 count) {
    return count < 2 ? length : length / (count - 1);
}
// Dashes after a single note: 1 for a half, 2 for 24..31 ticks, then one
// per further quarter.
qint64 kenseiDashes(qint64 length, qint64 count);
// Underlines: 1 below 8 ticks a piece, 2 below 4, and a third mark at 1.
inline int kenseiUnderlines(qint64 b) {
    return b < 1 || b > 7 ? 0 : b > 3 ? 1 : b > 1 ? 2 : 3;
}
// How much a piece's digit is narrowed along time. The strip narrows the
// shortest notes, and 2- and 3-tick notes from value 11 (two-figure
// positions); the pages narrow every note up to 3 ticks (a tuplet's pieces
// are set whole there, scaled alike into the note's stretch).
qreal kenseiStripSqueeze(qint64 length, qint64 count, qint64 value);
qreal kenseiPageSqueeze(qint64 length, qint64 count, qint64 value);
QString kenseiFingerMark(qint64 fingering);     // "一".."五"; empty outside
QString kenseiStringNumeral(qint64 stringNo);   // "Ⅰ".."Ⅲ"; empty outside
QString kenseiTechniqueMark(qint64 technique);  // hajiki "∪", sukui "∨"; empty else

// ---- Tuning names on the pages ----

// A tuning name broken into lines only where it breaks by itself: between
// its words, and before its bracketed pitches. The ways with fewer lines
// first; of two with as many, the one broken between the words.
QList<QStringList> tuningNameLines(const QString& name);

}  // namespace shamisen
