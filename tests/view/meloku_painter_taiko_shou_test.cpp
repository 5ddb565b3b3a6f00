// The taiko and shou painters through the recording canvas, with the
// notations' own numbers.

#include <gtest/gtest.h>

#include "view_sheet_music/meloku_painter_shou.h"
#include "view_sheet_music/meloku_painter_taiko.h"
#include "wind_painter_fixture.h"

using kit::CanvasOp;
using windtest::Doc;

namespace {

const QSize kStrip(3000, 200);
const QSize kRows(2894, 600);
const QSize kColumns(650, 4093);

QList<CanvasOp> images(const kit::Recording& r) {
    return windtest::ops(r, CanvasOp::Kind::Image);
}

// Strokes are cut out of the atlas image, so the document must carry it or no stroke is drawn.
struct TaikoDoc : Doc {
    TaikoDoc(int parts = 1) : Doc(7, parts) {
        data().imageTaikoLarge = windtest::atlasImage("scoreTaikoLarge.png");
    }
    // Count and list agree here until a test changes one of them through the returned event.
    MelokuScore& note(qint64 pos, qint64 len, QList<MelokuTaiko> strokes, qint64 ch = 0) {
        MelokuScore& e = add(ch, pos, len, strokes.size());
        e.taikoList = strokes;
        return e;
    }
};

struct ShouDoc : Doc {
    ShouDoc(int parts = 1) : Doc(12, parts) {
        data().imageShouLarge = windtest::atlasImage("scoreShouLarge.png");
    }
    MelokuScore& note(qint64 pos, qint64 len, QList<MelokuShou> pieces, qint64 ch = 0) {
        MelokuScore& e = add(ch, pos, len, pieces.size());
        e.shouList = pieces;
        return e;
    }
};

}  // namespace

TEST(MelokuPainterTaiko, CellByDisplayLengthAndStroke) {
    // Atlas cells are 40 by 60. The column follows the display length: x 0 for 32 and more, 40 for
    // 16 to 31, then 80, 120, 160 and 200 for 8, 4, 2 and 1. The row is 60 times the second field,
    // or y 120 for a rest (-1). A tuplet shows len / (count - 1): 8 in 5 pieces gives 2, so x 160.
    // Length 0 falls into the first column.
    const struct {
        qint64 len;
        qint64 count;
        MelokuTaiko stroke;
        QRectF cell;
    } cases[] = {
        {32, 1, {0, 0}, {0, 0, 40, 60}},  {64, 1, {1, 1}, {0, 60, 40, 60}},
        {16, 1, {0, 0}, {40, 0, 40, 60}}, {31, 1, {0, 1}, {40, 60, 40, 60}},
        {8, 1, {1, 0}, {80, 0, 40, 60}},  {4, 1, {-1, 1}, {120, 120, 40, 60}},
        {2, 1, {0, 0}, {160, 0, 40, 60}}, {1, 1, {0, 0}, {200, 0, 40, 60}},
        {8, 3, {0, 0}, {120, 0, 40, 60}}, {8, 5, {0, 0}, {160, 0, 40, 60}},
        {8, 6, {0, 0}, {200, 0, 40, 60}}, {0, 1, {0, 0}, {0, 0, 40, 60}},
    };
    for (const auto& c : cases) {
        TaikoDoc d;
        d.note(0, c.len, QList<MelokuTaiko>(c.count, c.stroke));
        MelokuPainterTaiko p(0, &d.repo);
        p.create(kStrip, false, {0}, 0);
        const auto cells = images(p.getPages().picture(0));
        ASSERT_EQ(cells.size(), c.count) << c.len;
        EXPECT_EQ(cells[0].source, c.cell) << c.len << "/" << c.count;
        EXPECT_EQ(cells[0].rect.size(), QSizeF(20, 30));
    }
}

TEST(MelokuPainterTaiko, OutOfTableStrokesAndMissingAtlasDrawNothing) {
    TaikoDoc d;
    // First field 2 and second field 5 have no cell, so these notes draw nothing. The third note
    // claims three pieces but has one record, and only that piece is drawn: one image in total.
    d.note(0, 8, {{2, 0}});
    d.note(8, 8, {{0, 5}});
    MelokuScore& short_ = d.note(16, 8, {{0, 0}});
    short_.count = 3;  // fewer records than pieces
    MelokuPainterTaiko p(0, &d.repo);
    p.create(kStrip, false, {0}, 0);
    EXPECT_EQ(images(p.getPages().picture(0)).size(), 1);
    d.data().imageTaikoLarge.reset();
    // The same painter must notice that the atlas is gone and not keep its earlier strokes.
    p.create(kStrip, false, {0}, 0);
    EXPECT_TRUE(images(p.getPages().picture(0)).isEmpty());
}

