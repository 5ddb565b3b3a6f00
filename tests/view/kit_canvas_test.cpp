// The canvas facade records what painters draw and replays it exactly.

#include <gtest/gtest.h>

#include <QPainter>
#include <QtMath>
#include <functional>
#include <vector>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/page_set.h"
#include "view_sheet_music/kit/text.h"

using kit::Canvas;
using kit::CanvasOp;
using kit::Paint;

// Each op keeps the transform and clip in force when it was drawn, so the restore before the line
// cannot change the rectangle already recorded.
TEST(KitCanvas, RecordsGeometryWithTransformAndClip) {
    Canvas c(QSize(200, 100));
    c.save();
    c.translate(10, 20);
    c.scale(2, 1);
    // The clip is mapped through the transform when it is set: x 0..50 becomes 10..110 and y 0..50
    // becomes 20..70, hence the 100 by 50 clipRect expected below.
    c.clipRectLTRB(0, 0, 50, 50);
    c.drawRect(1, 2, 3, 4, Paint::filled());
    c.restore();
    c.drawLine(0, 0, 10, 0, Paint::stroke(2));
    const auto& ops = c.recording().ops();
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops[0].kind, CanvasOp::Kind::Rect);
    // The op's own rectangle stays in local coordinates, and drawRect's four numbers are two
    // corners, not a corner and a size.
    EXPECT_EQ(ops[0].rect, QRectF(QPointF(1, 2), QPointF(3, 4)));
    // Scaling applies before the translation: x 1 and 3 become 1 * 2 + 10 = 12 and 3 * 2 + 10 =
    // 16, while y only moves by 20.
    EXPECT_EQ(ops[0].deviceRect(), QRectF(QPointF(12, 22), QPointF(16, 24)));
    EXPECT_TRUE(ops[0].clipped);
    EXPECT_EQ(ops[0].clipRect, QRectF(10, 20, 100, 50));
    EXPECT_TRUE(ops[0].paint.fill);
    EXPECT_EQ(ops[1].transform, QTransform());
    EXPECT_FALSE(ops[1].clipped);
    EXPECT_EQ(ops[1].paint.strokeWidth, 2);
    EXPECT_EQ(c.saveDepth(), 0);
}

TEST(KitCanvas, UnmatchedRestoreKeepsState) {
    Canvas c;
    c.translate(5, 5);
    // Nothing was saved, so there is no state to go back to; the translation must survive rather
    // than fall back to the identity.
    c.restore();
    EXPECT_EQ(c.transform(), QTransform::fromTranslate(5, 5));
}

TEST(KitCanvas, ArcsTurnClockwiseFromTheXAxis) {
    Canvas c;
    // A quarter turn clockwise from 3 o'clock ends at 6 o'clock (y down).
    c.drawArc(0, 0, 100, 100, 0, M_PI / 2, false, Paint::stroke());
    const QPainterPath& p = c.recording().ops().at(0).path;
    // The box has its centre at (50, 50) and a radius of 50, so angle 0 lies at (100, 50) and a
    // quarter turn on at (50, 100). The path has to run in that order, since percent 0 and 1 are
    // its two ends.
    const QPointF start = p.pointAtPercent(0);
    const QPointF end = p.pointAtPercent(1);
    EXPECT_NEAR(start.x(), 100, 1e-6);
    EXPECT_NEAR(start.y(), 50, 1e-6);
    EXPECT_NEAR(end.x(), 50, 1e-6);
    EXPECT_NEAR(end.y(), 100, 1e-6);
}

TEST(KitCanvas, RotationIsClockwise) {
    Canvas c;
    // The canvas takes radians, where QPainter takes degrees. With y pointing down, a clockwise
    // quarter turn carries (10, 0) to (0, 10).
    c.rotate(M_PI / 2);
    const QPointF p = c.transform().map(QPointF(10, 0));
    EXPECT_NEAR(p.x(), 0, 1e-9);
    EXPECT_NEAR(p.y(), 10, 1e-9);
}

TEST(KitCanvas, NoImageDrawsNothing) {
    Canvas c;
    // The cast selects the pointer overload; the next call passes a null image object. Neither may
    // leave an op behind, not even one that would paint nothing.
    c.drawImageRect(static_cast<const QImage*>(nullptr), QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1));
    c.drawImageRect(QImage(), QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(c.recording().isEmpty());
}

TEST(KitCanvas, DrawingOutsideTheClipIsNotKept) {
    Canvas c;
    c.clipRectLTRB(0, 0, 10, 10);
    c.drawRect(20, 20, 30, 30, Paint::filled());
    EXPECT_TRUE(c.recording().isEmpty());
}

