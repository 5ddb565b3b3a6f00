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
constexpr qreal kSignGap = 6;      // paper between a bracket and a repeat's count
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
    : MelokuPainterBase(channel, repository, notations::style(notations::Taiko)),
      MelokuRowLaidOutPages(*this, notations::style(notations::Taiko).page) {}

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
    const kit::Paint line = kit::Paint::stroke(kPaper.stroke);
    const qreal mid = kit::tupletBracketBetween(canvas, kit::LineAxes{false}, first, last, y - lift,
                                                kPaper.p, line);
    kit::plainText(canvas, QString::number(event.count), mid - 3 * kPaper.p,
                   y - lift - 12 * kPaper.p, int(12 * kPaper.p));
}

QString MelokuPainterTaiko::tuningName(qint64 tuning) const {
    return Def::tuningNameTaiko(tuning);
}
