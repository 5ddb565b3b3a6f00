// The shamisen painter through the kit's recording canvas.

#include "view_sheet_music/meloku_painter_shamisen.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <map>

#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "shamisen_fixture.h"
#include "tuplet_ink_test_util.h"
#include "view_sheet_music/kit/notation_style.h"
#include "view_sheet_music/meloku_painter_score.h"

using kit::CanvasOp;
using namespace shamisen_test;

namespace {

// The strip of a part, 3000 x 200 unless told.
kit::Recording strip(Doc& doc, QSize size = QSize(3000, 200)) {
    // Each call builds a new painter for part 0 over the live document, so a test can change a
    // setting or an image between two calls and compare what is drawn.
    MelokuPainterShamisen p(0, &doc.repo);
    kit::Canvas c(size);
    p.paint(c, size);
    return c.take();
}

// Black lines that are neither string, bar nor beat lines: short horizontals
// (underlines and tuplet brackets) below y0 ... above y1.
QList<QLineF> horizontals(const kit::Recording& r, qreal maxLength) {
    // Gives the lines in recording order and in canvas coordinates. The limit is inclusive, so a
    // caller picks it above the marks it wants and below the string lines, which run along the
    // strip.
    QList<QLineF> out;
    for (const CanvasOp& op : r.ops()) {
        // Only opaque black passes. A line in another colour drops out here, which the back stroke
        // test relies on to show that its underline did not turn green.
        if (op.kind != CanvasOp::Kind::Line || op.paint.color != QColor(0xFF000000u)) continue;
        // Mapping comes before measuring: a tuplet piece is drawn under a scale, and its underline
        // has to be compared at the length it has on the canvas.
        const QLineF l = op.transform.map(op.line);
        if (l.dy() == 0 && l.length() <= maxLength) out.append(l);
    }
    return out;
}

}  // namespace

// A quarter is 8 ticks at 6 px each, 48 px wide. The number's left edge stands 6.25 px before the
// middle of that: 24 - 6.25 = 17.75. Value 5 on string 2 reads "4". The two empty checks show that
// a plain quarter has neither underline nor dash.
TEST(ShamisenBunkaStrip, QuarterNoteNumberAtItsPlace) {
    Doc doc;
    doc.note(0, 8, {rec(5, 2)});
    const kit::Recording r = strip(doc);
    const auto four = texts(r, QStringLiteral("4"));
    ASSERT_EQ(four.size(), 1);
    EXPECT_NEAR(topLeft(four[0]).x(), 17.75, 1e-6);
    EXPECT_NEAR(topLeft(four[0]).y(), 82.5, 1e-6);
    EXPECT_TRUE(horizontals(r, 40).isEmpty());
    EXPECT_TRUE(texts(r, QStringLiteral("―")).isEmpty());
}

// The strip's middle line is at y 100 and the strings are 24 px apart, so string 1 lies at 124 and
// the underline 12 px below it, at 136.
TEST(ShamisenBunkaStrip, EighthHasOneUnderline) {
    Doc doc;
    doc.note(0, 4, {rec(3, 1)});
    const auto lines = horizontals(strip(doc), 40);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_DOUBLE_EQ(lines[0].length(), 16);
    EXPECT_DOUBLE_EQ(lines[0].y1(), 136);
}

TEST(ShamisenBunkaStrip, DashesAndRestCircles) {
    struct Case {
        qint64 len;
        int dashes;
        int circles;
    } cases[] = {{8, 0, 1}, {16, 1, 2}, {20, 0, 2}, {24, 2, 3}, {32, 3, 4}, {40, 4, 5}};
    // A beat is 8 ticks. A held note of whole beats gets one dash for each beat after the first
    // (32 ticks: 4 - 1 = 3), while 20 ticks, two beats and a half, get none. A rest gets a circle
    // per whole beat it holds: 20 / 8 gives 2.
    for (const Case& k : cases) {
        Doc doc;
        doc.note(0, k.len, {rec(2, 2)});
        const auto dashes = texts(strip(doc), QStringLiteral("―"));
        ASSERT_EQ(dashes.size(), k.dashes) << k.len;
        // Neighbouring dashes stand one beat apart, 8 x 6 = 48 px. With no dash or a single one
        // the loop has nothing to compare, so those cases rest on the count alone.
        for (int j = 1; j < dashes.size(); ++j)
            EXPECT_DOUBLE_EQ(topLeft(dashes[j]).x() - topLeft(dashes[j - 1]).x(), 48) << k.len;

        Doc rest;
        rest.note(0, k.len, {rec(-1, 2)});
        // A value of -1 makes the record a rest. Ovals are counted whatever their size or fill, so
        // any further oval in the strip would break the count.
        const auto ovals = ofKind(strip(rest), CanvasOp::Kind::Oval);
        ASSERT_EQ(ovals.size(), k.circles) << k.len;
        for (int j = 1; j < ovals.size(); ++j)
            EXPECT_DOUBLE_EQ(ovals[j].rect.left() - ovals[j - 1].rect.left(), 48) << k.len;
        EXPECT_DOUBLE_EQ(ovals[0].rect.width(), 10);
    }
}

TEST(ShamisenBunkaStrip, SharpAndFlatNumbersShift) {
    Doc doc;
    doc.note(0, 8, {rec(23, 2)});
    doc.note(8, 8, {rec(16, 2)});
    const kit::Recording r = strip(doc);
    const auto flat = texts(r, QStringLiteral("1♭"));
    const auto sharp = texts(r, QStringLiteral("1#"));
    ASSERT_EQ(flat.size(), 1);
    ASSERT_EQ(sharp.size(), 1);
    EXPECT_NEAR(topLeft(flat[0]).x(), 24 - 6.25, 1e-6);
    EXPECT_NEAR(topLeft(sharp[0]).x(), 48 + 24 - 5 - 6.25, 1e-6);
    EXPECT_DOUBLE_EQ(flat[0].font.letterSpacing(), -5);
    EXPECT_DOUBLE_EQ(sharp[0].font.letterSpacing(), -4);
}

