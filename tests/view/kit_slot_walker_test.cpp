// The slot walk that the composer and every painter share, and the song pages after the music.

#include <gtest/gtest.h>

#include "view_sheet_music/kit/notation_style.h"
#include "view_sheet_music/kit/slot_walker.h"
#include "view_sheet_music/kit/song_paginator.h"

using kit::SlotWalker;

namespace {

// Slots per page over the first `pages` pages.
QList<int> slotsPerPage(SlotWalker w, int pages) {
    QList<int> out(pages, 0);
    for (;;) {
        const SlotWalker::Slot s = w.next();
        if (s.page >= pages) return out;
        ++out[s.page];
    }
}

// The walker of a page frame with its own slot extent and parts.
SlotWalker walkerOf(kit::LineGeometry frame, int extent, int parts) {
    frame.extent = extent;
    return frame.walker(parts);
}

}  // namespace

TEST(KitSlotWalker, SlotsPerPageByLayout) {
    struct Case {
        kit::LineGeometry frame;
        int extent, parts;
        QList<int> perPage;
    } cases[] = {
        {kit::frames::titleColumns, 280, 1, {6, 9, 9}},  // one koto part
        {kit::frames::titleColumns, 280, 2, {6, 8, 8}},  // systems of two: 3 then 4 systems
        {kit::frames::titleColumns, 280, 3, {6, 9, 9}},
        {kit::frames::titleColumns,
         280,
         7,
         {0, 7, 7}},                             // the first system does not fit beside the title
        {kit::frames::rows, 500, 2, {6, 6, 6}},  // rows: whole systems of two
        {kit::frames::rows, 500, 3, {6, 6, 6}},
        {kit::frames::rows, 500, 1, {7, 7, 7}},
        {kit::frames::landscapeColumns, 270, 1, {11, 13, 13}},  // sanshin, landscape
        // Three sanshin parts: whole systems, three on the first page, four on later ones.
        {kit::frames::landscapeColumns, 270, 3, {9, 12, 12}},
        {kit::frames::windColumns, 650, 1, {3, 3, 3}},
        {kit::frames::windColumns, 760, 1, {2, 3, 3}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(slotsPerPage(walkerOf(k.frame, k.extent, k.parts), 3), k.perPage)
            << "extent " << k.extent << " parts " << k.parts;
}

TEST(KitSlotWalker, RowsKeepTheirSystemsWhereTheNotationAsks) {
    // Rows of 640 px with 150 px kept free: five a page. The shared row
    // frame keeps each system of three parts on one page (one system a
    // page); a frame that lets systems run on ends one on the next page.
    kit::LineGeometry whole = kit::frames::rows;
    whole.extent = 640;
    whole.marginY = 150;
    EXPECT_EQ(slotsPerPage(whole.walker(1), 3), (QList<int>{5, 5, 5}));
    EXPECT_EQ(slotsPerPage(whole.walker(3), 3), (QList<int>{3, 3, 3}));
    EXPECT_EQ(slotsPerPage(whole.walker(2), 3), (QList<int>{4, 4, 4}));
    whole.wholeSystems = false;
    EXPECT_EQ(slotsPerPage(whole.walker(3), 3), (QList<int>{5, 5, 5}));
}

TEST(KitSlotWalker, RowsSetLowerUnderATallTitleEndNoLowerThanTheirPage) {
    // Rows of 500 px with 140 px kept free: seven on the first page, the
    // last ending at 3640. Set 300 px lower, a seventh would end at 3940,
    // past where the page's rows end: the first page holds six.
    kit::LineGeometry rows = kit::frames::rows;
    EXPECT_EQ(slotsPerPage(rows.walker(1), 2), (QList<int>{7, 7}));
    rows.firstOffset += 300;
    rows.firstDrop = 300;
    EXPECT_EQ(slotsPerPage(rows.walker(1), 2), (QList<int>{6, 7}));
    // Even 10 px lower the seventh would end below 3640.
    rows.firstOffset -= 290;
    rows.firstDrop = 10;
    EXPECT_EQ(slotsPerPage(rows.walker(1), 2), (QList<int>{6, 7}));
}

TEST(KitSlotWalker, PositionsOfColumnsAndRows) {
    SlotWalker koto = walkerOf(kit::frames::titleColumns, 280, 1);
    QList<int> xs;
    for (int s = 0; s < 7; ++s) xs.append(koto.next().position);
    EXPECT_EQ(xs, (QList<int>{1614, 1334, 1054, 774, 494, 214, 2454}));

    SlotWalker rows = walkerOf(kit::frames::rows, 500, 1);
    QList<int> ys;
    for (int s = 0; s < 8; ++s) ys.append(rows.next().position);
    EXPECT_EQ(ys, (QList<int>{140, 640, 1140, 1640, 2140, 2640, 3140, 0}));
}

TEST(KitSlotWalker, PartsTakeTheirOwnSlots) {
    // The second of two parts: its first column stands at 1334.
    SlotWalker w = walkerOf(kit::frames::titleColumns, 280, 2);
    const SlotWalker::Slot s = w.nextOf(1);
    EXPECT_EQ(s.position, 1334);
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(w.walked(), 2);
    // Seven parts: the first slot already opens page 1.
    SlotWalker seven = walkerOf(kit::frames::titleColumns, 280, 7);
    const SlotWalker::Slot first = seven.next();
    EXPECT_TRUE(first.opensPage);
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(first.position, 2454);
}

TEST(KitSlotWalker, NoPartsCountsAsOne) {
    SlotWalker w(SlotWalker::Form::Rows, 500, 0, 140);
    EXPECT_EQ(w.parts(), 1);
    EXPECT_EQ(w.nextOf(0).index, 0);
    EXPECT_EQ(w.nextOf(0).index, 1);
}

TEST(KitSongPaginator, ColumnsStartBesideTheMusicOrOnANewPage) {
    // Two slots used on page 1: the first line 210 px left of the next free slot.
    kit::SongLayout s = kit::SongPaginator::columns(1, 2, 0, 280, 3);
    EXPECT_EQ(s.startPage, 1);
    EXPECT_EQ(s.startOffset, 280 * 3 + 210);
    EXPECT_TRUE(s.newPageFirstLines.isEmpty());
    // Nine slots used: 2734 - (280 x 10 + 210) < 160, a new page at offset 0.
    s = kit::SongPaginator::columns(1, 9, 0, 280, 3);
    EXPECT_EQ(s.startPage, 2);
    EXPECT_EQ(s.startOffset, 0);
    EXPECT_EQ(s.newPageFirstLines, (QList<int>{0}));
    // A page opened by the song takes 33 lines.
    s = kit::SongPaginator::columns(0, 9, 0, 280, 70);
    EXPECT_EQ(s.newPageFirstLines, (QList<int>{0, 33, 66}));
    // Lines that run off the start page continue on a new one.
    s = kit::SongPaginator::columns(0, 5, 0, 280, 20);
    const int x0 = 2734 - (280 * 6 + 210);  // 844
    const int fit = (x0 - 160) / 70 + 1;    // lines whose x stays at or right of 160
    EXPECT_EQ(s.startPage, 0);
    EXPECT_EQ(s.newPageFirstLines, (QList<int>{fit}));
}

TEST(KitSongPaginator, RowsStartBelowTheMusicOrOnANewPage) {
    kit::SongLayout s = kit::SongPaginator::rows(0, 3, 140, 500, 2);
    EXPECT_EQ(s.startPage, 0);
    EXPECT_EQ(s.startOffset, 500 * 3 + 140 + 210);
    EXPECT_TRUE(s.newPageFirstLines.isEmpty());
    // Seven rows end at 3640: the first line still fits (3 x 70 + 3640 <= 3893), the next not.
    s = kit::SongPaginator::rows(0, 7, 140, 500, 3);
    EXPECT_EQ(s.startPage, 0);
    EXPECT_EQ(s.startOffset, 3850);
    EXPECT_EQ(s.newPageFirstLines, (QList<int>{1}));
    // Rows ending at 3780: the first line no longer fits, the song starts on a new page.
    s = kit::SongPaginator::rows(0, 7, 140, 520, 2);
    EXPECT_EQ(s.startPage, 1);
    EXPECT_EQ(s.startOffset, 0);
    EXPECT_EQ(s.newPageFirstLines, (QList<int>{0}));
    // Six rows on a later page (3000 px): lines 3.. fit while K x 70 <= 893.
    s = kit::SongPaginator::rows(2, 6, 0, 500, 20);
    EXPECT_EQ(s.startPage, 2);
    EXPECT_EQ(s.newPageFirstLines, (QList<int>{10}));
}
