/*
 * Rules the columns of a part and turns ticks into pixels on its pages. drawLineFurniture and the
 * from and to of holdLine measure along the whole part from tick 0, while the page routines
 * subtract the start tick of the column concerned. holdLine and labelTop both take a column's end
 * from columnLength. rulesAcross repeats the bar, beat and half-beat geometry of drawLineFurniture
 * as rectangles, so the two must change together.
 */
#include "view_sheet_music/column_layout.h"

#include <cmath>

#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/page_layout.h"
#include "view_sheet_music/kit/text.h"

namespace columns {

namespace {

const kit::Paint kStroke = kit::Paint::stroke(2.0);
const kit::Paint kFill = kit::Paint::filled();

}  // namespace

void drawLineFurniture(kit::Canvas& line, const MelokuData& data, const QList<qint64>& bars,
                       qint64 printed, BeatLines beats, qreal tick) {
    line.fillReplace(Qt::white);
    const qreal w = lineWidth;
    for (const qint64 t : bars) line.drawRect(0, tick * t, w, tick * t + 6, kFill);
    line.drawLine(0, 0, 0, tick * printed, kStroke);
    line.drawLine(w, 0, w, tick * printed, kStroke);
    if (beats == BeatLines::Drawn) {
        for (qint64 s = 0; s < printed; s += 8) line.drawLine(0, tick * s, w, tick * s, kStroke);
        for (qint64 s = 4; s < printed; s += 8)
            line.drawLine(halfBeatReach, tick * s, 0, tick * s, kStroke);
    }
    for (const auto& repeat : data.repeatList) {
        if (!repeat) continue;
        kit::repeatSign(line, kit::LineAxes{true}, tick * repeat->position,
                        tick * (repeat->position + repeat->length), w / 2, w / 2, 4, 2);
    }
}

QList<QRectF> rulesAcross(const MelokuPainterBase& painter, int line, const QList<qint64>& bars,
                          qint64 printedEnd, qreal tick) {
    QList<QRectF> rules;
    const QList<qint64>& starts = painter.getLineStartTicks();
    if (line < 0 || line >= starts.size()) return rules;
    const qint64 start = starts.at(line);
    const qint64 end = painter.lineEndTick(line, printedEnd);
    const qreal left = painter.getLinePositions().value(line);
    const qreal top = painter.lineGeometry().lineTop;
    const auto along = [&](qint64 t) { return top + tick * qreal(t - start); };
    // A 2-px stroke inks a pixel either side of its line.
    const qreal half = kStroke.strokeWidth / 2 + 1;
    // Both ends count: a bar on the column's end tick is listed here, and again at the top of a
    // column starting on that tick.
    for (const qint64 t : bars)
        if (t >= start && t <= end) rules.append(QRectF(left, along(t), lineWidth, 6));
    // Rounds the start up to a beat, 12 to 16 for example. The printed end itself gets no rule, as
    // in drawLineFurniture.
    for (qint64 s = (start + 7) / 8 * 8; s <= end && s < printedEnd; s += 8)
        rules.append(QRectF(left, along(s) - half, lineWidth, 2 * half));
    // The first half beat from the start on: 8 gives 12, 12 stays 12, and 13 gives 20.
    for (qint64 s = (start + 3) / 8 * 8 + 4; s <= end && s < printedEnd; s += 8)
        if (s >= start) rules.append(QRectF(left, along(s) - half, halfBeatReach, 2 * half));
    return rules;
}

void drawBeatBoxStrip(kit::Canvas& canvas, const kit::TimeGrid& grid, qreal px, qreal m, qreal half,
                      bool ticks, bool spans) {
    const kit::Paint line = kit::Paint::stroke(1.0);
    const qint64 end = grid.alongEnd();
    if (ticks)
        for (const qint64 t : grid.barStarts())
            canvas.drawRect(px * t, m - half, px * t + 1.5, m + half, kFill);
    if (spans) {
        canvas.drawLine(0, m - half, px * grid.end(), m - half, line);
        canvas.drawLine(0, m + half, px * grid.end(), m + half, line);
    }
    if (!ticks) return;
    for (qint64 t = grid.firstStep(0, 8); t < end; t += 8)
        canvas.drawLine(px * t, m - half, px * t, m + half, line);
    // Half-beat lines reach from 6 px above the middle to the lower edge, so they are shorter than
    // beat lines only while half exceeds 6.
    for (qint64 t = grid.firstStep(4, 8); t < end; t += 8)
        canvas.drawLine(px * t, m - 6, px * t, m + half, line);
}

qreal boxesBelowInk(const QString& text, int px) {
    return qMax<qreal>(
        0, kit::verticalTextLength(text, px) - kit::layout::textInk(text, px, true).bottom());
}

// Only ever shortens the lane. With 6 px of boxes below the ink and a column ending at 1000, a
// lane may reach 994; one that starts below that comes out empty.
void endWhole(QRectF& lane, qreal end, const QString& text, int px) {
    const qreal below = boxesBelowInk(text, px);
    if (!lane.isEmpty() && lane.bottom() > end - below) lane.setBottom(end - below);
}

// A line index out of range gives 0, which labelTop relies on for a tick that no column holds.
qreal columnLength(const MelokuPainterBase& painter, int line, qint64 printedEnd, qreal pxPerTick) {
    const QList<qint64>& starts = painter.getLineStartTicks();
    if (line < 0 || line >= starts.size()) return 0;
    const qint64 end = painter.lineEndTick(line, printedEnd);
    return pxPerTick * qreal(qMax<qint64>(0, end - starts.at(line)));
}

// The whole tick picks the column and the fraction only moves the point: 130.5 in a column
// starting at 128 lies 70 px down at 28 px a tick, plus dy. On nullptr `at` is left untouched.
kit::Canvas* spotOf(MelokuPainterBase& painter, qreal tick, qreal dx, qreal dy, QPointF& at,
                    qreal pxPerTick) {
    const MelokuLinePoint p = painter.realPos(qint64(std::floor(tick)));
    kit::Canvas* page = p.line < 0 ? nullptr : painter.pageCanvas(p.page);
    if (!page) return nullptr;
    at = QPointF(qreal(p.y) + dx,
                 pxPerTick * (tick - qreal(painter.getLineStartTicks().at(p.line))) + dy);
    return page;
}

// Clips the stretch to each column in turn. With columns starting at ticks 0 and 128 and 28 px a
// tick, 3500 to 3700 becomes 3500 to 3584 in the first and 0 to 116 in the second.
void holdLine(MelokuPainterBase& painter, qreal dx, qreal from, qreal to, qint64 printedEnd,
              const kit::Paint& paint, qreal pxPerTick) {
    const QList<qint64>& starts = painter.getLineStartTicks();
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qreal top = pxPerTick * qreal(starts.at(i));
        const qreal bottom = top + columnLength(painter, int(i), printedEnd, pxPerTick);
        const qreal a = qMax(from, top);
        const qreal b = qMin(to, bottom);
        if (b <= a) continue;
        kit::Canvas* page = painter.pageCanvas(painter.getLinePages().at(i));
        if (!page) continue;
        const qreal x = painter.getLinePositions().at(i) + dx;
        page->drawLine(x, a - top, x, b - top, paint);
    }
}

