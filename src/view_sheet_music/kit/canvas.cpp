#include "view_sheet_music/kit/canvas.h"

#include <QPainter>
#include <QPen>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Anti-aliasing reaches up to a pixel beyond the geometry.
constexpr qreal kAaMargin = 1.0;

bool axisAligned(const QTransform& t) {
    return t.type() <= QTransform::TxScale;
}

QRectF stateClipBounds(bool clipped, bool isPath, const QRectF& rect, const QPainterPath& path) {
    if (!clipped) return QRectF();
    return isPath ? path.boundingRect() : rect;
}

}  // namespace

const QFont& sharedDefaultFont() {
    static const QFont font;
    return font;
}

// --- Recording ---------------------------------------------------------------

void Recording::replay(QPainter& painter, const QRectF& cull) const {
    replayFrom(painter, cull, 0);
}

void Recording::replayOne(QPainter& painter, qsizetype i) const {
    if (i < 0 || i >= ops_.size()) return;
    replayOp(painter, painter.worldTransform(), ops_.at(i));
}

void Recording::replayFrom(QPainter& painter, const QRectF& cull, qsizetype first) const {
    const QTransform base = painter.worldTransform();
    if (cull.isEmpty()) {
        for (qsizetype i = first; i < ops_.size(); ++i) replayOp(painter, base, ops_.at(i));
        return;
    }
    std::vector<qsizetype> hits;
    opsAcross(cull, hits);
    for (const qsizetype i : hits) {
        if (i < first) continue;
        const CanvasOp& op = ops_.at(i);
        if (!op.bounds.intersects(cull)) continue;
        replayOp(painter, base, op);
    }
}

bool Recording::opsAcross(const QRectF& cull, std::vector<qsizetype>& hits, qsizetype limit) const {
    if (indexedOps_ != ops_.size()) buildIndex();
    // The bins the cull rectangle covers, their ops merged in recording order.
    const qreal from = binAlongY_ ? cull.top() : cull.left();
    const qreal to = binAlongY_ ? cull.bottom() : cull.right();
    const qsizetype firstBin = qBound<qsizetype>(
        0, qsizetype(std::floor((from - binOrigin_) / kBinWidth)), qsizetype(bins_.size()));
    const qsizetype lastBin = qBound<qsizetype>(
        -1, qsizetype(std::floor((to - binOrigin_) / kBinWidth)), qsizetype(bins_.size()) - 1);
    qsizetype binned = 0;
    for (qsizetype b = firstBin; b <= lastBin; ++b)
        binned += qsizetype(bins_[std::size_t(b)].size());
    hits.clear();
    if (limit >= 0 && binned > limit) return false;
    hits.reserve(std::size_t(binned));
    for (qsizetype b = firstBin; b <= lastBin; ++b) {
        const std::vector<qsizetype>& bin = bins_[std::size_t(b)];
        hits.insert(hits.end(), bin.begin(), bin.end());
    }
    if (lastBin > firstBin) {
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    }
    return true;
}

void Recording::buildIndex() const {
    bins_.clear();
    indexedOps_ = ops_.size();
    QRectF all;
    // Only an op with width and height can meet a cull rectangle.
    const auto binned = [](const QRectF& b) { return b.width() != 0 && b.height() != 0; };
    for (const CanvasOp& op : ops_) {
        const QRectF b = op.bounds.normalized();
        if (binned(b)) all = all.isNull() ? b : all.united(b);
    }
    if (all.isNull()) return;
    // Binned along the recording's long side: across x for a strip that
    // runs to the right, across y for a column that runs down the page.
    binAlongY_ = all.height() > all.width();
    const auto low = [this](const QRectF& b) { return binAlongY_ ? b.top() : b.left(); };
    const auto high = [this](const QRectF& b) { return binAlongY_ ? b.bottom() : b.right(); };
    binOrigin_ = low(all);
    const auto binOf = [&](qreal v) { return qsizetype(std::floor((v - binOrigin_) / kBinWidth)); };
    // Bounded: a wild op far away must not make millions of empty bins.
    const qsizetype count = qMin<qsizetype>(binOf(high(all)) + 1, 1 << 20);
    bins_.resize(std::size_t(count));
    for (qsizetype i = 0; i < ops_.size(); ++i) {
        const QRectF b = ops_.at(i).bounds.normalized();
        if (!binned(b)) continue;
        const qsizetype from = qBound<qsizetype>(0, binOf(low(b)), count - 1);
        const qsizetype to = qBound<qsizetype>(0, binOf(high(b)), count - 1);
        for (qsizetype k = from; k <= to; ++k) bins_[std::size_t(k)].push_back(i);
    }
}

