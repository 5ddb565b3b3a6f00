#pragma once
// Setting a text drawn aside on a column page where its ink meets no other
// ink: the text slides along its lane of the column, down or up, the least
// that clears it of every text and note glyph already on the page, and
// leaves the lane only where no stretch of it is free.

#include <QPointF>
#include <QRectF>
#include <optional>

#include "view_sheet_music/kit/canvas.h"

namespace kit {

// Whether an op lays ink a text must keep clear of: a text or a note's
// glyph or mark; not the furniture's lines and blocks, not white ground.
bool inksOver(const CanvasOp& op);

// The least move that sets `drawing` on `page` with its ink clear of the
// ink `page` lays, `gap` px of paper between them, and its ink inside
// `area` (a column: x across it, y along it). The drawing keeps its lane
// (the page x its ink spans) where any stretch of that lane is free, and
// slides along it the least, down on a tie (after its tick rather than
// before); only where none is free does it leave its lane, the least
// distance across that frees a stretch. Where it stands clear already it
// stays, however close. Empty when no place in the area is free.
std::optional<QPointF> clearMove(const Recording& page, const Recording& drawing,
                                 const QRectF& area, qreal gap);

}  // namespace kit
