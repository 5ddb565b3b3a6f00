// The narimono painter's strip, checked through the recording canvas.

#include "view_sheet_music/meloku_painter_narimono.h"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas_ops_test_util.h"
#include "kanzora_paths.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "support/score_list_access.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;

namespace {

using canvasops::ofKind;
using canvasops::texts;

constexpr qreal kH = 200;
// With kH at 200 this is 73, and the four rows, 27 px apart, start at 19, 46, 73 and 100: large
// drum, small drum, taiko right hand, taiko left hand. Expectations written as kC plus or minus 27
// or 54 count rows from here.
constexpr qreal kC = kH / 2 - 27;  // the taiko right hand's row top

// One entry of a note event. Drums 1 to 4 are strokes in the rows from the top down, and 5 to 8
// are the spoken calls in those same rows. Values count from 1. A join is stored on its later
// stroke: connect 0 is none, 1 reaches back to the large drum, 2 to the taiko left hand as an S, 3
// to the same drum as a straight line and 4 to the same drum as an arc.
struct Rec {
    qint64 drum, value, connect;
};

// Holds a repository cut down to one 4/4 beat entry and one part, so that what a test finds in the
// recording comes from the events it added itself. The painters take a pointer to repo, so the
// fixture must outlive them.
struct Fixture {
    MelokuRepository repo;

    explicit Fixture(bool realAtlas = false) {
        MelokuData& d = repo.getData();
        d.chList.clear();
        writable(d.scoreList).clear();
        d.repeatList.clear();
        d.beatList.clear();
        auto beat = std::make_shared<MelokuBeat>();
        beat->signature = {4, 4};
        d.beatList.append(beat);
        auto part = std::make_shared<MelokuChData>();
        part->inst = 8;
        part->style = 7;
        d.chList.append(part);
        // The source rectangles need a sheet of 17 by 4 cells of 60 px, which the plain 1020 by
        // 240 image provides. Its pixels are not set, though, so a test that looks for a stroke's
        // ink in a rasterized page has to ask for the real atlas.
        if (realAtlas)
            d.imageNarimonoLarge = std::make_shared<const QImage>(
                (kanzoraAssetDir() + QStringLiteral("/images/")) + kit::atlas::narimono.file);
        else
            d.imageNarimonoLarge = std::make_shared<const QImage>(1020, 240, QImage::Format_ARGB32);
    }

    // Appends one event holding all the given entries at a single tick. The reference points at an
    // object owned by the list through a shared pointer, so it stays valid when later calls append
    // more events; callers use it to set further fields such as ch.
    MelokuScore& note(qint64 pos, QList<Rec> recs) {
        auto ev = std::make_shared<MelokuScore>();
        ev->position = pos;
        ev->length = 8;
        ev->count = recs.size();
        for (const Rec& r : recs)
            ev->narimonoList.append(MelokuNarimono{r.drum, r.value, r.connect});
        writable(repo.getData().scoreList).append(ev);
        return *ev;
    }

    // The target picks the place of the text and counts from 0, unlike the drums: 0 to 3 are the
    // four stroke rows, 4 is the flute and 5 the top of the sheet.
    void comment(qint64 pos, qint64 target, const QString& text) {
        auto ev = std::make_shared<MelokuScore>();
        ev->kind = MelokuScore::kindComment;
        ev->position = pos;
        ev->commentList.append(MelokuComment{target, text});
        writable(repo.getData().scoreList).append(ev);
    }

    // Builds a new painter on every call, so the strip reflects the data as it stands then. create
    // must come before paint and gets the same size. The list is returned by value and outlives
    // the canvas.
    QList<CanvasOp> strip(int width = 3200) {
        MelokuPainterNarimono p(0, &repo);
        p.create(QSize(width, kH), false, {0}, 0);
        kit::Canvas c(QSize(width, int(kH)));
        p.paint(c, QSize(width, int(kH)));
        return c.recording().ops();
    }
};

// Curve control points are elements of their own in a QPainterPath, so they are checked along with
// the end points. An empty path passes, which is why callers check the number of paths first.
bool finite(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i)
        if (!std::isfinite(path.elementAt(i).x) || !std::isfinite(path.elementAt(i).y))
            return false;
    return true;
}

}  // namespace

