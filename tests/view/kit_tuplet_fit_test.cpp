// Setting a tuplet's pieces between the rules of their line: one scale for
// all, never above full size, each piece's ink inside a room, in order, with
// paper between them.

#include <gtest/gtest.h>

#include <set>

#include "view_sheet_music/kit/tuplet_fit.h"

namespace {

using kit::TupletRoom;

struct SetPiece {
    qreal from;
    qreal to;
    qsizetype room;
};

// Where each piece's ink stands once placed, and in which room.
QList<SetPiece> setOf(const QList<TupletRoom>& inks, const QList<qreal>& ticks,
                      const QList<TupletRoom>& rooms, const QList<kit::TupletPlace>& places) {
    QList<SetPiece> out;
    for (qsizetype i = 0; i < inks.size(); ++i) {
        const kit::TupletPlace& p = places.at(i);
        const qreal from = ticks.at(i) + p.scale * (inks.at(i).from - ticks.at(i)) + p.shift;
        const qreal to = from + p.scale * (inks.at(i).to - inks.at(i).from);
        qsizetype room = -1;
        for (qsizetype r = 0; r < rooms.size(); ++r)
            if (from >= rooms.at(r).from - 1e-9 && to <= rooms.at(r).to + 1e-9) room = r;
        out.append({from, to, room});
    }
    return out;
}

// Five pieces, squares of ink 40 px a side from `left` across, spread evenly
// down a note's stretch `length` px long, scaling about `across`.
QList<kit::TupletPiece> fiveSquares(qreal length, qreal left, std::optional<qreal> across) {
    QList<kit::TupletPiece> pieces;
    for (int k = 0; k < 5; ++k) {
        kit::Canvas own(QSize(300, 600));
        const qreal at = length * k / 5;
        own.drawRect(left, at, left + 40, at + 40, kit::Paint::filled());
        pieces.append({own.take(), at, across});
    }
    return pieces;
}

TEST(KitTupletFit, PiecesStandInRoomsInOrderWithPaperAtOneScale) {
    constexpr qreal gap = 8;
    struct Case {
        const char* name;
        QList<TupletRoom> inks;  // each piece's ink at full size
        QList<qreal> ticks;
        QList<TupletRoom> rooms;
        qreal scale;  // the scale expected
    } cases[] = {
        // A triplet of a beat at 28 px a tick, a rule at its half: two
        // pieces share the first half at the size that holds them.
        {"beat triplet",
         {{31, 84}, {108, 156}, {180, 238}},
         {0, 74.67, 149.33},
         {{6, 112}, {118, 224}},
         (106 - 3 * gap) / (53 + 48)},
        // A sign takes most of the first half: the second piece goes to the
        // second half, where it finds more room.
        {"sign above",
         {{31, 84}, {108, 156}, {180, 238}},
         {0, 74.67, 149.33},
         {{52, 112}, {118, 224}},
         (106 - 3 * gap) / (48 + 58)},
        // Room enough: full size, each where its tick puts it.
        {"half-note triplet", {{10, 60}, {160, 210}, {310, 360}}, {0, 149, 298}, {{0, 448}}, 1},
        // A piece whose ink would cross the rule stays whole on one side.
        {"across a rule", {{8, 58}, {90, 140}}, {0, 80}, {{0, 112}, {118, 224}}, 1},
    };
    for (const Case& c : cases) {
        const QList<kit::TupletPlace> places =
            kit::fitTupletPieces(c.inks, c.ticks, c.rooms,
                                 {kit::LineAxes{true}, 0.0, gap, kit::TupletFit().least, nullptr});
        ASSERT_EQ(places.size(), c.inks.size()) << c.name;
        const QList<SetPiece> set = setOf(c.inks, c.ticks, c.rooms, places);
        for (qsizetype i = 0; i < set.size(); ++i) {
            EXPECT_NEAR(places.at(i).scale, c.scale, 1e-6) << c.name << " piece " << i;
            ASSERT_GE(set.at(i).room, 0) << c.name << " piece " << i << " outside every room";
            const TupletRoom& room = c.rooms.at(set.at(i).room);
            EXPECT_GE(set.at(i).from, room.from + gap - 1e-6) << c.name << " piece " << i;
            EXPECT_LE(set.at(i).to, room.to - gap + 1e-6) << c.name << " piece " << i;
            if (i > 0) {
                EXPECT_GE(set.at(i).from, set.at(i - 1).to + gap - 1e-6) << c.name << " " << i;
                EXPECT_GE(set.at(i).room, set.at(i - 1).room) << c.name << " " << i;
            }
        }
        if (c.scale == 1) {
            // Nothing moves that stood clear where it was.
            EXPECT_EQ(places.first().shift, 0) << c.name;
        }
    }
}

TEST(KitTupletFit, RoomsAreCutAtRulesAndAroundSigns) {
    // A triplet of a beat from tick 32 at 28 px a tick, its top at 896,
    // rules every 4 ticks 6 px thick.
    const QList<TupletRoom> rooms = kit::tupletRooms(32, 40, {32, 36, 40}, 896, 28, 6);
    ASSERT_EQ(rooms.size(), 2);
    EXPECT_EQ(rooms[0].from, 902);
    EXPECT_EQ(rooms[0].to, 1008);
    EXPECT_EQ(rooms[1].from, 1014);
    EXPECT_EQ(rooms[1].to, 1120);
    // Starting between rules: no rule's block at its start.
    const QList<TupletRoom> off = kit::tupletRooms(2, 6, {0, 4, 8}, 0, 28, 6);
    ASSERT_EQ(off.size(), 2);
    EXPECT_EQ(off[0].from, 0);
    EXPECT_EQ(off[0].to, 56);
    EXPECT_EQ(off[1].from, 62);
    // A sign's stretch takes the top of the first room; one inside a room
    // leaves its two ends.
    const QList<TupletRoom> clear = kit::roomsClearOf(rooms, {{890, 950}, {1050, 1060}});
    ASSERT_EQ(clear.size(), 3);
    EXPECT_EQ(clear[0].from, 950);
    EXPECT_EQ(clear[1].to, 1050);
    EXPECT_EQ(clear[2].from, 1060);
    EXPECT_EQ(clear[2].to, 1120);
}

TEST(KitTupletFit, SetPiecesKeepTheirShapeAndAvoidTheNotesBefore) {
    // Two pieces drawn at full size, squares of ink 40 px high along a
    // column, in a room of 100 px after 20 px of an earlier note's ink.
    const auto square = [](qreal top) {
        kit::Canvas c(QSize(200, 400));
        c.drawRect(50, top, 90, top + 40, kit::Paint::filled());
        kit::TupletPiece piece;
        piece.drawing = c.take();
        piece.at = top;
        piece.across = std::nullopt;
        return piece;
    };
    kit::Canvas before(QSize(200, 400));
    before.drawOval(50, 80, 90, 120, kit::Paint::filled());  // reaches 20 px into the room
    const kit::Recording page = before.take();
    kit::Canvas out(QSize(200, 400));
    const kit::TupletFit how{kit::LineAxes{true}, std::nullopt, 5, kit::TupletFit().least, &page};
    const kit::TupletSet set =
        kit::setTupletPieces(out, {square(100), square(150)}, {{100, 200}}, how);
    // 100 - 20 before, less paper three times, for 80 px of ink (and the
    // blocks' edge pixels).
    EXPECT_NEAR(set.scale, (80 - 15) / 80.0, 0.05);
    EXPECT_LT(set.scale, 1);
    const QList<kit::CanvasOp>& ops = out.recording().ops();
    ASSERT_EQ(ops.size(), 2);
    for (const kit::CanvasOp& op : ops) {
        EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22());  // scaled, not squashed
        EXPECT_GE(op.bounds.top(), 120 + 5 - 1);
        EXPECT_LE(op.bounds.bottom(), 200 - 5 + 1);
    }
    EXPECT_GE(ops[1].bounds.top(), ops[0].bounds.bottom() + 5 - 1);
    EXPECT_NEAR(set.ink.from, ops[0].bounds.top(), 1);
    EXPECT_NEAR(set.ink.to, ops[1].bounds.bottom(), 1);
}