TEST(ShamisenBunkaStrip, TripletPiecesScaleAndBracket) {
    Doc doc;
    // Three records in one event of 8 ticks make the triplet. They read 10, 11 and 12, so a text
    // "3" further down can only be the bracket's number.
    doc.note(0, 8, {rec(12, 2), rec(13, 3), rec(14, 2)});
    const kit::Recording r = strip(doc);
    const QString names[] = {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")};
    for (int i = 0; i < 3; ++i) {
        const auto t = texts(r, names[i]);
        ASSERT_EQ(t.size(), 1);
        // The pieces step by 12 px, a quarter of the beat's 48, which puts their left edges at
        // 2.75, 14.75 and 26.75. The scale of 0.5 is read from the transform because the font
        // itself keeps its size.
        EXPECT_NEAR(topLeft(t[0]).x(), 12.0 * (i + 1) - 3 - 6.25, 1e-6);
        EXPECT_DOUBLE_EQ(t[0].transform.m11(), 0.5);
    }
    // The limit of 16.5 lets the 16 px underlines in with half a pixel to spare. The loop below
    // then picks them out by their exact length, which leaves the bracket's arms uncounted.
    const auto under = horizontals(r, 16.5);
    // One underline of 16 px per piece; the bracket's two arms are shorter.
    int underlines = 0;
    for (const QLineF& l : under)
        if (l.length() == 16) ++underlines;
    EXPECT_EQ(underlines, 3);
    const auto three = texts(r, QStringLiteral("3"));
    ASSERT_EQ(three.size(), 1);
    // Above the highest string used (string 3): m - 24 - 36.
    EXPECT_NEAR(topLeft(three[0]).y(), 100 - 24 - 36, 1e-6);
}

// Both triplets start at tick 0, one on string 1 and one on string 3. The single "3" has to stand
// at y 40, the height that belongs to string 3, so the count and the place together tell which
// group kept its bracket.
TEST(ShamisenBunkaStrip, OnlyTheHighestSimultaneousTupletHasABracket) {
    Doc doc;
    doc.note(0, 8, {rec(0, 1), rec(1, 1), rec(2, 1)});
    doc.note(0, 8, {rec(0, 3), rec(1, 3), rec(2, 3)});
    const auto three = texts(strip(doc), QStringLiteral("3"));
    ASSERT_EQ(three.size(), 1);
    EXPECT_NEAR(topLeft(three[0]).y(), 100 - 24 - 36, 1e-6);
}

// One document is drawn twice with only printShamisenSuri changed. Each of the two slide texts
// must appear in one drawing and be absent from the other, so a painter that drew both, or ignored
// the setting, would fail.
TEST(ShamisenBunkaStrip, SuriWithoutBracketsAndGreenBackStroke) {
    Doc doc;
    doc.repo.getData().setting.printShamisenSuri = false;
    doc.note(0, 8, {rec(2, 2, 3)});
    doc.note(8, 4, {rec(5, 2, 1, 1, 2)});
    const kit::Recording r = strip(doc);
    EXPECT_EQ(texts(r, QStringLiteral("スリ")).size(), 1);
    EXPECT_TRUE(texts(r, QStringLiteral("(  )")).isEmpty());
    // The back stroke colours the number and both of its signs. Each text is looked up by itself,
    // so one left in black is named in the failure message.
    const QColor green(0xFF4CAF50u);
    for (const QString& s : {QStringLiteral("4"), QStringLiteral("ハ"), QStringLiteral("Ⅱ")}) {
        const auto t = texts(r, s);
        ASSERT_EQ(t.size(), 1) << s.toStdString();
        EXPECT_EQ(t[0].paint.color, green) << s.toStdString();
    }
    for (const QLineF& l : horizontals(r, 40)) Q_UNUSED(l);  // underlines stay black (filtered)
    // The second note lasts 4 ticks and so has one underline. Had it been drawn in green, the
    // colour filter would have dropped it and the size would be 0.
    EXPECT_EQ(horizontals(r, 40).size(), 1);

    doc.repo.getData().setting.printShamisenSuri = true;
    const kit::Recording withBrackets = strip(doc);
    EXPECT_EQ(texts(withBrackets, QStringLiteral("(  )")).size(), 1);
    EXPECT_TRUE(texts(withBrackets, QStringLiteral("スリ")).isEmpty());
}

TEST(ShamisenBunkaStrip, HookedTieRunsAlongThenDown) {
    Doc doc;
    // The event is filled in through the returned reference, after it has joined the document, so
    // the tie list has to be set before strip() runs.
    MelokuScore& tie = doc.event(MelokuScore::kindTie, 8, 16);
    MelokuTie t;
    t.startString = 3;
    t.endString = 1;
    t.shape = 1;
    tie.tieList = {t};
    const auto paths = ofKind(strip(doc), CanvasOp::Kind::Path);
    ASSERT_EQ(paths.size(), 1);
    const QPainterPath& p = paths[0].path;
    // The count is asserted before the elements are read. Three elements are one move and two
    // lines, the shape of a hook: along at one height, then straight down.
    ASSERT_EQ(p.elementCount(), 3);
    // Ticks 8 and 24 give x 48 and 144. The heights are 15 px below the strings named by the tie:
    // string 3 at 76 gives 91 and string 1 at 124 gives 139.
    EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(48, 91));
    EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(144, 91));
    EXPECT_EQ(QPointF(p.elementAt(2)), QPointF(144, 139));
}

// The part has no notes, yet the grid, the tuning name, the repeat text and the lyric must still
// be drawn, so the painter may not return early on an empty note list.
TEST(ShamisenBunkaStrip, EmptyPartShowsGridTuningsRepeatsAndLyrics) {
    Doc doc;
    auto tuning = std::make_shared<MelokuTuning>();
    doc.repo.getData().tuningList = {tuning};
    auto repeat = std::make_shared<MelokuRepeat>();
    repeat->position = 32;
    repeat->length = 64;
    repeat->count = 2;
    doc.repo.getData().repeatList = {repeat};
    MelokuScore& lyric = doc.event(MelokuScore::kindLyric, 16, 8, 2);  // line 2, any part
    lyric.kashiList = {MelokuKashi{QStringLiteral("さくら")}};
    doc.event(MelokuScore::kindBreath, 0, 8);
    const kit::Recording r = strip(doc);
    EXPECT_EQ(texts(r, QStringLiteral("2回繰り返し")).size(), 1);
    const auto words = texts(r, QStringLiteral("さくら"));
    ASSERT_EQ(words.size(), 1);
    EXPECT_NEAR(topLeft(words[0]).y(), 100 + 50 + 30, 1e-6);
    // A string line is told from the other lines by starting at x 0, being level and running over
    // 1000 px of the 3000 px strip. Bar and beat lines fail the level test.
    int strings = 0;
    for (const CanvasOp& op : r.ops())
        if (op.kind == CanvasOp::Kind::Line && op.line.dy() == 0 && op.line.x1() == 0 &&
            op.line.length() > 1000)
            ++strings;
    EXPECT_EQ(strings, 3);
    // The expected name is asked from Def, so the test follows a change of the table's wording. It
    // shows that a tuning left at its defaults is still labelled.
    EXPECT_FALSE(texts(r, Def::tuningNameShamisen(0, 0)).isEmpty());
}

