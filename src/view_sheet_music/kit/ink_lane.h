#pragma once
// Setting a text drawn aside on a column page where its ink meets no other
// ink: the text moves the least, along the column or across it, that clears
// it of every text and note glyph already on the page.

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

#include "view_sheet_music/kit/canvas.h"

namespace kit {

// A drawing's ink: the box its inking ops span (device pixels), what they
// lay there on white, and the pixels of that box the ink covers (empty
// where none).
struct DrawnInk {
    QRect box;
    QImage image;
    QRect ink;
};
DrawnInk drawnInk(const Recording& drawing);

// Where a drawing lays ink, in device pixels: its texts', glyphs' and
// marks' ink as drawn, and the lines and blocks it draws in other than white.
QRectF drawnExtent(const Recording& drawing);

// `form` moved so that its ink's top stands at `top` and its middle in the
// middle of the lane [from, to]; none where the lane is too narrow for it.
std::optional<Recording> setInLane(const Recording& form, qreal from, qreal to, qreal top);

// The box of a drawing's ops other than white ground, as laid out: it holds
// their ink, so where it stands clear so does the ink, with nothing measured.
QRectF inkedOpsBox(const Recording& drawing);

// Whether an op lays ink a text must keep clear of: a text or a note's
// glyph or mark; not the furniture's lines and blocks, not white ground.
bool inksOver(const CanvasOp& op);

// The least move that sets `drawing` on `page` with its ink clear of the
// ink `page` lays, `gap` px of paper between them, and its ink inside
// `area` (a column: x across it, y along it): along the drawing's own lane
// (the page x its ink spans) or along a lane beside it, across in steps of
// 4 px, the free place nearest its own; on a tie along a lane it moves down,
// after its tick rather than before. Where it stands clear already, the
// gap kept, it stays, inside the area or not (with `inside`, only inside
// it). Empty when no place in the area is free. The boxes `solid` (device
// pixels) count as ink of the page too: furniture a text keeps clear of.
std::optional<QPointF> clearMove(const Recording& page, const Recording& drawing,
                                 const QRectF& area, qreal gap, bool inside = false,
                                 const QList<QRectF>& solid = {});

// The least move down the column (negative: up) that sets `label`, as drawn
// on `page`, clear of the ink of every text and glyph of `page` in the
// label's lane (the page x its ink spans and the gap either side), with
// `gap` px of paper between them, and keeps its ink between `top` and
// `bottom`. Where the label stands clear already, the gap kept, it stays
// (0). Empty when no stretch of the lane between top and bottom is free.
// The boxes `solid` count as ink of the page too, as for clearMove.
std::optional<qreal> clearMoveDown(const Recording& page, const Recording& label, qreal top,
                                   qreal bottom, qreal gap, const QList<QRectF>& solid = {});

// Where the ink `page` lays in `lane` (device pixels) ends down it: just
// below its lowest inked row; empty where it lays none there.
std::optional<int> inkBottomIn(const Recording& page, const QRect& lane);

// The written texts of a drawing, in drawing order: the characters of each
// text (CanvasOp::textId) joined.
QStringList writtenTexts(const Recording& drawing);

}  // namespace kit