// The strip runs 6 px to the tick, so tick 16 lies at x 96 and a 30 px stroke centred there starts
// at 81. In the atlas a stroke's cell is (value - 1) * 60 across and (drum - 1) * 60 down: drum 3
// with value 16 is at (900, 120).
TEST(PainterNarimono, StrokesStandInTheirRows) {
    Fixture f;
    f.note(16, {{1, 2, 0}, {2, 6, 0}, {3, 16, 0}, {4, 17, 0}});
    const auto images = ofKind(f.strip(), CanvasOp::Kind::Image);
    ASSERT_EQ(images.size(), 4);
    const qreal rowTops[] = {19, 46, 73, 100};
    const QRectF sources[] = {
        {60, 0, 60, 60}, {300, 60, 60, 60}, {900, 120, 60, 60}, {960, 180, 60, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(images[i].rect, QRectF(96 - 15, rowTops[i], 30, 30)) << i;
        EXPECT_EQ(images[i].source, sources[i]) << i;
    }
}

TEST(PainterNarimono, ValuesOutsideTheTablesDrawNothing) {
    Fixture f;
    // Covers both ends of the ranges: stroke values 0 and 18 about a table of 17, drums 0 and 9
    // about 1 to 8, and call values 13, 0 and -1.
    f.note(0, {{1, 0, 0}, {4, 18, 0}, {0, 1, 0}, {9, 1, 0}, {5, 13, 0}, {6, 0, 0}, {5, -1, 0}});
    // Connect 3 looks for an earlier stroke of drum 1, and the one at tick 0 has value 0. The
    // single image expected below is this stroke, and no path may appear with it.
    f.note(8, {{1, 1, 3}});  // must not join a stroke that was never drawn
    const auto ops = f.strip();
    EXPECT_EQ(ofKind(ops, CanvasOp::Kind::Image).size(), 1);
    EXPECT_TRUE(ofKind(ops, CanvasOp::Kind::Text).isEmpty());
    EXPECT_TRUE(ofKind(ops, CanvasOp::Kind::Path).isEmpty());
}

// A call's text starts at its tick's x, 8 * 6 = 48, instead of being centred on it as a stroke is,
// and lies 5 px below the top of its row. The colour goes with the row, both taiko hands sharing
// green.
TEST(PainterNarimono, CallsInTheirPlayersRowsAndColours) {
    Fixture f;
    f.note(8, {{5, 10, 0}, {6, 9, 0}, {7, 7, 0}, {8, 1, 0}});
    const auto ops = f.strip();
    struct Case {
        const char* text;
        qreal top;
        QRgb color;
    } cases[] = {{"ハホンヤア", kC - 54 + 5, 0xFF000000u},
                 {"ヨーイ", kC - 27 + 5, 0xFFF44336u},
                 {"ハヲ", kC + 5, 0xFF4CAF50u},
                 {"イヤ", kC + 27 + 5, 0xFF4CAF50u}};
    for (const Case& k : cases) {
        const auto t = texts(ops, k.text);
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; it has to
        // stand here because t[0] is read next.
        ASSERT_EQ(t.size(), 1) << k.text;
        EXPECT_EQ(t[0].deviceRect().topLeft(), QPointF(48, k.top)) << k.text;
        EXPECT_EQ(t[0].paint.color, QColor(k.color)) << k.text;
    }
}

// Each case lays its events 16 ticks, or 96 px, apart and checks the number of paths, then the
// colour, shape and ends of the first. The colour is that of the stroke that carries the join, not
// of the one it reaches back to: large to small drum is red, the small drum's colour.
TEST(PainterNarimono, JoiningLines) {
    using Path = QPainterPath;
    struct Case {
        const char* name;
        QList<QList<Rec>> events;  // one event per 16 ticks
        int paths;
        QRgb color;
        // the path's end points and whether it is a curve
        QPointF from, to;
        bool curve;
    };
    // Join anchors lie 1.5 px left of the tick and 13.5 px below the row's top. Straight lines
    // stop 8.1 px short of both anchors, so the pair within one event, 27 px apart vertically, is
    // left with 27 - 16.2 = 10.8 px of line, from y 40.6 to 51.4.
    const qreal ax = 96 - 1.5;  // the first event's anchor x (tick 16)
    // A straight join from the large drum at tick 16 to the small drum at tick 32 starts 8.1 px
    // along the line.
    const QPointF a(ax, kC - 54 + 13.5), b(96 + ax, kC - 27 + 13.5);
    // The line vector is (96, 27), about 99.7 px long, so the 8.1 px cut is roughly (7.8, 2.2). It
    // is added at the large drum's end and subtracted at the small drum's.
    const QPointF u = (b - a) * (8.1 / std::hypot(b.x() - a.x(), b.y() - a.y()));
    // The cases without a path each lack a usable partner: the same drum has no earlier stroke,
    // both strokes share one point so the line would have no length, or the earlier entries are
    // calls. In the equal-position case two strokes share tick 16, and connect 1 has to pick the
    // large drum's.
    const Case cases[] = {
        {"pair in one event",
         {{{1, 1, 0}, {2, 1, 1}}},
         1,
         0xFFF44336u,
         QPointF(ax, kC - 54 + 13.5 + 8.1),
         QPointF(ax, kC - 27 + 13.5 - 8.1),
         false},
        {"arc on taiko right",
         {{{3, 1, 0}}, {{3, 2, 4}}},
         1,
         0xFF4CAF50u,
         QPointF(ax + 8.1, kC + 13.5 + 5.4),
         QPointF(96 + ax - 8.1, kC + 13.5 + 5.4),
         true},
        {"S after the left hand",
         {{{3, 1, 0}}, {{4, 1, 0}}, {{3, 1, 2}}},
         1,
         0xFF4CAF50u,
         QPointF(),
         QPointF(),
         true},
        {"first stroke of its drum", {{{4, 1, 0}}, {{3, 1, 3}}}, 0, 0, {}, {}, false},
        {"equal positions: to the large drum",
         {{{2, 1, 0}, {1, 1, 0}}, {{2, 1, 1}}},
         1,
         0xFFF44336u,
         a + u,
         b - u,
         false},
        {"one drum twice in one event", {{{1, 1, 0}, {1, 2, 3}}}, 0, 0, {}, {}, false},
        {"a call is never joined to", {{{5, 1, 0}}, {{6, 1, 0}}, {{2, 1, 1}}}, 0, 0, {}, {}, false},
    };
    for (const Case& k : cases) {
        Fixture f;
        qint64 pos = 16;
        for (const auto& recs : k.events) {
            f.note(pos, recs);
            pos += 16;
        }
        const auto paths = ofKind(f.strip(), CanvasOp::Kind::Path);
        ASSERT_EQ(paths.size(), k.paths) << k.name;
        // Without a path there is no paths[0] to look at.
        if (k.paths == 0) continue;
        const Path& p = paths[0].path;
        EXPECT_TRUE(finite(p)) << k.name;
        EXPECT_EQ(paths[0].paint.color, QColor(k.color)) << k.name;
        EXPECT_FALSE(paths[0].paint.fill) << k.name;
        bool curve = false;
        for (int i = 0; i < p.elementCount(); ++i)
            curve = curve || p.elementAt(i).type == QPainterPath::CurveToElement;
        EXPECT_EQ(curve, k.curve) << k.name;
        // A default QPointF counts as null, so the S case leaves its ends unchecked here; the next
        // test looks at the S curve's shape.
        if (!k.from.isNull()) {
            EXPECT_NEAR(p.elementAt(0).x, k.from.x(), 1e-9) << k.name;
            EXPECT_NEAR(p.elementAt(0).y, k.from.y(), 1e-9) << k.name;
        }
        if (!k.to.isNull()) {
            const auto last = p.elementAt(p.elementCount() - 1);
            EXPECT_NEAR(last.x, k.to.x(), 1e-9) << k.name;
            EXPECT_NEAR(last.y, k.to.y(), 1e-9) << k.name;
        }
    }
}

// Connect 4 at tick 16 gives the arc and connect 2 at tick 48 the S, recorded in that order. y
// grows downwards, so a larger y is lower on the strip. Element 0 is the start and elements 1 and
// 2 are the control points of the cubic.
TEST(PainterNarimono, ArcBulgesDownAndSCurveRunsFromLeftToRightHand) {
    Fixture f;
    f.note(0, {{3, 1, 0}});
    f.note(16, {{3, 1, 4}});
    f.note(32, {{4, 1, 0}});
    f.note(48, {{3, 1, 2}});
    const auto paths = ofKind(f.strip(), CanvasOp::Kind::Path);
    ASSERT_EQ(paths.size(), 2);
    const QPainterPath& arc = paths[0].path;
    EXPECT_GT(arc.elementAt(1).y, arc.elementAt(0).y);  // control points below the ends
    const QPainterPath& s = paths[1].path;
    EXPECT_GT(s.elementAt(0).y, s.elementAt(s.elementCount() - 1).y);  // from the lower row up
    EXPECT_DOUBLE_EQ(s.elementAt(1).x, s.elementAt(2).x);              // both controls at mid x
}

// The repeat covers ticks 64 to 192, which is x 384 to 1152. Its bars are 3 px thick and stand
// outside that span, from 6 to 3 px before the start and from 3 to 6 px after the end, and the
// count text begins at the start itself.
TEST(PainterNarimono, RepeatsCommentsAndLyrics) {
    Fixture f;
    MelokuData& d = f.repo.getData();
    auto repeat = std::make_shared<MelokuRepeat>();
    repeat->position = 64;
    repeat->length = 128;
    repeat->count = 3;
    d.repeatList.append(repeat);
    // Indexed by comment target. The first four sit 2 px below the tops of the stroke rows and
    // take those rows' colours; the flute's comment is at 142.5 and the top comment at -3, both
    // black.
    const qreal tops[] = {kC - 52, kC - 25, kC + 2, kC + 29, kC + 69.5, -3};
    const QRgb colours[] = {0xFF000000u, 0xFFF44336u, 0xFF4CAF50u,
                            0xFF4CAF50u, 0xFF000000u, 0xFF000000u};
    for (int t = 0; t <= 5; ++t) f.comment(8 * t, t, QStringLiteral("注%1").arg(t));
    auto lyric = std::make_shared<MelokuScore>();
    lyric->kind = MelokuScore::kindLyric;
    // For a lyric, ch numbers the lyric line, not the part: this fixture has just part 0 and the
    // text is still expected.
    lyric->ch = 2;
    lyric->kashiList.append(MelokuKashi{QStringLiteral("うた")});
    writable(d.scoreList).append(lyric);
    const auto ops = f.strip();

    QList<QRectF> bars;
    for (const CanvasOp& op : ofKind(ops, CanvasOp::Kind::Rect)) bars.append(op.rect);
    ASSERT_EQ(bars.size(), 2);
    // This QRectF constructor takes two corners, not a corner and a size.
    EXPECT_EQ(bars[0], QRectF(QPointF(378, kC - 54), QPointF(381, kC + 108)));
    EXPECT_EQ(bars[1], QRectF(QPointF(1155, kC - 54), QPointF(1158, kC + 108)));
    const auto count = texts(ops, "3回繰り返し");
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count[0].deviceRect().topLeft(), QPointF(384, 0));
    for (int t = 0; t <= 5; ++t) {
        const auto c = texts(ops, QStringLiteral("注%1").arg(t));
        ASSERT_EQ(c.size(), 1) << t;
        EXPECT_EQ(c[0].deviceRect().topLeft(), QPointF(48 * t, tops[t])) << t;
        EXPECT_EQ(c[0].paint.color, QColor(colours[t])) << t;
    }
    const auto song = texts(ops, "うた");
    ASSERT_EQ(song.size(), 1);
    EXPECT_DOUBLE_EQ(song[0].deviceRect().top(), kH - 2);
}