TEST(MelokuPainterTaiko, RightHandHigherAndDots) {
    TaikoDoc d;
    // A first field of 1 lifts the stroke from 20 to 30 px above the centre line; on paper the
    // difference of 10 px becomes 30.
    d.note(0, 24, {{1, 0}});
    d.note(32, 24, {{0, 0}});
    d.note(64, 28, {{0, 0}});
    MelokuPainterTaiko p(0, &d.repo);
    p.create(kStrip, false, {0}, 0);
    const auto cells = images(p.getPages().picture(0));
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].rect.top(), 100 - 30);
    EXPECT_EQ(cells[1].rect.top(), 100 - 20);
    const auto dots = windtest::dots(p.getPages().picture(0), 3);
    ASSERT_EQ(dots.size(), 1);  // none for 24, one at the end of 28
    // With 6 px a tick the note starts at 6 * 64, and the dot is placed from the note's end, 28 *
    // 6 = 168 px later, not from its sign.
    EXPECT_EQ(dots[0].left(), 6 * 64 + 12 + 28 * 6 - 6.25);
    p.create(kRows, true, {0}, 0);
    const auto paper = images(p.getPages().picture(0));
    ASSERT_EQ(paper.size(), 3);
    EXPECT_EQ(paper[1].rect.top() - paper[0].rect.top(), 30);
    // The first page's rows start below the author's line.
    EXPECT_EQ(paper[1].rect.top(), 180 + 216);
}

TEST(MelokuPainterTaiko, PrintedTripletStaysInItsOwnTicks) {
    // An eighth's ink spans 20 to 64 px of its 80-px cell: the third piece,
    // 96 px after the first, would end 16 px past the triplet's 144 px.
    TaikoDoc d;
    d.note(32, 8, {{0, 0}, {1, 0}, {0, 0}});
    MelokuPainterTaiko p(0, &d.repo);
    p.create(kRows, true, {0}, 0);
    const kit::Recording page = p.getPages().picture(0);
    const qreal x = 32 * 18;
    QList<QRectF> cells;
    for (const CanvasOp& op : images(page)) cells.append(op.deviceRect());
    ASSERT_EQ(cells.size(), 3);
    // Squeezed alike and evenly spaced, the ink within the triplet's ticks
    // and 6 px of paper before the next beat.
    const qreal squeeze = cells[0].width() / 80;
    EXPECT_LT(squeeze, 1);
    for (const QRectF& c : cells) EXPECT_NEAR(c.width(), cells[0].width(), 1e-6);
    EXPECT_NEAR(cells[1].left() - cells[0].left(), cells[2].left() - cells[1].left(), 1e-6);
    // The bounds apply to the ink, not the cell, so the 20 and 64 px margins shrink by the same
    // factor as the cell.
    EXPECT_GE(cells[0].left() + 20 * squeeze, x - 0.5);
    EXPECT_LE(cells[2].left() + 64 * squeeze, x + 144 - 6 + 0.5);
    // The bracket and its number span the pieces as set.
    const auto three = windtest::texts(page, "3");
    ASSERT_EQ(three.size(), 1);
    const qreal mid = three[0].deviceRect().center().x();
    EXPECT_GT(mid, cells[0].center().x());
    EXPECT_LT(mid, cells[2].center().x());
    qreal lo = 1e9, hi = -1e9;
    for (const CanvasOp& op : windtest::ops(page, CanvasOp::Kind::Line)) {
        const QRectF r = op.deviceRect();
        // This window keeps the lines close to the triplet and above y 340; lo and hi then collect
        // the outer ends of what remains.
        if (r.left() < x - 40 || r.left() > x + 150 || r.top() > 340) continue;
        lo = qMin(lo, r.left());
        hi = qMax(hi, r.right());
    }
    EXPECT_GT(lo, cells[0].left());
    EXPECT_LT(hi, cells[2].right());
}

