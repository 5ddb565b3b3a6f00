// Clearance on the page: where a note group, a comment or a label would
// meet a column's end, a repeat sign or the furniture of a bar, move it the
// least along its column (or row) that keeps it clear, squeezing a group
// when no room is left, and never into the next line.
//
// Given the page's canvas, the printed line's geometry (`lineLength`,
// `columnRoom`) and the furniture already drawn (`repeatSignSpans`,
// `furnitureBlocks`), these functions draw the one drawing they are handed
// and touch nothing else of the painter's state.
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_score.h"
#include "model/repository/meloku_part_entries.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/column_shapes.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/painter_paper.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"

namespace {

// Paper kept between a note's glyph group moved up at a column's end and
// the ink of the notes before it, and the narrowest squeeze along the
// column such a group takes.
constexpr qreal kPaperBeforeMovedGroup = 10;
constexpr qreal kLeastGroupSqueeze = 0.25;

// The blocks and dots of a sign closing a column's last bar stand at most
// this far apart (a repeat's end: its dots, its line across, its block).
constexpr qreal kClosingSignSpacing = 24;

// How far along a row a drawing reaches: to its ops' right.
qreal rowEnd(const kit::Recording& drawing) {
    qreal end = 0;
    for (const kit::CanvasOp& op : drawing.ops()) end = qMax(end, op.bounds.right());
    return end;
}

}  // namespace

using kit::paper::kColumnEndHairline;
using kit::paper::kPaperAroundSetText;
using kit::paper::lineRoom;

qreal MelokuPainterBase::lineLength(int line) const {
    if (line < 0 || line >= lineStartTicks.size()) return 0;
    const qint64 end = line + 1 < lineStartTicks.size() ? lineStartTicks.at(line + 1) : printedEnd_;
    return lineGeometry().pxPerTick * qreal(end - lineStartTicks.at(line));
}

qreal MelokuPainterBase::columnRoom(int line) const {
    return qMax(lineRoom(lineGeometry(), firstSystemDrop_, line == 0), lineLength(line));
}

void MelokuPainterBase::placeInLine(kit::Canvas& page, const kit::Recording& drawing, qint64 tick,
                                    qint64 until) const {
    const MelokuLinePoint p = realPos(tick);
    const kit::LineGeometry g = lineGeometry();
    page.save();
    if (p.line >= 0 && !drawing.ops().isEmpty()) {
        if (g.columns()) {
            if (!fitBelowOpening(page, drawing, p, qMax(until, tick)))
                fitToColumn(page, drawing, g.lineTop, g.lineTop + columnRoom(p.line),
                            ColumnClose{p.page, p.line, tick});
        } else {
            const qreal over = rowEnd(drawing) - (g.lineTop + lineLength(p.line));
            if (over > 0) page.translate(-qMin(over, g.pxPerTick * qreal(p.x)), 0);
        }
    }
    page.drawRecording(drawing);
    page.restore();
}

bool MelokuPainterBase::fitBelowOpening(kit::Canvas& page, const kit::Recording& drawing,
                                        const MelokuLinePoint& p, qint64 until) const {
    // The sign spans the column: every note of the bar's first tick begins
    // below all of it, so that a chord's notes keep one height.
    const qreal top = openingFurniture(page, p) + kPaperBeforeMovedGroup;
    // Its ops' boxes hold its ink: where they begin clear of the sign, so
    // does the ink, and nothing is measured.
    const QRectF box = kit::inkedOpsBox(drawing);
    if (box.isEmpty() || box.top() >= top) return false;
    const QRectF ink = kit::drawnExtent(drawing);
    if (ink.isEmpty() || ink.top() >= top) return false;
    const int gap = int(std::ceil(kPaperBeforeMovedGroup));
    // Down into the stretch of its own ticks as far as it goes, paper kept
    // before the next ones; what would still run past them is squeezed
    // along the column from its own bottom, so that it never lands on the
    // notes after it.
    const kit::LineGeometry g = lineGeometry();
    qreal next = g.lineTop + g.pxPerTick * qreal(until - lineStartTicks.at(p.line));
    // A tick's line across the column below it ends the room as well.
    for (const QRectF& b : furnitureBlocks(page, p.page, ink.bottom(), next, ink.left() - gap,
                                           ink.right() + gap, true))
        next = qMin(next, b.top());
    const qreal room = next - kPaperBeforeMovedGroup;
    const qreal bottom = qMax(ink.bottom(), qMin(ink.bottom() + (top - ink.top()), room));
    const qreal squeeze = qMax(kLeastGroupSqueeze, (bottom - top) / ink.height());
    page.translate(0, top);
    page.scale(1, squeeze);
    page.translate(0, -ink.top());
    return true;
}

