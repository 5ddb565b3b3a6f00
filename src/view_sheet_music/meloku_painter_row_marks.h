#pragma once
// Marks the horizontally written wind and drum notations (shinobue, taiko)
// draw alike: plain texts at a final top-left corner, repeat signs, and the
// row copy that keeps the lyric band of a page's last row.

#include <QList>
#include <QString>
#include <memory>

#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/kit/page_set.h"

class MelokuData;
class MelokuPainterBase;

struct MelokuRepeat;
class QImage;

namespace rowmarks {

// Rows whose next row would pass the page's last usable y are the last on
// their page; below them lies only the empty margin.
inline constexpr int rowHeight = 500;
inline constexpr int rowBottomLimit = 3993;
// How much of a page's last row is copied: the row and its three lyric lines.
inline constexpr int lastRowBand = 620;
inline bool isLastRowOnPage(int rowTop) {
    return rowTop + 2 * rowHeight > rowBottomLimit;
}

// Copies the row at src of a page onto canvas at (left, dst + top): the
// 500-px row, or on a page's last row the row with its lyric band.
void copyRow(kit::Canvas& canvas, const kit::PageSet& pages, int page, int src, int dst, int left,
             int top);

// Lays the part's printed rows out: starts the pages, cuts the line picture
// (drawn at u px a tick) into rows of at most 128 ticks on paper, copies each
// into the part's next row slot of the row layout, records the lines and the
// rows walked, and reserves the song when it is printed.
void placeRows(MelokuPainterBase& painter, const MelokuData& data,
               const kit::Recording& linePicture, const QList<qint64>& bars, qreal u);

}  // namespace rowmarks
