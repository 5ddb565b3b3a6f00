/*
 * Turns the repeats of a printed row into boxes in page px and finds how far a drawing must move
 * sideways to stand clear of them. rowRepeatBlocks gives each box with its tick, shiftAlongRow
 * reads from that tick on which side of the box the drawing belongs, and drawShifted carries out a
 * move. leastClearShift works without ticks or a gap and may pass a span on either side. No state
 * is kept between calls.
 */
#include "view_sheet_music/kit/row_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/text.h"

namespace kit {

QList<RowBlock> rowRepeatBlocks(const MelokuPainterBase& painter, qint64 tick, qreal anchorX,
                                qreal rowTop, qreal pxPerTick, qint64 printedEnd,
                                const RowSigns& signs, bool counts) {
    QList<RowBlock> blocks;
    const MelokuRepository* repository = painter.getRepository();
    const MelokuLinePoint p = painter.realPos(tick);
    if (!repository || p.line < 0) return blocks;
    const QList<qint64>& starts = painter.getLineStartTicks();
    const qint64 lineStart = starts.value(p.line);
    const qint64 lineEnd = painter.lineEndTick(p.line, printedEnd);
    const auto xOf = [&](qint64 t) { return anchorX + pxPerTick * qreal(t - tick); };
    const qreal s = signs.scale;
    for (const auto& r : repository->getData().repeatList) {
        if (!r) continue;
        const qint64 from = r->position;
        const qint64 to = r->position + r->length;
        // A sign opening the row's end stands on the next row, but for
        // the edge of its block that the row's clip leaves.
        const bool opens = from >= lineStart && from <= lineEnd;
        if (counts) {
            // A repeat starting on the row's end tick has its count on the next row, so unlike its
            // sign it leaves no block here.
            if (!opens || from == lineEnd) continue;
            // Drawn on a canvas of its own only to be measured; nothing of it reaches the page.
            Canvas aside;
            plainText(aside, repeatCountText(int(r->count)), xOf(from), rowTop + signs.countTop,
                      signs.countFont);
            // The count by its outlines, from its font.
            const QRectF shape = layout::shapeExtent(aside.recording());
            QRectF laidOut;
            for (const CanvasOp& op : aside.recording().ops()) laidOut |= op.bounds;
            if (!shape.isEmpty()) blocks.append({shape, from, laidOut});
            continue;
        }
        const qreal top = rowTop + signs.top;
        const qreal bottom = rowTop + signs.bottom;
        if (opens)
            blocks.append(
                {QRectF(QPointF(xOf(from), top), QPointF(xOf(from) + rowRepeatOpening * s, bottom)),
                 from});
        // Strict at the row's start: a repeat that ends where this row begins is closed at the end
        // of the row before.
        if (to > lineStart && to <= lineEnd)
            blocks.append(
                {QRectF(QPointF(xOf(to) - rowRepeatClosing * s, top), QPointF(xOf(to), bottom)),
                 to});
    }
    return blocks;
}

qreal shiftAlongRow(const QList<QRectF>& shape, qint64 tick, const QList<RowBlock>& blocks,
                    qreal gap) {
    if (shape.isEmpty()) return 0;
    constexpr qreal kFar = std::numeric_limits<qreal>::max() / 4;
    qreal lo = -kFar;  // the least shift the blocks at or before the tick allow
    qreal hi = kFar;   // the largest the blocks after it allow
    for (const RowBlock& b : blocks) {
        // The shape's extent along the row in the rows of the block, the
        // gap above and below it included.
        const qreal top = b.box.top() - gap;
        const qreal bottom = b.box.bottom() + gap;
        qreal left = kFar;
        qreal right = -kFar;
        for (const QRectF& r : shape) {
            if (r.bottom() <= top || r.top() >= bottom) continue;
            left = qMin(left, r.left());
            right = qMax(right, r.right());
        }
        if (right < left) continue;
        // With a gap of 8, a shape over [100, 130] and a box at or before its tick that ends at
        // 110 give lo = 18; a later box starting at 160 gives hi = 22, so the shape moves 18.
        if (b.tick <= tick)
            lo = qMax(lo, b.box.right() + gap - left);
        else
            hi = qMin(hi, b.box.left() - gap - right);
    }
    if (lo <= hi) return std::clamp<qreal>(0, lo, hi);
    // The bounds cross where the room is too narrow: with the later box at 150, hi is 12, and the
    // shape still moves 18, into that box's gap.
    return lo > -kFar / 2 ? lo : 0;
}

std::optional<qreal> leastClearShift(qreal left, qreal right, const QList<QRectF>& taken,
                                     qreal from, qreal to) {
    const auto clear = [&](qreal dx) {
        if (left + dx < from || right + dx > to) return false;
        return std::none_of(taken.cbegin(), taken.cend(), [&](const QRectF& t) {
            return left + dx < t.right() && right + dx > t.left();
        });
    };
    if (clear(0)) return 0.0;
    std::optional<qreal> best;
    // The moves tried set the span against an edge of a taken one, since touching counts as clear.
    // For [10, 20] against [15, 30] inside [0, 100] they are 20 and -5, and -5 wins; of two
    // equally long moves the first found stays.
    for (const QRectF& t : taken)
        for (const qreal dx : {t.right() - left, t.left() - right})
            if (clear(dx) && (!best || std::abs(dx) < std::abs(*best))) best = dx;
    return best;
}

void drawShifted(Canvas& canvas, const Recording& drawing, qreal shift) {
    if (shift == 0) {
        canvas.drawRecording(drawing);
        return;
    }
    canvas.save();
    canvas.translate(shift, 0);
    canvas.drawRecording(drawing);
    canvas.restore();
}

}  // namespace kit
