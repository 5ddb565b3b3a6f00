#include "view_sheet_music/kit/row_carry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/drawn_shapes.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/row_fit.h"
#include "view_sheet_music/kit/shapes.h"

namespace kit {

RowCarry::RowCarry(MelokuPainterBase& painter, qint64 tick, qreal anchorX, qreal pxPerTick,
                   const QList<qint64>& bars, qint64 printedEnd, qreal repeatScale, bool barLines)
    : painter_(painter),
      tick_(tick),
      anchorX_(anchorX),
      px_(pxPerTick),
      bars_(bars),
      end_(printedEnd),
      scale_(repeatScale),
      barLines_(barLines) {}

namespace {

// Where the furniture at bar line `bar` begins and ends along the row (px
// from the bar line, before it negative): the bar line itself, and the
// signs of repeats ending or starting there.
std::pair<qreal, qreal> furnitureAt(const MelokuPainterBase& painter, qint64 bar, qreal scale) {
    qreal before = 2;
    qreal after = 2;
    if (const MelokuRepository* repository = painter.getRepository()) {
        for (const auto& r : repository->getData().repeatList) {
            if (!r) continue;
            if (r->position == bar) after = qMax(after, rowRepeatOpening * scale);
            if (r->position + r->length == bar) before = qMax(before, rowRepeatClosing * scale);
        }
    }
    return {-before, after};
}

// Whether a repeat's sign stands at bar line `bar`.
bool signAt(const MelokuPainterBase& painter, qint64 bar) {
    const MelokuRepository* repository = painter.getRepository();
    if (!repository) return false;
    const auto& repeats = repository->getData().repeatList;
    return std::any_of(repeats.cbegin(), repeats.cend(), [&](const auto& r) {
        return r && (r->position == bar || r->position + r->length == bar);
    });
}

}  // namespace

QRectF laidOutBox(const Recording& drawing) {
    QRectF box;
    for (const CanvasOp& op : drawing.ops()) {
        if (op.paint.color == QColor(Qt::white) || op.kind == CanvasOp::Kind::Replace) continue;
        // A text's bounds hold room for strokes past its advance box, which
        // the notes' numerals keep within.
        const bool laidOut = op.kind == CanvasOp::Kind::Text || op.kind == CanvasOp::Kind::Image;
        box |= laidOut ? op.deviceRect() : op.bounds;
    }
    return box;
}

qreal RowRoom::shift(qreal left, qreal right) const {
    if (left < from || right - left > to - from) return from - left;
    return right > to ? to - right : 0;
}

RowRoom ownRowRoom(const MelokuPainterBase& painter, qint64 tick, qreal anchorX, qreal pxPerTick,
                   const QList<qint64>& bars, qint64 printedEnd, qreal repeatScale, bool barLines) {
    constexpr qreal kFar = std::numeric_limits<qreal>::max() / 4;
    const MelokuLinePoint here = painter.realPos(tick);
    const QList<qint64>& starts = painter.getLineStartTicks();
    if (here.line < 0 || here.line >= starts.size()) return {-kFar, kFar};
    const qint64 start = starts.at(here.line);
    const qint64 lineEnd = painter.lineEndTick(here.line, printedEnd);
    qint64 from = start;
    qint64 to = lineEnd;
    for (auto it = std::upper_bound(bars.cbegin(), bars.cend(), start);
         it != bars.cend() && *it < lineEnd; ++it) {
        if (!barLines && !signAt(painter, *it)) continue;
        if (*it > tick) {
            to = *it;
            break;
        }
        from = *it;
    }
    const auto xOf = [&](qint64 t) { return anchorX + pxPerTick * qreal(t - tick); };
    return {xOf(from) + furnitureAt(painter, from, repeatScale).second + RowCarry::gap,
            xOf(to) + furnitureAt(painter, to, repeatScale).first - RowCarry::gap};
}

std::pair<qreal, qreal> RowCarry::furnitureAt(qint64 bar) const {
    return kit::furnitureAt(painter_, bar, scale_);
}

RowRoom RowCarry::ownRoom() const {
    return ownRowRoom(painter_, tick_, anchorX_, px_, bars_, end_, scale_, barLines_);
}

void RowCarry::drawInOwnRoom(Canvas& canvas, const Recording& group) const {
    const QRectF box = laidOutBox(group);
    drawShifted(canvas, group, box.isEmpty() ? 0 : ownRoom().shift(box.left(), box.right()));
}

Canvas* RowCarry::place(qreal left, qreal right, QPointF& shift) const {
    shift = QPointF();
    if (px_ <= 0) return nullptr;
    const qreal middle = qreal(tick_) + ((left + right) / 2 - anchorX_) / px_;
    if (middle < 0 || middle >= qreal(end_)) return nullptr;
    const MelokuLinePoint from = painter_.realPos(tick_);
    const MelokuLinePoint to = painter_.realPos(qint64(std::floor(middle)));
    const QList<qint64>& starts = painter_.getLineStartTicks();
    if (from.line < 0 || to.line < 0 || to.line >= starts.size()) return nullptr;
    Canvas* canvas = painter_.pageCanvas(to.page);
    if (!canvas) return nullptr;
    const qint64 start = starts.at(to.line);
    const qint64 lineEnd = painter_.lineEndTick(to.line, end_);
    // Along the row of the mark's tick, as drawn for the note's row.
    qreal dx = px_ * qreal(starts.at(from.line) - start);
    const qreal x0 = anchorX_ - px_ * qreal(tick_ - starts.at(from.line));  // the rows' start
    const auto xOf = [&](qint64 t) { return x0 + px_ * qreal(t - start); };
    // Clear of the furniture of each bar line of the row, its closing line
    // included: moved after it where its middle lies after the bar line,
    // else before it.
    const auto first = std::lower_bound(bars_.cbegin(), bars_.cend(), start);
    for (auto it = first; it != bars_.cend() && *it <= lineEnd; ++it) {
        const qreal bar = xOf(*it);
        const auto [before, after] = furnitureAt(*it);
        const qreal l = left + dx;
        const qreal r = right + dx;
        if (r <= bar + before - gap || l >= bar + after + gap) continue;
        if ((l + r) / 2 >= bar && *it < lineEnd)
            dx += bar + after + gap - l;
        else
            dx -= r - (bar + before - gap);
    }
    // Whole inside its row, or not at all.
    if (left + dx < xOf(start) || right + dx > xOf(lineEnd)) return nullptr;
    shift = QPointF(dx, qreal(to.y - from.y));
    return canvas;
}

void RowCarry::drawClear(Canvas& canvas, const Recording& group) const {
    // By the shapes of what it draws (a number's outlines, a mark's
    // figure), not its ops' boxes: a note whose ink keeps clear of the bar
    // line and a sign beside it stays on its tick.
    const QRectF shape = layout::shapeExtent(group);
    drawShifted(canvas, group, shape.isEmpty() ? 0 : ownRoom().shift(shape.left(), shape.right()));
}

std::pair<qreal, qreal> RowCarry::tupletTrim(const Recording& group) const {
    const QRectF box = laidOutBox(group);
    if (box.isEmpty()) return {0, 0};
    const RowRoom room = ownRoom();
    return {qMax<qreal>(0, room.from - box.left()), qMax<qreal>(0, box.right() - room.to)};
}

std::pair<qreal, qreal> RowCarry::tupletTrim(QSize size, const TupletDraw& draw) const {
    Canvas measured(size);
    draw(measured, {0, 0});
    const std::pair<qreal, qreal> full = tupletTrim(measured.take());
    if (full.first <= 0 && full.second <= 0) return full;
    for (const qreal part : {1.0, 0.75, 0.5, 0.25}) {
        const std::pair<qreal, qreal> trim{full.first * part, full.second * part};
        Canvas tried(size);
        if (draw(tried, trim)) return trim;
    }
    return {0, 0};
}

void RowCarry::drawNote(Canvas& canvas, bool tuplet, const NoteDraw& draw) const {
    std::pair<qreal, qreal> trim;
    if (tuplet)
        trim = tupletTrim(canvas.size(), [&](Canvas& c, std::pair<qreal, qreal> t) {
            return draw(c, noAfterMarks, t);
        });
    Canvas group(canvas.size());
    draw(
        group, [&](qreal left, qreal right, QPointF& shift) { return place(left, right, shift); },
        trim);
    drawInOwnRoom(canvas, group.take());
}

RowCarry::TrimmedTuplet RowCarry::trimmedTuplet(qreal start, qreal stretch,
                                                std::pair<qreal, qreal> trim) {
    constexpr qreal paper = 8;
    constexpr qreal paperBesideASign = 5;
    TrimmedTuplet t;
    t.fit.gap = trim.first > 0 || trim.second > 0 ? paperBesideASign : paper;
    t.fit.least = 0.5;
    t.room = {start + trim.first + paper, start + stretch - trim.second};
    t.bracketFrom = start + trim.first;
    t.bracketSpan = qint64(stretch - trim.first - trim.second);
    return t;
}

}  // namespace kit