void Recording::replayOp(QPainter& painter, const QTransform& base, const CanvasOp& op) const {
    painter.save();
    if (op.clipped) {
        painter.setWorldTransform(base);
        if (op.clipIsPath)
            painter.setClipPath(op.clipPath, Qt::IntersectClip);
        else
            painter.setClipRect(op.clipRect, Qt::IntersectClip);
    }
    painter.setWorldTransform(op.transform * base);
    painter.setRenderHint(QPainter::Antialiasing, op.paint.antiAlias);
    QPen pen(op.paint.color, op.paint.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (op.paint.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(op.paint.color);
    } else {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    }
    switch (op.kind) {
        case CanvasOp::Kind::Line:
            painter.setPen(pen);
            painter.drawLine(op.line);
            break;
        case CanvasOp::Kind::Rect:
            painter.drawRect(op.rect);
            break;
        case CanvasOp::Kind::Oval:
            painter.drawEllipse(op.rect);
            break;
        case CanvasOp::Kind::Path:
            painter.drawPath(op.path);
            break;
        case CanvasOp::Kind::Text:
            painter.setFont(op.font);
            painter.setPen(op.paint.color);
            painter.drawText(QRectF(op.rect.topLeft(), QSizeF(op.maxWidth, 1e7)),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, op.text);
            break;
        case CanvasOp::Kind::Image:
            painter.setRenderHint(QPainter::SmoothPixmapTransform, op.smooth);
            painter.drawImage(op.rect, op.image, op.source);
            break;
        case CanvasOp::Kind::Replace:
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(op.rect, op.paint.color);
            break;
    }
    painter.restore();
}

QImage Recording::rasterize(QSize size, QColor background) const {
    if (size.isEmpty()) size = size_;
    if (size.isEmpty()) return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    rasterizeInto(image, background);
    return image;
}

namespace {

// An op that leaves every pixel it reaches in the colour `ground` exactly:
// the whole-canvas fill, or a plain filled rectangle, in that colour.
bool paintsGround(const CanvasOp& op, QColor ground) {
    if (op.paint.color != ground || !op.paint.fill) return false;
    if (op.kind == CanvasOp::Kind::Replace) return true;
    // Drawn over, a see-through colour would blend with itself.
    return op.kind == CanvasOp::Kind::Rect && !op.paint.antiAlias && ground.alpha() == 255;
}

// The device area a filled rectangle (or the whole-canvas fill) covers when
// its edges fall on whole pixels: exactly the pixels inside it, smoothed or
// not, so an op that only touches its edge does not meet it. Null when the
// edges fall inside pixels or the op is no such fill.
QRectF wholePixelArea(const CanvasOp& op) {
    const bool rect = op.kind == CanvasOp::Kind::Rect && op.paint.fill;
    if ((!rect && op.kind != CanvasOp::Kind::Replace) || !axisAligned(op.transform) ||
        (op.clipped && op.clipIsPath))
        return QRectF();
    QRectF area = op.transform.mapRect(op.rect);
    if (op.clipped) area = area.intersected(op.clipRect);
    const auto whole = [](qreal v) { return v == std::round(v); };
    if (!whole(area.left()) || !whole(area.top()) || !whole(area.right()) || !whole(area.bottom()))
        return QRectF();
    return area;
}

// Where an op drawn on the raster may have left ink, kept wide: a mitred
// corner of a stroke reaches further than half its width; nothing reaches
// past a rectangular clip's whole pixels.
QRectF inkReach(const CanvasOp& op) {
    if (const QRectF area = wholePixelArea(op); !area.isNull()) return area;
    QRectF reach = op.bounds;
    if (!op.paint.fill) {
        const QTransform& t = op.transform;
        const qreal scale = qMax(qAbs(t.m11()) + qAbs(t.m12()), qAbs(t.m21()) + qAbs(t.m22()));
        const qreal e = op.paint.strokeWidth * scale;
        reach.adjust(-e, -e, e, e);
    }
    if (op.clipped && !op.clipIsPath) reach = reach.intersected(op.clipRect.toAlignedRect());
    return reach;
}

}  // namespace

void Recording::rasterizeInto(QImage& image, QColor background) const {
    if (image.isNull()) return;
    // A page starts with a fill of its whole area: fill the raster with it
    // directly rather than painting it over the background.
    qsizetype first = 0;
    if (!ops_.isEmpty()) {
        const CanvasOp& op = ops_.first();
        if (op.kind == CanvasOp::Kind::Replace && !op.clipped && op.transform.isIdentity() &&
            op.rect.contains(QRectF(QPointF(0, 0), image.size()))) {
            background = op.paint.color;
            first = 1;
        }
    }
    image.fill(background);
    // A composed page covers each copied part with its ground before drawing
    // it, and the part brings its own page fill along: on raster that is
    // still bare those fills change no pixel, and they cost as much as
    // drawing the whole page again. An op is passed over when it paints only
    // the ground colour and nothing drawn before it reaches its bounds.
    QList<QRectF> drawn;
    bool drawnEverywhere = false;
    QPainter painter(&image);
    const QTransform base = painter.worldTransform();
    for (qsizetype i = first; i < ops_.size(); ++i) {
        const CanvasOp& op = ops_.at(i);
        const bool ground = paintsGround(op, background);
        if (ground && !drawnEverywhere) {
            const QRectF reach = inkReach(op);
            if (!reach.isEmpty() &&
                std::none_of(drawn.cbegin(), drawn.cend(),
                             [&](const QRectF& r) { return r.intersects(reach); }))
                continue;
        }
        replayOp(painter, base, op);
        if (ground) continue;
        if (op.bounds.isEmpty())
            drawnEverywhere = true;  // no bounds to go by
        else
            drawn.append(inkReach(op));
    }
    painter.end();
}

// --- Canvas ------------------------------------------------------------------

Canvas::Canvas(QSize size) : rec_(size) {}

void Canvas::save() {
    stack_.append(state_);
}

void Canvas::restore() {
    if (stack_.isEmpty()) return;
    state_ = stack_.takeLast();
}

void Canvas::translate(qreal dx, qreal dy) {
    state_.transform.translate(dx, dy);
}

void Canvas::scale(qreal sx, qreal sy) {
    state_.transform.scale(sx, sy);
}

void Canvas::rotate(qreal radians) {
    state_.transform.rotateRadians(radians);
}

void Canvas::clipRect(const QRectF& r) {
    const QRectF local = r.normalized();
    if (axisAligned(state_.transform) && !state_.clipIsPath) {
        const QRectF dev = state_.transform.mapRect(local);
        state_.clipRect = state_.clipped ? state_.clipRect.intersected(dev) : dev;
        state_.clipped = true;
        return;
    }
    QPainterPath p;
    p.addRect(local);
    p = state_.transform.map(p);
    if (state_.clipped) {
        QPainterPath old;
        if (state_.clipIsPath)
            old = state_.clipPath;
        else
            old.addRect(state_.clipRect);
        p = old.intersected(p);
    }
    state_.clipPath = p;
    state_.clipIsPath = true;
    state_.clipped = true;
}

QRectF Canvas::clipBounds() const {
    return stateClipBounds(state_.clipped, state_.clipIsPath, state_.clipRect, state_.clipPath);
}

void Canvas::stamp(CanvasOp& op) const {
    op.transform = state_.transform;
    op.clipped = state_.clipped;
    op.clipRect = state_.clipRect;
    op.clipPath = state_.clipPath;
    op.clipIsPath = state_.clipIsPath;
    op.textId = state_.textId;
}

int Canvas::beginText() {
    const int previous = state_.textId;
    state_.textId = ++textCount_;
    return previous;
}

void Canvas::push(CanvasOp op, const QRectF& localBounds) {
    stamp(op);
    QRectF dev = op.transform.mapRect(localBounds);
    if (op.clipped) {
        dev = dev.intersected(clipBounds());
        if (dev.isEmpty()) return;  // nothing of it can show
    }
    op.bounds = dev;
    keep(std::move(op));
}

void Canvas::keep(CanvasOp&& op) {
    const QRectF b = op.bounds.normalized();
    if (b.width() != 0 && b.height() != 0) {
        const bool none = ink_.first > ink_.second;
        ink_ = {none ? b.left() : qMin(ink_.first, b.left()),
                none ? b.right() : qMax(ink_.second, b.right())};
    }
    if (discarding_) return;
    rec_.ops_.append(std::move(op));
}

void Canvas::drawLine(QPointF a, QPointF b, const Paint& paint) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Line;
    op.paint = paint;
    op.line = QLineF(a, b);
    const qreal m = paint.strokeWidth / 2 + kAaMargin;
    push(std::move(op), QRectF(a, b).normalized().adjusted(-m, -m, m, m));
}

