#pragma once
// What the gagaku wind painters (hichiriki, ryuteki, shou) share.

#include "view_sheet_music/kit/painter_music.h"

// The style row of the hichiriki, ryuteki and shou notations: columns 650
// px wide at 13 px a tick, at most 256 ticks; lyrics left of the glyphs (each
// further line 48 px left), comments and labels right of them.
inline kit::NotationStyle hichirikiFamilyStyle() {
    kit::NotationStyle s;
    s.strip.lyric = {0, 70};
    s.strip.lyricPitch = 15;
    s.strip.comment = {0, -90};
    s.strip.font = 15;
    s.page.lyric = {0, 165};
    s.page.lyricPitch = -48;
    s.page.comment = {0, 589};
    s.page.signature = {0, 589};
    s.page.tempo = {0, 589};
    s.page.font = 52;
    s.page.labelFont = 60;
    s.geometry = kit::frames::windColumns;
    s.geometry.pxPerTick = 13;
    s.geometry.extent = 650;
    s.geometry.longestLine = 3328;
    return s;
}
