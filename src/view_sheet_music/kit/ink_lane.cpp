#include "view_sheet_music/kit/ink_lane.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kit {

namespace {

// A pixel is ink where an op darkens it by more than half.
constexpr int kInk = 128;

// What the inking ops of `rec` lay over `area` (device pixels), and `solid`
// as if inked whole, on a transparent layer: a pixel's alpha is how much ink
// covers it. The ops are laid by their coverage, not their colour, so that a
// text in red or green is as much ink as one in black. The layer is this
// thread's and lasts until its next call: read it before laying another.
QImage laidOver(const Recording& rec, const QRect& area, const QList<QRectF>& solid) {
    // A page's placement lays hundreds of layers, most of a column's size:
    // each a fresh block of memory would be mapped, faulted in page by page
    // and given back again. Up to a column's worth, one block per thread is
    // laid on again and again instead.
    constexpr qsizetype kKeptLayerBytes = qsizetype(16) << 20;
    thread_local std::vector<uchar> kept;
    const qsizetype lineBytes = qsizetype(qMax(0, area.width())) * 4;
    const qsizetype bytes = lineBytes * qMax(0, area.height());
    QImage laid;
    if (bytes > 0 && bytes <= kKeptLayerBytes) {
        if (qsizetype(kept.size()) < bytes) kept.resize(std::size_t(bytes));
        laid = QImage(kept.data(), area.width(), area.height(), lineBytes,
                      QImage::Format_ARGB32_Premultiplied);
    } else {
        laid = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    }
    laid.fill(Qt::transparent);
    {
        QPainter painter(&laid);
        painter.translate(-area.topLeft());
        const QList<CanvasOp>& ops = rec.ops();
        for (qsizetype i = 0; i < ops.size(); ++i)
            if (inksOver(ops.at(i)) && ops.at(i).bounds.intersects(area)) rec.replayOne(painter, i);
        for (const QRectF& r : solid)
            if (r.intersects(area)) painter.fillRect(r.toAlignedRect(), Qt::black);
    }
    return laid;
}

// Whether a pixel of a laid layer is ink: darkened by more than half on white.
bool isInk(QRgb pixel) {
    return 255 - qAlpha(pixel) < kInk;
}

// The same as one byte a pixel, low where inked.
QImage inkIn(const Recording& rec, const QRect& area, const QList<QRectF>& solid = {}) {
    const QImage laid = laidOver(rec, area, solid);
    QImage image(area.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < laid.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(laid.constScanLine(y));
        uchar* to = image.scanLine(y);
        for (int x = 0; x < laid.width(); ++x) to[x] = uchar(255 - qAlpha(from[x]));
    }
    return image;
}

}  // namespace

namespace {

// The ink a drawing lays does not depend on where it lies, only on how its
// ops stand against the pixels of the box they span: the same ops replayed
// through the same matrices into a box of the same size lay the same ink.
// A note's glyph group, a tuplet's piece or a lyric is drawn again and
// again down a long piece, each time somewhere else; what it lays is
// rasterised once and taken up again where the replay would be the same
// call for call. Only the ops replayed count, each with the matrix the
// replay paints it through and without what the replay never reads (its
// page bounds, its text number); a drawing with a clip or an image is
// measured afresh every time.
struct InkKey {
    QSize size;
    std::vector<CanvasOp> ops;
};

// Qt compares points, rectangles and paths within a rounding; a replay is
// the same only where every number is the same.
bool same(qreal a, qreal b) {
    return a == b && std::signbit(a) == std::signbit(b);
}
bool same(const QPointF& a, const QPointF& b) {
    return same(a.x(), b.x()) && same(a.y(), b.y());
}
bool same(const QRectF& a, const QRectF& b) {
    return same(a.topLeft(), b.topLeft()) && same(a.width(), b.width()) &&
           same(a.height(), b.height());
}
bool same(const QTransform& a, const QTransform& b) {
    return a.type() == b.type() && same(a.m11(), b.m11()) && same(a.m12(), b.m12()) &&
           same(a.m13(), b.m13()) && same(a.m21(), b.m21()) && same(a.m22(), b.m22()) &&
           same(a.m23(), b.m23()) && same(a.m31(), b.m31()) && same(a.m32(), b.m32()) &&
           same(a.m33(), b.m33());
}
bool same(const QPainterPath& a, const QPainterPath& b) {
    if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule()) return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element ea = a.elementAt(i);
        const QPainterPath::Element eb = b.elementAt(i);
        if (ea.type != eb.type || !same(ea.x, eb.x) || !same(ea.y, eb.y)) return false;
    }
    return true;
}
// Everything of two ops the replay reads (neither has a clip or an image).
bool sameReplay(const CanvasOp& a, const CanvasOp& b) {
    return a.kind == b.kind && same(a.transform, b.transform) && a.paint == b.paint &&
           same(a.line.p1(), b.line.p1()) && same(a.line.p2(), b.line.p2()) &&
           same(a.rect, b.rect) && same(a.path, b.path) && a.text == b.text && a.font == b.font &&
           same(a.maxWidth, b.maxWidth);
}
bool operator==(const InkKey& a, const InkKey& b) {
    return a.size == b.size && a.ops.size() == b.ops.size() &&
           std::equal(a.ops.cbegin(), a.ops.cend(), b.ops.cbegin(), sameReplay);
}

