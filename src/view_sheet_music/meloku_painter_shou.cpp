#include "view_sheet_music/meloku_painter_shou.h"

#include "model/def_canvas.h"
#include "model/def_sheet.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "view_sheet_music/kit/atlas_layout.h"
#include "view_sheet_music/kit/checked.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/shapes.h"
#include "view_sheet_music/kit/slot_walker.h"
#include "view_sheet_music/kit/song_paginator.h"
#include "view_sheet_music/kit/text.h"
#include "view_sheet_music/kit/time_grid.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

constexpr qreal kPx = Def::pxPerTick;  // the strip runs on the edit canvas's time scale

constexpr qreal kColumnLongest = 3328;  // 256 ticks on paper
constexpr qreal kPaperPxPerTick = 13;
constexpr int kPipes = 17;
constexpr int kChords = 11;
constexpr int kHoldColumn = 17;
constexpr int kMarkRow = 4;
constexpr qint64 kGrid = 16;  // a half note

// Bar starts with their number within their time-signature section.
struct BarMark {
    qint64 tick;
    qint64 index;
};
QList<BarMark> barMarks(const kit::TimeGrid& grid) {
    QList<BarMark> marks;
    for (const kit::TimeSection& sec : grid.sections()) {
        if (sec.barTicks <= 0) continue;
        qint64 i = 0;
        for (qint64 b = sec.start; b < sec.end && b < grid.end(); b += sec.barTicks, ++i)
            marks.append({b, i});
    }
    return marks;
}

void verticalText(kit::Canvas& c, const QString& s, qreal x, qreal y, int px) {
    if (s.isEmpty()) return;
    kit::textDrawVerticalPage(s, c, QPointF(x, y), px);
}

}  // namespace

bool MelokuPainterShou::cellOf(const MelokuShou& rec, bool onGrid, int& column, int& row) {
    if (rec.value == -1) {
        column = 0;
        row = kMarkRow;
        return true;
    }
    const int gridRow = onGrid ? 0 : 1;
    if (rec.type == 1) {
        if (rec.value < 0 || rec.value >= kPipes) return false;
        column = int(rec.value);
        row = gridRow;
    } else if (rec.type == 2) {
        if (rec.value < 0 || rec.value >= kChords) return false;
        column = int(rec.value);
        row = 2 + gridRow;
    } else {
        column = kHoldColumn;
        row = gridRow;
    }
    return true;
}

void MelokuPainterShou::createScore(QSize size) {
    this->size = size;
    const MelokuData& data = repository->getData();
    const qint64 S = Def::sheetMaxRow(repository->getScoreLastPos(), false, data.beatList);
    pages.addPage(size);
    kit::Canvas& c = pages.canvas(0);
    const qreal g = size.height() / 2;
    const qreal H = size.height();
    const auto& image = data.imageShouLarge;

    const kit::TimeGrid grid(data.beatList, S);
    kit::drawBeatLines(c, grid, kPx, H);
    for (const BarMark& b : barMarks(grid))
        kit::drawAtlasCell(c, image, kit::atlas::shou, barMarkColumn(b.index), kMarkRow,
                           QRectF(kPx * b.tick + 32, g - 54, 30, 30));

    for (const auto& ev : data.scoreList) {
        if (!ev) continue;
        const qreal x = kPx * ev->position;
        if (ev->kind == MelokuScore::kindLyric) {
            if (const MelokuKashi* k = kit::at(ev->kashiList, 0))
                kit::plainText(c, k->text, x, g + 70 + 15 * qreal(ev->ch), 15);
            continue;
        }
        if (ev->ch != channel) continue;
        if (ev->kind == MelokuScore::kindComment) {
            if (const MelokuComment* k = kit::at(ev->commentList, 0))
                kit::plainText(c, k->text, x, g - 90, 15);
        } else if (ev->kind == MelokuScore::kindNote && ev->count >= 1) {
            const qint64 n = ev->count;
            const qint64 P = placementTicks(*ev);
            const bool onGrid = ev->position % kGrid == 0;
            for (qint64 k = 0; k < n; ++k) {
                const MelokuShou* rec = kit::at(ev->shouList, k);
                int col = 0;
                int row = 0;
                if (!rec || !cellOf(*rec, onGrid, col, row)) continue;
                const qreal xk = x + kPx * qreal(k + 1) * qreal(P) / qreal(n + 1) - 14;
                const qreal top = (!onGrid && rec->value != -1) ? g - 9 : g;
                kit::drawAtlasCell(c, image, kit::atlas::shou, col, row, QRectF(xk, top, 30, 30));
            }
        }
    }
}

