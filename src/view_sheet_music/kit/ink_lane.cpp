#include "view_sheet_music/kit/ink_lane.h"

#include <QImage>
#include <QPainter>
#include <cmath>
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

bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] < kInk) return true;
    }
    return false;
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
    // The drawing's own ink: the page x it spans and its first and last rows.
    const QImage own = inkIn(drawing, box);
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
    if (last < 0) return QPointF();
    // Where it stands clear already it stays, inside the area or not.
    const QRect place(box.left() + left, box.top() + first, right - left + 1, last - first + 1);
    if (!hasInk(inkIn(page, place))) return QPointF();
    const QRect room = area.toAlignedRect();
    const int width = right - left + 1;
    const int length = last - first + 1;
    if (room.height() < length || room.width() < width) return std::nullopt;
    const QImage ink = inkIn(page, room);
    const int inkLeft = box.left() + left - room.left();  // in the room
    const int here = box.top() + first - room.top();
    const int lastStart = room.height() - length;
    const int pad = int(std::ceil(gap));
    // The least move along the lane `dx` across from the drawing's own.
    std::vector<int> inked(std::size_t(room.height()) + 1, 0);
    const auto along = [&](int dx) -> std::optional<int> {
        const int from = inkLeft + dx;
        if (from < 0 || from + width > room.width()) return std::nullopt;
        // inked[k]: how many of the lane's rows before row k hold ink.
        for (int y = 0; y < room.height(); ++y) {
            const uchar* row = ink.constScanLine(y) + from;
            bool any = false;
            for (int x = 0; x < width && !any; ++x) any = row[x] < kInk;
            inked[std::size_t(y) + 1] = inked[std::size_t(y)] + (any ? 1 : 0);
        }
        const auto clear = [&](int at, int p) {
            const int a = qMax(0, at - p);
            const int b = qMin(room.height(), at + length + p);
            return inked[std::size_t(b)] == inked[std::size_t(a)];
        };
        for (int d = 0; d <= room.height(); ++d) {
            for (const int move : {d, -d}) {
                const int at = here + move;
                if (at >= 0 && at <= lastStart && clear(at, pad)) return move;
            }
        }
        return std::nullopt;
    };
    // Across a step at a time, the nearer side first.
    constexpr int kStep = 4;
    for (int d = 0; d <= room.width(); d += kStep) {
        for (const int dx : {-d, d}) {
            if (const std::optional<int> dy = along(dx)) return QPointF(dx, *dy);
            if (d == 0) break;
        }
    }
    return std::nullopt;
}

}  // namespace kit