// paint() draws a strip without laying out pages, and create() is not called here, so
// paintPicture() has no page to copy from. The height on paper must be 500 both before and after,
// untouched by the strip's height of 200.
TEST(ShamisenPainter, StripAfterPaintCopiesNothingAndRegistered) {
    Doc doc;
    doc.note(0, 8, {rec(5, 2)});
    MelokuPainterShamisen p(0, &doc.repo);
    EXPECT_EQ(p.getScoreHeightPaper(), 500);
    kit::Canvas c(QSize(3000, 200));
    p.paint(c, QSize(3000, 200));
    EXPECT_EQ(p.getScoreHeightPaper(), 500);
    kit::Canvas page(kit::PageSet::portrait);
    p.paintPicture(page, 0, QSize(2894, 600), 0, 0);
    EXPECT_TRUE(page.recording().isEmpty());
    // 2 is the instrument number that the two-part test below gives its second shamisen part.
    EXPECT_TRUE(MelokuPainterScore::hasPainter(2));
}

// --- Katei strip ---

// Left edges, in ticks after the anchor, of the empty circles (full-beat
// hold marks) and of the triangles (paths) of a strip.
struct Holds {
    QList<qreal> circles;
    QList<qreal> triangles;
};
// Turns pixels back into ticks, 6 px each, measured from the given anchor. Notes and rests need
// different anchors, 5 px and 3.75 px after their start, because their signs begin at different
// offsets. These values are exact in binary, so the tests can compare whole lists with ==.
Holds holdsOf(const kit::Recording& r, qreal anchor) {
    Holds h;
    for (const CanvasOp& op : r.ops()) {
        // Being unfilled and 15 px wide sets a hold circle apart from the octave dots, which are
        // filled and 4 px wide.
        if (op.kind == CanvasOp::Kind::Oval && !op.paint.fill && op.rect.width() == 15)
            h.circles.append((op.rect.left() - anchor) / 6);
        if (op.kind == CanvasOp::Kind::Path && op.path.elementCount() >= 3)
            h.triangles.append((op.path.boundingRect().left() - anchor) / 6);
    }
    return h;
}

// Hold marks follow the beats of the bar, not the start of the note. A note at 4 lasting 32 ends
// at 36: the beats at 8, 16 and 24 are held in full and give circles 4, 12 and 20 ticks after its
// start, and the last 4 ticks, from 32, give the triangle at 28. A note at 4 lasting 12 ends on
// the beat at 16, so it has one circle and no triangle.
TEST(ShamisenKateiStrip, HoldMarksFollowTheBeatBoxes) {
    struct Case {
        qint64 pos, len;
        QList<qreal> circles, triangles;
    } cases[] = {
        {0, 32, {8, 16, 24}, {}}, {4, 32, {4, 12, 20}, {28}}, {0, 12, {}, {8}},
        {4, 12, {4}, {}},         {0, 28, {8, 16}, {24}},     {4, 28, {4, 12, 20}, {}},
    };
    for (const Case& k : cases) {
        // The argument chooses the notation: 1 is Katei, and the Kensei and Aoyanagi tests below
        // pass 2 and 3.
        Doc doc(1);
        doc.note(k.pos, k.len, {rec(2, 2)});
        const Holds h = holdsOf(strip(doc), 6.0 * k.pos + 5);
        EXPECT_EQ(h.circles, k.circles) << k.pos << "+" << k.len;
        EXPECT_EQ(h.triangles, k.triangles) << k.pos << "+" << k.len;
    }
}

TEST(ShamisenKateiStrip, RestSigns) {
    {
        // This rest starts on a beat and fills it, so a single circle stands for it.
        Doc doc(1);
        doc.note(0, 8, {rec(-1, 2)});
        const Holds h = holdsOf(strip(doc), 3.75);
        EXPECT_EQ(h.circles, QList<qreal>{0});
        EXPECT_TRUE(h.triangles.isEmpty());
    }
    {
        // The same 8 ticks now run from 4 to 12, across the beat at 8. The rest is split there
        // into two halves of 4 ticks, each shown by a triangle, at 0 and 4 ticks after its start.
        Doc doc(1);
        doc.note(4, 8, {rec(-1, 2)});
        const Holds h = holdsOf(strip(doc), 24 + 3.75);
        EXPECT_TRUE(h.circles.isEmpty());
        // The list stands in its own parentheses because the macro would otherwise split it at the
        // comma; braces do not protect a comma from the preprocessor.
        EXPECT_EQ(h.triangles, (QList<qreal>{0, 4}));
    }
    // The sign's width tells the rest's length: 2 ticks give half the width of 4 ticks. Only the
    // first path of the strip is measured.
    for (const auto& [len, width] : {std::pair{2, 7.5}, std::pair{4, 15.0}}) {
        Doc doc(1);
        doc.note(0, len, {rec(-1, 2)});
        const auto paths = ofKind(strip(doc), CanvasOp::Kind::Path);
        ASSERT_FALSE(paths.isEmpty());
        EXPECT_DOUBLE_EQ(paths[0].path.boundingRect().width(), width) << len;
    }
}