struct InkShape {
    InkKey key;
    QImage image;
    QRect ink;  // against the box's top left
};

size_t hashOf(const InkKey& key) {
    size_t h = qHashMulti(0, key.size.width(), key.size.height());
    for (const CanvasOp& op : key.ops) {
        const QTransform& m = op.transform;
        h = qHashMulti(h, int(op.kind), op.text, m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy(),
                       op.rect.x(), op.rect.y(), op.line.x1(), op.line.y1());
    }
    return h;
}

// The shapes measured on this thread lately: a page of a long piece repeats
// a few hundred of them; past that many the oldest go, all at once.
constexpr std::size_t kShapesKept = 512;

std::optional<InkKey> inkKeyOf(const Recording& drawing, const QRect& area) {
    InkKey key;
    key.size = area.size();
    // The painter inkIn replays through.
    QTransform base;
    base.translate(qreal(-area.left()), qreal(-area.top()));
    for (const CanvasOp& op : drawing.ops()) {
        if (!inksOver(op) || !op.bounds.intersects(area)) continue;
        if (op.clipped || op.kind == CanvasOp::Kind::Image) return std::nullopt;
        CanvasOp own = op;
        own.transform = op.transform * base;
        key.ops.push_back(std::move(own));
    }
    return key;
}

DrawnInk measuredInk(const Recording& drawing, const QRect& box) {
    DrawnInk own;
    own.box = box;
    own.image = inkIn(drawing, own.box);
    const int width = own.image.width();
    const int height = own.image.height();
    int left = width, right = -1, first = height, last = -1;
    for (int y = 0; y < height; ++y) {
        const uchar* row = own.image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (row[x] >= kInk) continue;
            left = qMin(left, x);
            right = qMax(right, x);
            first = qMin(first, y);
            last = qMax(last, y);
        }
    }
    if (last >= 0)
        own.ink =
            QRect(own.box.left() + left, own.box.top() + first, right - left + 1, last - first + 1);
    return own;
}

// The ink of a laid layer (laidOver) as bits, a row of 64-bit words at a
// time: bit k of a row is set where pixel k is ink.
struct InkBits {
    explicit InkBits(const QImage& laid) : height(laid.height()), words((laid.width() + 63) / 64) {
        bits.assign(std::size_t(height) * std::size_t(words), 0);
        for (int y = 0; y < height; ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(laid.constScanLine(y));
            quint64* to = bits.data() + std::size_t(y) * std::size_t(words);
            for (int x = 0; x < laid.width(); ++x)
                if (isInk(from[x])) to[x / 64] |= quint64(1) << (x % 64);
        }
    }
    const quint64* row(int y) const { return bits.data() + std::size_t(y) * std::size_t(words); }
    int height;
    int words;
    std::vector<quint64> bits;
};

}  // namespace

DrawnInk drawnInk(const Recording& drawing) {
    QRectF bounds;
    for (const CanvasOp& op : drawing.ops())
        if (inksOver(op)) bounds |= op.bounds;
    const QRect box = bounds.toAlignedRect();
    if (box.isEmpty()) {
        DrawnInk none;
        none.box = box;
        return none;
    }
    std::optional<InkKey> key = inkKeyOf(drawing, box);
    if (!key) return measuredInk(drawing, box);
    thread_local std::unordered_multimap<size_t, InkShape> shapes;
    const size_t hash = hashOf(*key);
    const auto [from, to] = shapes.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        const InkShape& shape = it->second;
        if (!(shape.key == *key)) continue;
        DrawnInk own;
        own.box = box;
        own.image = shape.image;
        if (!shape.ink.isNull()) own.ink = shape.ink.translated(box.topLeft());
        return own;
    }
    DrawnInk own = measuredInk(drawing, box);
    if (shapes.size() >= kShapesKept) shapes.clear();
    InkShape shape{std::move(*key), own.image, QRect()};
    if (!own.ink.isNull()) shape.ink = own.ink.translated(-box.topLeft());
    shapes.emplace(hash, std::move(shape));
    return own;
}

