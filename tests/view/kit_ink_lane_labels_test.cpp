// Labels of the column pages slide along their lane to the nearest stretch
// free of the page's ink.

#include <gtest/gtest.h>

#include <QPainterPath>
#include <optional>
#include <ostream>
#include <vector>

#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/text.h"

using kit::Canvas;

namespace {

// A block of ink from x0 to x1 and y0 to y1 (a glyph-like filled shape).
void block(Canvas& c, qreal x0, qreal y0, qreal x1, qreal y1) {
    QPainterPath p;
    p.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    c.drawPath(p, kit::Paint::filled());
}

struct Lane {
    const char* what;
    std::vector<QRectF> page;  // blocks of ink already on the page
    QRectF label;              // the label's ink where it was set
    qreal top;
    qreal bottom;
    std::optional<qreal> move;
};

// The case's name, not its bytes (pointers among them), so that the test's
// name stays the same from one build to the next.
void PrintTo(const Lane& lane, std::ostream* os) {
    *os << lane.what;
}

class LabelLane : public ::testing::TestWithParam<Lane> {};

}  // namespace

TEST_P(LabelLane, MovesTheLeastThatClearsTheInk) {
    const Lane& lane = GetParam();
    Canvas page(QSize(400, 1200));
    for (const QRectF& r : lane.page) block(page, r.left(), r.top(), r.right(), r.bottom());
    Canvas label(QSize(400, 1200));
    block(label, lane.label.left(), lane.label.top(), lane.label.right(), lane.label.bottom());
    const std::optional<qreal> move =
        kit::clearMoveDown(page.recording(), label.recording(), lane.top, lane.bottom, 6);
    ASSERT_EQ(move.has_value(), lane.move.has_value()) << lane.what;
    if (move) EXPECT_EQ(*move, *lane.move) << lane.what;
}

// Blocks from y 100 to 160 fill rows 100..159; a label from 120 to 150 is 30 rows long.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLane,
    ::testing::Values(
        Lane{"clear where it stands with the gap: stays",
             {{0, 100, 60, 60}},
             {10, 166, 30, 30},
             0,
             1000,
             0.0},
        Lane{"clear where it stands but closer than the gap: moves off by the gap",
             {{0, 100, 60, 60}},
             {10, 160, 30, 30},
             0,
             1000,
             6.0},
        Lane{"ink beside the lane is not in its way",
             {{100, 100, 60, 60}},
             {10, 120, 30, 30},
             0,
             1000,
             0.0},
        Lane{"ink beside the lane within the gap is",
             {{44, 100, 60, 60}},
             {10, 120, 30, 30},
             0,
             1000,
             46.0},
        Lane{"down past the ink, with the gap",
             {{0, 100, 60, 60}},
             {10, 120, 30, 30},
             0,
             1000,
             46.0},
        Lane{"up when that is the shorter way",
             {{0, 100, 60, 60}},
             {10, 80, 30, 30},
             0,
             1000,
             -16.0},
        Lane{"a tie goes down", {{0, 100, 60, 60}}, {10, 115, 30, 30}, 0, 1000, 51.0},
        Lane{"up when the column ends below the ink",
             {{0, 100, 60, 60}},
             {10, 120, 30, 30},
             0,
             180,
             -56.0},
        Lane{"into the gap between two marks",
             {{0, 100, 60, 60}, {0, 300, 60, 60}},
             {10, 140, 30, 30},
             0,
             1000,
             26.0},
        Lane{"no stretch free: nowhere",
             {{0, 0, 60, 60}, {0, 90, 60, 60}, {0, 180, 60, 60}},
             {10, 120, 30, 30},
             0,
             240,
             std::nullopt},
        Lane{"longer than the column: nowhere", {}, {10, 0, 30, 300}, 0, 240, std::nullopt}),
    [](const ::testing::TestParamInfo<Lane>& info) { return std::to_string(info.index); });

TEST(LabelLane, WrittenTextsJoinTheirCharacters) {
    Canvas c(QSize(400, 1200));
    {
        const kit::WrittenText written(c);
        kit::textDrawVerticalPage(QStringLiteral("本調子"), c, QPointF(0, 0), 40);
    }
    block(c, 0, 0, 10, 10);
    {
        const kit::WrittenText written(c);
        kit::textDrawVerticalPage(QStringLiteral("♩＝80"), c, QPointF(0, 200), 40);
    }
    EXPECT_EQ(kit::writtenTexts(c.recording()),
              QStringList({QStringLiteral("本調子"), QStringLiteral("♩＝80")}));
}
