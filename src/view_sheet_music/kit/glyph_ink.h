#pragma once
// The ink of a glyph cut from an atlas, from the glyph image itself: the
// metrics the layout step takes a glyph's shape from, without drawing it.

#include <QImage>
#include <QRectF>
#include <memory>

#include "view_sheet_music/kit/atlas_layout.h"

namespace kit {

// The ink of `cell` of `image` as a share of the cell (0..1 across and
// down): what the glyph darkens, the atlases being black on white; empty
// for a blank cell.
QRectF inkShare(const QImage& image, const QRect& cell);

// The ink of atlas cell (column, row) as a share of its cell (0..1 across
// and down); empty for a blank cell or a missing image. Read once per image
// and cell.
QRectF atlasCellInk(const std::shared_ptr<const QImage>& image, const atlas::Sheet& sheet,
                    int column, int row);

// A share of a cell (atlasCellInk) in `target`, the square it is drawn into.
inline QRectF inkIn(const QRectF& share, const QRectF& target) {
    if (share.isEmpty()) return {};
    return QRectF(target.left() + share.left() * target.width(),
                  target.top() + share.top() * target.height(), share.width() * target.width(),
                  share.height() * target.height());
}

}  // namespace kit