// An empty part still gets a grid of 512 ticks, 3072 px long, which fits the 3200 px strip. Black
// lines are sorted by shape: full-length horizontals, full-height verticals, and the rest counted
// as dashes, so a rule of the wrong length shows up as a wrong dash count as well.
TEST(PainterNarimono, GridOfTheEmptyPart) {
    Fixture f;
    const auto ops = f.strip();
    const qreal end = 6 * 512;
    int rules = 0, cross = 0, dashes = 0;
    for (const CanvasOp& op : ofKind(ops, CanvasOp::Kind::Line)) {
        const QLineF l = op.line;
        // Lines in other colours are left out of all three counts.
        if (op.paint.color != QColor(0xFF000000u)) continue;
        if (l.y1() == l.y2() && l.x1() == 0 && l.x2() == end)
            ++rules;
        else if (l.x1() == l.x2() && l.y1() == kC - 54 && l.y2() == kC + 108)
            ++cross;
        else
            ++dashes;
    }
    EXPECT_EQ(rules, 4);
    EXPECT_EQ(cross, 512 / 16);  // ticks 8, 24, ... 504
    // Two dashed rules of 512 dashes each, and eight dashes at ticks 0, 16, ... 496.
    EXPECT_EQ(dashes, 2 * 512 + 8 * 32);
}

