#pragma once
// Shapes of the column notations (koto, shakuhachi, shamisen), written once
// and drawn at the strip's or the page's unit: on the strip time runs to the
// right, on the pages down the column.

#include <QtGlobal>

#include "view_sheet_music/kit/canvas.h"

namespace kit {

// The axes of a line: `along` time, `across` it. Horizontal on the strip
// (along = x), vertical on column pages (along = y).
struct LineAxes {
    bool vertical = false;
    QPointF at(qreal along, qreal across) const {
        return vertical ? QPointF(across, along) : QPointF(along, across);
    }
    QRectF rect(qreal along0, qreal across0, qreal along1, qreal across1) const {
        return QRectF(at(along0, across0), at(along1, across1)).normalized();
    }
};

// A tuplet's bracket over a span of `spanPx` px from `along0` holding n
// pieces: ends `reach` px beyond the outer pieces, hooks 4s long towards
// across + 4s, a gap of 12s around its middle. Returns the middle along.
qreal tupletBracketAlong(Canvas& canvas, LineAxes axes, qreal along0, qint64 spanPx, qint64 n,
                         qreal across, qreal s, qreal reach, const Paint& line);

// The same bracket from `first` to `last` along (its ends).
qreal tupletBracketBetween(Canvas& canvas, LineAxes axes, qreal first, qreal last, qreal across,
                           qreal s, const Paint& line);

// A tie along a line from `along0` to `along1` at `across`, bowing to
// across + bow; the row and the column forms are this one curve.
void tieAlong(Canvas& canvas, LineAxes axes, qreal along0, qreal along1, qreal across, qreal bow,
              qreal stroke);

// A tie of a vertically written line: from (x, y) down to (x, y2), bowing
// to x + bow.
void columnTie(Canvas& canvas, qreal x, qreal y, qreal y2, qreal bow, qreal stroke);

// The start and end signs of a repeat from `start` to `end` along the line
// whose middle lies at `centre` across, `half` across either side of it: a
// bar 3s thick, a line 6s in, and two dots 2s wide 10s in, 3s..5s either
// side of the middle. s is 1 on the strip, 4 on the pages.
void repeatSign(Canvas& canvas, LineAxes axes, qreal start, qreal end, qreal centre, qreal half,
                qreal s, qreal stroke);

}  // namespace kit
