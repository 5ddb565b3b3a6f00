#include "view_sheet_music/meloku_painter_taiko.h"

#include <array>
#include <cmath>
#include <limits>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/atlas_layout.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/ink_lane.h"
#include "view_sheet_music/kit/painter_paper.h"
#include "view_sheet_music/kit/row_carry.h"
#include "view_sheet_music/kit/row_fit.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"
#include "view_sheet_music/kit/tuplet_fit.h"
#include "view_sheet_music/notation_styles.h"

namespace {

constexpr qreal kPx = Def::pxPerTick;  // the strip runs on the edit canvas's time scale

// Display length -> atlas column: the shortest length each column starts at.
struct ColumnFrom {
    qint64 from;
    int column;
};
constexpr std::array<ColumnFrom, 5> kColumns{{{32, 0}, {16, 1}, {8, 2}, {4, 3}, {2, 4}}};
constexpr int kRowHead = 0;
constexpr int kRowRim = 1;
constexpr int kRowRest = 2;

// One mode's geometry: tick width, mark scale, glyph box, stroke width.
struct Mode {
    qreal u;
    qreal p;
    qreal glyphW;
    qreal glyphH;
    qreal stroke;
};
constexpr Mode kStrip{kPx, 1, 20, 30, 1};
constexpr Mode kPaper{18, 3, 80, 120, 2};

constexpr qreal kRule = 300;       // a row's centre rule below its top
constexpr qreal kSignGap = 6;      // paper between a bracket or text and a repeat's count
constexpr qreal kTupletPaper = 8;  // paper between a tuplet's pieces, and after its last

}  // namespace

int MelokuPainterTaiko::glyphColumn(qint64 d) {
    if (d <= 0) return 0;
    for (const ColumnFrom& c : kColumns)
        if (d >= c.from) return c.column;
    return 5;
}

qreal MelokuPainterTaiko::drawPiece(kit::Canvas& c, const MelokuScore& ev, qint64 k, qreal xk,
                                    qreal base, bool onPaper) const {
    const MelokuTaiko* rec = kit::at(ev.taikoList, k);
    if (!rec) return std::numeric_limits<qreal>::quiet_NaN();
    const Mode& mode = onPaper ? kPaper : kStrip;
    const qint64 n = ev.count;
    const qint64 L = ev.length;
    const qint64 d = n == 1 ? L : L / (n - 1);
    const qreal p = mode.p;
    int row = 0;
    qreal t = 0;
    if (rec->hand == -1) {
        row = kRowRest;
        t = onPaper ? base + 195 : base - 25;
    } else if ((rec->hand == 0 || rec->hand == 1) && (rec->rim == 0 || rec->rim == 1)) {
        row = rec->rim == 1 ? kRowRim : kRowHead;
        t = onPaper ? base + 216 - 30 * qreal(rec->hand) : base - 20 - 10 * qreal(rec->hand);
    } else {
        return std::numeric_limits<qreal>::quiet_NaN();  // no glyph for this hand or stroke
    }
    kit::drawAtlasCell(c, repository->getData().imageTaikoLarge, kit::atlas::taiko, glyphColumn(d),
                       row, QRectF(xk, t, mode.glyphW, mode.glyphH));
    const qreal dot = 3 * p;
    const qreal top = t + 13 * p;
    const kit::Paint fill = kit::Paint::filled();
    const auto dotAt = [&](qreal l) { c.drawOval(l, top, l + dot, top + dot, fill); };
    if (kit::cipherLengthDots(L) >= 1) dotAt(xk + 24 * p - 6.25 * p);
    if (kit::cipherLengthDots(L) >= 2) dotAt(xk + 32 * p - 6.25 * p);
    if (L == 28) dotAt(xk + 28 * mode.u - 6.25 * p);
    return t;
}

qreal MelokuPainterTaiko::pieceX(const MelokuScore& ev, qint64 k, qreal x, bool onPaper) {
    const Mode& mode = onPaper ? kPaper : kStrip;
    const qint64 n = ev.count;
    const qint64 L = ev.length;
    const qint64 d = n == 1 ? L : L / (n - 1);
    return x + qreal(k) * mode.u * qreal(L) / qreal(n) + (d >= 8 ? 12 * mode.p : 0);
}