TEST(ShamisenKateiStrip, TripletPiecesAndBracket) {
    Doc doc(1);
    doc.note(0, 8, {rec(1, 2), rec(2, 2), rec(3, 2)});
    const kit::Recording r = strip(doc);
    const QString labels[] = {QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四")};
    // Three pieces share the beat's 48 px, 16 px each, and every label starts 4 px into its own
    // third: 4, 20 and 36.
    for (int i = 0; i < 3; ++i) {
        const auto t = texts(r, labels[i]);
        ASSERT_EQ(t.size(), 1);
        EXPECT_NEAR(topLeft(t[0]).x(), 16.0 * i + 4, 1e-6);
        EXPECT_DOUBLE_EQ(t[0].transform.m11(), 0.5);
    }
    // The ends of all short lines are gathered and sorted, so neither the order nor the direction
    // in which the arms are drawn matters. The result is an arm from 8 to 18 and one from 30 to
    // 40, with a gap around 24, the middle of the beat, for the "3". Exactly four ends also means
    // that no other short black line is there.
    QList<qreal> arms;
    for (const QLineF& l : horizontals(r, 20)) arms << l.x1() << l.x2();
    std::sort(arms.begin(), arms.end());
    EXPECT_EQ(arms, (QList<qreal>{8, 18, 30, 40}));
    EXPECT_EQ(texts(r, QStringLiteral("3")).size(), 1);
}

// Sharps and octave dots are ops of their own in this notation, unlike Bunka's "1#", so each kind
// is counted over the whole strip. The last three notes share tick 16 to show the stacking.
TEST(ShamisenKateiStrip, SharpsOctaveDotsAndStacking) {
    Doc doc(1);
    doc.note(0, 8, {rec(9, 2)});
    doc.note(8, 8, {rec(16, 3)});
    doc.note(16, 8, {rec(24, 3)});
    doc.note(16, 8, {rec(1, 2)});
    doc.note(16, 8, {rec(2, 2)});
    const kit::Recording r = strip(doc);
    EXPECT_EQ(texts(r, QStringLiteral("八")).size(), 1);
    EXPECT_EQ(texts(r, QStringLiteral("#")).size(), 2);
    EXPECT_EQ(texts(r, QStringLiteral("４")).size(), 1);
    int dots = 0;
    for (const CanvasOp& op : r.ops())
        if (op.kind == CanvasOp::Kind::Oval && op.paint.fill && op.rect.width() == 4) ++dots;
    EXPECT_EQ(dots, 3);  // one for 16, two for 24
    const auto second = texts(r, QStringLiteral("二"));
    const auto third = texts(r, QStringLiteral("三"));
    const auto first = texts(r, QStringLiteral("１"));
    ASSERT_EQ(second.size(), 1);
    ASSERT_EQ(third.size(), 1);
    ASSERT_EQ(first.size(), 1);
    // Notes on one tick stack in steps of 30 px. y grows downwards, so the positive differences
    // put 二 one step and 三 two steps above １, even though 二 and 三 are on the same string.
    EXPECT_DOUBLE_EQ(topLeft(first[0]).y() - topLeft(second[0]).y(), 30);
    EXPECT_DOUBLE_EQ(topLeft(first[0]).y() - topLeft(third[0]).y(), 60);
}

TEST(ShamisenKateiStrip, RepeatedNoteAndSlideGlyph) {
    Doc doc(1);
    QImage up(10, 10, QImage::Format_ARGB32);
    up.fill(Qt::black);
    // QImage shares its pixels until one copy is written to. The fill below detaches this copy, so
    // the first image stays black and the colour of a drawn pixel tells which of the two was used.
    QImage down = up;
    down.fill(Qt::red);
    doc.repo.getData().imageShamisenKateiSuriage = std::make_shared<const QImage>(up);
    doc.repo.getData().imageShamisenKateiSurisage = std::make_shared<const QImage>(down);
    // The values on string 2 are 2, 2, 2 and 5. The two slides are drawn as images and the third
    // note as a ∧, which is why the label 三 appears once although the value 2 comes three times.
    doc.note(0, 8, {rec(2, 2, 3)});
    doc.note(8, 8, {rec(2, 2)});
    doc.note(16, 8, {rec(2, 2, 1)});
    doc.note(24, 8, {rec(5, 2, 4)});
    const kit::Recording r = strip(doc);
    const auto images = ofKind(r, CanvasOp::Kind::Image);
    ASSERT_EQ(images.size(), 2);
    // Images are compared in recording order. The first slide has no note before it and takes the
    // down image; the last one goes from 2 up to 5 and takes the up image.
    EXPECT_EQ(images[0].image.pixelColor(0, 0), QColor(Qt::red));    // first note: down
    EXPECT_EQ(images[1].image.pixelColor(0, 0), QColor(Qt::black));  // higher: up
    const auto hajiki = texts(r, QStringLiteral("∧"));
    ASSERT_EQ(hajiki.size(), 1);
    EXPECT_EQ(hajiki[0].font.pixelSize(), 20);
    EXPECT_EQ(texts(r, QStringLiteral("三")).size(), 1);  // only the plain note's label

    // Only the down image is taken away, so the one image left is the up slide of the last note.
    // The painter has to test the pointer before drawing.
    doc.repo.getData().imageShamisenKateiSurisage.reset();
    EXPECT_EQ(ofKind(strip(doc), CanvasOp::Kind::Image).size(), 1);  // a missing image: nothing
}

TEST(ShamisenKateiStrip, CountZeroDrawsNothing) {
    Doc doc(1);
    MelokuScore& e = doc.note(0, 8, {rec(2, 2)});
    // The event still holds its record; only the count says there are none. The painter has to go
    // by the count, so not even the label is drawn.
    e.count = 0;
    EXPECT_TRUE(ofKind(strip(doc), CanvasOp::Kind::Text).isEmpty());
}

// --- Kensei-Aoyanagi strip ---

TEST(ShamisenKenseiStrip, DigitsDashesDotsAndUnderlines) {
    // The lengths are chosen to reach different branches: one beat, two beats, three and a half,
    // one and a half, and 14 ticks. The notes follow each other in time, which lets the checks
    // index the digits in recording order.
    Doc doc(2);
    doc.note(0, 8, {rec(1, 1)});    // "1" from 17.75
    doc.note(8, 16, {rec(1, 1)});   // dash from 48 + 60.75
    doc.note(24, 28, {rec(1, 1)});  // dot at 144 + 149.75
    doc.note(56, 12, {rec(1, 1)});  // x 336 + 36
    doc.note(68, 14, {rec(1, 1)});  // x 408 + 42
    const kit::Recording r = strip(doc);
    const auto ones = texts(r, QStringLiteral("1"));
    ASSERT_EQ(ones.size(), 5);
    EXPECT_NEAR(topLeft(ones[0]).x(), 17.75, 1e-6);
    // These two digits are centred on the whole length of their note, not on its first beat: 12
    // ticks are 72 px, half of which is 36, and 14 ticks are 84 px, half of which is 42.
    EXPECT_NEAR(topLeft(ones[3]).x(), 336 + 36 - 6.25, 1e-6);
    EXPECT_NEAR(topLeft(ones[4]).x(), 408 + 42 - 6.25, 1e-6);
    const auto dashes = texts(r, QStringLiteral("―"));
    // At least one is enough, since a longer note may add dashes of its own. The first must lie in
    // the second beat of the note at 8, 60.75 px after its start.
    ASSERT_GE(dashes.size(), 1);
    EXPECT_NEAR(topLeft(dashes[0]).x(), 48 + 60.75, 1e-6);
    // The dot is looked for by its left edge among all ovals, so other ovals in the strip do not
    // disturb the check. At 149.75 px it lies in the note's last half beat, which runs from 144 to
    // 168.
    bool dot28 = false;
    for (const CanvasOp& op : r.ops())
        if (op.kind == CanvasOp::Kind::Oval && qAbs(op.rect.left() - (144 + 149.75)) < 1e-6)
            dot28 = true;
    EXPECT_TRUE(dot28);
}

TEST(ShamisenKenseiStrip, TripletAndDigitTable) {
    Doc doc(2);
    doc.note(0, 8, {rec(1, 1), rec(1, 1), rec(1, 1)});
    const kit::Recording r = strip(doc);
    const auto ones = texts(r, QStringLiteral("1"));
    ASSERT_EQ(ones.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(topLeft(ones[i]).x(), 12.0 * (i + 1) - 6.25, 1e-6);
    QList<qreal> arms;
    // Underlines are exactly 16 px long and are left out, so what remains are the bracket's arms.
    // Only the outer ends are checked: 8 and 40, the same span as in Katei.
    for (const QLineF& l : horizontals(r, 20))
        if (l.length() != 16) arms << l.x1() << l.x2();
    std::sort(arms.begin(), arms.end());
    EXPECT_EQ(arms.first(), 8);
    EXPECT_EQ(arms.last(), 40);

    // Each row of the table gets its own document, since the tuning is kept there and the digit
    // read depends on it together with the string and the value.
    for (const KenseiDigitCase& k : kenseiDigitCases()) {
        Doc d(2);
        auto t = std::make_shared<MelokuTuning>();
        t->tuning = k.tuning;
        d.repo.getData().tuningList = {t};
        d.note(0, 8, {rec(k.value, k.stringNo)});
        const kit::Recording s = strip(d);
        const auto digit = texts(s, k.digit);
        ASSERT_EQ(digit.size(), 1) << k.value;
        const qreal x = topLeft(digit[0]).x();
        // Octave dots count by the side of the digit they stand on. The conditional yields the
        // variable itself, so the increment lands on the chosen counter.
        int before = 0, after = 0;
        for (const CanvasOp& op : texts(s, QStringLiteral("・")))
            (topLeft(op).x() < x ? before : after)++;
        EXPECT_EQ(before, k.dotsBefore) << k.value;
        EXPECT_EQ(after, k.dotsAfter) << k.value;
        if (!k.sign.isEmpty()) {
            EXPECT_EQ(texts(s, k.sign).size(), 1) << k.value;
        }
    }
}

// Two notes on one tick lie on strings 1 and 3. Style 2 stacks them 28 px apart however far apart
// the strings are; style 3 puts them on their string lines, 2 x 24 = 48 px. The note on string 3
// is added second, so a positive rise means that it stands higher.
TEST(ShamisenKenseiStrip, KenseiStacksAoyanagiUsesStringLines) {
    for (qint64 style : {2, 3}) {
        Doc doc(style);
        doc.note(0, 8, {rec(1, 1)});
        doc.note(0, 8, {rec(1, 3)});
        const kit::Recording r = strip(doc);
        const auto low = texts(r, QStringLiteral("1"));  // 1 on string 3 reads "1·"
        ASSERT_EQ(low.size(), 2);
        const qreal rise = topLeft(low[0]).y() - topLeft(low[1]).y();
        EXPECT_DOUBLE_EQ(rise, style == 2 ? 28 : 48) << style;
    }
}

// --- Bunka pages ---

const QSize kRowSize(2894, 600);

// A row takes whole bars up to 128 ticks. In 4/4 a bar is 32 ticks and four fill the row; in 3/4 a
// bar is 24 ticks, so five make 120 and a sixth would reach 144.
TEST(ShamisenBunkaPages, BarsPerRowAndRowsPerPage) {
    struct Case {
        qint64 num;
        qint64 rowTicks;
    } cases[] = {{4, 128}, {3, 120}};
    for (const Case& k : cases) {
        Doc doc;
        setBeats(doc, {{0, {k.num, 4}}});
        fill(doc, 8 * 20 * k.num);  // 20 bars
        MelokuPainterShamisen p(0, &doc.repo);
        p.create(kRowSize, true, {0}, 0);
        ASSERT_GE(p.getLineStartTicks().size(), 2);
        EXPECT_EQ(p.getLineStartTicks().at(1), k.rowTicks) << k.num;
    }
    Doc doc;
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 60);  // 15 rows
    MelokuPainterShamisen p(0, &doc.repo);
    p.create(kRowSize, true, {0}, 0);
    ASSERT_EQ(p.getLinePositions().size(), 15);
    // The first page starts at 140 and later pages at 0, with rows 500 px apart. Seven rows fit on
    // each: rows 0 to 6 on page 0 and rows 7 to 13 on page 1, the last at 6 x 500 = 3000. Row 14
    // alone makes the third page.
    EXPECT_EQ(p.getLinePositions().mid(0, 8),
              (QList<int>{140, 640, 1140, 1640, 2140, 2640, 3140, 0}));
    EXPECT_EQ(p.getLinePositions().at(13), 3000);
    EXPECT_EQ(p.getLinePages().at(6), 0);
    EXPECT_EQ(p.getLinePages().at(7), 1);
    EXPECT_EQ(p.getPageCount(), 3);
}

TEST(ShamisenBunkaPages, LongFirstBarLeavesAnEmptyFirstRow) {
    Doc doc;
    // The first number of each pair is the bar where the signature begins. A 5/1 bar is 5 x 32 =
    // 160 ticks, more than a row's 128, so the first row closes before taking it. That row and the
    // next both start at 0, and the third starts after the long bar, at 160.
    setBeats(doc, {{0, {5, 1}}, {1, {4, 4}}});
    fill(doc, 160 + 64);
    MelokuPainterShamisen p(0, &doc.repo);
    p.create(kRowSize, true, {0}, 0);
    ASSERT_GE(p.getLineStartTicks().size(), 3);
    EXPECT_EQ(p.getLineStartTicks().at(0), 0);
    EXPECT_EQ(p.getLineStartTicks().at(1), 0);
    EXPECT_EQ(p.getLineStartTicks().at(2), 160);
}

TEST(ShamisenBunkaPages, GuardsOfDamagedLayouts) {
    // No channels at all, and channels without this part: the part counts alone.
    for (const QList<int>& channels : {QList<int>{}, QList<int>{5}}) {
        Doc doc;
        setBeats(doc, {{0, {4, 4}}});
        fill(doc, 64);
        MelokuPainterShamisen p(0, &doc.repo);
        p.create(kRowSize, true, channels, 0);
        EXPECT_EQ(p.getPageCount(), 1);
        EXPECT_GE(p.getPrintRows(), 1);
    }
    // A time signature after the last note: rows never run backwards.
    {
        Doc doc;
        setBeats(doc, {{0, {4, 4}}, {10, {3, 4}}});
        fill(doc, 64);
        MelokuPainterShamisen p(0, &doc.repo);
        p.create(kRowSize, true, {0}, 0);
        // Equal neighbours are allowed, because an empty row starts at the same tick as the one
        // after it. Only a step backwards fails.
        for (qsizetype i = 1; i < p.getLineStartTicks().size(); ++i)
            EXPECT_GE(p.getLineStartTicks().at(i), p.getLineStartTicks().at(i - 1));
    }
    // A zero step finishes; a page past the end copies nothing.
    {
        Doc doc;
        // A numerator of 0 makes a bar of no ticks, so a layout that only adds up bar lengths
        // would never reach the end. The test would then hang inside create().
        setBeats(doc, {{0, {0, 4}}});
        fill(doc, 64);
        MelokuPainterShamisen p(0, &doc.repo);
        p.create(kRowSize, true, {0}, 0);
        kit::Canvas page(kit::PageSet::portrait);
        // Pages count from 0, so the page count itself is the first index past the end.
        p.paintPicture(page, p.getPageCount(), kRowSize, 0, 0);
        EXPECT_TRUE(page.recording().isEmpty());
    }
}

TEST(ShamisenBunkaPages, NotesAndTextsOnTheirRowsPage) {
    Doc doc;
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 32);  // 8 rows: the eighth on page 2
    doc.repo.getData().setting.printBeat = true;
    auto tuning = std::make_shared<MelokuTuning>();
    tuning->ch = 0;
    // 7 x 128 is the first tick of the eighth row, which opens page 2 at y 0. The tuning name must
    // therefore be on picture 1 and nowhere on picture 0.
    tuning->position = 7 * 128;
    doc.repo.getData().tuningList = {tuning};
    MelokuPainterShamisen p(0, &doc.repo);
    p.create(kRowSize, true, {0}, 0);
    ASSERT_EQ(p.getPageCount(), 2);
    const QString name = Def::tuningNameShamisen(0, 0);
    EXPECT_TRUE(texts(p.getPages().picture(0), name).isEmpty());
    const auto onTwo = texts(p.getPages().picture(1), name);
    ASSERT_EQ(onTwo.size(), 1);
    EXPECT_NEAR(topLeft(onTwo[0]).y(), 0 + 300 - 240, 1e-6);
    // The time signature shares the tempo's line, after its label.
    const auto sig = texts(p.getPages().picture(0), QStringLiteral("4／4"));
    ASSERT_EQ(sig.size(), 1);
    const QList<MelokuTempoPtr>& tempos = doc.repo.getData().tempoList;
    ASSERT_FALSE(tempos.isEmpty());
    const auto tempo = texts(p.getPages().picture(0),
                             QStringLiteral("♩＝") + QString::number(tempos.first()->bpm));
    ASSERT_EQ(tempo.size(), 1);
    EXPECT_NEAR(topLeft(sig[0]).y(), topLeft(tempo[0]).y(), 1e-6);
    EXPECT_GT(topLeft(sig[0]).x(), tempo[0].deviceRect().right());
    // A quarter note three times the strip's: "1" at 18 x 0 + 72 - 18.75.
    const auto ones = texts(p.getPages().picture(0), QStringLiteral("1"));
    ASSERT_FALSE(ones.isEmpty());
    // The x counts from the row's own left edge: the stored picture has no left margin yet, while
    // the composed page of a later test has its first bar line at 270.
    EXPECT_NEAR(topLeft(ones[0]).x(), 72 - 18.75, 1e-6);
    EXPECT_EQ(ones[0].font.pixelSize(), 69);
}