TEST(KitCanvas, NestedRecordingKeepsOnlyWhatTheClipShows) {
    Canvas line(QSize(10, 1000));
    for (int y = 0; y < 1000; y += 100) line.drawRect(0, y, 10, y + 5, Paint::filled());
    Canvas page(QSize(100, 100));
    page.save();
    // Set before the translation, so the clip is in page coordinates. Its height of 101 lets in
    // the first pixel row of the bar at 400, which lands at 400 - 300 = 100.
    page.clipRectLTRB(50, 0, 60, 101);
    page.translate(50, -300);  // the slice from y 300 to 401
    page.drawRecording(line.recording());
    page.restore();
    const auto& ops = page.recording().ops();
    ASSERT_EQ(ops.size(), 2);  // the bars at 300 and 400
    EXPECT_EQ(ops[0].deviceRect(), QRectF(50, 0, 10, 5));
    // The bar keeps its full height of 5 although the clip shows one row of it, and it is kept
    // although the page is only 100 high: the clip decides, not the canvas size.
    EXPECT_EQ(ops[1].deviceRect(), QRectF(50, 100, 10, 5));
    EXPECT_EQ(ops[1].clipRect, QRectF(50, 0, 10, 101));
}

TEST(KitCanvas, ReplayMatchesDirectPainting) {
    Canvas c(QSize(40, 40));
    c.fillReplace(Qt::white);
    c.save();
    c.translate(3, 4);
    c.drawRect(0, 0, 10, 10, Paint::filled());
    c.drawLine(0, 20, 30, 20, Paint::stroke(2));
    c.drawOval(15, 0, 25, 10, Paint::stroke(1));
    c.restore();
    const QImage got = c.recording().rasterize();

    QImage want(40, 40, QImage::Format_ARGB32_Premultiplied);
    want.fill(Qt::white);
    QPainter p(&want);
    // The images are compared pixel for pixel, so this painter has to use the same antialiasing,
    // pens and image format as the replay.
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(3, 4);
    p.fillRect(QRectF(0, 0, 10, 10), Qt::black);
    // Cap and join are spelled out because a QPen defaults to a square cap, which would lengthen
    // the line by 1 px at both ends.
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(QPointF(0, 20), QPointF(30, 20));
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawEllipse(QRectF(15, 0, 10, 10));
    p.end();
    EXPECT_EQ(got, want);
    // Replaying twice gives the same pixels.
    EXPECT_EQ(c.recording().rasterize(), got);
}

TEST(KitCanvas, FillReplaceReplacesWhatLiesUnder) {
    Canvas c(QSize(4, 4));
    c.drawRect(0, 0, 4, 4, Paint::filled());
    c.fillReplace(QColor(0, 0, 0, 0));
    // The red backdrop shows that the clear fill replaces rather than blends: blending a
    // transparent colour would leave the black rectangle, and removing only that rectangle would
    // leave red.
    const QImage img = c.recording().rasterize(QSize(), Qt::red);
    EXPECT_EQ(img.pixelColor(1, 1).alpha(), 0);
}

// A long strip is replayed a screen at a time through its index: what the
// screen shows is what a replay of every op shows there, wherever the screen
// lies (across index bins, at either end, past the end), also after more ops
// were recorded since the last replay.
TEST(KitCanvas, CulledReplayOfALongRecordingShowsWhatAFullReplayShows) {
    Canvas c(QSize(60000, 100));
    // Shapes start every 37 px and the lines run 90 px, so neighbours overlap and the order of
    // painting matters. The changing colours make a missing or misplaced op visible.
    const auto record = [&c](int from, int to) {
        for (int i = from; i < to; ++i) {
            const qreal x = 37.0 * i;
            c.drawRect(x, 10 + i % 40, x + 20, 60 + i % 30, Paint::filled(QColor(i % 200, 40, 90)));
            c.drawLine(x, 5, x + 90, 95, Paint::stroke(2, QColor(0, 0, i % 250)));
        }
    };
    record(0, 800);
    c.drawLine(0, 50, 59000, 50, Paint::stroke(3));  // across every bin
    const auto screen = [&c](qreal left, bool culled) {
        QImage image(QSize(700, 100), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-left, 0);
        // The area is given in the recording's coordinates, not the screen's; the empty rectangle
        // stands for no culling and gives the full replay to compare with.
        c.recording().replay(painter, culled ? QRectF(left, 0, 700, 100) : QRectF());
        painter.end();
        return image;
    };
    // The last shape so far ends at 799 * 37 + 90 = 29653, so 29500 straddles the end and 40000
    // shows nothing but the long line.
    for (const qreal left : {0.0, 480.0, 1000.5, 14990.0, 29000.0, 29500.0, 40000.0}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(screen(left, true), screen(left, false));
    }
    // This must follow the replays above, which ran on the first 800 steps. The new shapes start
    // at 800 * 37 = 29600, so the screen at 29000 shows old and new ones together.
    record(800, 1500);  // ops the index has not seen yet
    for (const qreal left : {29000.0, 39000.0, 55000.0}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(screen(left, true), screen(left, false));
    }
}

