/*
 * Copies single rows out of laid-out pages, and has a painter lay its line picture out in rows and
 * reserve the song.
 */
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

void copyRow(kit::Canvas& canvas, const kit::PageSet& pages, int page, int src, int dst, int left,
             int top) {
    // An unknown page draws nothing; the check must precede the picture lookup. A row at 2993 is
    // copied 500 px high, one at 2994 620.
    if (page < 0 || page >= pages.count()) return;
    const int w = pages.picture(page).size().width();
    const int h = isLastRowOnPage(src) ? lastRowBand : rowHeight;
    pages.copyTo(canvas, page, QRectF(0, src, w, h), QPointF(left, dst + top));
}

// Only the scale of the painter's geometry copy changes, so layout and reservation both use u.
void placeRows(MelokuPainterBase& painter, const MelokuData& data,
               const kit::Recording& linePicture, const QList<qint64>& bars, qreal u) {
    Q_UNUSED(data);
    kit::LineGeometry g = painter.lineGeometry();
    g.pxPerTick = u;
    painter.reserveSong(painter.layOutLines(linePicture, bars, g), g);
}

}  // namespace rowmarks
