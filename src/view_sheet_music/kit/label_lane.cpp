#include "view_sheet_music/kit/label_lane.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>
#include <vector>

namespace kit {

namespace {

// A pixel counts as ink where it is darkened by more than half.
constexpr int kInk = 128;

bool isWhite(const CanvasOp& op) {
    return op.paint.color == QColor(Qt::white);
}

// The ops of `rec` that ink over things, chosen by `use`, drawn on white
// over `area` (device pixels).
template <typename Use>
QImage inkOver(const Recording& rec, const QRect& area, Use use) {
    QImage image(area.size(), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    const QList<CanvasOp>& ops = rec.ops();
    for (qsizetype i = 0; i < ops.size(); ++i)
        if (use(ops.at(i)) && ops.at(i).bounds.intersects(area)) rec.replayOne(painter, i);
    return image;
}

}  // namespace

bool inksOver(const CanvasOp& op) {
    using K = CanvasOp::Kind;
    if (isWhite(op)) return false;
    return op.kind == K::Text || op.kind == K::Image || op.kind == K::Path || op.kind == K::Oval;
}

std::optional<qreal> clearMoveDown(const Recording& page, const Recording& label, qreal top,
                                   qreal bottom, qreal gap) {
    // The label's ink: the rows and the page x it spans.
    QRectF bounds;
    for (const CanvasOp& op : label.ops())
        if (inksOver(op)) bounds = bounds.united(op.bounds);
    const QRect box = bounds.toAlignedRect();
    if (box.isEmpty()) return 0.0;
    const QImage own = inkOver(label, box, inksOver);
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
    const QImage others = inkOver(page, lane, inksOver);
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