QList<QRectF> MelokuPainterBase::repeatSignSpans(const kit::Canvas& canvas, int page,
                                                 int line) const {
    QList<QRectF> spans;
    if (!repository || line < 0 || line >= lineStartTicks.size()) return spans;
    const kit::LineGeometry g = lineGeometry();
    const qint64 start = lineStartTicks.at(line);
    const qint64 end = line + 1 < lineStartTicks.size() ? lineStartTicks.at(line + 1) : printedEnd_;
    const qreal left = linePositions.value(line);
    for (const auto& r : repository->getData().repeatList) {
        if (!r) continue;
        MelokuLinePoint p;
        p.x = r->position - start;
        p.y = int(left);
        p.line = line;
        p.page = page;
        const qreal signTop = g.lineTop + g.pxPerTick * qreal(p.x);
        const qreal reach = r->position >= start && r->position < end
                                ? openingFurniture(canvas, p)
                                : -std::numeric_limits<qreal>::infinity();
        if (std::isfinite(reach)) spans.append(QRectF(left, signTop, g.extent, reach - signTop));
        // One closing a bar down the column (the column's end follows).
        const qint64 ends = r->position + r->length;
        if (ends <= start || ends >= end) continue;
        const qreal closes =
            closingFurniture(canvas, ColumnClose{page, line, ends - 1}, left, left + g.extent);
        const qreal barEnd = g.lineTop + g.pxPerTick * qreal(ends - start);
        if (std::isfinite(closes)) spans.append(QRectF(left, closes, g.extent, barEnd - closes));
    }
    const qreal closes = closingFurniture(canvas, ColumnClose{page, line}, left, left + g.extent);
    if (std::isfinite(closes))
        spans.append(QRectF(left, closes, g.extent, g.lineTop + lineLength(line) - closes));
    return spans;
}

QList<QRectF> MelokuPainterBase::furnitureBlocks(const kit::Canvas& canvas, int page, qreal from,
                                                 qreal to, qreal left, qreal right,
                                                 bool across) const {
    QList<QRectF> blocks;
    if (page < 0 || page >= furnitureEnds_.size()) return blocks;
    const QList<kit::CanvasOp>& ops = canvas.recording().ops();
    const qsizetype n = qMin(furnitureEnds_.at(page), ops.size());
    for (qsizetype i = 0; i < n; ++i) {
        const kit::CanvasOp& op = ops.at(i);
        if (op.paint.color == QColor(Qt::white)) continue;
        const bool filled =
            (op.kind == kit::CanvasOp::Kind::Rect || op.kind == kit::CanvasOp::Kind::Oval) &&
            op.paint.fill;
        if (!filled && !(across && op.kind == kit::CanvasOp::Kind::Line)) continue;
        const QRectF& b = op.bounds;
        if (b.isEmpty() || b.top() < from || b.top() >= to || b.right() <= left ||
            b.left() >= right || (across && b.height() > b.width()))
            continue;
        blocks.append(b);
    }
    return blocks;
}