// Goes through the composer instead of the painter: it must know kind 8, the inst value the
// fixture gives its part, and one stroke must come out as exactly one image. init has to run
// before paint.
TEST(PainterNarimono, ComposerDrawsTheStripOfKindEight) {
    Fixture f;
    f.note(0, {{1, 1, 0}});
    EXPECT_TRUE(MelokuPainterScore::hasPainter(8));
    MelokuPainterScore score(&f.repo, {0}, 4);
    score.init(QSize(800, 200), false, {0});
    kit::Canvas c(QSize(800, 200));
    score.paint(c, QSize(800, 200));
    EXPECT_EQ(ofKind(c.recording().ops(), CanvasOp::Kind::Image).size(), 1);
}

namespace {

// The width is that of one column slot; the narrow layout passes 520 instead.
const QSize kPrint(760, 4093);

// Changes the first part and no other. It is called before create or init, which lay out the
// columns from the data.
void setStyle(Fixture& f, qint64 style) {
    f.repo.getData().chList[0]->style = style;
}

}  // namespace

// A 4/4 bar is 32 ticks and a column holds four, so the note at tick 300 needs columns from 0, 128
// and 256. They run from right to left. With 760 px columns, 1474 - 760 = 714 fits, but the next
// would begin at -46 and moves to the second page, at 1974. Three 520 px columns fit on one page,
// the first ending at 2234 just as the wide one does.
TEST(PainterNarimonoPages, ColumnsOfEachOption) {
    struct Case {
        qint64 style;
        QSize print;
        QList<int> positions;
        QList<int> pages;
        int pageCount;
    } cases[] = {
        // The composer's slots: columns abut, 760 (narrow 520) px apart.
        {7, kPrint, {1474, 714, 1974}, {0, 0, 1}, 2},
        {3, QSize(520, 4093), {1714, 1194, 674}, {0, 0, 0}, 1},
        {0, kPrint, {1474, 714, 1974}, {0, 0, 1}, 2},
    };
    for (const Case& k : cases) {
        Fixture f;
        f.repo.getData().song.clear();
        setStyle(f, k.style);
        f.note(300, {{1, 1, 0}});
        MelokuPainterNarimono p(0, &f.repo);
        p.create(k.print, true, {0}, 0);
        EXPECT_EQ(p.getLineStartTicks(), (QList<qint64>{0, 128, 256})) << k.style;
        EXPECT_EQ(p.getLinePositions(), k.positions) << k.style;
        EXPECT_EQ(p.getLinePages(), k.pages) << k.style;
        EXPECT_EQ(p.getPrintRows(), 3) << k.style;
        EXPECT_EQ(p.getPageCount(), k.pageCount) << k.style;
    }
}

