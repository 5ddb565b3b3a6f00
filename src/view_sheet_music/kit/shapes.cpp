/*
 * Draws the marks and signs of horizontally written lines, their sizes multiplied by the scale s.
 * The bracket and the tie pass their work to the routines that take the line's axes. For cipher
 * notations, cipherLengthMarks first works out which marks a length takes without drawing, and
 * drawCipherLengthMarks then sets them. The texts drawn here go through plainText, which picks the
 * font.
 */
#include "view_sheet_music/kit/shapes.h"

#include <cmath>

#include "model/document/meloku_data.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/text.h"

namespace kit {

QPointF tupletBracket(Canvas& canvas, qreal x0, qint64 spanPx, qint64 n, qreal y, qreal s,
                      const Paint& line) {
    const qreal mid = tupletBracketAlong(canvas, LineAxes{false}, x0, spanPx, n, y, s, 4, line);
    return {mid - 3 * s, y - 12 * s};
}

void tie(Canvas& canvas, qreal x, qreal x2, qreal y, qreal bow, qreal stroke) {
    tieAlong(canvas, LineAxes{false}, x, x2, y, bow, stroke);
}

CipherLengthMarks cipherLengthMarks(qint64 length, qint64 count) {
    CipherLengthMarks m;
    const qint64 L = length;
    m.placement = (L >= 16 && count == 1) ? 8 : L;
    if (count == 1) {
        // A single note of 16 ticks takes one dash, 24 two, 32 three and 40 four: from 32 on, one
        // more for every further 8 ticks.
        if (L == 16)
            m.dashes = 1;
        else if (L >= 24 && L <= 31)
            m.dashes = 2;
        else if (L >= 32)
            m.dashes = (L - 32) / 8 + 3;
    }
    const qint64 d = cipherPieceTicks(L, count);
    // One underline for each bound the piece does not exceed: 8 ticks or more take none, 4 to 7
    // one, 2 or 3 two, and 1 three. A length of 8 with a count of 4 gives pieces of 8 / 3 = 2
    // ticks, so two underlines.
    for (const qint64 longest : {7, 3, 1})
        if (d >= 1 && d <= longest) ++m.underlines;
    m.dots = cipherLengthDots(L);
    m.dotAfterDashes = L == 28;
    return m;
}

void drawCipherLengthMarks(Canvas& canvas, const CipherLengthMarks& m, qreal x, qreal y,
                           qint64 pieceTicks, qreal s, qreal stroke, CipherMarkPlace place,
                           const AfterMarkPlace& after) {
    // A mark after the note, [left, left + width) along the line.
    const auto placed = [&](qreal left, qreal width, QPointF& shift) -> Canvas* {
        // Cleared first, so that without `after` the mark stays where it is made.
        shift = QPointF();
        return after ? after(left, left + width, shift) : &canvas;
    };
    for (qint64 i = 1; i <= m.dashes; ++i) {
        const qreal left = x + (-6.75 + 48 * qreal(i)) * s;
        QPointF shift;
        // Each dash is placed by itself, so the dashes of one note may land on different canvases,
        // and one left out does not stop the next.
        if (Canvas* c = placed(left, 15 * s, shift))
            plainText(*c, QStringLiteral("―"), left + shift.x(), y + place.dashTop * s + shift.y(),
                      int(15 * s));
    }
    const Paint fill = Paint::filled();
    const qreal top = y + place.dotTop * s;
    const auto dot = [&](qreal dx) {
        canvas.drawOval(x + dx * s, top, x + (dx + 3) * s, top + 3 * s, fill);
    };
    // These dots belong to the digit and stay on the note's own canvas, without asking `after`.
    if (m.dots >= 1) dot(11.75);
    if (m.dots >= 2) dot(19.75);
    if (m.dotAfterDashes) {
        QPointF shift;
        if (Canvas* c = placed(x + 125.75 * s, 3 * s, shift))
            c->drawOval(x + 125.75 * s + shift.x(), top + shift.y(), x + 128.75 * s + shift.x(),
                        top + 3 * s + shift.y(), fill);
    }
    const Paint line = Paint::stroke(stroke);
    const qreal half = 2.0 * qreal(pieceTicks) * s;
    for (qint64 u = 0; u < m.underlines; ++u) {
        const qreal uy = y + (place.underlineBase + 24 + 3 * qreal(u)) * s;
        canvas.drawLine(x - half, uy, x + half, uy, line);
    }
}

void plainText(Canvas& canvas, const QString& s, qreal x, qreal y, int pixelSize, QColor color) {
    // The size test also catches callers' sizes that int() cuts to 0, such as 12 * s at s = 0.05.
    if (s.isEmpty() || pixelSize <= 0) return;
    drawText(canvas, s, FontRegistry::font(FontRegistry::murecho, pixelSize), QPointF(x, y),
             textMaxWidth(s, pixelSize), color);
}

void rowRepeats(Canvas& canvas, const QList<std::shared_ptr<MelokuRepeat>>& list, qreal pxPerTick,
                qreal m, qreal s, qreal stroke) {
    const Paint line = Paint::stroke(stroke);
    const Paint fill = Paint::filled();
    const qreal top = m - 20 * s;
    const qreal bottom = m + 20 * s;
    for (const auto& r : list) {
        if (!r) continue;
        // Positions count from tick 0, which must lie at x = 0 of the canvas.
        const qreal x0 = pxPerTick * qreal(r->position);
        const qreal x1 = pxPerTick * qreal(r->position + r->length);
        canvas.drawRect(x0, top, x0 + 3 * s, bottom, fill);
        canvas.drawLine(x0 + 6 * s, top, x0 + 6 * s, bottom, line);
        // The dots' outer edges lie exactly at these reaches, which rowRepeatBlocks also uses for
        // its boxes. At s = 3 the opening dots fill 30 to 36 px after the bar line.
        const qreal o = rowRepeatOpening * s;
        const qreal c = rowRepeatClosing * s;
        canvas.drawRect(x0 + o - 2 * s, m - 5 * s, x0 + o, m - 3 * s, fill);
        canvas.drawRect(x0 + o - 2 * s, m + 3 * s, x0 + o, m + 5 * s, fill);
        canvas.drawRect(x1 - 3 * s, top, x1, bottom, fill);
        canvas.drawLine(x1 - 6 * s, top, x1 - 6 * s, bottom, line);
        canvas.drawRect(x1 - c, m - 5 * s, x1 - c + 2 * s, m - 3 * s, fill);
        canvas.drawRect(x1 - c, m + 3 * s, x1 - c + 2 * s, m + 5 * s, fill);
        plainText(canvas, repeatCountText(r->count), x0, m - 60 * s, int(12 * s));
    }
}

}  // namespace kit