TEST(KitTupletFit, AQuickGroupTooLongForItsStretchFoldsIntoLanesApart) {
    // Five pieces, squares of ink 40 px a side down a column (across 50 to
    // 90), their note's stretch ruled at its half; the pieces are never set
    // below half size where a fold can hold them.
    struct Case {
        const char* name;
        qreal length;     // the note's stretch down the column
        TupletRoom band;  // where lanes may stand across
        int lanes;        // the lanes expected
        bool halfOrMore;  // set at half size or larger
    } cases[] = {
        // Room enough down the stretch: one lane.
        {"long stretch", 400, {50, 200}, 1, true},
        // Five at half size need more than the stretch: two lanes, read
        // right then left.
        {"short stretch", 120, {50, 200}, 2, true},
        // A narrower band still holds two lanes at half size.
        {"narrow band", 120, {45, 100}, 2, true},
        // Too narrow for two lanes at half size: smaller, but apart and
        // inside the band rather than on one another.
        {"band too narrow", 120, {50, 85}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<kit::TupletPiece> pieces = fiveSquares(c.length, 50, std::nullopt);
        const QList<TupletRoom> rooms = kit::tupletRooms(0, 8, {0, 4}, 0, c.length / 8, 6);
        const QList<TupletRoom> whole = kit::tupletRooms(0, 8, {0}, 0, c.length / 8, 6);
        kit::TupletFit how{kit::LineAxes{true}, std::nullopt, 5, 0.5, nullptr};
        how.lanes = c.band;
        kit::Canvas out(QSize(300, 600));
        const kit::TupletSet set = kit::setTupletPieces(out, pieces, rooms, how, &whole);
        const QList<kit::CanvasOp>& ops = out.recording().ops();
        ASSERT_EQ(ops.size(), 5);
        std::set<int> lanes;
        for (int i = 0; i < 5; ++i) {
            const kit::CanvasOp& op = ops.at(i);
            const QRectF r = op.transform.mapRect(QRectF(50, c.length * i / 5, 40, 40));
            EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22());  // upright, not squashed
            EXPECT_EQ(op.transform.m11() >= 0.5 - 1e-9, c.halfOrMore) << op.transform.m11();
            EXPECT_GE(r.top(), 6 - 1e-6);
            EXPECT_LE(r.bottom(), c.length + 1e-6);
            lanes.insert(qRound(r.left()));
            if (lanes.size() > 1) {
                EXPECT_GE(r.left(), c.band.from - 1e-6);
                EXPECT_LE(r.right(), c.band.to + 1e-6);
            }
            for (int j = 0; j < i; ++j) {
                const QRectF o = ops.at(j).transform.mapRect(QRectF(50, c.length * j / 5, 40, 40));
                EXPECT_FALSE(r.adjusted(-1, -1, 1, 1).intersects(o)) << i << " on " << j;
                // Read lane after lane: a later piece stands below an
                // earlier one of its lane, or in a lane to the left.
                EXPECT_TRUE(r.left() < o.left() - 1 ||
                            (qAbs(r.left() - o.left()) < 1e-6 && r.top() > o.bottom()))
                    << i << " after " << j;
            }
        }
        EXPECT_EQ(int(lanes.size()), c.lanes);
        EXPECT_LE(set.across.from, set.across.to);
    }
}