qreal labelTop(const MelokuPainterBase& painter, qint64 tick, qreal y, qreal length,
               qint64 printedEnd, qreal pxPerTick) {
    const qreal room = columnLength(painter, painter.realPos(tick).line, printedEnd, pxPerTick);
    // In a column of 3584 px, a 200 px label wanted at 3500 moves up to 3384. One longer than the
    // column starts at 0 and runs past its end.
    return qMax<qreal>(0, qMin(y, room - length));
}

QList<kit::TupletRoom> signStretches(MelokuPainterBase& painter, qint64 tick,
                                     std::optional<kit::TupletRoom> across) {
    QList<kit::TupletRoom> out;
    const MelokuLinePoint p = painter.realPos(tick);
    kit::Canvas* page = p.line < 0 ? nullptr : painter.pageCanvas(p.page);
    if (!page) return out;
    // With the pieces' own paper, at least as much as a note group the page
    // walk sets below a sign keeps, the bracket's ends included.
    constexpr qreal kPaper = 8;
    for (const QRectF& sign : painter.repeatSignSpans(*page, p.page, p.line)) {
        // A sign whose paper just touches the band does not count as reaching into it.
        if (across && (sign.right() + kPaper <= across->from || sign.left() - kPaper >= across->to))
            continue;
        out.append({sign.top() - kPaper, sign.bottom() + kPaper});
    }
    return out;
}

}  // namespace columns