// Columns of the parts alternate within a line. With parts 0 and 1 and a single line, this painter
// owns slot 1 at 1474 - 760 = 714, while getPrintRows counts the slots of both parts.
TEST(PainterNarimonoPages, SecondPartTakesColumnOne) {
    Fixture f;
    f.repo.getData().song.clear();
    auto b = std::make_shared<MelokuChData>();
    b->inst = 8;
    b->style = 7;
    f.repo.getData().chList.append(b);
    f.note(100, {{1, 1, 0}});
    MelokuPainterNarimono p(1, &f.repo);
    p.create(kPrint, true, {0, 1}, 1);
    EXPECT_EQ(p.getLinePositions(), (QList<int>{714}));
    EXPECT_EQ(p.getPrintRows(), 2);
}

TEST(PainterNarimonoPages, FluteBandAndItsComments) {
    // Option 7 and a wizard-made part with the flute box ticked (4) show the band; 3 and 0 not.
    struct Case {
        qint64 style;
        QSize print;
        bool band;
    } cases[] = {
        {7, kPrint, true}, {4, kPrint, true}, {3, QSize(520, 4093), false}, {0, kPrint, false}};
    for (const Case& k : cases) {
        Fixture f;
        f.repo.getData().song.clear();
        setStyle(f, k.style);
        // Target 4 is the flute, so without the band this comment has no place and must vanish
        // along with the dashed line.
        f.comment(8, 4, QStringLiteral("笛"));
        MelokuPainterNarimono p(0, &f.repo);
        p.create(k.print, true, {0}, 0);
        const auto ops = p.getPages().picture(0).ops();
        EXPECT_EQ(texts(ops, "笛").size(), k.band ? 1 : 0) << k.style;
        // The dashed line between the band and the taiko-left column (x = v - 240 = 260).
        bool dashedBandLine = false;
        for (const CanvasOp& op : ofKind(ops, CanvasOp::Kind::Line))
            dashedBandLine =
                dashedBandLine || (op.deviceRect().left() == 1474 + 260 && op.line.length() == 9);
        EXPECT_EQ(dashedBandLine, k.band) << k.style;
        // Time runs down the page at 18 px to the tick from y 800, so tick 8 is at 944.
        if (k.band) EXPECT_DOUBLE_EQ(texts(ops, "笛")[0].deviceRect().top(), 800 + 18 * 8);
    }
}