TEST(KitTupletFit, FoldedLanesAboutALineKeepItInThePaperBetweenThem) {
    // Five pieces, squares of ink 40 px a side centred on a line down the
    // column at x 100 (a string's, which they are written on); folded, the
    // line runs in the paper between two lanes, never through a piece.
    constexpr qreal kLine = 100;
    constexpr qreal kLanePaper = 12;
    struct Case {
        const char* name;
        qreal length;     // the note's stretch down the column
        TupletRoom band;  // where lanes may stand across
        int lanes;        // the lanes expected
    } cases[] = {
        // Two lanes, one each side of the line.
        {"two lanes", 120, {30, 170}, 2},
        // The band reaches less far on one side: still one lane there.
        {"band short of one side", 120, {70, 170}, 2},
        // A shorter stretch needs three lanes: one left of the line, two
        // right of it.
        {"three lanes", 70, {30, 170}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<kit::TupletPiece> pieces = fiveSquares(c.length, kLine - 20, kLine);
        const QList<TupletRoom> rooms = kit::tupletRooms(0, 8, {0}, 0, c.length / 8, 0);
        kit::TupletFit how{kit::LineAxes{true}, kLine, 5, 0.5, nullptr};
        how.lanes = c.band;
        how.laneLine = kLine;
        how.lanePaper = kLanePaper;
        kit::Canvas out(QSize(300, 600));
        kit::setTupletPieces(out, pieces, rooms, how, &rooms);
        const QList<kit::CanvasOp>& ops = out.recording().ops();
        ASSERT_EQ(ops.size(), 5);
        std::set<int> lanes;
        int leftOfLine = 0;
        for (int i = 0; i < 5; ++i) {
            const kit::CanvasOp& op = ops.at(i);
            const QRectF r = op.transform.mapRect(QRectF(kLine - 20, c.length * i / 5, 40, 40));
            EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22());
            EXPECT_GE(op.transform.m11(), 0.5 - 1e-9);
            // Half the paper each side of the line, the line's own width
            // (2 px) taken from it.
            EXPECT_TRUE(r.right() <= kLine - kLanePaper / 2 + 1e-6 ||
                        r.left() >= kLine + kLanePaper / 2 - 1e-6)
                << r.left() << ".." << r.right();
            EXPECT_GE(r.left(), c.band.from - 1e-6);
            EXPECT_LE(r.right(), c.band.to + 1e-6);
            EXPECT_GE(r.top(), -1e-6);
            EXPECT_LE(r.bottom(), c.length + 1e-6);
            lanes.insert(qRound(r.left()));
            if (r.right() < kLine) ++leftOfLine;
            for (int j = 0; j < i; ++j) {
                const QRectF o =
                    ops.at(j).transform.mapRect(QRectF(kLine - 20, c.length * j / 5, 40, 40));
                EXPECT_FALSE(r.adjusted(-1, -1, 1, 1).intersects(o)) << i << " on " << j;
            }
        }
        EXPECT_EQ(int(lanes.size()), c.lanes);
        // The first lane read, the right one, and those after it: some
        // pieces on each side of the line.
        EXPECT_GT(leftOfLine, 0);
        EXPECT_LT(leftOfLine, 5);
    }
}