QRectF drawnExtent(const Recording& drawing) {
    QRectF extent = drawnInk(drawing).ink;
    for (const CanvasOp& op : drawing.ops())
        if (!inksOver(op) && op.paint.color != QColor(Qt::white) &&
            (op.kind == CanvasOp::Kind::Line || op.kind == CanvasOp::Kind::Rect))
            extent |= op.bounds;
    return extent;
}

std::optional<Recording> setInLane(const Recording& form, qreal from, qreal to, qreal top) {
    const QRectF at = drawnExtent(form);
    if (at.isEmpty() || at.width() > to - from) return std::nullopt;
    Canvas placed(form.size());
    placed.translate((from + to) / 2 - at.center().x(), top - at.top());
    placed.drawRecording(form);
    return placed.take();
}

QRectF inkedOpsBox(const Recording& drawing) {
    QRectF box;
    for (const CanvasOp& op : drawing.ops())
        if (op.paint.color != QColor(Qt::white)) box |= op.bounds;
    return box;
}

bool inksOver(const CanvasOp& op) {
    using K = CanvasOp::Kind;
    // Only white lays paper. Any other colour is ink however light it is
    // (a shaded hole's pale grey): a text set over it would hide it.
    if (op.paint.color == QColor(Qt::white)) return false;
    return op.kind == K::Text || op.kind == K::Image || op.kind == K::Path || op.kind == K::Oval;
}