// Ticks 0 and 32 share the first line and tick 130 falls in the second, which starts at 128. If
// the step to the left were not reset there, the third text would stand 240 px further left than
// expected.
TEST(PainterNarimonoPages, TopCommentsStepLeftAndStartAgainEachLine) {
    Fixture f;
    f.repo.getData().song.clear();
    f.comment(0, 5, QStringLiteral("甲"));
    f.comment(32, 5, QStringLiteral("乙"));
    f.comment(130, 5, QStringLiteral("丙"));
    MelokuPainterNarimono p(0, &f.repo);
    p.create(kPrint, true, {0}, 0);
    const auto ops = p.getPages().picture(0).ops();
    // v = 500: the first top comment of a line at its left edge + 620, the next 120 px left.
    const qreal firstX = texts(ops, "甲")[0].deviceRect().left();
    EXPECT_NEAR(texts(ops, "乙")[0].deviceRect().left(), firstX - 120, 1e-6);
    EXPECT_NEAR(texts(ops, "丙")[0].deviceRect().left(), firstX - 760, 1e-6);  // the next column
    EXPECT_NEAR(firstX, 1474 + 620, 25);  // the vertical routine centres narrow glyphs a little
    EXPECT_EQ(texts(ops, "甲")[0].font.pixelSize(), 90);
    EXPECT_EQ(texts(ops, "甲")[0].deviceRect().top(), 0);
}

// A 5/1 bar is 160 ticks, more than the usual 128 of a column. It is still kept in one column
// rather than split, and the note at tick 40 is drawn once.
TEST(PainterNarimonoPages, LongFirstBarStandsAlone) {
    Fixture f;
    f.repo.getData().song.clear();
    f.repo.getData().beatList[0]->signature = {5, 1};
    f.note(40, {{1, 1, 0}});
    MelokuPainterNarimono p(0, &f.repo);
    p.create(kPrint, true, {0}, 0);
    EXPECT_EQ(p.getLineStartTicks(), (QList<qint64>{0}));
    EXPECT_EQ(p.getPrintRows(), 1);
    EXPECT_EQ(ofKind(p.getPages().picture(0).ops(), CanvasOp::Kind::Image).size(), 1);
}

// Page strokes keep 36 px clear at either end of a join. One tick is 18 px, so strokes a tick
// apart leave nothing to draw, while 8 ticks give 144 px down the page. As on the strip, two
// strokes of one drum in a single event give no line.
TEST(PainterNarimonoPages, JoinsInTheLinePicture) {
    struct Case {
        const char* name;
        QList<QList<Rec>> events;  // one event per `step` ticks
        qint64 step;
        int paths;
    } cases[] = {
        {"large to small drum", {{{1, 1, 0}}, {{2, 1, 1}}}, 8, 1},
        {"closer than twice the shortening", {{{3, 1, 0}}, {{3, 1, 3}}}, 1, 0},
        {"one drum twice in one event", {{{3, 1, 0}, {3, 2, 3}}}, 8, 0},
    };
    for (const Case& k : cases) {
        Fixture f;
        f.repo.getData().song.clear();
        qint64 pos = 0;
        for (const auto& recs : k.events) {
            f.note(pos, recs);
            pos += k.step;
        }
        MelokuPainterNarimono p(0, &f.repo);
        p.create(kPrint, true, {0}, 0);
        const auto paths = ofKind(p.getPages().picture(0).ops(), CanvasOp::Kind::Path);
        ASSERT_EQ(paths.size(), k.paths) << k.name;
        for (const CanvasOp& op : paths) {
            EXPECT_TRUE(finite(op.path)) << k.name;
            EXPECT_EQ(op.paint.strokeWidth, 2) << k.name;
        }
    }
}

TEST(PainterNarimonoPages, ComposedPageShowsTheRules) {
    Fixture f;
    f.repo.getData().song.clear();
    f.note(300, {{1, 1, 0}});
    MelokuPainterScore score(&f.repo, {0}, 8);
    score.init(kPrint, true, {0});
    kit::Canvas c(kit::PageSet::portrait);
    // qGray ignores alpha, so a transparent pixel, being (0, 0, 0, 0), would count as black ink.
    // The white ground makes the test for dark pixels meaningful.
    c.fillReplace(Qt::white);
    score.paint(c, kit::PageSet::portrait);
    const QImage img = c.recording().rasterize();
    for (int x : {714, 734, 1454, 1474, 1494, 2214, 2233}) {
        for (int y : {960, 2000, 3240}) {
            bool ink = false;
            // One pixel of play on either side allows for how a thin line lands on the pixel grid.
            for (int dx = -1; dx <= 1; ++dx) ink = ink || qGray(img.pixel(x + dx, y)) < 128;
            EXPECT_TRUE(ink) << x << "," << y;
        }
    }
}