qreal MelokuPainterTaiko::drawPieces(kit::Canvas& c, const MelokuScore& ev, qreal x, qreal base,
                                     bool onPaper) const {
    qreal lastTop = base;
    for (qint64 k = 0; k < ev.count; ++k) {
        const qreal top = drawPiece(c, ev, k, pieceX(ev, k, x, onPaper), base, onPaper);
        if (!std::isnan(top)) lastTop = top;
    }
    return lastTop;
}

void MelokuPainterTaiko::drawNote(kit::Canvas& c, const MelokuScore& ev, qreal x, qreal base,
                                  bool onPaper) const {
    if (ev.count < 1) return;
    const Mode& mode = onPaper ? kPaper : kStrip;
    const qreal lastTop = drawPieces(c, ev, x, base, onPaper);
    if (ev.count > 1)
        drawBracket(c, x, qreal(qint64(mode.u) * ev.length), ev.count, lastTop - 22 * mode.p,
                    onPaper);
}

QPointF MelokuPainterTaiko::drawBracket(kit::Canvas& c, qreal x, qreal spanPx, qint64 n, qreal y,
                                        bool onPaper) const {
    const Mode& mode = onPaper ? kPaper : kStrip;
    const QPointF count =
        kit::tupletBracket(c, x, qint64(spanPx), n, y, mode.p, kit::Paint::stroke(mode.stroke));
    kit::plainText(c, QString::number(n), count.x(), count.y(), int(12 * mode.p));
    return count;
}

MelokuPainterTaiko::MelokuPainterTaiko(int channel, MelokuRepository* repository)
    : MelokuPainterBase(channel, repository, notations::style(notations::Taiko)) {}

// The taiko line adds its centre rule.
void MelokuPainterTaiko::drawStripFurniture(kit::Canvas& c, const kit::TimeGrid& grid,
                                            FurnitureParts parts) {
    MelokuPainterBase::drawStripFurniture(c, grid, parts);
    if (!parts.spans) return;
    const qreal g = size.height() / 2.0;
    c.drawLine(0, g, kPx * grid.end(), g, kit::Paint::stroke(kStrip.stroke));
}

void MelokuPainterTaiko::drawLineFurniture(kit::Canvas& line, const kit::TimeGrid& grid) {
    MelokuPainterBase::drawLineFurniture(line, grid);
    line.drawLine(0, kRule, kPaper.u * qreal(grid.end()), kRule, kit::Paint::stroke(kPaper.stroke));
}

QList<kit::RowBlock> MelokuPainterTaiko::repeatBlocks(qint64 tick, QPointF anchor,
                                                      bool counts) const {
    // The signs of the shared row furniture, around the centre rule.
    const kit::RowSigns signs{kPaper.p, kRule - 20 * kPaper.p, kRule + 20 * kPaper.p,
                              kRule - 60 * kPaper.p, int(12 * kPaper.p)};
    return kit::rowRepeatBlocks(*this, tick, anchor.x(), anchor.y(), kPaper.u, printedEnd(), signs,
                                counts);
}

void MelokuPainterTaiko::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                  qreal unit) {
    Q_UNUSED(unit);
    if (!printMode) {
        drawNote(canvas, event, anchor.x(), anchor.y(), false);
        return;
    }
    drawPageNote(canvas, event, anchor, true);
}