void Canvas::drawRect(qreal l, qreal t, qreal r, qreal b, const Paint& paint) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Rect;
    op.paint = paint;
    op.rect = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
    const qreal m = (paint.fill ? 0 : paint.strokeWidth / 2) + kAaMargin;
    const QRectF bounds = op.rect.adjusted(-m, -m, m, m);
    push(std::move(op), bounds);
}

void Canvas::drawOval(qreal l, qreal t, qreal r, qreal b, const Paint& paint) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Oval;
    op.paint = paint;
    op.rect = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
    const qreal m = (paint.fill ? 0 : paint.strokeWidth / 2) + kAaMargin;
    const QRectF bounds = op.rect.adjusted(-m, -m, m, m);
    push(std::move(op), bounds);
}

void Canvas::drawArc(qreal l, qreal t, qreal r, qreal b, qreal startAngle, qreal sweepAngle,
                     bool useCenter, const Paint& paint) {
    const QRectF box = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
    // Qt counts degrees counter-clockwise; the notation's radians run clockwise.
    const qreal start = -qRadiansToDegrees(startAngle);
    const qreal sweep = -qRadiansToDegrees(sweepAngle);
    QPainterPath path;
    if (useCenter) {
        path.moveTo(box.center());
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
    }
    drawPath(path, paint);
}