TEST(ShamisenBunkaPages, LastRowOfAPageKeepsItsLyricLines) {
    Doc doc;
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 32);
    // Three lyrics share the first tick of the seventh row, one on each lyric line, so all three
    // must fit below the strings of the last row on page 1.
    for (qint64 line = 0; line < 3; ++line) {
        MelokuScore& l = doc.event(MelokuScore::kindLyric, 6 * 128, 8, line);
        l.kashiList = {MelokuKashi{QStringLiteral("歌")}};
    }
    MelokuPainterShamisen p(0, &doc.repo);
    p.create(kRowSize, true, {0}, 0);
    ASSERT_EQ(p.getLinePositions().at(6), 3140);  // the last row of page 1
    QImage composed(kit::PageSet::portrait, QImage::Format_ARGB32);
    composed.fill(Qt::white);
    kit::Canvas c(kit::PageSet::portrait);
    // The row's top, 3140, is passed for both positions, so the row lands at its own height on the
    // page. The composed page lies 150 px lower than the layout's positions, hence the 150 added
    // below.
    p.paintPicture(c, 0, kRowSize, 3140, 3140);
    QPainter painter(&composed);
    c.recording().replay(painter);
    painter.end();
    // Each lyric line's band inside the row (lines 400, 430 and 460 px into it) holds ink.
    const int row = 3140 + 150;
    for (int line = 0; line < 3; ++line) {
        const int top = row + 400 + 30 * line;
        bool ink = false;
        // The scan keeps 3 px away from both edges of the 30 px band, so a stroke reaching over
        // from the neighbouring line does not count. Starting at x 270 covers the beginning of the
        // row, where the lyric stands. Both loops stop at the first dark pixel.
        for (int y = top + 3; y < top + 27 && !ink; ++y)
            for (int x = 270; x < 400 && !ink; ++x)
                if (qGray(composed.pixel(x, y)) < 128) ink = true;
        EXPECT_TRUE(ink) << line;
    }
}

