// Setting a text down a column page clear of the ink already there.

#include <gtest/gtest.h>

#include <QPainterPath>
#include <optional>

#include "view_sheet_music/kit/ink_lane.h"

namespace {

// A column 100 px across and 1000 px long; 6 px of paper kept around a move.
const QRectF kColumn(0, 0, 100, 1000);
constexpr qreal kGap = 6;

void block(kit::Canvas& c, const QRectF& r) {
    QPainterPath p;
    p.addRect(r);
    c.drawPath(p, kit::Paint::filled());
}

struct Case {
    const char* name;
    QList<QRectF> page;     // ink already on the page
    QList<QRectF> drawing;  // the text's ink where it was drawn
    std::optional<QPointF> move;
};

}  // namespace

TEST(KitInkLane, TheLeastMoveThatClearsTheInk) {
    const Case cases[] = {
        {"clear where it stands: stays", {{0, 100, 40, 100}}, {{0, 300, 40, 100}}, QPointF()},
        {"clear outside the column: stays", {{0, 0, 40, 100}}, {{0, -80, 40, 60}}, QPointF()},
        // Its box meets the block, its ink does not.
        {"clear by its ink: stays",
         {{0, 300, 10, 10}},
         {{0, 100, 10, 10}, {30, 300, 10, 10}},
         QPointF()},
        // Clear, but with 3 px of paper where 6 are kept: off by 3 more.
        {"clear but closer than the gap: moves",
         {{0, 300, 100, 100}},
         {{0, 403, 40, 100}},
         QPointF(0, 3)},
        {"clear beside it but closer than the gap: moves",
         {{0, 300, 40, 100}},
         {{43, 300, 40, 100}},
         QPointF(4, 0)},
        // Blocks across the whole column: along it only. Down to 400 + 6
        // is 56 px, up to 300 - 6 - 100 is 156.
        {"slides the least along its lane",
         {{0, 300, 100, 100}},
         {{0, 350, 40, 100}},
         QPointF(0, 56)},
        {"up where that is less", {{0, 300, 100, 100}}, {{0, 250, 40, 100}}, QPointF(0, -56)},
        {"a tie goes down", {{0, 300, 100, 100}}, {{0, 300, 40, 100}}, QPointF(0, 106)},
        {"never past the column's end", {{0, 900, 100, 100}}, {{0, 850, 40, 100}}, QPointF(0, -56)},
        // Across or along, whichever is nearer (across in steps of 4 px).
        {"across where that is nearer", {{0, 300, 40, 100}}, {{0, 350, 40, 100}}, QPointF(48, 0)},
        {"along where that is nearer", {{0, 300, 60, 40}}, {{0, 330, 40, 100}}, QPointF(0, 16)},
        // The lane is inked its whole length: across, the least that frees
        // it, in steps of 4 px (40 + 6 -> 48).
        {"leaves a full lane", {{0, 0, 40, 1000}}, {{0, 300, 40, 100}}, QPointF(48, 0)},
        {"nowhere free", {{0, 0, 100, 1000}}, {{0, 300, 40, 100}}, std::nullopt},
    };
    for (const Case& k : cases) {
        kit::Canvas page(QSize(100, 1000));
        // Furniture and white ground are no ink to keep clear of.
        page.drawLine(20, 0, 20, 1000, kit::Paint::stroke(2));
        page.drawOval(0, 0, 100, 1000, kit::Paint::filled(Qt::white));
        for (const QRectF& r : k.page) block(page, r);
        kit::Canvas drawing(QSize(100, 1000));
        for (const QRectF& r : k.drawing) block(drawing, r);
        const std::optional<QPointF> move =
            kit::clearMove(page.recording(), drawing.recording(), kColumn, kGap);
        ASSERT_EQ(move.has_value(), k.move.has_value()) << k.name;
        if (!move) continue;
        EXPECT_NEAR(move->x(), k.move->x(), 1) << k.name;
        EXPECT_NEAR(move->y(), k.move->y(), 1) << k.name;
    }
}