TEST(MelokuPainterTaiko, BarsALineAndOverlongBar) {
    // A row takes whole bars up to 128 ticks: four of 32, or five of 24 for 120, as a sixth would
    // make 144. A single 9/2 bar is already 144 ticks, so it leaves the first row empty. The note
    // at 260 stretches the sheet into a third row.
    const struct {
        QList<qint64> sig;
        QList<qint64> starts;
    } cases[] = {{{4, 4}, {0, 128, 256}}, {{3, 4}, {0, 120, 240}}, {{9, 2}, {0, 0, 144}}};
    for (const auto& c : cases) {
        TaikoDoc d;
        d.beats({{0, c.sig[0], c.sig[1]}});
        d.note(260, 8, {{0, 0}});
        MelokuPainterTaiko p(0, &d.repo);
        p.create(kRows, true, {0}, 0);
        EXPECT_EQ(p.getLineStartTicks().mid(0, 3), c.starts) << c.sig[0] << "/" << c.sig[1];
    }
}

TEST(MelokuPainterTaiko, TwoPartsAlternateAndLyricsOnTheLastPart) {
    TaikoDoc d(2);
    d.note(0, 8, {{0, 0}}, 0);
    d.note(0, 8, {{0, 0}}, 1);
    d.note(300, 8, {{0, 0}}, 1);
    d.lyric(0, 0, QStringLiteral("どん"));
    MelokuPainterTaiko first(0, &d.repo);
    first.create(kRows, true, {0, 1}, 0);
    MelokuPainterTaiko second(1, &d.repo);
    second.create(kRows, true, {0, 1}, 1);
    // Part 1 takes the odd slots. The first page's rows start at 180, so slot 1 is at 680 and the
    // next ones follow 1000 px apart. The row count runs up to the part's last slot, 5, which
    // makes 6.
    EXPECT_EQ(second.getLinePositions(), (QList<int>{680, 1680, 2680}));
    EXPECT_EQ(second.getPrintRows(), 6);
    EXPECT_TRUE(windtest::texts(first.getPages().picture(0), "どん").isEmpty());
    const auto lyric = windtest::texts(second.getPages().picture(0), "どん");
    ASSERT_EQ(lyric.size(), 1);
    EXPECT_EQ(lyric[0].rect.top(), 680 + 395);  // in the row's own lyric band
}

TEST(MelokuPainterShou, GridAndOffGridCells) {
    ShouDoc d;
    // The source column is 60 times the second field. The source row is 120 times the first field
    // less one, plus 60 when the event starts off the 16-tick grid: the same sign reads from y 0
    // at tick 0 and from y 60 at tick 8.
    d.note(0, 8, {{1, 5, 0}});
    d.note(8, 8, {{1, 5, 0}});
    d.note(16, 8, {{2, 3, 0}});
    d.note(24, 8, {{3, 0, 0}});
    d.note(32, 8, {{1, -1, 0}});
    d.note(40, 8, {{1, 17, 0}});  // no such pipe
    MelokuPainterShou strip(0, &d.repo);
    strip.create(kStrip, false, {0}, 0);
    QList<CanvasOp> cells;
    for (const CanvasOp& op : images(strip.getPages().picture(0)))
        if (op.source.top() < 240) cells.append(op);
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].source, QRectF(300, 0, 60, 60));
    EXPECT_EQ(cells[1].source, QRectF(300, 60, 60, 60));
    EXPECT_EQ(cells[2].source, QRectF(180, 120, 60, 60));
    EXPECT_EQ(cells[3].source, QRectF(1020, 60, 60, 60));
    EXPECT_EQ(cells[0].rect, QRectF(6 * 4 - 14, 100, 30, 30));
    // On the strip an off-grid sign stands 9 px higher, at 91 instead of 100.
    EXPECT_EQ(cells[1].rect, QRectF(48 + 6 * 4 - 14, 91, 30, 30));

    MelokuPainterShou paper(0, &d.repo);
    paper.create(kColumns, true, {0}, 0);
    QList<CanvasOp> pc;
    for (const CanvasOp& op : images(paper.getPages().picture(0)))
        if (!(op.source.top() == 240 && op.source.left() > 0)) pc.append(op);  // no bar marks
    ASSERT_GE(pc.size(), 5);
    EXPECT_EQ(pc[0].rect, QRectF(1584 + 325, 13 * 4 - 48, 120, 120));
    // On paper time runs downward at 13 px a tick, so the off-grid shift goes sideways: 26 px
    // right, from 325 to 351. The top is taken from the note's middle, tick 8 + 4 = 12, less 48
    // px.
    EXPECT_EQ(pc[1].rect, QRectF(1584 + 351, 13 * 12 - 48, 120, 120));
    EXPECT_EQ(pc[4].source, QRectF(0, 240, 60, 60));  // a rest is never shifted
    EXPECT_EQ(pc[4].rect.left(), 1584 + 325);
}

