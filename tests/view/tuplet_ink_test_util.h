#pragma once
// Measuring how a tuplet's pieces stand in a painter's recording: each op's
// ink drawn alone on white at the recording's own resolution, and whether
// two inks come within a few pixels of each other.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "view_sheet_music/kit/canvas.h"

namespace tupletink {

// The pixels an op darkens by more than half, over its device bounds.
struct Ink {
    QRect area;
    QImage image;
    bool isInk(int x, int y) const {
        return area.contains(x, y) && qGray(image.pixel(x - area.left(), y - area.top())) < 128;
    }
    // The box of its inked pixels (null when none).
    QRect box() const {
        QRect b;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (isInk(x, y)) b |= QRect(x, y, 1, 1);
        return b;
    }
};

inline Ink inkOf(const kit::Recording& rec, qsizetype i) {
    Ink ink;
    ink.area = rec.ops().at(i).bounds.toAlignedRect();
    if (ink.area.isEmpty()) return ink;
    ink.image = QImage(ink.area.size(), QImage::Format_Grayscale8);
    ink.image.fill(Qt::white);
    QPainter painter(&ink.image);
    painter.translate(-ink.area.topLeft());
    rec.replayOne(painter, i);
    return ink;
}

// Whether the inks of a and b come within `gap` px of each other.
inline bool within(const Ink& a, const Ink& b, int gap) {
    const QRect near = a.area.adjusted(-gap, -gap, gap, gap).intersected(b.area);
    for (int y = near.top(); y <= near.bottom(); ++y)
        for (int x = near.left(); x <= near.right(); ++x) {
            if (!b.isInk(x, y)) continue;
            for (int v = y - gap; v <= y + gap; ++v)
                for (int u = x - gap; u <= x + gap; ++u)
                    if (a.isInk(u, v)) return true;
        }
    return false;
}

// What a tuplet's pieces (ops of `rec`, one list of op indices a piece) do
// wrong: a piece whose ink comes within `pieceGap` px of another piece's,
// or within `ruleGap` px of any other op that inks the recording (rules,
// signs, the bracket, other notes). Empty when they stand clear.
inline QStringList clearanceFaults(const kit::Recording& rec, const QList<QList<qsizetype>>& pieces,
                                   int pieceGap, int ruleGap) {
    QStringList faults;
    QList<QList<Ink>> inks;
    QSet<qsizetype> own;
    for (const QList<qsizetype>& piece : pieces) {
        QList<Ink> list;
        for (const qsizetype i : piece) {
            list.append(inkOf(rec, i));
            own.insert(i);
        }
        inks.append(list);
    }
    const auto name = [&](qsizetype i) {
        const kit::CanvasOp& op = rec.ops().at(i);
        return QStringLiteral("op %1 (kind %2 \"%3\" at %4,%5)")
            .arg(i)
            .arg(int(op.kind))
            .arg(op.text)
            .arg(op.bounds.left())
            .arg(op.bounds.top());
    };
    for (qsizetype a = 0; a < pieces.size(); ++a)
        for (qsizetype b = a + 1; b < pieces.size(); ++b)
            for (qsizetype i = 0; i < pieces[a].size(); ++i)
                for (qsizetype j = 0; j < pieces[b].size(); ++j)
                    if (within(inks[a][i], inks[b][j], pieceGap))
                        faults.append(QStringLiteral("pieces %1 and %2: %3 near %4")
                                          .arg(a)
                                          .arg(b)
                                          .arg(name(pieces[a][i]), name(pieces[b][j])));
    for (qsizetype k = 0; k < rec.ops().size(); ++k) {
        const kit::CanvasOp& op = rec.ops().at(k);
        if (own.contains(k) || op.paint.color == QColor(Qt::white) ||
            op.kind == kit::CanvasOp::Kind::Replace)
            continue;
        for (qsizetype a = 0; a < pieces.size(); ++a)
            for (qsizetype i = 0; i < pieces[a].size(); ++i) {
                const Ink& mine = inks[a][i];
                if (!op.bounds.toAlignedRect()
                         .adjusted(-ruleGap, -ruleGap, ruleGap, ruleGap)
                         .intersects(mine.area))
                    continue;
                if (within(mine, inkOf(rec, k), ruleGap))
                    faults.append(QStringLiteral("piece %1: %2 on %3")
                                      .arg(a)
                                      .arg(name(pieces[a][i]), name(k)));
            }
    }
    return faults;
}

// The indices of the ops of `rec` that `pick` takes, in recording order.
inline QList<qsizetype> opsWhere(const kit::Recording& rec,
                                 const std::function<bool(const kit::CanvasOp&)>& pick) {
    QList<qsizetype> out;
    for (qsizetype i = 0; i < rec.ops().size(); ++i)
        if (pick(rec.ops().at(i))) out.append(i);
    return out;
}

}  // namespace tupletink
