#pragma once
// Where a shakuhachi note's small marks (its second kana, annotation,
// register and beat marks, a tuplet's count) and a tuplet's set pieces
// stand on a page: taken from the shapes of what is drawn (a text by its
// font's outlines, a figure by its box), never from pixels drawn.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

namespace kit {
class Recording;
}

namespace shakuhachi {

// The ink shapes of `drawing`'s inking ops (page px, clip applied): a text
// by its outlines in bands down the glyph, a figure and a stroke by their
// box; only what lies inside `within` where it is given.
QList<QRectF> inkShapes(const kit::Recording& drawing, const QRectF& within = QRectF());
// The box that holds `rects` (null for none).
QRectF unionOf(const QList<QRectF>& rects);

// The least move of `shapes` that keeps them `gap` px clear of `others`
// and inside `area` (x across the column, y along it): along their own
// lane or a lane beside it, across in steps of 4 px, the free place
// nearest their own; on a tie the leftmost, and along a lane down before
// up. Where they stand clear already they stay (with `inside`, only where
// they are inside the area too). Empty where no place in the area is free.
std::optional<QPointF> clearMove(const QList<QRectF>& others, const QList<QRectF>& shapes,
                                 const QRectF& area, qreal gap, bool inside = false);

}  // namespace shakuhachi
