#pragma once
// Screen geometry shared by every view that draws on the time grid: the edit
// canvas, the ruler, the notation strip and the full score all draw the same
// number of pixels per tick, so their scroll offsets line up.

namespace Def {

inline constexpr int pxPerTick = 6;      // one tick on every screen view
inline constexpr int rowHeight = 14;     // one palette row on the edit canvas
inline constexpr int stripHeight = 200;  // the notation strip above the canvas
inline constexpr int rulerHeight = 45;   // the ruler between strip and canvas

}  // namespace Def