qreal MelokuPainterBase::closingFurniture(const kit::Canvas& page, const ColumnClose& close,
                                          qreal left, qreal right) const {
    qreal found = std::numeric_limits<qreal>::infinity();
    if (close.line < 0 || close.line >= lineStartTicks.size() || close.page < 0 ||
        close.page >= furnitureEnds_.size())
        return found;
    const kit::LineGeometry g = lineGeometry();
    const qint64 start = lineStartTicks.at(close.line);
    const qreal lineEnd = g.lineTop + lineLength(close.line);
    // The column's last bar starts at its last bar line before its end (the
    // bars rise: this is asked for every note set down a column, and a long
    // piece has thousands of them).
    qint64 lastBar = start;
    const auto past = std::partition_point(pageBars_.cbegin(), pageBars_.cend(), [&](qint64 bar) {
        return g.lineTop + g.pxPerTick * qreal(bar - start) < lineEnd;
    });
    if (past != pageBars_.cbegin() && *(past - 1) > lastBar) lastBar = *(past - 1);
    qreal barStart = g.lineTop + g.pxPerTick * qreal(lastBar - start);
    qreal barEnd = lineEnd;
    // A repeat ending with the bar of the tick, before the column's last
    // bar: its sign closes that bar, and a drawing running past the bar's
    // end (a note held over it) would run onto it.
    if (close.tick >= 0 && close.tick < lastBar && repository) {
        const auto next = std::upper_bound(pageBars_.cbegin(), pageBars_.cend(), close.tick);
        const auto& repeats = repository->getData().repeatList;
        const auto repeatAt = [&](auto at) {
            return next != pageBars_.cend() && *next <= lastBar &&
                   std::any_of(repeats.cbegin(), repeats.cend(),
                               [&](const auto& r) { return r && at(*r) == *next; });
        };
        if (repeatAt([](const MelokuRepeat& r) { return r.position + r.length; })) {
            const qint64 from = next != pageBars_.cbegin() ? qMax(start, *(next - 1)) : start;
            barStart = g.lineTop + g.pxPerTick * qreal(from - start);
            barEnd = g.lineTop + g.pxPerTick * qreal(*next - start);
        }
        // A repeat opening the next bar down the column: its block widens
        // that bar's line, which a drawing running to its bar's end meets.
        if (repeatAt([](const MelokuRepeat& r) { return r.position; })) {
            const qreal opens = g.lineTop + g.pxPerTick * qreal(*next - start);
            for (const QRectF& b : furnitureBlocks(page, close.page, opens - kColumnEndHairline,
                                                   opens + kColumnEndHairline, left, right, false))
                found = qMin(found, b.top());
        }
    }
    // A sign closing the bar stands in its later half (one opening it, in
    // its earlier half, stands beside the bar's first notes, not after
    // them), above the column's end: the hairline of the next bar's line
    // that the column's end cuts is the end itself, not a sign before it.
    QList<QRectF> blocks = furnitureBlocks(page, close.page, (barStart + barEnd) / 2,
                                           barEnd - kColumnEndHairline, left, right, false);
    // The sign is the blocks and dots that close up to the bar's end, each
    // near the next; a block standing apart higher up divides the bar.
    std::sort(blocks.begin(), blocks.end(),
              [](const QRectF& a, const QRectF& b) { return a.bottom() > b.bottom(); });
    qreal reach = barEnd;
    for (const QRectF& b : blocks) {
        if (b.bottom() < reach - kClosingSignSpacing) break;
        reach = qMin(reach, b.top());
        found = qMin(found, reach);
    }
    return found;
}

qreal MelokuPainterBase::openingFurniture(const kit::Canvas& page, const MelokuLinePoint& p) const {
    return openingFurniture(page, p, qreal(p.y), qreal(p.y) + lineGeometry().extent);
}