void MelokuPainterTaiko::drawPageNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                      bool strokes) const {
    if (event.count < 1) return;
    // On a page a note stands at its tick's place, at its size, in its own
    // stretch of its row: after the bar line before it and a repeat's sign
    // there, before the next bar line and its sign; where its strokes would
    // reach past that (a note on a bar's last ticks) they stand against it.
    const kit::RowRoom own = kit::ownRowRoom(*this, event.position, anchor.x(), kPaper.u,
                                             printedBars(), printedEnd(), kPaper.p);
    // A tuplet's pieces (three times the strip's size) would run into one
    // another in their beat: they are set whole and apart in the note's own
    // ticks within that stretch, scaled alike about the centre rule as
    // little as lets them share it, never below half their size.
    kit::Canvas aside(canvas.size());
    qreal lastTop = anchor.y();
    qreal scale = 1;
    kit::TupletRoom spread{1, 0};
    const qreal rule = anchor.y() + kRule;
    if (event.count > 1) {
        kit::TupletFit how;
        how.gap = kTupletPaper;
        how.least = 0.5;
        const kit::TupletRoom room{
            qMax(anchor.x(), own.from),
            qMin(anchor.x() + kPaper.u * qreal(event.length) - kTupletPaper, own.to)};
        const kit::TupletSet set = kit::setRowTuplet(
            aside, event.count,
            [&](kit::Canvas& c, qint64 k, qreal x) {
                const qreal top = drawPiece(c, event, k, x, anchor.y(), true);
                if (!std::isnan(top)) lastTop = top;
            },
            [&](qint64 k) { return pieceX(event, k, anchor.x(), true); }, room, rule, how);
        scale = set.scale;
        spread = set.ink;
    } else {
        lastTop = drawPieces(aside, event, anchor.x(), anchor.y(), true);
    }
    const kit::Recording pieces = aside.take();
    const QRectF box = kit::laidOutBox(pieces);
    const qreal shift = box.isEmpty() ? 0 : own.shift(box.left(), box.right());
    if (strokes) kit::drawShifted(canvas, pieces, shift);
    if (event.count < 2) return;
    // The bracket spans every piece as set; it and its number stand clear
    // of a repeat's count under them, lifted over it.
    if (spread.from > spread.to) spread = {anchor.x(), anchor.x() + kPaper.u * qreal(event.length)};
    const qreal first = spread.from + shift - kit::kBracketBeyondInk;
    const qreal last = spread.to + shift + kit::kBracketBeyondInk;
    const qreal y = rule + scale * (lastTop - rule) - 22 * kPaper.p;
    const qreal bottom = y + 4 * kPaper.p;  // where the bracket's ends hang to
    qreal lift = 0;
    for (const kit::RowBlock& b : repeatBlocks(event.position, anchor, true))
        if (b.box.left() < last + kSignGap && b.box.right() > first - kSignGap)
            lift = qMax(lift, bottom + kSignGap - b.box.top());
    // Lifted, it may come level with a label over the count (a tuning
    // name): it keeps the room of half a label's size beside a text along
    // the row, else it stands over that text too.
    if (lift > 0) {
        const qreal beside = style_->page.labelFont / 2.0;
        const QList<QRectF>& labels = labelBoxes_.value(realPos(event.position).page);
        for (bool moved = true; moved;) {
            moved = false;
            const QRectF bracket(first, y - lift - 12 * kPaper.p, last - first, 16 * kPaper.p);
            for (const QRectF& label : labels)
                if (bracket.intersects(label.adjusted(-beside, -kSignGap, beside, kSignGap))) {
                    lift = bottom + kSignGap - label.top();
                    moved = true;
                    break;
                }
        }
    }
    const kit::Paint line = kit::Paint::stroke(kPaper.stroke);
    const qreal mid = kit::tupletBracketBetween(canvas, kit::LineAxes{false}, first, last, y - lift,
                                                kPaper.p, line);
    kit::plainText(canvas, QString::number(event.count), mid - 3 * kPaper.p,
                   y - lift - 12 * kPaper.p, int(12 * kPaper.p));
}

void MelokuPainterTaiko::beginEvents() {
    MelokuPainterBase::beginEvents();
    rowTuplets_.clear();
    rowBrackets_.clear();
    tupletsGathered_ = false;
    // The labels are on the pages before the notes: the texts written so far.
    labelBoxes_.clear();
    for (int page = 0; printMode && page < pages.count(); ++page)
        for (const kit::CanvasOp& op : pages.canvas(page).recording().ops())
            if (op.kind == kit::CanvasOp::Kind::Text && op.textId > 0 &&
                !op.text.trimmed().isEmpty())
                labelBoxes_[page].append(op.deviceRect());
}