TEST(ShamisenBunkaPages, WithTwoPartsTheLastPartsRowHoldsEveryLyricLine) {
    Doc doc;
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 8);
    auto second = std::make_shared<MelokuChData>(*doc.repo.getData().chList.first());
    doc.repo.getData().chList.append(second);
    for (qint64 line = 0; line < 3; ++line) {
        MelokuScore& l = doc.event(MelokuScore::kindLyric, 40, 8, line);
        l.kashiList = {MelokuKashi{QStringLiteral("歌")}};
    }
    // With two parts the lyrics belong under the last one, so part 1 is laid out with both
    // channels and its own pictures are searched.
    MelokuPainterShamisen last(1, &doc.repo);
    last.create(kRowSize, true, {0, 1}, 1);
    // The painter is asked for the page and row top of tick 40, so the bounds below hold without
    // spelling out where the second part's row lies.
    const MelokuLinePoint at = last.realPos(40);
    QList<qreal> tops;
    for (const CanvasOp& op : last.getPages().picture(at.page).ops()) {
        if (op.kind != CanvasOp::Kind::Text || op.text != QStringLiteral("歌")) continue;
        const QRectF r = op.deviceRect();
        EXPECT_GE(r.top(), at.y);
        EXPECT_LE(r.top() + op.font.pixelSize(), at.y + 500);  // the glyphs, not the line box
        tops.append(r.top());
    }
    std::sort(tops.begin(), tops.end());
    // The row notations' one lyric band.
    const qreal band = qreal(at.y) + kit::rowLyric.across;
    EXPECT_EQ(tops, (QList<qreal>{band, band + kit::rowLyricPitch, band + 2 * kit::rowLyricPitch}));
}

