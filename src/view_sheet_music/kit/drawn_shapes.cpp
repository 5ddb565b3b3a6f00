/*
 * Turns recorded drawing calls into rectangles in device px, so that layout can reason about ink
 * without rendering a page. Each op is measured either as one box or, where text and curves need a
 * closer fit, as a run of bands. The queries then list these rectangles, unite them or take their
 * furthest edge within an area, while declareDrawn hands one box per op to the PageLayout with a
 * kind. The only state kept between calls is a per-thread cache of image ink.
 */
#include "view_sheet_music/kit/drawn_shapes.h"

#include <QFontMetricsF>
#include <algorithm>
#include <map>
#include <tuple>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/glyph_ink.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/page_layout.h"

namespace kit::layout {

namespace {

// The ink of an image's source rectangle as a share of it, read once per
// image and rectangle.
QRectF sourceInk(const QImage& image, const QRectF& source) {
    thread_local std::map<std::tuple<qint64, int, int, int, int>, QRectF> cache;
    // Cutting the cell to the image keeps inkShare, which reads each pixel of the cell, from
    // reading outside it.
    const QRect cell = source.toAlignedRect() & image.rect();
    // QImage gives changed pixels a new cacheKey, so an altered image is measured afresh instead
    // of matching an old entry.
    const auto key =
        std::make_tuple(image.cacheKey(), cell.x(), cell.y(), cell.width(), cell.height());
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const QRectF share = inkShare(image, cell);
    if (cache.size() > 4096) cache.clear();
    cache.emplace(key, share);
    return share;
}

// An op's shape on the page (device px), clip applied; empty for none.
QRectF shapeOf(const CanvasOp& op) {
    QRectF r;
    switch (op.kind) {
        case CanvasOp::Kind::Image: {
            const QRectF share = sourceInk(op.image, op.source);
            if (share.isEmpty()) return {};
            r = op.transform.mapRect(kit::inkIn(share, op.rect));
            break;
        }
        case CanvasOp::Kind::Text: {
            if (op.text.trimmed().isEmpty()) return {};
            const QFontMetricsF fm(op.font);
            // tightBoundingRect measures from the baseline, while op.rect gives the top of the
            // text, so the ascent is added. With top 100, ascent 18 and a glyph box starting at
            // -14, the ink starts at 104.
            r = op.transform.mapRect(fm.tightBoundingRect(op.text).translated(
                op.rect.left(), op.rect.top() + fm.ascent()));
            break;
        }
        case CanvasOp::Kind::Line: {
            const qreal w = op.paint.strokeWidth / 2;
            r = op.deviceRect().adjusted(-w, -w, w, w);
            break;
        }
        case CanvasOp::Kind::Replace:
            return {};
        default:
            r = op.bounds;
            break;
    }
    // A clip path counts by its bounding box only, so ink inside that box but outside the path
    // still counts.
    if (op.clipped) r &= op.clipIsPath ? op.clipPath.boundingRect() : op.clipRect;
    // A level line with stroke width 0 has a box of height 0, which isEmpty would reject. It is
    // kept, and callers test isNull, which holds only when both sides are 0.
    return r.isEmpty() && op.kind != CanvasOp::Kind::Line ? QRectF() : r;
}

// Whether an op lays ink (white ground does not; an image lays its own).
bool inks(const CanvasOp& op) {
    return op.kind != CanvasOp::Kind::Replace &&
           (op.kind == CanvasOp::Kind::Image || op.paint.color != QColor(Qt::white));
}

// The empty test is needed because all_of is true for no characters. isDigit takes any Unicode
// decimal digit, full-width ones included.
bool allDigits(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

std::optional<Shape> noteOpShape(const CanvasOp& op, int part, Kind lines, Kind ovals) {
    if (op.kind == CanvasOp::Kind::Replace || op.paint.color == QColor(Qt::white))
        return std::nullopt;
    Shape s;
    s.owner = {-1, part};
    QList<QRectF> rects;
    switch (op.kind) {
        case CanvasOp::Kind::Text:
            if (op.text.trimmed().isEmpty()) return std::nullopt;
            // The bands are relative to the text's top left corner, so they are moved there before
            // the transform; pathBands takes the transform itself.
            for (const QRectF& b : outlineBands(op.text, op.font, op.maxWidth))
                rects.append(op.transform.mapRect(b.translated(op.rect.topLeft())));
            s.kind = allDigits(op.text) ? Kind::Count : Kind::Glyph;
            s.text = op.text;
            break;
        case CanvasOp::Kind::Path:
            rects = pathBands(op.path, op.paint.fill ? 0 : op.paint.strokeWidth, op.transform);
            s.kind = Kind::Mark;
            break;
        case CanvasOp::Kind::Line:
            rects = {op.bounds};
            s.kind = lines;
            break;
        case CanvasOp::Kind::Oval:
            rects = {op.bounds};
            s.kind = ovals;
            break;
        default:
            rects = {op.bounds};
            s.kind = Kind::Mark;
            break;
    }
    // Each band is clipped on its own. Bands that vanish are dropped, and an op left with none
    // gives no shape.
    for (QRectF& r : rects) {
        if (op.clipped) r &= op.clipIsPath ? op.clipPath.boundingRect() : op.clipRect;
        if (!r.isEmpty()) s.rects.append(r);
    }
    if (s.rects.isEmpty()) return std::nullopt;
    return s;
}

QRectF shapeExtent(const Recording& drawing) {
    QRectF box;
    for (const QRectF& r : shapeRects(drawing)) box = box.isNull() ? r : box.united(r);
    return box;
}

QList<QRectF> shapeRects(const Recording& drawing) {
    QList<QRectF> rects;
    for (const CanvasOp& op : drawing.ops()) {
        if (!inks(op)) continue;
        const QRectF r = shapeOf(op);
        if (!r.isNull()) rects.append(r);
    }
    return rects;
}

std::optional<qreal> shapeBottomIn(const Recording& page, const QRectF& area) {
    std::optional<qreal> bottom;
    for (const CanvasOp& op : page.ops()) {
        // The bounds test comes first because it is cheap, while shapeOf may have to measure a
        // font or scan an image.
        if (!inksOver(op) || !op.bounds.intersects(area)) continue;
        const QRectF r = shapeOf(op) & area;
        // The shape is already cut to the area, so ink from 180 to 230 in an area ending at 200
        // counts as 200. The optional keeps "nothing found" apart from a bottom of 0.
        if (!r.isEmpty()) bottom = qMax(bottom.value_or(r.bottom()), r.bottom());
    }
    return bottom;
}

namespace {

// An op's shape as closely as its geometry gives it: a text by its outlines
// in bands (a glyph the font lacks by the fallback's outlines), a path in
// bands along it, an oval by its own geometry (its stroke included, not the
// margin its bounds keep for smoothing), anything else as shapeOf gives it
// (a block by its bounds, which hold the pixels its edges darken); empty
// for an op that lays nothing.
QList<QRectF> closeRects(const CanvasOp& op) {
    if (!inks(op)) return {};
    switch (op.kind) {
        case CanvasOp::Kind::Text:
        case CanvasOp::Kind::Path: {
            // The two kinds passed here have no effect: they apply to lines and ovals only, and
            // just the rectangles are read.
            const std::optional<Shape> s = noteOpShape(op, -1, Kind::Mark, Kind::Mark);
            return s ? s->rects : QList<QRectF>{};
        }
        case CanvasOp::Kind::Oval: {
            const qreal w = op.paint.fill ? 0 : op.paint.strokeWidth / 2;
            // The half stroke is added before the transform and so scales with it: a stroke of 3
            // at scale 2 adds 3 px on each side.
            QRectF r = op.transform.mapRect(op.rect.adjusted(-w, -w, w, w));
            if (op.clipped) r &= op.clipIsPath ? op.clipPath.boundingRect() : op.clipRect;
            return r.isEmpty() ? QList<QRectF>{} : QList<QRectF>{r};
        }
        default: {
            const QRectF r = shapeOf(op);
            return r.isNull() ? QList<QRectF>{} : QList<QRectF>{r};
        }
    }
}

}  // namespace

std::optional<qreal> shapeEndIn(const Recording& page, const QRectF& area, bool down) {
    std::optional<qreal> end;
    for (const CanvasOp& op : page.ops()) {
        if (!inksOver(op) || !op.bounds.intersects(area)) continue;
        // Testing band by band matters for curves: one whose box overlaps the area while its bands
        // pass beside it adds nothing.
        for (const QRectF& r : closeRects(op)) {
            const QRectF in = r & area;
            if (in.isEmpty()) continue;
            const qreal e = down ? in.bottom() : in.right();
            end = qMax(end.value_or(e), e);
        }
    }
    return end;
}

void declareDrawn(PageLayout& layout, const Recording& page, qsizetype from, qsizetype to,
                  bool furniture, int part, qreal apart) {
    const QList<CanvasOp>& ops = page.ops();
    // Both ends are clamped, so from -2 and to 10 on a page of 6 ops visits ops 0 to 5.
    for (qsizetype i = qMax<qsizetype>(0, from); i < qMin(to, ops.size()); ++i) {
        const CanvasOp& op = ops.at(i);
        if (op.paint.color == QColor(Qt::white) && op.kind != CanvasOp::Kind::Image) continue;
        QRectF r = shapeOf(op);
        if (r.isNull()) continue;
        if (op.kind == CanvasOp::Kind::Text || (op.kind == CanvasOp::Kind::Line && !furniture))
            r.adjust(-apart, 0, apart, 0);
        Kind kind = Kind::Mark;
        switch (op.kind) {
            case CanvasOp::Kind::Image:
                kind = furniture ? Kind::Furniture : Kind::Glyph;
                break;
            case CanvasOp::Kind::Text:
                kind = furniture ? Kind::Furniture : Kind::Mark;
                break;
            case CanvasOp::Kind::Line:
                kind = !furniture               ? Kind::Bracket
                       : r.height() > r.width() ? Kind::BarLine
                                                : Kind::Rule;
                break;
            default:
                kind = furniture ? Kind::RepeatSign : Kind::Mark;
                break;
        }
        layout.add(kind, {-1, part}, r);
    }
}

}  // namespace kit::layout