QList<QRectF> MelokuPainterTaiko::bracketBoxes(qint64 tick, QPointF anchor, QSize size) const {
    const MelokuLinePoint here = realPos(tick);
    if (here.line < 0 || !repository) return {};
    if (!tupletsGathered_) {
        for (const MelokuScorePtr& e : repository->getData().scoreList) {
            if (!e || e->ch != channel || e->kind != MelokuScore::kindNote || e->count < 2)
                continue;
            const MelokuLinePoint there = realPos(e->position);
            if (there.line >= 0) rowTuplets_[{there.page, there.line}].push_back(e.get());
        }
        tupletsGathered_ = true;
    }
    const Row row{here.page, here.line};
    const auto tuplets = rowTuplets_.find(row);
    if (tuplets == rowTuplets_.end()) return {};
    // Measured from the row's start: the same place for every text of the row.
    const qint64 rowStart = getLineStartTicks().value(here.line);
    const QPointF origin(anchor.x() - kPaper.u * qreal(tick - rowStart), anchor.y());
    auto measured = rowBrackets_.find(row);
    if (measured == rowBrackets_.end() || measured->second.size != size) {
        RowBrackets brackets{origin, size, {}};
        for (const MelokuScore* e : tuplets->second) {
            kit::Canvas aside(size);
            const QPointF at(origin.x() + kPaper.u * qreal(e->position - rowStart), origin.y());
            drawPageNote(aside, *e, at, false);
            const QRectF ink = kit::drawnExtent(aside.recording());
            if (!ink.isEmpty()) brackets.boxes.append(ink);
        }
        measured = rowBrackets_.insert_or_assign(row, std::move(brackets)).first;
    }
    const QPointF moved = origin - measured->second.origin;
    if (moved.isNull()) return measured->second.boxes;
    QList<QRectF> boxes;
    for (const QRectF& box : measured->second.boxes) boxes.append(box.translated(moved));
    return boxes;
}

QString MelokuPainterTaiko::tuningName(qint64 tuning) const {
    return Def::tuningNameTaiko(tuning);
}

void MelokuPainterTaiko::drawComment(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                     const kit::NotationStyle::Texts& texts) {
    if (!printMode) {
        MelokuPainterBase::drawComment(canvas, event, anchor, texts);
        return;
    }
    // Along its row a comment keeps clear of a repeat's count in its lane,
    // half its size apart, as the labels of one tick are.
    const auto comment = [&](kit::Canvas& c) {
        MelokuPainterBase::drawComment(c, event, anchor, texts);
    };
    const QList<kit::RowBlock> counts = repeatBlocks(event.position, anchor, true);
    kit::Canvas aside(canvas.size());
    kit::drawTextClearAlongRow(aside, comment, event.position, counts, texts.font / 2.0);
    const kit::Recording drawn = aside.take();
    // And of the tuplets' brackets and numbers of its row, whichever way
    // the least move takes it, within the row; still clear of the counts'
    // texts as laid out, which the page keeps it clear of.
    const QRect ink = kit::drawnInk(drawn).ink;
    const QRectF laidOut = kit::inkedOpsBox(drawn);
    const MelokuLinePoint here = realPos(event.position);
    const QList<qint64>& starts = getLineStartTicks();
    qreal shift = 0;
    if (!ink.isEmpty() && here.line >= 0) {
        QList<QRectF> taken;
        for (const QRectF& box : bracketBoxes(event.position, anchor, canvas.size()))
            if (box.top() < ink.bottom() + kSignGap && box.bottom() > ink.top() - kSignGap)
                taken.append(box.adjusted(-kSignGap, 0, kSignGap, 0));
        if (!taken.isEmpty()) {
            for (const kit::RowBlock& b : counts)
                if (b.laidOut.top() < laidOut.bottom() && b.laidOut.bottom() > laidOut.top())
                    taken.append(b.laidOut.adjusted(-kit::paper::kPaperAroundSetText, 0,
                                                    kit::paper::kPaperAroundSetText, 0));
            const qint64 lineEnd = lineEndTick(here.line);
            const qreal from =
                anchor.x() - kPaper.u * qreal(event.position - starts.value(here.line));
            const qreal to = anchor.x() + kPaper.u * qreal(lineEnd - event.position);
            shift =
                kit::leastClearShift(laidOut.left(), laidOut.right(), taken, from, to).value_or(0);
        }
    }
    canvas.save();
    canvas.translate(shift, 0);
    canvas.drawRecording(drawn);
    canvas.restore();
}