TEST(ShamisenBunkaPages, ComposedPixels) {
    Doc doc;
    setBeats(doc, {{0, {4, 4}}});
    fill(doc, 32 * 8);
    MelokuPainterScore score(&doc.repo, {0}, 1);
    score.init(kRowSize, true, {0});
    kit::Canvas c(kit::PageSet::portrait);
    // The page has to be white first: an untouched transparent pixel has a gray value of 0 and
    // would pass as dark ink.
    c.fillReplace(Qt::white);
    score.page = 0;
    score.paint(c, kRowSize);
    const QImage page = c.recording().rasterize();
    // Half gray is the limit, so antialiased edges may vary a little without changing the answer.
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    // The middle string of the first row is at 140 + 300 + 150 = 590, the others 72 px from it,
    // and the second row 500 px lower. A row is 128 x 18 = 2304 px long from x 270 and ends at
    // 2574, so 2560 is still on the line and 2600 is past it.
    for (const int y : {518, 590, 662, 1018, 1090, 1162}) {
        EXPECT_TRUE(dark(300, y)) << y;
        EXPECT_TRUE(dark(2560, y)) << y;
        EXPECT_FALSE(dark(2600, y)) << y;
    }
    // Bars of 32 ticks are 576 px wide: 270, 846, 1422 and 1998. The height of 540 lies between
    // the strings at 518 and 590, so it is the upright line that is met there.
    for (const int x : {270, 846, 1422, 1998}) EXPECT_TRUE(dark(x, 540)) << x;
}

// A Bunka page's tuplet pieces stand apart in their beat at no less than
// half the size of a plain note's number: a 5-tuplet's as well as a triplet's.
TEST(ShamisenBunkaPages, ATupletsPiecesStandApartAtHalfSizeOrMore) {
    struct Case {
        const char* name;
        qint64 length;
        qint64 count;
    } cases[] = {{"a triplet", 8, 3}, {"a 5-tuplet", 8, 5}, {"a 5-tuplet of a half beat", 4, 5}};
    for (const Case& c : cases) {
        Doc doc;
        setBeats(doc, {{0, {4, 4}}});
        QList<MelokuShamisen> records;
        for (qint64 i = 0; i < c.count; ++i) records.append(rec(1, 2));
        doc.note(8, c.length, records);
        MelokuPainterShamisen p(0, &doc.repo);
        p.create(kRowSize, true, {0}, 0);
        const kit::Recording& r = p.getPages().picture(0);
        // Positions in the recording are kept, not copies of the ops, because inkOf() takes the
        // recording and an index.
        QList<qsizetype> ones;
        for (qsizetype i = 0; i < r.ops().size(); ++i)
            if (r.ops().at(i).kind == CanvasOp::Kind::Text &&
                r.ops().at(i).text == QStringLiteral("1"))
                ones.append(i);
        ASSERT_EQ(ones.size(), c.count) << c.name;
        for (qsizetype a = 0; a < ones.size(); ++a) {
            const CanvasOp& op = r.ops().at(ones[a]);
            // Drawn at 69 px, as a plain note's number.
            EXPECT_GE(op.font.pixelSize() * op.transform.m22(), 69 * 0.5 - 1e-9) << c.name;
            EXPECT_DOUBLE_EQ(op.transform.m11(), op.transform.m22()) << c.name;
            // Each pair is compared once, not just neighbours. The check looks at the drawn ink,
            // so pieces whose text boxes overlap may still pass as long as their strokes stay
            // apart.
            for (qsizetype b = a + 1; b < ones.size(); ++b)
                EXPECT_FALSE(tupletink::within(tupletink::inkOf(r, ones[a]),
                                               tupletink::inkOf(r, ones[b]), 1))
                    << c.name << ": pieces " << a << " and " << b;
        }
    }
}

// A Bunka page's group on one string stands beside that string's line,
// never on it: no string line runs through a piece's ink, and the pieces
// keep the paper of a row's tuplet from one another.
TEST(ShamisenBunkaPages, AGroupOnOneStringStandsBesideItsLineApart) {
    struct Case {
        const char* name;
        qint64 length;
        qint64 count;
        qint64 stringNo;
        qint64 value;
    } cases[] = {{"a triplet on string 2", 8, 3, 2, 6},
                 {"a 5-tuplet on string 1", 8, 5, 1, 5},
                 {"a 5-tuplet on string 3", 8, 5, 3, 2},
                 {"a triplet of a half beat on string 2", 4, 3, 2, 1}};
    for (const Case& c : cases) {
        Doc doc;
        setBeats(doc, {{0, {4, 4}}});
        QList<MelokuShamisen> records;
        for (qint64 i = 0; i < c.count; ++i) records.append(rec(c.value, c.stringNo));
        doc.note(8, c.length, records);
        MelokuPainterShamisen p(0, &doc.repo);
        p.create(kRowSize, true, {0}, 0);
        const kit::Recording& r = p.getPages().picture(0);
        // The first row's top is 140 px down the first page, its middle
        // line 300 px below that, and strings 3, 2 and 1 72 px apart.
        const QList<qreal> strings = {368, 440, 512};
        // Each piece's ops share the scale and move they were set with.
        std::map<qint64, QList<qsizetype>> byMove;
        for (qsizetype i = 0; i < r.ops().size(); ++i) {
            const CanvasOp& op = r.ops().at(i);
            // A scale below 1 marks an op as part of a piece. The move is rounded to 1/64 px to
            // make a whole-number key, so tiny rounding differences do not split one piece over
            // two entries.
            if (op.transform.m11() < 1 - 1e-9) byMove[qRound64(op.transform.dx() * 64)].append(i);
        }
        // One entry per piece is needed for what follows. Two pieces set at the same place would
        // fall into one entry and be caught here.
        ASSERT_EQ(byMove.size(), std::size_t(c.count)) << c.name;
        QList<QList<tupletink::Ink>> pieces;
        for (const auto& [move, ops] : byMove) {
            QList<tupletink::Ink> inks;
            for (const qsizetype i : ops) {
                const CanvasOp& op = r.ops().at(i);
                EXPECT_GE(op.transform.m22(), 0.5 - 1e-9) << c.name;
                inks.append(tupletink::inkOf(r, i));
                const QRect box = inks.last().box();
                // An op that left no ink has no box to hold against the strings. It stays in the
                // piece's list all the same.
                if (box.isNull()) continue;
                // The ink has to end above a line or begin below it, with a pixel of room for the
                // line's thickness. All three strings are tried, so a piece moved off its own line
                // may not land on the next one.
                for (const qreal y : strings)
                    EXPECT_FALSE(box.top() <= y + 1 && box.bottom() >= y - 1)
                        << c.name << ": the line at " << y << " runs through \""
                        << op.text.toStdString() << "\" at " << box.top() << "-" << box.bottom();
            }
            pieces.append(inks);
        }
        // Every op of one piece is held against every op of another, so a dot, sign or underline
        // counts as much as the digit. The distance asked for here is 6 px, against 1 in the test
        // before.
        for (qsizetype a = 0; a < pieces.size(); ++a)
            for (qsizetype b = a + 1; b < pieces.size(); ++b)
                for (const tupletink::Ink& x : pieces.at(a))
                    for (const tupletink::Ink& y : pieces.at(b))
                        EXPECT_FALSE(tupletink::within(x, y, 6))
                            << c.name << ": pieces " << a << " and " << b << " stand closer";
    }
}