// A line is copied onto its pages a stretch at a time through the line's
// index: each copy keeps exactly the ops that drawing the same shapes there
// directly keeps, for a line that runs right (rows) and one that runs down
// (columns), for stretches across index bins, at either end, past the end
// and over the whole line.
TEST(KitCanvas, ClippedCopiesOfALongRecordingKeepWhatDrawingThereKeeps) {
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "down" : "right");
        // Shapes along the line at `along`, across it at `across`.
        const auto draw = [down](Canvas& c) {
            // Swaps the axes for a line that runs down, so both directions draw the same shapes
            // and share one set of expectations.
            const auto at = [down](qreal along, qreal across) {
                return down ? QPointF(across, along) : QPointF(along, across);
            };
            for (int i = 0; i < 900; ++i) {
                const qreal s = 23.5 * i;
                const QPointF a = at(s, 5 + i % 30), b = at(s + 40 + i % 90, 60);
                c.drawRect(a.x(), a.y(), b.x(), b.y(), Paint::filled(QColor(i % 200, 0, 0)));
                c.drawLine(at(s, 0), at(s + 512, 90), Paint::stroke(1 + i % 3));
            }
            const QPointF far = at(20000, 100);
            c.drawLine(0, 0, far.x(), far.y(), Paint::stroke(2));  // across every bin
        };
        Canvas line(down ? QSize(100, 21000) : QSize(21000, 100));
        draw(line);
        // The last stroke ends at 899 * 23.5 + 512 = 21638.5, so a stretch from 30000 lies past
        // every shape.
        for (const qreal from : {0.0, 500.0, 511.5, 1024.0, 9000.25, 20500.0, 30000.0}) {
            for (const qreal length : {100.0, 700.0, 25000.0}) {
                SCOPED_TRACE(QStringLiteral("%1 + %2").arg(from).arg(length).toStdString());
                const auto copyOf = [&](bool direct) {
                    Canvas page(QSize(800, 800));
                    page.save();
                    if (down) {
                        // The clip comes first, in page coordinates; the translation then brings
                        // `from` to 10. For a stretch from 500 the shift is -490. The longest clip
                        // runs far past the 800 px page, which must not cut the ops kept.
                        page.clipRectLTRB(300, 10, 400, 10 + length);
                        page.translate(300, 10 - from);
                    } else {
                        page.clipRectLTRB(10, 300, 10 + length, 400);
                        page.translate(10 - from, 300);
                    }
                    if (direct)
                        draw(page);
                    else
                        page.drawRecording(line.recording());
                    page.restore();
                    return page.take();
                };
                const kit::Recording want = copyOf(true);
                const kit::Recording got = copyOf(false);
                // An assertion rather than an expectation: the loop below indexes both lists by
                // the size of one.
                ASSERT_EQ(got.ops().size(), want.ops().size());
                for (qsizetype i = 0; i < got.ops().size(); ++i) {
                    EXPECT_EQ(got.ops()[i].deviceRect(), want.ops()[i].deviceRect()) << i;
                    EXPECT_EQ(got.ops()[i].bounds, want.ops()[i].bounds) << i;
                    EXPECT_EQ(got.ops()[i].clipRect, want.ops()[i].clipRect) << i;
                }
            }
        }
    }
}