void Canvas::drawPath(const QPainterPath& path, const Paint& paint) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Path;
    op.paint = paint;
    op.path = path;
    op.path.setFillRule(Qt::WindingFill);
    const qreal m = (paint.fill ? 0 : paint.strokeWidth / 2) + kAaMargin;
    const QRectF bounds = path.controlPointRect().adjusted(-m, -m, m, m);
    push(std::move(op), bounds);
}

void Canvas::fillReplace(QColor color) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Replace;
    op.paint = Paint::filled(color);
    op.paint.antiAlias = false;
    // The whole canvas: the recording's own area, in device coordinates.
    const QSize s = rec_.size();
    const QRectF all = s.isEmpty() ? QRectF(-1e6, -1e6, 2e6, 2e6) : QRectF(QPointF(0, 0), s);
    const QRectF local = state_.transform.inverted().mapRect(all);
    op.rect = local;
    push(std::move(op), local);
}

void Canvas::drawImageRect(const QImage* image, const QRectF& source, const QRectF& target,
                           bool smooth) {
    if (!image || image->isNull()) return;
    CanvasOp op;
    op.kind = CanvasOp::Kind::Image;
    op.image = *image;  // implicitly shared: no pixel copy
    op.source = source;
    op.rect = target;
    op.smooth = smooth;
    push(std::move(op), target.normalized());
}

void Canvas::drawTextBox(const QString& text, const QFont& font, QColor color, QPointF pos,
                         qreal maxWidth, QSizeF laidOut) {
    if (text.isEmpty()) return;
    CanvasOp op;
    op.kind = CanvasOp::Kind::Text;
    op.paint = Paint::filled(color);
    op.text = text;
    op.font = font;
    op.maxWidth = maxWidth;
    op.rect = QRectF(pos, laidOut);
    // Glyphs may reach past their advance box (italics, brush strokes).
    const qreal m = font.pixelSize() > 0 ? font.pixelSize() / 2.0 : 8.0;
    const QRectF bounds = op.rect.adjusted(-m, -m, m, m);
    push(std::move(op), bounds);
}

