#pragma once
// Shapes several notations draw alike, written once and drawn at the unit
// (px a tick) and scale of the strip or the page that asks for them.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "view_sheet_music/kit/canvas.h"

struct MelokuRepeat;

namespace kit {

// a mod m in 0..m-1 for any sign of a (m > 0).
constexpr qint64 floorMod(qint64 a, qint64 m) {
    const qint64 r = a % m;
    return r < 0 ? r + m : r;
}

// The bracket over n pieces sharing spanPx pixels from x0: its ends stand
// 4 px beyond the outer pieces, hang 4 s below the bar at y, and leave a gap
// of 12 s in the middle for the count. Returns the count's top-left corner
// (drawn 12 s high by the caller, in the notation's own text routine).
QPointF tupletBracket(Canvas& canvas, qreal x0, qint64 spanPx, qint64 n, qreal y, qreal s,
                      const Paint& line);

// A tie curve from (x, y) to (x2, y) bowing to y + bow.
void tie(Canvas& canvas, qreal x, qreal x2, qreal y, qreal bow, qreal stroke);

// Start and end signs of every repeat of a horizontally written line around
// its centre line m, at pxPerTick; s scales the sign (1 on screen, 3 on
// paper), stroke is the line width. The count "n回繰り返し" stands above.
// A start sign reaches rowRepeatOpening x s px after its bar line, an end
// sign rowRepeatClosing x s px before its own.
inline constexpr qreal rowRepeatOpening = 12;
inline constexpr qreal rowRepeatClosing = 10;
void rowRepeats(Canvas& canvas, const QList<std::shared_ptr<MelokuRepeat>>& list, qreal pxPerTick,
                qreal m, qreal s, qreal stroke);

// The length marks of the cipher notations (numbers for notes): dashes
// after a long single note, dots beside the digit, underlines below it.
struct CipherLengthMarks {
    qint64 placement = 0;   // the span the pieces are spread over
    qint64 dashes = 0;      // "―" after the digit, one per further half note
    qint64 underlines = 0;  // 0..3, by the length of one piece
    qint64 dots = 0;        // 0..2 beside the digit
    bool dotAfterDashes = false;
};
// The dots beside a cipher digit: one for a dotted length (3, 6, 12 ticks),
// two for a double-dotted one (7, 14); the whole-note dot (28) stands after
// the dashes instead.
constexpr qint64 cipherLengthDots(qint64 length) {
    return length == 7 || length == 14 ? 2 : length == 3 || length == 6 || length == 12 ? 1 : 0;
}
// The marks of an event of `length` ticks in `count` pieces.
CipherLengthMarks cipherLengthMarks(qint64 length, qint64 count);
// The ticks of one piece: the length, or its share between the pieces.
constexpr qint64 cipherPieceTicks(qint64 length, qint64 count) {
    return count == 1 ? length : (count > 1 ? length / (count - 1) : 0);
}
// Where a notation sets the marks, in strip px (times the scale s) from its
// reference line y: the dashes' tops, the dots' tops and the underline base.
struct CipherMarkPlace {
    qreal dashTop = 0;
    qreal dotTop = 0;
    qreal underlineBase = 0;
};
// Where a mark that a note sets after itself along its line (a dash of its
// length) is drawn: given the mark's extent [left, right] along the line on
// the note's canvas, the canvas to draw it on and the shift to add to it;
// nullptr leaves it out. Without one the mark stands where it is made.
using AfterMarkPlace = std::function<Canvas*(qreal left, qreal right, QPointF& shift)>;
// Leaves every mark after the note out (to measure the note's own ink).
inline const AfterMarkPlace noAfterMarks = [](qreal, qreal, QPointF&) -> Canvas* {
    return nullptr;
};
// Draws the marks of a piece whose digit is centred on x: dashes 48 s
// apart, dots 3 s wide, underlines 24, 27, 30 s below the base and 4 s a
// tick of one piece long. The dashes and the dot after them go where
// `after` sets them.
void drawCipherLengthMarks(Canvas& canvas, const CipherLengthMarks& marks, qreal x, qreal y,
                           qint64 pieceTicks, qreal s, qreal stroke, CipherMarkPlace place,
                           const AfterMarkPlace& after = {});

// Plain text in the notation font with its top-left corner at (x, y);
// nothing for an empty text.
void plainText(Canvas& canvas, const QString& s, qreal x, qreal y, int pixelSize,
               QColor color = QColor(0xFF000000u));

}  // namespace kit