// A raster leaves out fills of the ground colour that would land on bare
// ground, and only those: each recording below rasterises to what painting
// every one of its ops shows.
TEST(KitCanvas, ARasterShowsWhatReplayingEveryOpShows) {
    const QColor paper = Qt::white;
    Paint ground = Paint::filled(paper);
    // Without antialiasing a pixel is either filled whole or left alone, so the ground never mixes
    // with the ink at its edges.
    ground.antiAlias = false;
    // The functions capture the colours and paints above by reference, so the cases must not
    // outlive this test's body.
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
        QColor background = Qt::white;
        QSize size = QSize(100, 100);
    };
    const std::vector<Case> cases = {
        {"a composed page: columns copied side by side, each on its ground",
         [&](Canvas& c) {
             // The set dies when this function returns, before the page is rasterised, so the
             // copied ops have to stand on their own.
             kit::PageSet parts;
             const int p = parts.addPage(QSize(400, 300));
             Canvas& part = parts.canvas(p);
             for (int x = 0; x < 400; x += 25) {
                 part.drawLine(x, 0, x + 30, 300, Paint::stroke(3));
                 part.drawRect(x + 0.5, 40, x + 25, 60, Paint::filled());
             }
             kit::drawText(part, QStringLiteral("六段"), kit::FontRegistry::defaultFont(40),
                           QPointF(90, 100), 200);
             c.fillReplace(paper);
             // Slices are laid out in reverse: the one from 0 goes to x 300 and the one from 300
             // to x 0, all 5 px down.
             for (int i = 0; i < 4; ++i)
                 parts.copyTo(c, p, QRectF(100 * i, 0, 100, 300), QPointF(300 - 100 * i, 5));
             parts.copyTo(c, p, QRectF(50.5, 0, 100, 300), QPointF(150.25, 0));  // overlaps
         },
         Qt::white, QSize(420, 320)},
        {"a ground over ink erases it",
         [&](Canvas& c) {
             c.fillReplace(paper);
             c.drawRect(10, 10, 60, 60, Paint::filled());
             // The overlap from 30 to 60 must turn white; leaving this fill out would keep the
             // black there.
             c.drawRect(30, 30, 90, 90, ground);
         }},
        {"a ground with edges inside pixels next to ink",
         [&](Canvas& c) {
             c.fillReplace(paper);
             c.drawRect(10, 10, 40.5, 60, Paint::filled());
             c.drawLine(70, 0, 70, 100, Paint::stroke(6));
             // Both sides fall in pixels that ink touches: the rectangle ends at 40.5 in the pixel
             // of 40.4, and the 6 px line starts at 67, in the pixel of 67.2.
             c.drawRect(40.4, 10.3, 67.2, 60.6, ground);
             c.drawRect(40, 62, 80, 80, Paint::filled(QColor(10, 200, 30)));
         }},
        {"a ground that only touches ink at a whole pixel",
         [&](Canvas& c) {
             c.fillReplace(paper);
             c.drawRect(10, 10, 40, 60, Paint::filled());
             c.drawRect(40, 10, 70, 60, ground);
             c.drawRect(0, 60, 100, 61, ground);
         }},
        {"a mitred corner reaches past half the stroke's width",
         [&](Canvas& c) {
             c.fillReplace(paper);
             // A right angle: its mitre ends 0.71 widths past the corner.
             QPainterPath corner;
             corner.moveTo(10, 10);
             corner.lineTo(50, 50);
             corner.lineTo(10, 90);
             c.drawPath(corner, Paint::stroke(20));
             // The mitre's tip reaches 50 + 0.71 * 20 = 64.1, past this ground's edge at 62.
             // Reckoning with half the width gives 60, and the fill would wrongly pass for one on
             // bare ground.
             c.drawRect(62, 0, 100, 100, ground);
         }},
        {"a clipped and a turned ground over ink",
         [&](Canvas& c) {
             c.fillReplace(paper);
             c.drawOval(5, 5, 95, 95, Paint::filled(QColor(0, 0, 200)));
             c.save();
             c.clipRectLTRB(20, 20, 50, 50);
             // Under a clip the replacing fill reaches only 20..50 both ways; the oval around it
             // must stay.
             c.fillReplace(paper);
             c.restore();
             c.save();
             c.translate(60, 60);
             c.rotate(0.5);
             // Turned by 0.5 radians, the square covers less than its upright bounding box, so ink
             // in the box's corners has to survive.
             c.drawRect(0, 0, 20, 20, ground);
             c.restore();
         }},
        {"a see-through ground blends with itself",
         [&](Canvas& c) {
             Paint glass = Paint::filled(QColor(255, 255, 255, 128));
             glass.antiAlias = false;
             // The fill has the background's colour, yet it changes the pixels: alpha 128 over
             // alpha 128 gives about 192, so matching colours alone are no reason to leave it out.
             c.drawRect(10, 10, 50, 50, glass);
         },
         QColor(255, 255, 255, 128)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(k.size);
        k.draw(c);
        const kit::Recording& rec = c.recording();
        QImage want(rec.size(), QImage::Format_ARGB32_Premultiplied);
        want.fill(k.background);
        QPainter painter(&want);
        // With no area given every op is painted in order, which makes this the reference for both
        // raster calls below.
        rec.replay(painter);
        painter.end();
        EXPECT_EQ(rec.rasterize(QSize(), k.background), want);
        QImage reused(rec.size(), QImage::Format_ARGB32_Premultiplied);
        reused.fill(Qt::red);  // whatever an earlier page left
        // Every pixel has to be overwritten, bare ones too, or the red shows; with the see-through
        // background, blending over the old content would show as well.
        rec.rasterizeInto(reused, k.background);
        EXPECT_EQ(reused, want);
    }
}