void Canvas::drawRecording(const Recording& other) {
    const QTransform& t = state_.transform;
    const bool aligned = axisAligned(t);
    const QRectF myClip = clipBounds();
    // A clip that shows a short stretch of a long recording (one line's part
    // of the whole piece) reaches few of its ops: the recording's index finds
    // them, so the others are not mapped one by one. The stretch is widened a
    // little so that rounding in the inverse map loses nothing; each op found
    // is still tested exactly as below. Ops without area never reach a clip
    // and are not indexed.
    std::vector<qsizetype> picked;
    bool usePicked = false;
    if (state_.clipped && aligned && t.isInvertible() && !other.ops_.isEmpty()) {
        const QRectF reach = t.inverted().mapRect(myClip).adjusted(-1, -1, 1, 1);
        // Worth it only when the stretch leaves out a good share of the ops:
        // a clip over half the recording's long side or more (a whole strip
        // shown at once) is not worth an index.
        const QSize whole = other.size();
        const bool tall = whole.height() > whole.width();
        const bool shortStretch = whole.isEmpty() || (tall ? reach.height() < whole.height() / 2.0
                                                           : reach.width() < whole.width() / 2.0);
        usePicked = shortStretch && other.opsAcross(reach, picked, other.ops_.size() / 2);
    }
    const qsizetype count = usePicked ? qsizetype(picked.size()) : other.ops_.size();
    // The other recording's texts keep their own numbers after this canvas's.
    const int textBase = textCount_;
    int textsTaken = 0;
    const qsizetype need = rec_.ops_.size() + count;
    if (rec_.ops_.capacity() < need) rec_.ops_.reserve(qMax(need, 2 * rec_.ops_.capacity()));
    for (qsizetype k = 0; k < count; ++k) {
        const CanvasOp& src = other.ops_.at(usePicked ? picked[std::size_t(k)] : k);
        QRectF dev = t.mapRect(src.bounds);
        if (state_.clipped) {
            dev = dev.intersected(myClip);
            if (dev.isEmpty()) continue;
        }
        CanvasOp op = src;
        if (src.textId > 0) {
            op.textId = src.textId + textBase;
            textsTaken = qMax(textsTaken, src.textId);
        }
        op.transform = src.transform * t;
        op.bounds = dev;
        // The op's own clip, carried into this canvas's device space.
        bool clipped = src.clipped;
        bool isPath = false;
        QRectF rect;
        QPainterPath path;
        if (clipped) {
            if (!src.clipIsPath && aligned) {
                rect = t.mapRect(src.clipRect);
            } else {
                isPath = true;
                path = src.clipIsPath ? src.clipPath : [&] {
                    QPainterPath p;
                    p.addRect(src.clipRect);
                    return p;
                }();
                path = t.map(path);
            }
        }
        if (state_.clipped) {
            if (!clipped) {
                clipped = true;
                isPath = state_.clipIsPath;
                rect = state_.clipRect;
                path = state_.clipPath;
            } else if (!isPath && !state_.clipIsPath) {
                rect = rect.intersected(state_.clipRect);
            } else {
                QPainterPath mine;
                if (state_.clipIsPath)
                    mine = state_.clipPath;
                else
                    mine.addRect(state_.clipRect);
                if (!isPath) path.addRect(rect);
                isPath = true;
                path = path.intersected(mine);
            }
        }
        op.clipped = clipped;
        op.clipIsPath = isPath;
        op.clipRect = isPath ? QRectF() : rect;
        op.clipPath = isPath ? path : QPainterPath();
        keep(std::move(op));
    }
    textCount_ += textsTaken;
}

Recording Canvas::take() {
    Recording out = std::move(rec_);
    rec_ = Recording(out.size());
    state_ = State();
    stack_.clear();
    textCount_ = 0;
    ink_ = {1, 0};
    return out;
}

}  // namespace kit
