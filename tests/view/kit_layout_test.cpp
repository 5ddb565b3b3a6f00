// Time grid and line cutting shared by every printed notation.

#include <gtest/gtest.h>

#include "model/document/meloku_ch_data.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/time_grid.h"

namespace {

QList<MelokuBeatPtr> beats(std::initializer_list<std::array<qint64, 3>> list) {
    QList<MelokuBeatPtr> out;
    for (const auto& b : list)
        out.append(
            std::make_shared<MelokuBeat>(MelokuBeat{.bar = b[0], .signature = {b[1], b[2]}}));
    return out;
}

}  // namespace

TEST(KitTimeGrid, SectionsBarsAndBeats) {
    // 4/4 for two bars, then 3/4 to the end at 200.
    const kit::TimeGrid g(beats({{0, 4, 4}, {2, 3, 4}}), 200);
    ASSERT_EQ(g.sections().size(), 2);
    EXPECT_EQ(g.sections()[0].end, 64);
    EXPECT_EQ(g.sections()[1].start, 64);
    EXPECT_EQ(g.sections()[1].barTicks, 24);
    EXPECT_EQ(g.barStarts(), (QList<qint64>{0, 32, 64, 88, 112, 136, 160, 184}));
    EXPECT_EQ(g.barList(), (QList<qint64>{0, 32, 64, 88, 112, 136, 160, 184, 200}));
    const QList<qint64> beatTicks = g.beatTicks();
    EXPECT_EQ(beatTicks.first(), 0);
    EXPECT_EQ(beatTicks.last(), 200);
    EXPECT_TRUE(beatTicks.contains(64));
    // One box a beat: every beat once, none at the end.
    const QList<qint64> boxes = g.beatStarts();
    EXPECT_EQ(boxes.size(), 8 + 17);
    EXPECT_EQ(boxes.count(64), 1);
    EXPECT_EQ(boxes.last(), 192);
}

TEST(KitTimeGrid, BarsPastTheEndAreDropped) {
    // A signature placed after the printed length: its section starts past
    // the end and the one before runs beyond it.
    const kit::TimeGrid g(beats({{0, 4, 4}, {10, 3, 4}}), 96);
    EXPECT_EQ(g.barList(), (QList<qint64>{0, 32, 64, 96}));
}

TEST(KitTimeGrid, AFarAwayBarNumberStopsAtTheEnd) {
    const kit::TimeGrid g(beats({{0, 4, 4}, {qint64(1) << 60, 3, 4}}), 96);
    EXPECT_EQ(g.barList(), (QList<qint64>{0, 32, 64, 96}));
    EXPECT_EQ(g.beatTicks().last(), 96);
}

TEST(KitTimeGrid, BarStepZeroGivesNoBars) {
    const kit::TimeGrid g(beats({{0, 0, 4}}), 64);
    EXPECT_TRUE(g.barStarts().isEmpty());
    EXPECT_EQ(g.barList(), (QList<qint64>{64}));
}

TEST(KitTimeGrid, NoSignatureNoBarList) {
    const kit::TimeGrid g({}, 0);
    EXPECT_TRUE(g.barList().isEmpty());
    EXPECT_TRUE(kit::LineCutter(28, 3584).cut(g.barList()).isEmpty());
}

TEST(KitLineCutter, WholeBarsUpToTheLongestLine) {
    struct Case {
        qint64 num, den;
        qint64 ticksPerLine;
    } cases[] = {{4, 4, 128}, {5, 4, 120}, {3, 4, 120}};
    for (const Case& k : cases) {
        const kit::TimeGrid g(beats({{0, k.num, k.den}}), 32 * k.num / k.den * 20);
        const QList<kit::PrintLine> lines = kit::LineCutter(28, 3584).cut(g.barList());
        ASSERT_GE(lines.size(), 2) << k.num << "/" << k.den;
        EXPECT_EQ(lines[0].start, 0);
        EXPECT_EQ(lines[0].ticks, k.ticksPerLine) << k.num << "/" << k.den;
        EXPECT_EQ(lines[1].start, k.ticksPerLine);
        // Rows at 18 px per tick and 2304 px cut the same way.
        EXPECT_EQ(kit::LineCutter(18, 2304).cut(g.barList()), lines);
    }
}

// A first line that stands lower on its page gets a shorter limit: it holds
// the whole bars that fit in it, every later line the usual ones.
TEST(KitLineCutter, AShorterFirstLineHoldsTheBarsThatFitIt) {
    const kit::TimeGrid g(beats({{0, 4, 4}}), 32 * 12);
    struct Case {
        qreal firstPx;
        QList<kit::PrintLine> lines;
    } cases[] = {
        {3584, {{0, 128}, {128, 128}, {256, 128}}},
        {3584 - 60, {{0, 96}, {96, 128}, {224, 128}, {352, 32}}},
        {28 * 64, {{0, 64}, {64, 128}, {192, 128}, {320, 64}}},
        // Not even the first bar: the first line closes empty.
        {28 * 20, {{0, 0}, {0, 128}, {128, 128}, {256, 128}}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(kit::LineCutter(28, 3584, k.firstPx).cut(g.barList()), k.lines) << k.firstPx;
}

TEST(KitLineCutter, TooLongFirstBarLeavesAnEmptyFirstLine) {
    // 9/2: one bar of 144 ticks, then 4/4.
    const kit::TimeGrid g(beats({{0, 9, 2}, {1, 4, 4}}), 144 + 128);
    const QList<kit::PrintLine> lines = kit::LineCutter(28, 3584).cut(g.barList());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], (kit::PrintLine{0, 0}));
    EXPECT_EQ(lines[1], (kit::PrintLine{0, 144}));
    EXPECT_EQ(lines[2], (kit::PrintLine{144, 128}));
}