TEST(KitTupletFit, PiecesOnLinesOfTheirOwnKeepApartOnlyFromThoseTheyWouldMeet) {
    // Squares of ink 40 px a side, each centred on its own line down the
    // column (x 50 or x 150, 100 px apart), spread down a stretch of 160 px.
    struct Case {
        const char* name;
        QList<qreal> lines;  // a piece's line, in order
        qreal least;         // the scale they stand at, or larger
    } cases[] = {
        // Alternating lines: neighbours share time, the pieces on one line
        // stand apart down it, all at full size.
        {"alternating", {50, 150, 50, 150, 50}, 1},
        // Three on one line in a row, then two on the other.
        {"three then two", {50, 50, 50, 150, 150}, 0.5},
    };
    constexpr qreal kLength = 160;
    constexpr qreal kGap = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<kit::TupletPiece> pieces;
        for (int k = 0; k < 5; ++k) {
            kit::Canvas own(QSize(300, 600));
            const qreal at = kLength * (k + 1) / 6;
            own.drawRect(c.lines[k] - 20, at - 20, c.lines[k] + 20, at + 20, kit::Paint::filled());
            pieces.append({own.take(), at, c.lines[k]});
        }
        kit::TupletFit how;
        how.axes = kit::LineAxes{true};
        how.gap = kGap;
        how.least = 0.5;
        kit::Canvas out(QSize(300, 600));
        const kit::TupletSet set = kit::setStaggeredTuplet(out, pieces, {{0, kLength}}, how);
        EXPECT_TRUE(set.apart);
        const QList<kit::CanvasOp>& ops = out.recording().ops();
        ASSERT_EQ(ops.size(), 5);
        QList<QRectF> placed;
        for (int k = 0; k < 5; ++k) {
            const kit::CanvasOp& op = ops.at(k);
            const qreal at = kLength * (k + 1) / 6;
            placed.append(op.transform.mapRect(QRectF(c.lines[k] - 20, at - 20, 40, 40)));
            EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22());
            EXPECT_GE(op.transform.m11(), c.least - 1e-9);
            // On its own line, inside the stretch with its paper.
            EXPECT_NEAR(placed[k].center().x(), c.lines[k], 1e-6);
            EXPECT_GE(placed[k].top(), kGap - 1e-6);
            EXPECT_LE(placed[k].bottom(), kLength - kGap + 1e-6);
        }
        for (int k = 1; k < 5; ++k) {
            // In order: none starts before the middle of the one before.
            EXPECT_GE(placed[k].top(), placed[k - 1].center().y() - 1e-6) << k;
            for (int j = 0; j < k; ++j)
                if (placed[k].left() < placed[j].right() + kGap &&
                    placed[k].right() > placed[j].left() - kGap)
                    EXPECT_GE(placed[k].top(), placed[j].bottom() + kGap - 1e-6)
                        << k << " on " << j;
        }
    }
}

