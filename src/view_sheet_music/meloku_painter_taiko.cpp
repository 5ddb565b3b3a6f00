#include "view_sheet_music/meloku_painter_taiko.h"

#include <array>

#include "model/def/def_canvas.h"
#include "model/def/def_sheet.h"
#include "model/def/def_tuning.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "view_sheet_music/kit/atlas_layout.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"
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

constexpr qreal kRule = 300;  // a row's centre rule below its top

}  // namespace

int MelokuPainterTaiko::glyphColumn(qint64 d) {
    if (d <= 0) return 0;
    for (const ColumnFrom& c : kColumns)
        if (d >= c.from) return c.column;
    return 5;
}

void MelokuPainterTaiko::drawNote(kit::Canvas& c, const MelokuScore& ev, qreal x, qreal base,
                                  bool onPaper) const {
    const Mode& mode = onPaper ? kPaper : kStrip;
    const qint64 n = ev.count;
    const qint64 L = ev.length;
    if (n < 1) return;
    const qint64 d = n == 1 ? L : L / (n - 1);
    const int column = glyphColumn(d);
    const qreal p = mode.p;
    const auto& image = repository->getData().imageTaikoLarge;
    const kit::Paint fill = kit::Paint::filled();
    qreal lastTop = base;
    for (qint64 k = 0; k < n; ++k) {
        const MelokuTaiko* rec = kit::at(ev.taikoList, k);
        if (!rec) continue;
        const qreal xk = x + qreal(k) * mode.u * qreal(L) / qreal(n) + (d >= 8 ? 12 * p : 0);
        int row = 0;
        qreal t = 0;
        if (rec->hand == -1) {
            row = kRowRest;
            t = onPaper ? base + 195 : base - 25;
        } else if ((rec->hand == 0 || rec->hand == 1) && (rec->rim == 0 || rec->rim == 1)) {
            row = rec->rim == 1 ? kRowRim : kRowHead;
            t = onPaper ? base + 216 - 30 * qreal(rec->hand) : base - 20 - 10 * qreal(rec->hand);
        } else {
            continue;  // a hand or stroke the notation has no glyph for
        }
        lastTop = t;
        kit::drawAtlasCell(c, image, kit::atlas::taiko, column, row,
                           QRectF(xk, t, mode.glyphW, mode.glyphH));
        const qreal dot = 3 * p;
        const qreal top = t + 13 * p;
        const auto dotAt = [&](qreal l) { c.drawOval(l, top, l + dot, top + dot, fill); };
        if (kit::cipherLengthDots(L) >= 1) dotAt(xk + 24 * p - 6.25 * p);
        if (kit::cipherLengthDots(L) >= 2) dotAt(xk + 32 * p - 6.25 * p);
        if (L == 28) dotAt(xk + 28 * mode.u - 6.25 * p);
    }
    if (n > 1) {
        const QPointF count = kit::tupletBracket(c, x, qint64(mode.u) * L, n, lastTop - 22 * p, p,
                                                 kit::Paint::stroke(mode.stroke));
        kit::plainText(c, QString::number(n), count.x(), count.y(), int(12 * p));
    }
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

void MelokuPainterTaiko::drawNote(kit::Canvas& canvas, const MelokuScore& event, QPointF anchor,
                                  qreal unit) {
    Q_UNUSED(unit);
    drawNote(canvas, event, anchor.x(), anchor.y(), printMode);
}

QString MelokuPainterTaiko::tuningName(qint64 tuning) const {
    return Def::tuningNameTaiko(tuning);
}
