// Setting a drawing along a printed row clear of the blocks of the row's
// furniture, by its shape's bands: after the blocks of its tick and those
// before, before the later ones, moved the least, never squeezed: where no
// move leaves it room it stands after the blocks of its tick.

#include <gtest/gtest.h>

#include "view_sheet_music/kit/row_fit.h"

namespace {

// A shape's band from x `from` to `to`, 100 to 140 down the row.
QRectF band(qreal from, qreal to) {
    return QRectF(QPointF(from, 100), QPointF(to, 140));
}

kit::RowBlock block(qreal from, qreal to, qint64 tick) {
    return {QRectF(QPointF(from, 80), QPointF(to, 160)), tick};
}

TEST(KitRowFit, MovesTheLeastAfterEarlierBlocksAndBeforeLaterOnes) {
    constexpr qreal gap = 6;
    struct Case {
        const char* name;
        QList<QRectF> shape;
        QList<kit::RowBlock> blocks;
        qreal left;   // the shape's first band's left as set
        qreal right;  // and its right
    };
    const Case cases[] = {
        {"clear stays", {band(300, 340)}, {block(200, 236, 10), block(470, 500, 30)}, 300, 340},
        // An opening sign of the drawing's tick: after it, gap kept.
        {"after an opening sign", {band(210, 250)}, {block(200, 236, 10)}, 242, 282},
        // A closing sign after its tick: before it, however near its start.
        {"before a closing sign", {band(450, 490)}, {block(470, 500, 30)}, 424, 464},
        // Below the block's rows the shape does not meet it.
        {"beside the block's rows", {band(210, 250)}, {{QRectF(200, 200, 36, 60), 10}}, 210, 250},
        // Only the bands across the block's rows (and its gap) count: a
        // wide band below them may reach under the sign.
        {"by its bands in the block's rows",
         {band(210, 250), QRectF(150, 170, 200, 30)},
         {block(200, 236, 10)},
         242,
         282},
        // A band in the gap above the block counts.
        {"by a band in the gap", {QRectF(210, 76, 40, 2)}, {block(200, 236, 10)}, 242, 282},
        // No room between two signs: it stands after the blocks of its tick,
        // at its size.
        {"after its tick's block",
         {band(210, 290)},
         {block(200, 236, 10), block(290, 320, 30)},
         242,
         322},
        // Nothing drawn: nothing moves.
        {"no shape", {}, {block(200, 236, 10)}, 0, 0},
    };
    for (const Case& c : cases) {
        const qreal shift = kit::shiftAlongRow(c.shape, 10, c.blocks, gap);
        const QRectF first = c.shape.value(0);
        EXPECT_DOUBLE_EQ(first.left() + shift, c.left) << c.name;
        EXPECT_DOUBLE_EQ(first.right() + shift, c.right) << c.name;
    }
}

}  // namespace
