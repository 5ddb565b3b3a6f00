#include "view_sheet_music/shakuhachi_mark_room.h"

#include <QHash>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/page_layout.h"

namespace shakuhachi {

namespace {

// The outlines of `text` in `font` in bands down the glyph, each band cut
// into the separate strokes it crosses: a mark may stand in the opening
// between two strokes (the annotation inside ハ), which one box per band
// would fill. Cached per font, width and text.
const QList<QRectF>& strokeBands(const QString& text, const QFont& font, qreal maxWidth) {
    constexpr qreal kBand = 6;
    thread_local QHash<QString, QList<QRectF>> cache;
    const QString key = font.key() + QChar(0) + QString::number(maxWidth) + QChar(0) + text;
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return it.value();
    if (cache.size() > 20000) cache.clear();
    const QPainterPath outline = kit::layout::outlinePath(text, font, maxWidth);
    const QRectF whole = outline.boundingRect();
    QList<QRectF> bands;
    for (qreal y = whole.top(); y < whole.bottom(); y += kBand) {
        QPainterPath band;
        band.addRect(QRectF(whole.left(), y, whole.width(), qMin(kBand, whole.bottom() - y)));
        for (const QPolygonF& stroke : outline.intersected(band).toSubpathPolygons()) {
            const QRectF b = stroke.boundingRect();
            if (!b.isEmpty()) bands.append(b);
        }
    }
    return *cache.insert(key, bands);
}

}  // namespace

QList<QRectF> inkShapes(const kit::Recording& drawing, const QRectF& within) {
    QList<QRectF> out;
    for (const kit::CanvasOp& op : drawing.ops()) {
        if (!kit::inksOver(op)) continue;
        if (!within.isNull() && !op.bounds.intersects(within)) continue;
        QList<QRectF> rects;
        if (op.kind == kit::CanvasOp::Kind::Text) {
            if (op.text.trimmed().isEmpty()) continue;
            for (const QRectF& b : strokeBands(op.text, op.font, op.maxWidth))
                rects.append(op.transform.mapRect(b.translated(op.rect.topLeft())));
        } else {
            rects = {op.bounds};
        }
        for (QRectF& r : rects) {
            if (op.clipped) r &= op.clipIsPath ? op.clipPath.boundingRect() : op.clipRect;
            if (!within.isNull()) r &= within;
            if (!r.isEmpty()) out.append(r);
        }
    }
    return out;
}

QRectF unionOf(const QList<QRectF>& rects) {
    QRectF u;
    for (const QRectF& r : rects) u = u.isNull() ? r : u.united(r);
    return u;
}

namespace {

// The move along the lane `dx` across nearest to none that keeps `shapes`
// clear of `others` by `gap`, between `lo` and `hi`: down before up.
std::optional<qreal> along(const QList<QRectF>& others, const QList<QRectF>& shapes, qreal dx,
                           qreal gap, qreal lo, qreal hi) {
    if (hi < lo) return std::nullopt;
    // The moves each shape of the others rules out, open at both ends.
    std::vector<std::pair<qreal, qreal>> blocked;
    for (const QRectF& o : others)
        for (const QRectF& s : shapes)
            if (s.left() + dx - gap < o.right() && s.right() + dx + gap > o.left())
                blocked.emplace_back(o.top() - gap - s.bottom(), o.bottom() + gap - s.top());
    const auto free = [&](qreal dy) {
        return std::none_of(blocked.cbegin(), blocked.cend(),
                            [&](const auto& b) { return dy > b.first && dy < b.second; });
    };
    std::vector<qreal> tries{qBound(lo, 0.0, hi)};
    for (const auto& [from, to] : blocked)
        for (const qreal dy : {from, to})
            if (dy >= lo && dy <= hi) tries.push_back(dy);
    tries.push_back(lo);
    tries.push_back(hi);
    std::optional<qreal> best;
    for (const qreal dy : tries) {
        if (!free(dy)) continue;
        if (!best || std::abs(dy) < std::abs(*best) ||
            (std::abs(dy) == std::abs(*best) && dy > *best))
            best = dy;
    }
    return best;
}

}  // namespace

std::optional<QPointF> clearMove(const QList<QRectF>& others, const QList<QRectF>& shapes,
                                 const QRectF& area, qreal gap, bool inside) {
    const QRectF own = unionOf(shapes);
    if (own.isNull()) return QPointF();
    // Only what stands near the area counts.
    const QRectF near = area.united(own).adjusted(-gap, -gap, gap, gap);
    QList<QRectF> around;
    for (const QRectF& o : others)
        if (o.intersects(near)) around.append(o);
    const auto clearAt = [&](QPointF move) {
        for (const QRectF& s : shapes) {
            const QRectF grown = s.translated(move).adjusted(-gap, -gap, gap, gap);
            for (const QRectF& o : around)
                if (grown.intersects(o)) return false;
        }
        return true;
    };
    if (clearAt(QPointF()) && (!inside || area.contains(own))) return QPointF();
    if (area.height() < own.height() || area.width() < own.width()) return std::nullopt;
    const qreal lo = area.top() - own.top();
    const qreal hi = area.bottom() - own.bottom();
    // Every lane across a step at a time, nearest first: once a place is
    // found, no lane farther across than it is tried.
    constexpr qreal kStep = 4;
    std::vector<qreal> lanes;
    for (qreal dx = -std::floor(area.width() / kStep) * kStep; dx <= area.width(); dx += kStep)
        if (own.left() + dx >= area.left() && own.right() + dx <= area.right()) lanes.push_back(dx);
    std::stable_sort(lanes.begin(), lanes.end(),
                     [](qreal a, qreal b) { return std::abs(a) < std::abs(b); });
    std::optional<QPointF> best;
    qreal bestLength = 0;
    for (const qreal dx : lanes) {
        if (best && std::abs(dx) > bestLength) break;
        const std::optional<qreal> dy = along(around, shapes, dx, gap, lo, hi);
        if (!dy) continue;
        const QPointF move(dx, *dy);
        const qreal length = std::hypot(move.x(), move.y());
        if (!best || length < bestLength || (length == bestLength && move.x() < best->x())) {
            best = move;
            bestLength = length;
        }
    }
    return best;
}

}  // namespace shakuhachi
