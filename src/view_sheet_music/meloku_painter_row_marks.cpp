#include "view_sheet_music/meloku_painter_row_marks.h"

#include <QImage>
#include <QPainterPath>

#include "model/meloku_ch_data.h"
#include "model/meloku_data.h"
#include "view_sheet_music/kit/font_registry.h"
#include "view_sheet_music/kit/line_cutter.h"
#include "view_sheet_music/kit/painter_music.h"
#include "view_sheet_music/kit/slot_walker.h"
#include "view_sheet_music/kit/song_paginator.h"
#include "view_sheet_music/kit/text.h"

namespace rowmarks {

void text(kit::Canvas& canvas, const QString& s, qreal x, qreal y, int pixelSize) {
    if (s.isEmpty() || pixelSize <= 0) return;
    kit::drawText(canvas, s, kit::FontRegistry::font(kit::FontRegistry::murecho, pixelSize),
                  QPointF(x, y), kit::textMaxWidth(s, pixelSize));
}

QPointF tupletBracket(kit::Canvas& canvas, qreal x0, qint64 spanPx, qint64 n, qreal y, qreal s,
                      const kit::Paint& line) {
    const qreal left = x0 + qreal(spanPx / (n + 1)) - 4;
    const qreal right = x0 + qreal(spanPx * n / (n + 1)) + 4;
    const qreal mid = (left + right) / 2;
    canvas.drawLine(left, y + 4 * s, left, y, line);
    canvas.drawLine(right, y + 4 * s, right, y, line);
    canvas.drawLine(left, y, mid - 6 * s, y, line);
    canvas.drawLine(right, y, mid + 6 * s, y, line);
    return {mid - 3 * s, y - 12 * s};
}

void repeats(kit::Canvas& canvas, const QList<std::shared_ptr<MelokuRepeat>>& list, qreal pxPerTick,
             qreal m, qreal s, qreal stroke) {
    const kit::Paint line = kit::Paint::stroke(stroke);
    const kit::Paint fill = kit::Paint::filled();
    const qreal top = m - 20 * s;
    const qreal bottom = m + 20 * s;
    for (const auto& r : list) {
        if (!r) continue;
        const qreal x0 = pxPerTick * qreal(r->position);
        const qreal x1 = pxPerTick * qreal(r->position + r->length);
        canvas.drawRect(x0, top, x0 + 3 * s, bottom, fill);
        canvas.drawLine(x0 + 6 * s, top, x0 + 6 * s, bottom, line);
        canvas.drawRect(x0 + 10 * s, m - 5 * s, x0 + 12 * s, m - 3 * s, fill);
        canvas.drawRect(x0 + 10 * s, m + 3 * s, x0 + 12 * s, m + 5 * s, fill);
        canvas.drawRect(x1 - 3 * s, top, x1, bottom, fill);
        canvas.drawLine(x1 - 6 * s, top, x1 - 6 * s, bottom, line);
        canvas.drawRect(x1 - 10 * s, m - 5 * s, x1 - 8 * s, m - 3 * s, fill);
        canvas.drawRect(x1 - 10 * s, m + 3 * s, x1 - 8 * s, m + 5 * s, fill);
        text(canvas, QString::number(r->count) + QStringLiteral("回繰り返し"), x0, m - 60 * s,
             int(12 * s));
    }
}

void tie(kit::Canvas& canvas, qreal x, qreal x2, qreal y, qreal bow, qreal stroke) {
    const qreal span = x2 - x;
    QPainterPath path(QPointF(x, y));
    path.cubicTo(QPointF(x + std::floor(span / 4), y + bow),
                 QPointF(x + std::floor(3 * span / 4), y + bow), QPointF(x2, y));
    canvas.drawPath(path, kit::Paint::stroke(stroke));
}

void copyRow(kit::Canvas& canvas, const kit::PageSet& pages, int page, int src, int dst, int left,
             int top) {
    if (page < 0 || page >= pages.count()) return;
    const int w = pages.picture(page).size().width();
    const int h = isLastRowOnPage(src) ? lastRowBand : rowHeight;
    pages.copyTo(canvas, page, QRectF(0, src, w, h), QPointF(left, dst + top));
}

void placeRows(MelokuPainterBase& painter, const MelokuData& data,
               const kit::Recording& linePicture, const QList<qint64>& bars, qreal u) {
    constexpr int kRowLayout = 1;        // printed as rows with taiko, shamisen, taishou-goto
    constexpr qreal kRowLongest = 2304;  // 128 ticks on paper
    painter.songFirstLines.clear();
    painter.newPage();
    kit::SlotWalker walker =
        kit::SlotWalker::forLayout(kRowLayout, painter.scoreHeightPaper, painter.partCount());
    for (const kit::PrintLine& row : kit::LineCutter(u, kRowLongest).cut(bars)) {
        const kit::SlotWalker::Slot slot = walker.nextOf(painter.ownSlot());
        painter.ensurePage(slot.page);
        kit::Canvas& page = painter.pages.canvas(slot.page);
        const qreal y = slot.position;
        page.save();
        page.clipRectLTRB(0, y, u * qreal(row.ticks) + 1, y + rowHeight);
        page.translate(-u * qreal(row.start), y);
        page.drawRecording(linePicture);
        page.restore();
        painter.addLine(row.start, slot.position, slot.page);
    }
    painter.printRows = walker.walked();
    if (data.setting.printSong && !data.song.isEmpty())
        painter.placeSong(
            kit::SongPaginator::rows(walker, int(data.song.split(QLatin1Char('\n')).size())));
}

}  // namespace rowmarks