TEST(MelokuPainterShou, TupletAndLongNotePlacement) {
    ShouDoc d;
    d.note(8, 8, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}});
    d.note(32, 32, {{1, 4, 0}});
    MelokuPainterShou p(0, &d.repo);
    p.create(kColumns, true, {0}, 0);
    QList<CanvasOp> pc;
    for (const CanvasOp& op : images(p.getPages().picture(0)))
        if (op.source.top() < 240) pc.append(op);
    ASSERT_EQ(pc.size(), 4);
    // Three pieces cut the event into four equal steps. Its 8 ticks are 104 px, so the tops are 26
    // px apart, at 82, 108 and 134. Shift and atlas row come from the event's start at tick 8 and
    // are shared by the pieces.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pc[k].rect.left(), 1584 + 351);
        EXPECT_EQ(pc[k].source.top(), 60);
        EXPECT_EQ(pc[k].rect.top(), 13 * 8 + 13.0 * (k + 1) * 8 / 4 - 48);
    }
    EXPECT_EQ(pc[3].rect.top(), 13 * (32 + 8) - 48);  // placed as 16 ticks long
}

TEST(MelokuPainterShou, BarMarksRestartAndColumns) {
    ShouDoc d;
    d.beats({{0, 4, 4}, {5, 3, 4}});
    d.note(32 * 5 + 24 * 20, 8, {{1, 0, 0}});
    MelokuPainterShou p(0, &d.repo);
    p.create(kColumns, true, {0}, 0);
    QList<int> marks;
    for (const CanvasOp& op : images(p.getPages().picture(0)))
        if (op.source.top() == 240) marks.append(int(op.source.left() / 60));
    ASSERT_GE(marks.size(), 9);
    // One mark stands for each bar: five of 4/4, then four of 3/4, where the pattern 2, 2, 1, 2
    // starts afresh at the sixth mark.
    EXPECT_EQ(marks.mid(0, 9), (QList<int>{2, 2, 1, 2, 2, 2, 2, 1, 2}));
    // 4/4: 160 ticks, then 3/4 bars of 24 ticks: 4 of them fit the first
    // column's 256 ticks (160 + 96), ten a later one.
    EXPECT_EQ(p.getLineStartTicks().mid(0, 3), (QList<qint64>{0, 256, 496}));
    EXPECT_EQ(p.getLinePositions().mid(0, 3), (QList<int>{1584, 934, 284}));
}

TEST(MelokuPainterShou, ColumnsRightToLeftOverPages) {
    ShouDoc d;
    // Tick 1536 needs a seventh column of 256 ticks. Columns run right to left, 650 px apart and
    // three to a page; page 0 starts at 1584, pages 1 and 2 at 2084.
    d.note(256 * 6, 8, {{1, 0, 0}});
    MelokuPainterShou p(0, &d.repo);
    p.create(kColumns, true, {0}, 0);
    EXPECT_EQ(p.getLinePositions(), (QList<int>{1584, 934, 284, 2084, 1434, 784, 2084}));
    EXPECT_EQ(p.getLinePages(), (QList<int>{0, 0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(p.getPageCount(), 3);
    EXPECT_EQ(p.getPrintRows(), 7);
}

TEST(MelokuPainterShou, FirstSignatureAndTempoNeverPrinted) {
    ShouDoc d(2);
    d.beats({{0, 4, 4}, {2, 3, 4}});
    d.tempo(64, 90);
    d.data().setting.printBeat = true;
    d.data().setting.printTempo = true;
    d.note(200, 8, {{1, 0, 0}});
    MelokuPainterShou first(0, &d.repo);
    first.create(kColumns, true, {0, 1}, 0);
    const kit::Recording page = first.getPages().picture(0);
    // Vertical texts are set one character at a time: one "／" (3/4) and one
    // "♩" (90), none for the opening 4/4 and 120.
    EXPECT_EQ(windtest::texts(page, QStringLiteral("／")).size(), 1);
    EXPECT_EQ(windtest::texts(page, QStringLiteral("3")).size(), 1);
    EXPECT_EQ(windtest::texts(page, QStringLiteral("♩")).size(), 1);
    EXPECT_EQ(windtest::texts(page, QStringLiteral("9")).size(), 1);
    EXPECT_TRUE(windtest::texts(page, QStringLiteral("1")).isEmpty());
    // Signatures and tempos go to the first part of a system, so the second part prints no text
    // although it shares the document and both settings.
    MelokuPainterShou second(1, &d.repo);
    second.create(kColumns, true, {0, 1}, 1);
    EXPECT_TRUE(windtest::ops(second.getPages().picture(0), CanvasOp::Kind::Text).isEmpty());
}
