#pragma once
// A drawing made for a tick of a printed row set clear of the repeat signs
// and counts of its row: moved the least along the row, after what stands
// at or before its tick and before what stands after it, by the shapes of
// what it draws. (A note's own glyphs stand in their own room of the row
// instead: RowCarry.)

#include <QList>
#include <QRectF>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "view_sheet_music/kit/canvas.h"

class MelokuPainterBase;

namespace kit {

// A box of a row's furniture (page px) and the tick it belongs to: a
// drawing of a tick at or after it keeps after the box, one of an earlier
// tick before it.
struct RowBlock {
    QRectF box;
    qint64 tick = 0;
    QRectF laidOut;  // a count's text as laid out (empty for a sign)
};

// Where a row's repeat signs stand and what they hold.
struct RowSigns {
    qreal scale = 3;  // of the signs (rowRepeatOpening / rowRepeatClosing)
    qreal top = 0;    // the signs' top and bottom below the row's top
    qreal bottom = 0;
    qreal countTop = 0;  // the count's top below the row's top
    int countFont = 36;
};

// The blocks of the repeats of the printed row that holds `tick` (drawn
// with the tick at page x `anchorX` on the row of top `rowTop`, `pxPerTick`
// along it; the last row ends at `printedEnd`): each sign's blocks and
// dots, and with `counts` each count "n回繰り返し" by its outlines instead.
QList<RowBlock> rowRepeatBlocks(const MelokuPainterBase& painter, qint64 tick, qreal anchorX,
                                qreal rowTop, qreal pxPerTick, qint64 printedEnd,
                                const RowSigns& signs, bool counts);

// The least move along the row of a drawing for `tick` whose shape is
// `shape` (its ops' outlines and geometry, in bands: layout::noteOpShape)
// that keeps it `gap` px clear of every block the shape meets across the
// row; where none serves, it stands after the blocks of its tick.
qreal shiftAlongRow(const QList<QRectF>& shape, qint64 tick, const QList<RowBlock>& blocks,
                    qreal gap);

// The least move along a row (negative: back) that sets the span
// [`left`, `right`] of page x clear of every span of `taken` and inside
// [`from`, `to`]: none where it stands clear, empty where no place is free.
std::optional<qreal> leastClearShift(qreal left, qreal right, const QList<QRectF>& taken,
                                     qreal from, qreal to);

// Draws `drawing` on `canvas` moved `shift` px along its row.
void drawShifted(Canvas& canvas, const Recording& drawing, qreal shift);

}  // namespace kit