void MelokuPainterShou::createPicture(QSize size) {
    this->size = size;
    const MelokuData& data = repository->getData();
    const qint64 lastPos = repository->getScoreLastPos();
    const qint64 Y = Def::sheetMaxRow(lastPos, true, data.beatList);
    const qreal u = kPaperPxPerTick;
    const auto& image = data.imageShouLarge;
    const qreal half = size.width() / 2;  // 325: the glyph column

    // The whole part as one column with its bar marks, drawn once.
    kit::Canvas lineCanvas(
        QSize(scoreHeightPaper, int(qMin<qint64>((lastPos + 256) * 13, INT_MAX))));
    const kit::TimeGrid grid(data.beatList, Y);
    for (const BarMark& b : barMarks(grid))
        kit::drawAtlasCell(lineCanvas, image, kit::atlas::shou, barMarkColumn(b.index), kMarkRow,
                           QRectF(481, u * qreal(b.tick) + 60, 120, 120));
    const kit::Recording linePicture = lineCanvas.take();

    songFirstLines.clear();
    newPage();
    kit::SlotWalker walker = lineGeometry().walker(partCount());
    for (const kit::PrintLine& col : kit::LineCutter(u, kColumnLongest).cut(grid.barList())) {
        const kit::SlotWalker::Slot slot = walker.nextOf(ownSlot());
        ensurePage(slot.page);
        kit::Canvas& page = pages.canvas(slot.page);
        const qreal x = slot.position;
        page.save();
        page.clipRectLTRB(x, 0, x + scoreHeightPaper, u * qreal(col.ticks) + 1);
        page.translate(x, -u * qreal(col.start));
        page.drawRecording(linePicture);
        page.restore();
        addLine(col.start, slot.position, slot.page);
    }
    printRows = walker.walked();
    if (data.setting.printSong && !data.song.isEmpty())
        placeSong(
            kit::SongPaginator::columns(walker, int(data.song.split(QLatin1Char('\n')).size())));

    const auto at = [&](qint64 tick, qreal& X, qreal& y) -> kit::Canvas* {
        if (pages.isEmpty()) return nullptr;
        const MelokuLinePoint pt = realPos(tick);
        X = qreal(pt.y);
        y = u * qreal(pt.x);
        return &pages.canvas(qBound(0, pt.page, pages.count() - 1));
    };
    qreal X = 0;
    qreal y = 0;
    const bool first = !channels.isEmpty() && channels.first() == channel;
    if (first && data.setting.printBeat) {
        // The opening signature is the one the player expects; only changes are written.
        for (qsizetype i = 1; i < grid.sections().size(); ++i) {
            const kit::TimeSection& sec = grid.sections().at(i);
            if (sec.start >= Y) break;
            if (kit::Canvas* c = at(sec.start, X, y))
                verticalText(*c,
                             QString::number(sec.numerator) + QStringLiteral("／") +
                                 QString::number(sec.denominator),
                             X + 589, y, 60);
        }
    }
    if (first && data.setting.printTempo) {
        for (qsizetype i = 1; i < data.tempoList.size(); ++i) {
            const auto& tp = data.tempoList.at(i);
            if (!tp || tp->position >= Y) continue;
            if (kit::Canvas* c = at(tp->position, X, y))
                verticalText(*c, QStringLiteral("♩＝") + QString::number(tp->bpm), X + 589, y, 60);
        }
    }
    for (const auto& ev : data.scoreList) {
        if (!ev) continue;
        if (ev->kind == MelokuScore::kindLyric) {
            if (!first) continue;
            const MelokuKashi* k = kit::at(ev->kashiList, 0);
            if (!k) continue;
            if (kit::Canvas* c = at(ev->position, X, y))
                verticalText(*c, k->text, X + 165 - 48 * qreal(ev->ch), y, 52);
            continue;
        }
        if (ev->ch != channel) continue;
        kit::Canvas* c = at(ev->position, X, y);
        if (!c) continue;
        if (ev->kind == MelokuScore::kindComment) {
            if (const MelokuComment* k = kit::at(ev->commentList, 0))
                verticalText(*c, k->text, X + 589, y, 52);
        } else if (ev->kind == MelokuScore::kindNote && ev->count >= 1) {
            const qint64 n = ev->count;
            const qint64 P = placementTicks(*ev);
            const bool onGrid = ev->position % kGrid == 0;
            for (qint64 k = 0; k < n; ++k) {
                const MelokuShou* rec = kit::at(ev->shouList, k);
                int col = 0;
                int row = 0;
                if (!rec || !cellOf(*rec, onGrid, col, row)) continue;
                const qreal top = y + u * qreal(k + 1) * qreal(P) / qreal(n + 1) - 48;
                const qreal left = X + half + ((!onGrid && rec->value != -1) ? 26 : 0);
                kit::drawAtlasCell(*c, image, kit::atlas::shou, col, row,
                                   QRectF(left, top, 120, 120));
            }
        }
    }
    pageCount = pages.count();
}

namespace {
const bool registered = MelokuPainterScore::registerPainter(12, [](int ch, MelokuRepository* r) {
    return std::unique_ptr<MelokuPainterMusic>(std::make_unique<MelokuPainterShou>(ch, r));
});
}  // namespace
