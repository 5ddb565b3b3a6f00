/*
 * Works out at which ticks an event's hold marks fall, full beats first and then at most one
 * closing mark, and separately draws either shape at a pixel position.
 */
#include "view_sheet_music/beat_box_marks.h"

#include <QPainterPath>

#include "view_sheet_music/kit/canvas.h"

namespace beatbox {

QList<HoldMark> holdMarks(qint64 length, qint64 count, bool onBeat) {
    QList<HoldMark> marks;
    const qint64 shift = onBeat ? 0 : 4;
    qint64 full = (length - 8) / 8;  // whole further beats
    // Off the beat the circles stand at 4, 12 and 20, so 28 ticks take three, where (28 - 8) / 8
    // gives two.
    if (length == 28 && !onBeat) full = 3;
    if (full < 0 || count > 1) full = 0;
    for (qint64 j = 1; j <= full; ++j) marks.append({8 * j - shift, false});
    const bool plain = length == 8 || (length >= 16 && length <= 24) || length == 32;
    if (plain) {
        // For 32 ticks off the beat, full is 3 and the triangle lands at 8 * 4 - 4 = 28.
        if (!onBeat) marks.append({8 * (full + 1) - 4, true});
    } else if (length == 28) {
        if (onBeat) marks.append({24, true});
    } else if (length == 12 || length == 14) {
        marks.append(onBeat ? HoldMark{8, true} : HoldMark{4, false});
    }
    return marks;
}

void drawPageHoldMark(kit::Canvas& canvas, bool half, qreal x, qreal y, qreal height) {
    const kit::Paint stroke = kit::Paint::stroke(2.0);
    const kit::Paint fill = kit::Paint::filled();
    if (!half) {
        canvas.drawOval(x, y, x + 70, y + 70, stroke);
        canvas.drawOval(x + 17.5, y + 17.5, x + 52.5, y + 52.5, fill);
        return;
    }
    QPainterPath t;
    t.moveTo(x + 35, y);
    t.lineTo(x, y + height);
    t.lineTo(x + 70, y + height);
    t.closeSubpath();
    canvas.drawPath(t, stroke);
    canvas.drawOval(x + 20, y + 35, x + 48, y + 63, fill);
}

}  // namespace beatbox