std::optional<QPointF> clearMove(const Recording& page, const Recording& drawing,
                                 const QRectF& area, qreal gap, bool inside,
                                 const QList<QRectF>& solid) {
    const DrawnInk own = drawnInk(drawing);
    if (own.ink.isEmpty()) return QPointF();
    const int left = own.ink.left() - own.box.left();
    const int first = own.ink.top() - own.box.top();
    const int width = own.ink.width();
    const int length = own.ink.height();
    const int pad = qMax(0, int(std::ceil(gap)));
    // The drawing's ink grown by the gap, a row of bits at a time.
    const int w = width + 2 * pad;
    const int h = length + 2 * pad;
    const int words = (w + 63) / 64;
    std::vector<quint64> grown(std::size_t(h) * std::size_t(words), 0);
    for (int y = 0; y < length; ++y) {
        const uchar* row = own.image.constScanLine(first + y) + left;
        for (int x = 0; x < width; ++x) {
            if (row[x] >= kInk) continue;
            for (int gy = y; gy <= y + 2 * pad; ++gy)
                for (int gx = x; gx <= x + 2 * pad; ++gx)
                    grown[std::size_t(gy) * std::size_t(words) + std::size_t(gx / 64)] |=
                        quint64(1) << (gx % 64);
        }
    }
    // Page ink `ink` laid over the grown ink with its top left at (x, y) of
    // `ink`: the w columns from x of the page's ink bits, a row at a time. The
    // page's ink is read into bits once; every lane across is then a shift of
    // its words rather than a pass over its pixels.
    std::vector<quint64> lane;
    const auto laneOf = [&](const InkBits& ink, int x) {
        lane.assign(std::size_t(ink.height) * std::size_t(words), 0);
        const quint64 lastMask = w % 64 ? (quint64(1) << (w % 64)) - 1 : ~quint64(0);
        for (int y = 0; y < ink.height; ++y) {
            const quint64* row = ink.row(y);
            quint64* to = lane.data() + std::size_t(y) * std::size_t(words);
            for (int k = 0; k < words; ++k) {
                const int bit = x + 64 * k;
                const int at = bit / 64;
                const int shift = bit % 64;
                quint64 v = row[at] >> shift;
                if (shift && at + 1 < ink.words) v |= row[at + 1] << (64 - shift);
                to[k] = k + 1 < words ? v : v & lastMask;
            }
        }
    };
    // Whether the grown ink with its top at lane row `at` meets none.
    const auto clear = [&](int at) {
        for (int y = 0; y < h; ++y)
            for (int k = 0; k < words; ++k)
                if (lane[std::size_t(at + y) * std::size_t(words) + std::size_t(k)] &
                    grown[std::size_t(y) * std::size_t(words) + std::size_t(k)])
                    return false;
        return true;
    };
    // Where it stands clear already, the gap kept, it stays, inside the
    // area or not unless it must be inside.
    laneOf(InkBits(laidOver(page, own.ink.adjusted(-pad, -pad, pad, pad), solid)), 0);
    if (clear(0) && (!inside || area.contains(QRectF(own.ink)))) return QPointF();
    const QRect room = area.toAlignedRect();
    if (room.height() < length || room.width() < width) return std::nullopt;
    // The page's ink over the area and the gap around it.
    const QRect around = room.adjusted(-pad, -pad, pad, pad);
    const InkBits ink(laidOver(page, around, solid));
    const int inkLeft = own.ink.left() - room.left();  // in the room
    const int here = own.ink.top() - room.top();
    const int lastStart = room.height() - length;
    // The least move along the lane `dx` across from the drawing's own, if
    // one of at most `reach` rows.
    const auto along = [&](int dx, int reach) -> std::optional<int> {
        const int from = inkLeft + dx;  // the ink's left in the room, = the grown ink's in `ink`
        if (from < 0 || from + width > room.width()) return std::nullopt;
        laneOf(ink, from);
        for (int d = 0; d <= reach; ++d) {
            for (const int move : {d, -d}) {
                const int at = here + move;
                if (at >= 0 && at <= lastStart && clear(at)) return move;
            }
        }
        return std::nullopt;
    };
    // Along its lane and along every lane across a step at a time: the
    // free place nearest its own, the leftmost of the nearest. The lanes
    // are tried nearest first, so that once a place is found no lane
    // farther across than it and no move farther along is tried: the
    // result is the one of trying every lane in full.
    constexpr int kStep = 4;
    std::vector<int> lanes;
    for (int dx = -room.width() / kStep * kStep; dx <= room.width(); dx += kStep)
        lanes.push_back(dx);
    std::stable_sort(lanes.begin(), lanes.end(),
                     [](int a, int b) { return std::abs(a) < std::abs(b); });
    std::optional<QPointF> best;
    qreal bestLength = 0;
    for (const int dx : lanes) {
        if (best && std::abs(dx) > bestLength) break;
        int reach = room.height();
        if (best) {
            const qreal left = bestLength * bestLength - qreal(dx) * qreal(dx);
            reach = qMin(reach, int(std::ceil(std::sqrt(qMax<qreal>(0, left)))) + 1);
        }
        const std::optional<int> dy = along(dx, reach);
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

std::optional<qreal> clearMoveDown(const Recording& page, const Recording& label, qreal top,
                                   qreal bottom, qreal gap, const QList<QRectF>& solid) {
    const DrawnInk own = drawnInk(label);
    if (own.ink.isEmpty()) return 0.0;
    const int length = own.ink.height();
    const int pad = qMax(0, int(std::ceil(gap)));
    // The lane down the column, the gap beside the label's ink included, and
    // which of its rows the page inks.
    const int laneTop = int(std::floor(top));
    const int laneBottom = int(std::ceil(bottom));
    if (laneBottom - laneTop < length) return std::nullopt;
    const QRect lane(own.ink.left() - pad, laneTop, own.ink.width() + 2 * pad,
                     laneBottom - laneTop);
    const QImage others = laidOver(page, lane, solid);
    // inked[k]: rows of the lane inked before row k.
    std::vector<int> inked(std::size_t(lane.height()) + 1, 0);
    for (int y = 0; y < lane.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(others.constScanLine(y));
        bool any = false;
        for (int x = 0; x < lane.width() && !any; ++x) any = isInk(row[x]);
        inked[std::size_t(y) + 1] = inked[std::size_t(y)] + (any ? 1 : 0);
    }
    // Whether the label's rows from lane row `at`, widened by the gap, meet no ink.
    const auto clear = [&](int at) {
        const int a = qMax(0, at - pad);
        const int b = qMin(lane.height(), at + length + pad);
        return inked[std::size_t(b)] == inked[std::size_t(a)];
    };
    const int here = own.ink.top() - laneTop;
    const int lastStart = lane.height() - length;
    for (int d = 0; d <= lane.height(); ++d) {
        // On a tie the label moves down, after the tick it names, not before.
        for (const int move : {d, -d}) {
            const int at = here + move;
            if (at >= 0 && at <= lastStart && clear(at)) return qreal(move);
        }
    }
    return std::nullopt;
}

std::optional<int> inkBottomIn(const Recording& page, const QRect& lane) {
    if (lane.isEmpty()) return std::nullopt;
    const QImage ink = laidOver(page, lane, {});
    const int width = ink.width();
    for (int y = ink.height() - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (isInk(row[x])) return lane.top() + y + 1;
    }
    return std::nullopt;
}

QStringList writtenTexts(const Recording& drawing) {
    QStringList texts;
    std::map<int, qsizetype> index;
    for (const CanvasOp& op : drawing.ops()) {
        if (op.textId <= 0 || op.kind != CanvasOp::Kind::Text) continue;
        auto it = index.find(op.textId);
        if (it == index.end()) {
            it = index.emplace(op.textId, texts.size()).first;
            texts.append(QString());
        }
        texts[it->second] += op.text;
    }
    return texts;
}

}  // namespace kit
