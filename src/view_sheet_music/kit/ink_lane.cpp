#include "view_sheet_music/kit/ink_lane.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kit {

namespace {

// A pixel is ink where an op darkens it by more than half.
constexpr int kInk = 128;

// What the inking ops of `rec` lay over `area` (device pixels), on white.
QImage inkIn(const Recording& rec, const QRect& area) {
    QImage image(area.size(), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    const QList<CanvasOp>& ops = rec.ops();
    for (qsizetype i = 0; i < ops.size(); ++i)
        if (inksOver(ops.at(i)) && ops.at(i).bounds.intersects(area)) rec.replayOne(painter, i);
    return image;
}

}  // namespace

bool inksOver(const CanvasOp& op) {
    using K = CanvasOp::Kind;
    if (op.paint.color == QColor(Qt::white)) return false;
    return op.kind == K::Text || op.kind == K::Image || op.kind == K::Path || op.kind == K::Oval;
}

std::optional<QPointF> clearMove(const Recording& page, const Recording& drawing,
                                 const QRectF& area, qreal gap) {
    QRectF bounds;
    for (const CanvasOp& op : drawing.ops())
        if (inksOver(op)) bounds |= op.bounds;
    const QRect box = bounds.toAlignedRect();
    if (box.isEmpty()) return QPointF();
    // The drawing's own ink, and the box its ink spans within `box`.
    const QImage own = inkIn(drawing, box);
    const QImage under = inkIn(page, box);
    int left = box.width(), right = -1, first = box.height(), last = -1;
    bool meets = false;
    for (int y = 0; y < own.height(); ++y) {
        const uchar* row = own.constScanLine(y);
        const uchar* other = under.constScanLine(y);
        for (int x = 0; x < own.width(); ++x) {
            if (row[x] >= kInk) continue;
            meets = meets || other[x] < kInk;
            left = qMin(left, x);
            right = qMax(right, x);
            first = qMin(first, y);
            last = qMax(last, y);
        }
    }
    // Where it stands clear already it stays, inside the area or not.
    if (last < 0 || !meets) return QPointF();
    const QRect room = area.toAlignedRect();
    const int width = right - left + 1;
    const int length = last - first + 1;
    if (room.height() < length || room.width() < width) return std::nullopt;
    const int pad = qMax(0, int(std::ceil(gap)));
    // The drawing's ink grown by the gap, a row of bits at a time.
    const int w = width + 2 * pad;
    const int h = length + 2 * pad;
    const int words = (w + 63) / 64;
    std::vector<quint64> grown(std::size_t(h) * std::size_t(words), 0);
    for (int y = 0; y < length; ++y) {
        const uchar* row = own.constScanLine(first + y) + left;
        for (int x = 0; x < width; ++x) {
            if (row[x] >= kInk) continue;
            for (int gy = y; gy <= y + 2 * pad; ++gy)
                for (int gx = x; gx <= x + 2 * pad; ++gx)
                    grown[std::size_t(gy) * std::size_t(words) + std::size_t(gx / 64)] |=
                        quint64(1) << (gx % 64);
        }
    }
    // The page's ink over the area and the gap around it.
    const QRect around = room.adjusted(-pad, -pad, pad, pad);
    const QImage ink = inkIn(page, around);
    const int inkLeft = box.left() + left - room.left();  // in the room
    const int here = box.top() + first - room.top();
    const int lastStart = room.height() - length;
    std::vector<quint64> lane(std::size_t(ink.height()) * std::size_t(words), 0);
    // The least move along the lane `dx` across from the drawing's own.
    const auto along = [&](int dx) -> std::optional<int> {
        const int from = inkLeft + dx;  // the ink's left in the room, = the grown ink's in `ink`
        if (from < 0 || from + width > room.width()) return std::nullopt;
        std::fill(lane.begin(), lane.end(), 0);
        for (int y = 0; y < ink.height(); ++y) {
            const uchar* row = ink.constScanLine(y) + from;
            for (int x = 0; x < w; ++x)
                if (row[x] < kInk)
                    lane[std::size_t(y) * std::size_t(words) + std::size_t(x / 64)] |= quint64(1)
                                                                                       << (x % 64);
        }
        // Whether the grown ink with its top at room row `at` meets none.
        const auto clear = [&](int at) {
            for (int y = 0; y < h; ++y)
                for (int k = 0; k < words; ++k)
                    if (lane[std::size_t(at + y) * std::size_t(words) + std::size_t(k)] &
                        grown[std::size_t(y) * std::size_t(words) + std::size_t(k)])
                        return false;
            return true;
        };
        for (int d = 0; d <= room.height(); ++d) {
            for (const int move : {d, -d}) {
                const int at = here + move;
                if (at >= 0 && at <= lastStart && clear(at)) return move;
            }
        }
        return std::nullopt;
    };
    // Along its lane and along every lane across a step at a time: the
    // free place nearest its own.
    constexpr int kStep = 4;
    std::optional<QPointF> best;
    for (int dx = -room.width() / kStep * kStep; dx <= room.width(); dx += kStep) {
        const std::optional<int> dy = along(dx);
        if (!dy) continue;
        const QPointF move(dx, *dy);
        if (!best || std::hypot(move.x(), move.y()) < std::hypot(best->x(), best->y())) best = move;
    }
    return best;
}

std::optional<qreal> clearMoveDown(const Recording& page, const Recording& label, qreal top,
                                   qreal bottom, qreal gap) {
    // The label's ink: the rows and the page x it spans.
    QRectF bounds;
    for (const CanvasOp& op : label.ops())
        if (inksOver(op)) bounds = bounds.united(op.bounds);
    const QRect box = bounds.toAlignedRect();
    if (box.isEmpty()) return 0.0;
    const QImage own = inkIn(label, box);
    int left = box.width(), right = -1, first = box.height(), last = -1;
    for (int y = 0; y < own.height(); ++y) {
        const uchar* row = own.constScanLine(y);
        for (int x = 0; x < own.width(); ++x) {
            if (row[x] >= kInk) continue;
            left = qMin(left, x);
            right = qMax(right, x);
            first = qMin(first, y);
            last = qMax(last, y);
        }
    }
    if (last < 0) return 0.0;
    const int inkTop = box.top() + first;
    const int length = last - first + 1;
    // The lane down the column, and which of its rows the page inks.
    const int laneTop = int(std::floor(top));
    const int laneBottom = int(std::ceil(bottom));
    if (laneBottom - laneTop < length) return std::nullopt;
    const QRect lane(box.left() + left, laneTop, right - left + 1, laneBottom - laneTop);
    const QImage others = inkIn(page, lane);
    // inked[k]: rows of the lane inked before row k.
    std::vector<int> inked(std::size_t(lane.height()) + 1, 0);
    for (int y = 0; y < lane.height(); ++y) {
        const uchar* row = others.constScanLine(y);
        bool any = false;
        for (int x = 0; x < lane.width() && !any; ++x) any = row[x] < kInk;
        inked[std::size_t(y) + 1] = inked[std::size_t(y)] + (any ? 1 : 0);
    }
    // Whether the label's rows from lane row `at`, widened by `pad`, meet no ink.
    const auto clear = [&](int at, int pad) {
        const int a = qMax(0, at - pad);
        const int b = qMin(lane.height(), at + length + pad);
        return inked[std::size_t(b)] == inked[std::size_t(a)];
    };
    const int here = inkTop - laneTop;
    const int lastStart = lane.height() - length;
    if (here >= 0 && here <= lastStart && clear(here, 0)) return 0.0;
    const int pad = int(std::ceil(gap));
    for (int d = 1; d <= lane.height(); ++d) {
        // On a tie the label moves down, after the tick it names, not before.
        for (const int move : {d, -d}) {
            const int at = here + move;
            if (at >= 0 && at <= lastStart && clear(at, pad)) return qreal(move);
        }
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