qreal MelokuPainterBase::openingFurniture(const kit::Canvas& page, const MelokuLinePoint& p,
                                          qreal left, qreal right) const {
    qreal found = -std::numeric_limits<qreal>::infinity();
    if (!repository || p.line < 0 || p.line >= lineStartTicks.size()) return found;
    const kit::LineGeometry g = lineGeometry();
    const qint64 start = lineStartTicks.at(p.line);
    const qint64 tick = start + p.x;
    const qint64 lineEnd =
        p.line + 1 < lineStartTicks.size() ? lineStartTicks.at(p.line + 1) : printedEnd_;
    // The last repeat the column opens at or before the tick, and where the
    // bar it opens ends in the column.
    qint64 opens = -1;
    for (const auto& r : repository->getData().repeatList)
        if (r && r->position >= start && r->position <= tick && r->position < lineEnd)
            opens = qMax(opens, r->position);
    if (opens < 0) return found;
    const auto next = std::upper_bound(pageBars_.cbegin(), pageBars_.cend(), opens);
    const qint64 barEnd = next != pageBars_.cend() && *next < lineEnd ? *next : lineEnd;
    const qreal signTop = g.lineTop + g.pxPerTick * qreal(opens - start);
    const qreal barBottom = g.lineTop + g.pxPerTick * qreal(barEnd - start);
    // The sign opening the bar stands in its earlier half: its block on
    // the bar line, its line across and its dots, each near the next, down
    // to where the bar's first notes begin. Its line across counts too: it
    // crosses the column where no dot stands beside a note.
    QList<QRectF> blocks = furnitureBlocks(page, p.page, signTop - kColumnEndHairline,
                                           (signTop + barBottom) / 2, left, right, true);
    std::sort(blocks.begin(), blocks.end(),
              [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    qreal reach = signTop;
    for (const QRectF& b : blocks) {
        if (b.top() > reach + kClosingSignSpacing) break;
        reach = qMax(reach, b.bottom());
        found = reach;
    }
    return found;
}

void MelokuPainterBase::fitToColumn(kit::Canvas& page, const kit::Recording& drawing, qreal top,
                                    qreal end, const ColumnClose& close) const {
    // Its ops' boxes hold its ink: where they end within the column, and
    // clear of the signs closing it, so does the ink, and nothing is measured.
    qreal boxEnd = top;
    QRectF box;
    for (const kit::CanvasOp& op : drawing.ops()) {
        if (op.paint.color == QColor(Qt::white)) continue;
        boxEnd = qMax(boxEnd, op.bounds.bottom());
        box |= op.bounds;
    }
    const int gap = int(std::ceil(kPaperBeforeMovedGroup));
    // A repeat sign closing the column keeps its place: the group ends
    // before it, with paper between them, as it ends before the column's end.
    const auto closedAt = [&](const QRectF& r) {
        return qMin(end, closingFurniture(page, close, r.left() - gap, r.right() + gap) -
                             kPaperBeforeMovedGroup);
    };
    if (boxEnd <= closedAt(box)) return;
    const QRectF ink = kit::drawnExtent(drawing);
    if (ink.isEmpty()) return;
    end = closedAt(ink);
    const qreal over = ink.bottom() - end;
    if (over <= 0) return;
    // Up into the paper the notes before it leave free, as far as it goes;
    // what still runs past the column's end is squeezed along it, from its
    // own top, so that it never lands on the notes before it.
    const QRect lane(int(std::floor(ink.left())) - gap, int(std::floor(top)),
                     int(std::ceil(ink.width())) + 2 * gap,
                     int(std::floor(ink.top())) - int(std::floor(top)));
    const std::optional<int> before = kit::inkBottomIn(page.recording(), lane);
    const qreal free =
        before ? ink.top() - qreal(*before) - kPaperBeforeMovedGroup : ink.top() - top;
    const qreal up = qBound<qreal>(0, free, over);
    const qreal squeeze =
        over > up ? qBound(kLeastGroupSqueeze, (end - (ink.top() - up)) / ink.height(), 1.0) : 1.0;
    // Where even the narrowest squeeze runs past, the rest moves up.
    const qreal still = qMax<qreal>(0, ink.top() - up + ink.height() * squeeze - end);
    page.translate(0, ink.top() - up - still);
    page.scale(1, squeeze);
    page.translate(0, -ink.top());
}
