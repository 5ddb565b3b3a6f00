#pragma once
// Where the song text goes after the music: its start page and offset and
// the pages added for it. The painter only reserves the room; the page
// output writes the lines.
//
// Columns: the first line lies `gap` left of the next free slot, counted
// leftwards from the page's right limit (2734 on a portrait page); each
// further line `pitch` further left; a line left of the left limit (160)
// opens a new page, where lines start one slot in from the right limit and
// the opening line is not tested again.
// Rows: the first line lies `gap` below the next free row, counted from the
// top of the page raster; a line whose K x pitch + the used height passes
// the bottom limit (3893) opens a new page, K starting at 3 on the first.

#include <QList>

#include "view_sheet_music/kit/slot_walker.h"

namespace kit {

struct SongLayout {
    int startPage = 0;
    int startOffset = 0;
    // One entry per page added after the current one: its first song line.
    QList<int> newPageFirstLines;
};

class SongPaginator {
  public:
    static constexpr int gap = 210;
    static constexpr int pitch = 70;

    // After the part's last line, with the walker as that line left it.
    static SongLayout columns(const SlotWalker& walker, int lineCount);
    static SongLayout rows(const SlotWalker& walker, int lineCount);

    // The same with the page state given directly: slotsOnPage placed on
    // page `page` whose offset is `offset`.
    static SongLayout columns(int page, int slotsOnPage, int offset, int extent, int lineCount,
                              int rightLimit = 2734, int leftLimit = 160);
    static SongLayout rows(int page, int rowsOnPage, int top, int extent, int lineCount,
                           int bottomLimit = 3893);
};

}  // namespace kit
