// Setting a text along a printed row clear of the blocks of the row's
// furniture: after the blocks of its tick and those before, before the
// later ones, moved the least, never squeezed: where no move leaves it room
// it stands after the blocks of its tick.

#include <gtest/gtest.h>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/row_fit.h"

namespace {

// A filled box's ink from x `from` to `to`, 100 to 140 down the row.
kit::DrawnInk inkOf(qreal from, qreal to) {
    kit::Canvas c(QSize(1000, 300));
    c.drawOval(from, 100, to, 140, kit::Paint::filled());
    return kit::drawnInk(c.recording());
}

kit::RowBlock block(qreal from, qreal to, qint64 tick) {
    return {QRectF(QPointF(from, 80), QPointF(to, 160)), tick};
}

TEST(KitRowFit, MovesTheLeastAfterEarlierBlocksAndBeforeLaterOnes) {
    constexpr qreal gap = 6;
    struct Case {
        const char* name;
        qreal from;
        qreal to;
        QList<kit::RowBlock> blocks;
        qreal left;   // the ink's left as set (within 1 px)
        qreal right;  // and its right
    };
    const Case cases[] = {
        {"clear stays", 300, 340, {block(200, 236, 10), block(470, 500, 30)}, 300, 340},
        // An opening sign of the drawing's tick: after it, gap kept.
        {"after an opening sign", 210, 250, {block(200, 236, 10)}, 242, 282},
        // A closing sign after its tick: before it, however near its start.
        {"before a closing sign", 450, 490, {block(470, 500, 30)}, 424, 464},
        // Below the block's rows the ink does not meet it.
        {"beside the block's rows", 210, 250, {{QRectF(200, 200, 36, 60), 10}}, 210, 250},
        // No room between two signs: it stands after the blocks of its tick,
        // at its size.
        {"after its tick's block", 210, 290, {block(200, 236, 10), block(290, 320, 30)}, 242, 322},
    };
    for (const Case& c : cases) {
        const kit::DrawnInk ink = inkOf(c.from, c.to);
        const qreal shift = kit::shiftAlongRow(ink, 10, c.blocks, gap);
        EXPECT_NEAR(ink.ink.left() + shift, c.left, 1) << c.name;
        EXPECT_NEAR(ink.ink.right() + 1 + shift, c.right, 1) << c.name;
    }
}

}  // namespace
