/*
 * Draws ties, tuplet brackets and repeat signs from lengths measured along a line of music and
 * across it. LineAxes turns each pair into x and y just before the canvas call, so the same sums
 * serve rows and columns. Nothing is kept between calls.
 */
#include "view_sheet_music/kit/column_shapes.h"

#include <QPainterPath>
#include <cmath>

namespace kit {

void tieAlong(Canvas& canvas, LineAxes axes, qreal along0, qreal along1, qreal across, qreal bow,
              qreal stroke) {
    const qreal span = along1 - along0;
    QPainterPath path(axes.at(along0, across));
    // Both inner control points lie at the full bow, so the curve reaches three quarters of it: a
    // bow of 8 peaks at 6. Their places along are floored, so a span of 42 puts them at 10 and 31.
    path.cubicTo(axes.at(along0 + std::floor(span / 4), across + bow),
                 axes.at(along0 + std::floor(3 * span / 4), across + bow), axes.at(along1, across));
    canvas.drawPath(path, Paint::stroke(stroke));
}

qreal tupletBracketAlong(Canvas& canvas, LineAxes axes, qreal along0, qint64 spanPx, qint64 n,
                         qreal across, qreal s, qreal reach, const Paint& line) {
    // Whole-number division drops the fraction before reach is applied: spanPx 50, n 3 and reach 4
    // give ends at 12 - 4 = 8 and 37 + 4 = 41 from along0.
    const qreal first = along0 + qreal(spanPx / (n + 1)) - reach;
    const qreal last = along0 + qreal(spanPx * n / (n + 1)) + reach;
    return tupletBracketBetween(canvas, axes, first, last, across, s, line);
}

qreal tupletBracketBetween(Canvas& canvas, LineAxes axes, qreal first, qreal last, qreal across,
                           qreal s, const Paint& line) {
    const qreal mid = (first + last) / 2;
    const auto stroke = [&](qreal a0, qreal c0, qreal a1, qreal c1) {
        const QPointF from = axes.at(a0, c0);
        const QPointF to = axes.at(a1, c1);
        canvas.drawLine(from.x(), from.y(), to.x(), to.y(), line);
    };
    stroke(first, across + 4 * s, first, across);
    stroke(last, across + 4 * s, last, across);
    stroke(first, across, mid - 6 * s, across);
    stroke(last, across, mid + 6 * s, across);
    return mid;
}

void columnTie(Canvas& canvas, qreal x, qreal y, qreal y2, qreal bow, qreal stroke) {
    tieAlong(canvas, LineAxes{true}, y, y2, x, bow, stroke);
}

void repeatSign(Canvas& canvas, LineAxes axes, qreal start, qreal end, qreal centre, qreal half,
                qreal s, qreal stroke) {
    const Paint line = Paint::stroke(stroke);
    const Paint fill = Paint::filled();
    const qreal lo = centre - half;
    const qreal hi = centre + half;
    const auto rect = [&](qreal a0, qreal c0, qreal a1, qreal c1) {
        const QRectF r = axes.rect(a0, c0, a1, c1);
        canvas.drawRect(r.left(), r.top(), r.right(), r.bottom(), fill);
    };
    const auto dot = [&](qreal a0, qreal c0, qreal a1, qreal c1) {
        const QRectF r = axes.rect(a0, c0, a1, c1);
        canvas.drawOval(r.left(), r.top(), r.right(), r.bottom(), fill);
    };
    const auto across = [&](qreal a) {
        const QPointF p = axes.at(a, lo);
        const QPointF q = axes.at(a, hi);
        canvas.drawLine(p.x(), p.y(), q.x(), q.y(), line);
    };
    rect(start, lo, start + 3 * s, hi);
    across(start + 6 * s);
    dot(start + 10 * s, centre - 5 * s, start + 12 * s, centre - 3 * s);
    dot(start + 10 * s, centre + 3 * s, start + 12 * s, centre + 5 * s);
    // The end sign mirrors the start: with end 100 and s 1 the bar fills 97 to 100, the line
    // stands at 94 and the dots fill 90 to 92.
    rect(end - 3 * s, lo, end, hi);
    across(end - 6 * s);
    dot(end - 10 * s, centre - 5 * s, end - 8 * s, centre - 3 * s);
    dot(end - 10 * s, centre + 3 * s, end - 8 * s, centre + 5 * s);
}

}  // namespace kit