// The composer has to step by the narrow width as well. The columns' right rules are expected at
// 1714 + 500 = 2214, then 1694 and 1174, with the three of them on a single page.
TEST(PainterNarimonoPages, ComposedNarrowColumnsAllReachThePage) {
    Fixture f;
    f.repo.getData().song.clear();
    setStyle(f, 3);
    f.note(300, {{1, 1, 0}});
    MelokuPainterScore score(&f.repo, {0}, 8);
    score.init(QSize(520, 4093), true, {0});
    EXPECT_EQ(score.pageCount, 1);
    kit::Canvas c(kit::PageSet::portrait);
    c.fillReplace(Qt::white);
    score.paint(c, kit::PageSet::portrait);
    const QImage img = c.recording().rasterize();
    // The right rule (v + 240 = 500) of each column, in the middle of the music.
    for (int left : {1714, 1194, 674}) {
        bool ink = false;
        for (int dx = -1; dx <= 1; ++dx) ink = ink || qGray(img.pixel(left + 500 + dx, 1500)) < 128;
        EXPECT_TRUE(ink) << left;
    }
}

// Centred on its tick this 30 px stroke would begin at x -15 and lose its left half, so it is
// moved in to start at 0.
TEST(PainterNarimono, StrokeAtTickZeroStandsWhole) {
    Fixture f;
    f.note(0, {{1, 1, 0}});
    const auto images = ofKind(f.strip(), CanvasOp::Kind::Image);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].rect, QRectF(0, 19, 30, 30));
}

TEST(PainterNarimonoPages, EveryColumnOfSeveralPartsReachesTheComposedPages) {
    // Each part's column lands where the composer copies its slot, on every
    // page, with one, two or three parts; and its lyric lines stay inside it.
    for (int parts = 1; parts <= 3; ++parts) {
        // The test below reads stroke ink from the raster, which needs the real sheet.
        Fixture f(true);
        MelokuData& d = f.repo.getData();
        d.song.clear();
        for (int k = 1; k < parts; ++k) {
            auto b = std::make_shared<MelokuChData>();
            b->inst = 8;
            b->style = 7;
            d.chList.append(b);
        }
        QList<int> channels;
        for (int k = 0; k < parts; ++k) channels.append(k);
        for (int k = 0; k < parts; ++k)
            for (int bar = 0; bar < 4 * 8; bar += 4) {
                // Bars 0, 4, ... 28 put one stroke 8 ticks into each of eight lines: ticks 8, 136,
                // 264 and so on. The event is given to part k after it has been added.
                auto& ev = f.note(32 * bar + 8, {{1, 1, 0}});
                ev.ch = k;
            }
        for (int line = 0; line < 3; ++line) {
            auto lyric = std::make_shared<MelokuScore>();
            lyric->kind = MelokuScore::kindLyric;
            lyric->ch = line;
            lyric->position = 128 * 3 + 16;
            lyric->kashiList.append(MelokuKashi{QStringLiteral("歌")});
            writable(d.scoreList).append(lyric);
        }
        MelokuPainterScore score(&f.repo, channels, 8);
        score.init(kPrint, true, channels);
        int inked = 0;
        for (int page = 0; page < score.pageCount; ++page) {
            score.page = page;
            kit::Canvas c(kit::PageSet::portrait);
            c.fillReplace(Qt::white);
            score.paint(c, kit::PageSet::portrait);
            const QImage img = c.recording().rasterize();
            for (const auto& painter : score.painters) {
                // The cast is unchecked and holds because the parts here have inst 8, so the
                // composer makes narimono painters for them.
                auto* p = static_cast<MelokuPainterNarimono*>(painter.get());
                for (int i = 0; i < p->getLineStartTicks().size(); ++i) {
                    // A line is looked for on its own page alone; the pages together must account
                    // for them all.
                    if (p->getLinePages()[i] != page) continue;
                    // The large drum's stroke 8 ticks into the line: ink in its box.
                    const int x0 = p->getLinePositions()[i] + 500 + 135;
                    // The composed page lies 150 px below the painter's own coordinates. The
                    // stroke's centre is then at 150 + 800 + 144 = 1094, and the 90 px box begins
                    // 45 px above it, at 1049.
                    const int y0 = 150 + 800 + 18 * 8 - 45;
                    bool ink = false;
                    for (int y = y0; y < y0 + 90 && !ink; ++y)
                        for (int x = x0; x < x0 + 90 && !ink; ++x)
                            ink = qGray(img.pixel(x, y)) < 128;
                    EXPECT_TRUE(ink) << parts << " parts, page " << page << " line " << i;
                    inked += ink;
                }
            }
        }
        // Guards against lines skipped without a check: a line whose page number matched no page
        // would raise no failure in the loop, but would leave this total short.
        EXPECT_EQ(inked, 8 * parts);
        // The lyric lines of the first part stay inside its column.
        const auto* first = static_cast<MelokuPainterNarimono*>(score.painters[0].get());
        // Column 3 is the one holding tick 400, so the three lyric texts must lie between its left
        // edge and 760 px to the right.
        const int column = first->getLinePositions()[3];
        int lyrics = 0;
        for (const CanvasOp& op : first->getPages().picture(first->getLinePages()[3]).ops())
            if (op.kind == CanvasOp::Kind::Text && op.text == QStringLiteral("歌")) {
                ++lyrics;
                EXPECT_GE(op.deviceRect().left(), column);
                EXPECT_LE(op.deviceRect().right(), column + 760);
            }
        EXPECT_EQ(lyrics, 3);
    }
}

