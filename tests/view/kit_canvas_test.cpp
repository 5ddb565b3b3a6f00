// The canvas facade records what painters draw and replays it exactly.

#include <gtest/gtest.h>

#include <QPainter>
#include <QtMath>

#include "view_sheet_music/kit/canvas.h"

using kit::Canvas;
using kit::CanvasOp;
using kit::Paint;

TEST(KitCanvas, RecordsGeometryWithTransformAndClip) {
    Canvas c(QSize(200, 100));
    c.save();
    c.translate(10, 20);
    c.scale(2, 1);
    c.clipRectLTRB(0, 0, 50, 50);
    c.drawRect(1, 2, 3, 4, Paint::filled());
    c.restore();
    c.drawLine(0, 0, 10, 0, Paint::stroke(2));
    const auto& ops = c.recording().ops();
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops[0].kind, CanvasOp::Kind::Rect);
    EXPECT_EQ(ops[0].rect, QRectF(QPointF(1, 2), QPointF(3, 4)));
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
    c.restore();
    EXPECT_EQ(c.transform(), QTransform::fromTranslate(5, 5));
}

TEST(KitCanvas, ArcsTurnClockwiseFromTheXAxis) {
    Canvas c;
    // A quarter turn clockwise from 3 o'clock ends at 6 o'clock (y down).
    c.drawArc(0, 0, 100, 100, 0, M_PI / 2, false, Paint::stroke());
    const QPainterPath& p = c.recording().ops().at(0).path;
    const QPointF start = p.pointAtPercent(0);
    const QPointF end = p.pointAtPercent(1);
    EXPECT_NEAR(start.x(), 100, 1e-6);
    EXPECT_NEAR(start.y(), 50, 1e-6);
    EXPECT_NEAR(end.x(), 50, 1e-6);
    EXPECT_NEAR(end.y(), 100, 1e-6);
}

TEST(KitCanvas, RotationIsClockwise) {
    Canvas c;
    c.rotate(M_PI / 2);
    const QPointF p = c.transform().map(QPointF(10, 0));
    EXPECT_NEAR(p.x(), 0, 1e-9);
    EXPECT_NEAR(p.y(), 10, 1e-9);
}

TEST(KitCanvas, NoImageDrawsNothing) {
    Canvas c;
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
    page.clipRectLTRB(50, 0, 60, 101);
    page.translate(50, -300);  // the slice from y 300 to 401
    page.drawRecording(line.recording());
    page.restore();
    const auto& ops = page.recording().ops();
    ASSERT_EQ(ops.size(), 2);  // the bars at 300 and 400
    EXPECT_EQ(ops[0].deviceRect(), QRectF(50, 0, 10, 5));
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
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(3, 4);
    p.fillRect(QRectF(0, 0, 10, 10), Qt::black);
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
    const QImage img = c.recording().rasterize(QSize(), Qt::red);
    EXPECT_EQ(img.pixelColor(1, 1).alpha(), 0);
}

// A long strip is replayed a screen at a time through its index: what the
// screen shows is what a replay of every op shows there, wherever the screen
// lies (across index bins, at either end, past the end), also after more ops
// were recorded since the last replay.
TEST(KitCanvas, CulledReplayOfALongRecordingShowsWhatAFullReplayShows) {
    Canvas c(QSize(60000, 100));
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
        c.recording().replay(painter, culled ? QRectF(left, 0, 700, 100) : QRectF());
        painter.end();
        return image;
    };
    for (const qreal left : {0.0, 480.0, 1000.5, 14990.0, 29000.0, 29500.0, 40000.0}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(screen(left, true), screen(left, false));
    }
    record(800, 1500);  // ops the index has not seen yet
    for (const qreal left : {29000.0, 39000.0, 55000.0}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(screen(left, true), screen(left, false));
    }
}
