/*
 * Walks the song lines once, keeping a running position that restarts at each page break; the
 * walker overloads only turn the walker's state and margins into limits for the integer ones.
 */
#include "view_sheet_music/kit/song_paginator.h"

namespace kit {

SongLayout SongPaginator::columns(const SlotWalker& w, int lineCount) {
    const int right = (w.form() == SlotWalker::Form::LandscapeColumns ? 4093 : 2894) - w.marginX();
    return columns(w.page(), w.onPage(), w.offset(), w.extent(), lineCount, right, w.marginX());
}

SongLayout SongPaginator::rows(const SlotWalker& w, int lineCount) {
    return rows(w.page(), w.onPage(), w.offset(), w.extent(), lineCount, 4093 - 4 * w.marginY());
}

SongLayout SongPaginator::columns(int page, int slotsOnPage, int offset, int extent, int lineCount,
                                  int rightLimit, int leftLimit) {
    SongLayout out;
    out.startPage = page;
    out.startOffset = extent * (slotsOnPage + 1) + offset + gap;
    int base = out.startOffset;
    int first = 0;
    int current = page;
    for (int l = 0; l < lineCount; ++l) {
        const bool opener = current != page && l == first;
        const int x = rightLimit - base - pitch * (l - first);
        if (opener || x >= leftLimit) continue;
        ++current;
        out.newPageFirstLines.append(l);
        first = l;
        base = extent;
        // When even the first line does not fit, the start moves to the added page, which is still
        // listed.
        if (l == 0) {
            out.startPage = current;
            out.startOffset = 0;
        }
    }
    return out;
}

SongLayout SongPaginator::rows(int page, int rowsOnPage, int top, int extent, int lineCount,
                               int bottomLimit) {
    SongLayout out;
    out.startPage = page;
    out.startOffset = extent * rowsOnPage + top + gap;
    int used = extent * rowsOnPage + top;
    int k = 3;
    int current = page;
    for (int j = 0; j < lineCount; ++j) {
        if (k * pitch + used > bottomLimit) {
            ++current;
            out.newPageFirstLines.append(j);
            if (j == 0) {
                out.startPage = current;
                out.startOffset = 0;
            }
            k = 0;
            used = 0;
        }
        ++k;
    }
    return out;
}

}  // namespace kit