TEST(KitTupletFit, PiecesKeptOffTheirLineStandInOneLaneBesideItWhereItHoldsThem) {
    // Five squares 40 px a side on a row's line at y 100; kept off it.
    constexpr qreal kLine = 100;
    constexpr qreal kLanePaper = 12;
    struct Case {
        const char* name;
        qreal length;  // the note's stretch along the row
        int lanes;     // the lanes expected
    } cases[] = {
        // Room along the row for all five at half size or more: one lane
        // above the line.
        {"one lane", 400, 1},
        // Too short for that: lanes above and below the line.
        {"two lanes", 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<kit::TupletPiece> pieces;
        for (int k = 0; k < 5; ++k) {
            kit::Canvas own(QSize(600, 300));
            const qreal at = c.length * k / 5;
            own.drawRect(at, kLine - 20, at + 40, kLine + 20, kit::Paint::filled());
            pieces.append({own.take(), at, kLine});
        }
        const QList<TupletRoom> rooms = {{0, c.length}};
        kit::TupletFit how;
        how.pivotAcross = kLine;
        how.gap = 5;
        how.least = 0.5;
        how.lanes = TupletRoom{kLine - 60, kLine + 60};
        how.laneLine = kLine;
        how.lanePaper = kLanePaper;
        how.offLine = true;
        kit::Canvas out(QSize(600, 300));
        kit::setTupletPieces(out, pieces, rooms, how, &rooms);
        const QList<kit::CanvasOp>& ops = out.recording().ops();
        ASSERT_EQ(ops.size(), 5);
        std::set<int> lanes;
        for (int i = 0; i < 5; ++i) {
            const kit::CanvasOp& op = ops.at(i);
            const QRectF r = op.transform.mapRect(QRectF(c.length * i / 5, kLine - 20, 40, 40));
            EXPECT_GE(op.transform.m11(), 0.5 - 1e-9);
            EXPECT_TRUE(r.bottom() <= kLine - kLanePaper / 2 + 1e-6 ||
                        r.top() >= kLine + kLanePaper / 2 - 1e-6)
                << r.top() << ".." << r.bottom();
            EXPECT_GE(r.left(), -1e-6);
            EXPECT_LE(r.right(), c.length + 1e-6);
            lanes.insert(qRound(r.top()));
            // The first lane read is the top one.
            if (i == 0) EXPECT_LT(r.bottom(), kLine);
        }
        EXPECT_EQ(int(lanes.size()), c.lanes);
    }
}

}  // namespace