// A joining line between strokes either side of a repeat's bar is broken at
// the bar, paper kept on each side, and runs on beyond it; each end stands
// as far from its stroke as page strokes keep, wherever the page set that
// stroke down (a stroke at a repeat's first tick stands below the bar).
TEST(PainterNarimonoPages, JoinsBreakAtRepeatBarsAndMeetTheirStrokesWhereTheyStand) {
    // The repeat covers ticks 32 to 64, and the ticks stay below 128 so that the strokes share one
    // column. The cases ending at 32 and starting at 32 differ because a stroke on the repeat's
    // first tick stands below the bar: a line coming from above has to cross it, one going on
    // downwards does not.
    struct Case {
        const char* name;
        qint64 from, to;  // the ticks of two taiko right-hand strokes, joined straight
        bool broken;
    } cases[] = {
        {"across the bar opening the repeat", 24, 40, true},
        {"across the bar closing the repeat", 56, 72, true},
        {"to a stroke set below the bar opening the repeat", 16, 32, true},
        {"from a stroke set below the bar opening the repeat", 32, 48, false},
        {"from a stroke set below the bar closing the repeat", 64, 80, false},
        {"clear of the repeat", 88, 104, false},
    };
    for (const Case& k : cases) {
        Fixture f(true);
        f.repo.getData().song.clear();
        auto repeat = std::make_shared<MelokuRepeat>();
        repeat->position = 32;
        repeat->length = 32;
        repeat->count = 2;
        f.repo.getData().repeatList.append(repeat);
        f.note(k.from, {{3, 1, 0}});
        f.note(k.to, {{3, 4, 3}});
        MelokuPainterNarimono p(0, &f.repo);
        p.create(kPrint, true, {0}, 0);
        const QList<CanvasOp> ops = p.getPages().picture(0).ops();
        const QList<CanvasOp> strokes = ofKind(ops, CanvasOp::Kind::Image);
        const QList<CanvasOp> joins = ofKind(ops, CanvasOp::Kind::Path);
        ASSERT_EQ(strokes.size(), 2) << k.name;
        ASSERT_EQ(joins.size(), 1) << k.name;
        QList<QRectF> bars;
        // Keeps just the filled black rectangles, the two repeat bars, since other rectangles may
        // be recorded on a page.
        for (const CanvasOp& op : ofKind(ops, CanvasOp::Kind::Rect))
            if (op.paint.fill && op.paint.color == QColor(Qt::black)) bars.append(op.deviceRect());
        ASSERT_EQ(bars.size(), 2) << k.name;
        const CanvasOp& join = joins.first();
        // A broken join is still one recorded path, with two subpaths. The transform brings the
        // points into the same device coordinates as deviceRect.
        const QList<QPolygonF> pieces = join.path.toSubpathPolygons(join.transform);
        ASSERT_EQ(pieces.size(), k.broken ? 2 : 1) << k.name;
        // No point along the line comes within 5 px of a bar (its 2-px
        // stroke then keeps 4 px of paper).
        for (const QPolygonF& piece : pieces)
            for (qsizetype i = 0; i + 1 < piece.size(); ++i)
                for (qreal t = 0; t <= 1; t += 0.05)
                    for (const QRectF& bar : bars)
                        EXPECT_FALSE(
                            bar.adjusted(-5, -5, 5, 5)
                                .contains(piece.at(i) + (piece.at(i + 1) - piece.at(i)) * t))
                            << k.name;
        // The earlier stroke's anchor is its box's middle, the later one's
        // 15 px right of it, both 3 px below: the line keeps 36 px from each.
        const QRectF first = strokes.at(0).deviceRect();
        const QRectF second = strokes.at(1).deviceRect();
        // Measures from the first point of the first piece and, below, the last point of the last
        // piece, so the same check serves whole and broken lines. Taking the boxes as drawn, not
        // computing them from ticks, covers strokes that were moved below a bar.
        EXPECT_NEAR(QLineF(pieces.first().first(), first.center() + QPointF(0, 3)).length(), 36,
                    0.5)
            << k.name;
        EXPECT_NEAR(QLineF(pieces.last().last(), second.center() + QPointF(15, 3)).length(), 36,
                    0.5)
            << k.name;
    }
}
