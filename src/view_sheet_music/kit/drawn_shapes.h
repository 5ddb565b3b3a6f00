#pragma once
// The shapes of what a row painter drew on a page, for the layout step:
// taken from each drawing call's own geometry (an atlas glyph's ink as a
// share of its cell, a text's outline bounds from its font, a line with its
// stroke, a filled figure's box), never from the page's pixels.

#include <QList>
#include <QRectF>
#include <QtGlobal>
#include <optional>

#include "view_sheet_music/kit/page_layout.h"

namespace kit {
class Recording;
struct CanvasOp;
}  // namespace kit

namespace kit::layout {

class PageLayout;

// Declares into `layout` ops [from, to) of `page`, of part `part`: with
// `furniture` the row's furniture (vertical lines bar lines, the others
// rules, a repeat's signs and its count), else the notes' (atlas glyphs,
// their texts and marks, the tuplets' brackets). The texts among them and
// the brackets reach `apart` px further either way along the row: a text
// set closer beside one reads on into it ("2回繰り返しゆっくり").
void declareDrawn(PageLayout& layout, const Recording& page, qsizetype from, qsizetype to,
                  bool furniture, int part, qreal apart = 0);

// The shape a column notation's note op takes on the page, owned by part
// `part`: a text by its font's outlines in bands down the glyph (a text
// may stand beside a brush stroke's thin end), a count where it writes
// figures; a curve in bands along it (a hold's arc leaves its hollow free);
// a line as `lines`, an oval as `ovals`, another figure as a mark, by their
// geometry. None for white ground or an op that lays nothing.
std::optional<Shape> noteOpShape(const CanvasOp& op, int part, Kind lines, Kind ovals);

// Where a drawing lays ink, from the same geometry (device px): its texts'
// outlines, its glyphs' ink, its lines with their stroke and its other
// figures' boxes, white ground left out; empty where it lays none.
QRectF shapeExtent(const Recording& drawing);
// The same shapes one op at a time: each op's that lays ink.
QList<QRectF> shapeRects(const Recording& drawing);
// Where the texts, glyphs and marks `page` draws in `area` (not its lines
// and blocks) end down it, by the same shapes; empty where none reaches in.
std::optional<qreal> shapeBottomIn(const Recording& page, const QRectF& area);
// Where the texts, glyphs and marks `page` draws in `area` (not its lines
// and blocks) end along a line: down it (`down`), else to the right along a
// row. Each op by its own geometry as closely as it gives it: a text by its
// outlines in bands (a glyph its font lacks by the fallback font's), a
// curve in bands along it, an oval by its geometry and stroke, a glyph
// image by its ink; empty where none reaches in.
std::optional<qreal> shapeEndIn(const Recording& page, const QRectF& area, bool down);

}  // namespace kit::layout
