#include "view_sheet_music/meloku_painter_taiko.h"

#include <array>

#include "model/def_canvas.h"
#include "model/def_sheet.h"
#include "model/def_tuning.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/kit/atlas_layout.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/time_grid.h"
#include "view_sheet_music/meloku_painter_row_marks.h"
#include "view_sheet_music/meloku_painter_score.h"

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

bool oneDot(qint64 len) {
    return len == 3 || len == 6 || len == 7 || len == 12 || len == 14;
}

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
        if (oneDot(L)) dotAt(xk + 24 * p - 6.25 * p);
        if (L == 7 || L == 14) dotAt(xk + 32 * p - 6.25 * p);
        if (L == 28) dotAt(xk + 28 * mode.u - 6.25 * p);
    }
    if (n > 1) {
        const QPointF count = kit::tupletBracket(c, x, qint64(mode.u) * L, n, lastTop - 22 * p, p,
                                                 kit::Paint::stroke(mode.stroke));
        kit::plainText(c, QString::number(n), count.x(), count.y(), int(12 * p));
    }
}

void MelokuPainterTaiko::createScore(QSize size) {
    this->size = size;
    const MelokuData& data = repository->getData();
    const qint64 S = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);
    pages.addPage(size);
    kit::Canvas& c = pages.canvas(0);
    const qreal g = size.height() / 2;
    const qreal H = size.height();

    const kit::TimeGrid grid(data.beatList, S);
    kit::drawBeatLines(c, grid, kPx, H);
    const kit::Paint line = kit::Paint::stroke(kStrip.stroke);
    for (const qint64 w : grid.barStarts()) c.drawLine(kPx * w, g - 20, kPx * w, g + 20, line);
    c.drawLine(0, g, kPx * S, g, line);

    for (const auto& tu : data.tuningList)
        if (tu && tu->ch == channel)
            kit::plainText(c, Def::tuningNameTaiko(tu->tuning), kPx * tu->position, g - 80, 15);
    kit::rowRepeats(c, data.repeatList, kPx, g, 1, kStrip.stroke);

    for (const auto& ev : data.scoreList) {
        if (!ev) continue;
        const qreal x = kPx * ev->position;
        if (ev->kind == MelokuScore::kindLyric) {
            if (const MelokuKashi* k = kit::at(ev->kashiList, 0))
                kit::plainText(c, k->text, x, g + 30 + 15 * qreal(ev->ch), 15);
            continue;
        }
        if (ev->ch != channel) continue;
        if (ev->kind == MelokuScore::kindComment) {
            if (const MelokuComment* k = kit::at(ev->commentList, 0))
                kit::plainText(c, k->text, x, g - 40, 15);
        } else if (ev->kind == MelokuScore::kindTie) {
            kit::tie(c, x, x + kPx * ev->length, g + 15, 10, kStrip.stroke);
        } else if (ev->kind == MelokuScore::kindNote) {
            drawNote(c, *ev, x, g, false);
        }
    }
}

void MelokuPainterTaiko::createPicture(QSize size) {
    this->size = size;
    const MelokuData& data = repository->getData();
    const qint64 lastPos = repository->getScoreLastPos();
    const qint64 Y = Def::sheetMaxRow(lastPos, true, data.beatList);
    const qreal u = kPaper.u;
    const qreal rule = size.height() / 2;

    // The whole part as one line, drawn once; every row shows a slice of it.
    kit::Canvas lineCanvas(
        QSize(int(qMin<qint64>((lastPos + 256) * 18, INT_MAX)), rowmarks::rowHeight));
    const kit::TimeGrid grid(data.beatList, Y);
    const QList<qint64> bars = grid.barList();
    const kit::Paint line = kit::Paint::stroke(kPaper.stroke);
    for (const qint64 w : bars) lineCanvas.drawLine(u * w, rule - 60, u * w, rule + 60, line);
    lineCanvas.drawLine(0, rule, u * qreal(Y), rule, line);
    kit::rowRepeats(lineCanvas, data.repeatList, u, rule, 3, kPaper.stroke);
    const kit::Recording linePicture = lineCanvas.take();

    rowmarks::placeRows(*this, data, linePicture, bars, u);

    const auto at = [&](qint64 tick, qreal& x, qreal& R) -> kit::Canvas* {
        if (pages.isEmpty()) return nullptr;
        const MelokuLinePoint pt = realPos(tick);
        x = u * qreal(pt.x);
        R = qreal(pt.y);
        return &pages.canvas(qBound(0, pt.page, pages.count() - 1));
    };
    qreal x = 0;
    qreal R = 0;
    for (const auto& tu : data.tuningList) {
        if (!tu || tu->ch != channel) continue;
        if (kit::Canvas* c = at(tu->position, x, R))
            kit::plainText(*c, Def::tuningNameTaiko(tu->tuning), x, R + 60, 45);
    }
    const bool first = !channels.isEmpty() && channels.first() == channel;
    const bool last = channels.isEmpty() || channels.last() == channel;
    if (first && data.setting.printBeat) {
        for (const kit::TimeSection& sec : grid.sections()) {
            if (sec.start >= Y) break;  // a time signature after the printed end
            if (kit::Canvas* c = at(sec.start, x, R))
                kit::plainText(*c,
                               QString::number(sec.numerator) + QStringLiteral("／") +
                                   QString::number(sec.denominator),
                               x + 15, R + 18, 45);
        }
    }
    if (first && data.setting.printTempo) {
        for (const auto& tp : data.tempoList) {
            if (!tp || (tp->position >= Y && tp->position > 0)) continue;
            if (kit::Canvas* c = at(tp->position, x, R))
                kit::plainText(*c, QStringLiteral("♩＝") + QString::number(tp->bpm), x, R - 15, 45);
        }
    }
    for (const auto& ev : data.scoreList) {
        if (!ev) continue;
        if (ev->kind == MelokuScore::kindLyric) {
            if (!last) continue;
            const MelokuKashi* k = kit::at(ev->kashiList, 0);
            if (!k) continue;
            if (kit::Canvas* c = at(ev->position, x, R))
                kit::plainText(*c, k->text, x, R + 450 + 45 * qreal(ev->ch), 45);
            continue;
        }
        if (ev->ch != channel) continue;
        kit::Canvas* c = at(ev->position, x, R);
        if (!c) continue;
        if (ev->kind == MelokuScore::kindComment) {
            if (const MelokuComment* k = kit::at(ev->commentList, 0))
                kit::plainText(*c, k->text, x, R + 120, 45);
        } else if (ev->kind == MelokuScore::kindTie) {
            kit::tie(*c, x, x + u * qreal(ev->length), R + 345, 30, kPaper.stroke);
        } else if (ev->kind == MelokuScore::kindNote) {
            drawNote(*c, *ev, x, R, true);
        }
    }
    pageCount = pages.count();
}

void MelokuPainterTaiko::paintPicture(kit::Canvas& canvas, int page, QSize size, int src, int dst) {
    if (pages.isEmpty()) create(size, true, channels, channel);
    if (!printMode) return;
    rowmarks::copyRow(canvas, pages, page, src, dst, composedLeft, composedTop);
}

namespace {
const bool registered = MelokuPainterScore::registerPainter(7, [](int ch, MelokuRepository* r) {
    return std::unique_ptr<MelokuPainterMusic>(std::make_unique<MelokuPainterTaiko>(ch, r));
});
}  // namespace
