// Setting a text down a column page clear of the ink already there.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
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

namespace {

// The pixels a drawing's inking ops darken by more than half, rasterised on
// their own over the whole canvas: the ink a measure of it must find.
QRect inkOnItsOwn(const kit::Recording& drawing) {
    QImage image(drawing.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        for (qsizetype i = 0; i < drawing.ops().size(); ++i)
            if (kit::inksOver(drawing.ops().at(i))) drawing.replayOne(painter, i);
    }
    // Ink is what the drawing covers by more than half, whatever its colour.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128) ink |= QRect(x, y, 1, 1);
    return ink;
}

}  // namespace

// A shape drawn again elsewhere is measured once and taken up again where
// its replay would be the same: wherever and however often it is measured,
// and whatever was measured before it, its ink is what it lays on its own.
// Shapes alike but a fraction of a pixel apart, in another colour or at
// another size lay other ink.
TEST(KitInkLane, AShapeMeasuredAgainLaysTheInkItLaysOnItsOwn) {
    struct Shape {
        const char* name;
        QRectF oval;
        QColor colour;
    };
    const QColor dark(0x20, 0x20, 0x20);
    const QColor pale(0xA0, 0xA0, 0xA0);  // as much ink as dark, in another paint
    const Shape shapes[] = {
        {"on whole pixels", {10, 10, 7, 5}, dark},
        {"the same 100 px on", {110, 10, 7, 5}, dark},
        {"the same 50 px down", {10, 60, 7, 5}, dark},
        {"a quarter pixel on", {10.25, 10, 7, 5}, dark},
        {"a half pixel down", {10, 10.5, 7, 5}, dark},
        {"the quarter pixel 100 px on", {110.25, 10, 7, 5}, dark},
        {"paler", {10, 10, 7, 5}, pale},
        {"paler a half pixel on", {10.5, 10, 7, 5}, pale},
        {"a pixel wider", {110, 10, 8, 5}, dark},
        {"a tenth of a pixel narrower", {10, 10, 6.9, 5}, dark},
    };
    // Each shape measured twice, the second time after every other one.
    for (int round = 0; round < 2; ++round) {
        for (const Shape& s : shapes) {
            kit::Canvas c(QSize(200, 100));
            c.drawOval(s.oval.left(), s.oval.top(), s.oval.right(), s.oval.bottom(),
                       kit::Paint::filled(s.colour));
            const kit::DrawnInk measured = kit::drawnInk(c.recording());
            EXPECT_EQ(measured.ink, inkOnItsOwn(c.recording())) << s.name << ", round " << round;
            EXPECT_TRUE(measured.ink.isNull() || measured.box.contains(measured.ink)) << s.name;
        }
    }
}