TEST(ShamisenBunkaPages, TwoPartsTakeTurns) {
    Doc doc;
    auto second = std::make_shared<MelokuChData>();
    second->inst = 2;
    doc.repo.getData().chList.append(second);
    doc.repo.getData().chNameList.append(QStringLiteral("三味線2"));
    setBeats(doc, {{0, {4, 4}}});
    doc.repo.getData().setting.printBeat = true;
    fill(doc, 32 * 8);
    MelokuScore& lyric = doc.event(MelokuScore::kindLyric, 0, 8, 0);
    lyric.kashiList = {MelokuKashi{QStringLiteral("歌")}};
    MelokuPainterShamisen a(0, &doc.repo);
    MelokuPainterShamisen b(1, &doc.repo);
    a.create(kRowSize, true, {0, 1}, 0);
    b.create(kRowSize, true, {0, 1}, 1);
    // The parts' rows alternate, so one part's own rows are 2 x 500 = 1000 px apart. The 256 ticks
    // need two rows per part.
    EXPECT_EQ(a.getLinePositions(), (QList<int>{140, 1140}));
    EXPECT_EQ(b.getLinePositions(), (QList<int>{640, 1640}));
    // What concerns the whole score is drawn once: the time signature with the first part and the
    // lyric with the last, so the composed page does not show it twice.
    EXPECT_EQ(texts(a.getPages().picture(0), QStringLiteral("4／4")).size(), 1);
    EXPECT_TRUE(texts(b.getPages().picture(0), QStringLiteral("4／4")).isEmpty());
    EXPECT_TRUE(texts(a.getPages().picture(0), QStringLiteral("歌")).isEmpty());
    EXPECT_EQ(texts(b.getPages().picture(0), QStringLiteral("歌")).size(), 1);
    // The count runs down to the part's own last row with the other part's rows included: the
    // first part ends on the third of the four rows, the second on the fourth.
    EXPECT_EQ(a.getPrintRows(), 3);
    EXPECT_EQ(b.getPrintRows(), 4);
}

// A short note on the lowest string hangs its underlines into the band of
// the third lyric line: a lyric of that line at its tick moves along the
// row clear of them, whether the list holds it before or after its note,
// and stays before the next lyric of its line.
TEST(ShamisenBunkaPages, ALyricStandsClearOfALowShortNotesUnderlines) {
    struct Case {
        const char* name;
        qint64 length;
        bool lyricFirst;
    } cases[] = {{"an eighth, the lyric after it", 4, false},
                 {"an eighth, the lyric before it", 4, true},
                 {"a sixteenth, the lyric after it", 2, false},
                 {"a sixteenth, the lyric before it", 2, true}};
    for (const Case& c : cases) {
        Doc doc;
        setBeats(doc, {{0, {4, 4}}});
        // The text is set in the same statement that adds the event, so the reference is not kept
        // while later calls add more events.
        const auto lyric = [&](qint64 at, const QString& text) {
            doc.event(MelokuScore::kindLyric, at, 8, 2).kashiList = {MelokuKashi{text}};
        };
        doc.note(0, 8, {rec(1, 2)});
        if (c.lyricFirst) lyric(8, QStringLiteral("の"));
        doc.note(8, c.length, {rec(1, 0)});
        if (!c.lyricFirst) lyric(8, QStringLiteral("の"));
        // This note fills the time up to tick 24 whatever the short note's length: after an eighth
        // it starts at 12 and lasts 12, after a sixteenth it starts at 10 and lasts 14.
        doc.note(8 + c.length, 16 - c.length, {rec(2, 2)});
        lyric(24, QStringLiteral("う"));
        doc.note(24, 8, {rec(3, 2)});
        MelokuPainterShamisen p(0, &doc.repo);
        p.create(kRowSize, true, {0}, 0);
        const kit::Recording& r = p.getPages().picture(0);
        // -1 stands for not found. The asserts after the loop stop the test before such a value
        // could be used as an index.
        qsizetype no = -1;
        qsizetype u = -1;
        QList<qsizetype> underlines;
        for (qsizetype i = 0; i < r.ops().size(); ++i) {
            const CanvasOp& op = r.ops().at(i);
            if (op.kind == CanvasOp::Kind::Text && op.text == QStringLiteral("の")) no = i;
            if (op.kind == CanvasOp::Kind::Text && op.text == QStringLiteral("う")) u = i;
            const QLineF l = op.transform.map(op.line);
            // Pages are drawn at three times the strip's size, so an underline of 16 px comes to
            // 48. The limit of 60 lets it in and keeps the string lines out.
            if (op.kind == CanvasOp::Kind::Line && op.paint.color == QColor(0xFF000000u) &&
                l.dy() == 0 && l.length() <= 60)
                underlines.append(i);
        }
        ASSERT_GE(no, 0) << c.name;
        ASSERT_GE(u, 0) << c.name;
        ASSERT_FALSE(underlines.isEmpty()) << c.name;
        const tupletink::Ink ink = tupletink::inkOf(r, no);
        for (const qsizetype line : underlines)
            EXPECT_FALSE(tupletink::within(ink, tupletink::inkOf(r, line), 1))
                << c.name << ": the lyric on the underline at " << r.ops().at(line).bounds.top();
        // Moving clear of the underlines may not push the lyric too far: its ink must end before
        // the ink of the next lyric, set at tick 24, begins.
        EXPECT_LT(ink.box().right(), tupletink::inkOf(r, u).box().left()) << c.name;
    }
}
